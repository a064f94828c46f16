// Parsing and checking of resource-information package headers, records and property tables.

#include "engine/core/io/resource_record.h"

#include "engine/core/base/byte_reader.h"
#include "engine/core/base/debug_print.h"
#include "engine/file/stream/input_stream.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace quon {

namespace {

using jxgl::LoadU32;
using jxgl::LoadU64;

// Element sizes of property element types 0..13.
constexpr std::uint32_t kElementSizes[14] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 16, 64, 8, 12};

} // namespace

std::uint64_t SResourceRecordHeader::ExtensionSize() const {
    if (recordSize < kResourceRecordHeaderSize || payloadSize > recordSize - kResourceRecordHeaderSize) return 0;
    return recordSize - kResourceRecordHeaderSize - payloadSize;
}

void ParseSourceHeader(const std::uint8_t* bytes, SSourceHeader& out) {
    out.magic = LoadU32(bytes);
    out.version = LoadU32(bytes + 4);
    out.headerSize = LoadU32(bytes + 8);
    out.format = LoadU32(bytes + 12);
    out.recordCount = LoadU32(bytes + 16);
    out.nameDatabaseHash = LoadU32(bytes + 20);
}

bool ReadSourceHeader(SSourceHeader& out, jxgl::IInputStream& stream) {
    std::uint8_t bytes[kSourceHeaderSize];
    if (stream.ReadBytes(bytes, 0, sizeof(bytes)) != sizeof(bytes)) return false;
    ParseSourceHeader(bytes, out);
    if (out.headerSize < kSourceHeaderSize) return false;
    const std::uint64_t rest = out.headerSize - kSourceHeaderSize;
    return rest == 0 || stream.Skip(rest) == rest;
}

const char* CheckSourceHeader(const SSourceHeader& header, bool formatChecks, std::uint64_t fileSize) {
    if (formatChecks) {
        if (header.magic != kSourceMagic) return "package magic is not _DRK";
        if (header.version != kFormatVersion) return "package version is not 0000";
        if (header.format != kSourceFormat) return "package format is not 10";
    }
    if (header.headerSize < kSourceHeaderSize) return "package header size below 24";
    if (header.headerSize > kSourceHeaderSize + kMaxSourceHeaderText) return "package header text too long";
    if (fileSize != 0 && header.headerSize > fileSize) return "package header size past the end of the file";
    return nullptr;
}

std::uint32_t GetFileFolderLength(const char* path) {
    if (path == nullptr) return 0;
    std::uint32_t length = 0;
    for (std::uint32_t i = 0; path[i] != 0; ++i) {
        if (path[i] == '/' || path[i] == '\\') length = i + 1;
    }
    return length;
}

std::uint32_t GetSourceInfoBlockSize(const SSourceHeader& header, std::uint32_t folderLength) {
    const std::uint32_t text = header.headerSize > kSourceHeaderSize ? header.headerSize - kSourceHeaderSize : 0;
    return ((folderLength + 3u) & ~3u) + text;
}

bool IsSafeFolderText(const char* text, std::size_t length) {
    if (text == nullptr || length == 0) return true;
    if (text[0] == '/' || text[0] == '\\') return false;
    std::size_t componentStart = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        const bool end = i == length || text[i] == '/' || text[i] == '\\';
        if (i < length) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c < 0x20 || c == ':' || c == 0x7F) return false;
        }
        if (end) {
            if (i - componentStart == 2 && text[componentStart] == '.' && text[componentStart + 1] == '.') return false;
            componentStart = i + 1;
        }
    }
    return true;
}

bool BuildSourceInfoBlock(const char* packagePath, const char* text, std::size_t length, std::string& out) {
    out.clear();
    std::size_t textLength = 0;
    while (text != nullptr && textLength < length && text[textLength] != 0) ++textLength;
    if (!IsSafeFolderText(text, textLength)) {
        jxgl::DebugPrintf("resource package %s: folder name in its header is refused\n",
                          packagePath != nullptr ? packagePath : "");
        return false;
    }
    if (packagePath != nullptr) out.assign(packagePath, GetFileFolderLength(packagePath));
    if (textLength != 0) out.append(text, textLength);
    return true;
}

bool FormatLooseFilePath(const char* infoBlock, std::uint32_t nameHash, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    const int written = std::snprintf(out, capacity, "%s0x%08x.file", infoBlock != nullptr ? infoBlock : "", nameHash);
    if (written < 0 || std::size_t(written) >= capacity || std::uint32_t(written) > kMaxLoosePathLength) {
        out[0] = 0;
        return false;
    }
    return true;
}

void ParseResourceRecordHeader(const std::uint8_t* bytes, SResourceRecordHeader& out) {
    out.magic = LoadU32(bytes);
    out.version = LoadU32(bytes + 4);
    out.recordSize = LoadU64(bytes + 8);
    out.payloadSize = LoadU64(bytes + 16);
    out.unpackedSize = LoadU64(bytes + 24);
    out.nameHash = LoadU32(bytes + 36);
    out.typeHash = LoadU32(bytes + 40);
    out.flags = LoadU32(bytes + 44);
    out.checkWord = LoadU32(bytes + 48);
    out.propertyCount = LoadU32(bytes + 52);
    out.extension = nullptr;
}

bool ReadResourceRecordHeader(SResourceRecordHeader& out, jxgl::IInputStream& stream, std::uint64_t* bytesRead) {
    std::uint8_t bytes[kResourceRecordHeaderSize];
    const std::uint64_t got = stream.ReadBytes(bytes, 0, sizeof(bytes));
    if (bytesRead != nullptr) *bytesRead = got;
    if (got != sizeof(bytes)) return false;
    ParseResourceRecordHeader(bytes, out);
    return true;
}

const char* CheckResourceRecordHeader(const SResourceRecordHeader& header, bool formatChecks,
                                      std::uint64_t bytesLeft) {
    if (formatChecks) {
        if (header.magic != kRecordMagic && header.magic != kRecordMagicAlt) return "record magic is not RARU";
        if (header.version != kFormatVersion) return "record version is not 0000";
    }
    if (header.recordSize < kResourceRecordHeaderSize) return "record size below 56";
    if (header.recordSize > bytesLeft) return "record size past the end of the package";
    if (header.payloadSize > header.recordSize - kResourceRecordHeaderSize) return "payload larger than its record";
    if (std::uint64_t(header.propertyCount) * 12u > header.ExtensionSize()) return "property table past its record";
    return nullptr;
}

std::uint64_t NextRecordOffset(std::uint64_t offset, std::uint64_t recordSize) {
    if (recordSize > ~std::uint64_t(0) - offset - 3) return 0;
    return offset + ((recordSize + 3) & ~std::uint64_t(3));
}

std::uint32_t PropertyElementSize(std::uint32_t elementType) {
    return elementType < 14 ? kElementSizes[elementType] : 0;
}

std::size_t PropertyListBufferSize(std::uint32_t propertyCount) {
    return sizeof(PropertyValueList) + std::size_t(propertyCount) * sizeof(PropertyValue);
}

const PropertyValueList* DecodeProperties(const std::uint8_t* extension, std::uint64_t extensionSize,
                                          std::uint32_t propertyCount, ITypeInfo* type, void* buffer,
                                          std::size_t bufferSize, const SPropertyNames* names) {
    if (buffer == nullptr || bufferSize < PropertyListBufferSize(propertyCount)) {
        jxgl::DebugPrintf("property list: buffer too small for %u properties\n", propertyCount);
        return nullptr;
    }
    const std::uint64_t tableSize = std::uint64_t(propertyCount) * 12u;
    if (tableSize > extensionSize || (propertyCount != 0 && extension == nullptr)) {
        jxgl::DebugPrintf("property list: table of %u entries past its record\n", propertyCount);
        return nullptr;
    }
    auto* list = new (buffer) PropertyValueList();
    auto* values = reinterpret_cast<PropertyValue*>(static_cast<std::uint8_t*>(buffer) + sizeof(PropertyValueList));
    std::uint64_t valueOffset = tableSize;
    for (std::uint32_t k = 0; k < propertyCount; ++k) {
        const std::uint8_t* entry = extension + std::size_t(k) * 12u;
        const std::uint32_t elementType = LoadU32(entry);
        const std::uint32_t count = LoadU32(entry + 4);
        const std::uint32_t nameHash = LoadU32(entry + 8);
        const std::uint32_t elementSize = PropertyElementSize(elementType);
        if (elementSize == 0 || count > 0xFFFFFFu) {
            jxgl::DebugPrintf("property list: property %u has element type %u, count %u\n", k, elementType, count);
            return nullptr;
        }
        const std::uint64_t bytes = std::uint64_t(count) * elementSize;
        if (bytes > extensionSize - valueOffset) {
            jxgl::DebugPrintf("property list: value of property %u past its record\n", k);
            return nullptr;
        }
        PropertyValue* value = new (&values[k]) PropertyValue();
        value->typeCode = MakeTypeCode(elementType, count);
        value->nameHash = nameHash;
        value->name = names != nullptr && names->names != nullptr && names->count > k + 2 ? names->names[k + 2] : nullptr;
        value->annotation = 0;
        if (type != nullptr) {
            PropertyDescriptor descriptor;
            if (type->FindDescriptor(nameHash, &descriptor) && (descriptor.typeCode & kTypeCodeCopied) == 0) {
                value->annotation = descriptor.annotation;
            }
        }
        value->data = extension + valueOffset;
        valueOffset += bytes;
    }
    list->count = propertyCount;
    list->values = values;
    return list;
}

const PropertyValueList* DecodeResourceProperties(const SResourceRecordHeader& header, ITypeInfo* type,
                                                  void* buffer, std::size_t bufferSize,
                                                  const SPropertyNames* names) {
    return DecodeProperties(header.extension, header.ExtensionSize(), header.propertyCount, type, buffer, bufferSize,
                            names);
}

const PropertyValueList* DecodeObjectProperties(const std::uint8_t* entry, std::uint64_t entryBytes,
                                                ITypeInfo* type, void* buffer, std::size_t bufferSize,
                                                const SPropertyNames* names) {
    if (entry == nullptr || entryBytes < 32) {
        jxgl::DebugPrintf("object entry shorter than its header\n");
        return nullptr;
    }
    const std::uint32_t propertyCount = LoadU32(entry + 24);
    const std::uint32_t linkCount = LoadU32(entry + 28);
    const std::uint64_t tableStart = 32 + std::uint64_t(linkCount) * 4u;
    if (tableStart > entryBytes) {
        jxgl::DebugPrintf("object entry: %u links past the entry\n", linkCount);
        return nullptr;
    }
    return DecodeProperties(entry + tableStart, entryBytes - tableStart, propertyCount, type, buffer, bufferSize,
                            names);
}

bool ReadChunkedHeader32(std::uint32_t (&header)[8], jxgl::IInputStream& stream) {
    std::uint8_t bytes[32];
    if (stream.ReadBytes(bytes, 0, sizeof(bytes)) != sizeof(bytes)) return false;
    for (int i = 0; i < 8; ++i) header[i] = LoadU32(bytes + 4 * i);
    if (header[2] < 32) return false;
    const std::uint64_t rest = header[2] - 32u;
    return rest == 0 || stream.Skip(rest) == rest;
}

} // namespace quon
