// BinaryFile, CSVFile and NameDatabaseFile: loads, releases, the CSV cursor and resource names.

#include "engine/core/database/data_file_types.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/io/data_file.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/io/name_database.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/file/stream/input_stream.h"

#include <algorithm>
#include <cstring>

namespace quon {

namespace {

constexpr SAllocTag kDataFileTag{kObjectSystemRequester, 0, nullptr};
constexpr std::uint64_t kFirstStep = 4096;

// Reads the stream to its end into one block: `header` bytes first, then the data, then
// `trailer` zero bytes. The block grows only as bytes arrive. Null on a stream longer than
// `maxBytes` or when memory is short.
std::uint8_t* ReadToEnd(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator, std::uint64_t header,
                        std::uint64_t trailer, std::uint64_t maxBytes, std::uint64_t* size) {
    if (allocator == nullptr) return nullptr;
    std::uint64_t capacity = kFirstStep;
    auto* block = static_cast<std::uint8_t*>(allocator->AllocateAligned(header + capacity + trailer, 16, kDataFileTag));
    if (block == nullptr) return nullptr;
    std::uint64_t done = 0;
    for (;;) {
        const std::uint64_t got = stream.ReadBytes(block + header, done, capacity - done);
        done += got;
        if (got == 0) break;
        if (done < capacity) continue;
        if (capacity >= maxBytes) {
            std::uint8_t probe = 0;
            if (!stream.ReadByte(probe)) break;  // exactly maxBytes
            allocator->Free(block);
            return nullptr;
        }
        const std::uint64_t next = std::min(capacity * 2, maxBytes);
        auto* grown = static_cast<std::uint8_t*>(allocator->AllocateAligned(header + next + trailer, 16, kDataFileTag));
        if (grown == nullptr) {
            allocator->Free(block);
            return nullptr;
        }
        std::memcpy(grown + header, block + header, done);
        allocator->Free(block);
        block = grown;
        capacity = next;
    }
    std::memset(block + header + done, 0, trailer);
    *size = done;
    return block;
}

bool IsFieldEnd(char c) { return c == ',' || c == '\n' || c == '\r' || c == '\0'; }

std::uint32_t FieldLength(const char* p) {
    std::uint32_t length = 0;
    while (!IsFieldEnd(p[length])) ++length;
    return length;
}

} // namespace

// --- CSV -----------------------------------------------------------------------------------

void CountCsvShape(SCsvFileData* data, const char* text) {
    std::uint32_t rows = 1;
    std::uint32_t widest = 0;
    std::uint32_t fields = 1;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        if (*p == ',') {
            ++fields;
        } else if (*p == '\n') {
            ++rows;
            widest = std::max(widest, fields);
            fields = 1;
        }
    }
    data->rowCount = rows;
    data->columnCount = widest;
}

void SCsvFileData::Init(SCsvFileData* document, const char* text) {
    document->text = text;
    CountCsvShape(document, text);
}

void SCsvCursor::Init(SCsvCursor* cursor, const SCsvFileData* document) {
    Reset(cursor);
    if (document == nullptr || document->text == nullptr) return;
    cursor->position = document->text;
    cursor->length = FieldLength(document->text);
}

void SCsvCursor::Reset(SCsvCursor* cursor) { *cursor = SCsvCursor{}; }

bool AdvanceCsvField(SCsvCursor* cursor) {
    const char* p = cursor->position;
    if (p == nullptr) return false;
    std::uint32_t row = cursor->row;
    std::uint32_t column = cursor->column;
    p += cursor->length;
    for (;;) {
        const char c = *p;
        if (c == '\0') break;
        ++p;
        if (c == ',') {
            ++column;
            break;
        }
        if (c == '\n') {
            column = 0;
            ++row;
            break;
        }
    }
    cursor->row = row;
    cursor->column = column;
    cursor->position = p;
    cursor->length = FieldLength(p);
    if (cursor->length == 0 && *p == '\0') {
        cursor->position = nullptr;
        return false;
    }
    return true;
}

// --- objects -------------------------------------------------------------------------------

SBinaryFileData* CreateBinaryFileData(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                      std::uint64_t maxBytes) {
    std::uint64_t size = 0;
    std::uint8_t* block = ReadToEnd(stream, allocator, sizeof(SBinaryFileData), 0, maxBytes, &size);
    if (block == nullptr) return nullptr;
    auto* data = reinterpret_cast<SBinaryFileData*>(block);
    data->data = block + sizeof(SBinaryFileData);
    data->size = size;
    return data;
}

SCsvFileData* CreateCsvFileData(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator, std::uint64_t maxBytes) {
    std::uint64_t size = 0;
    std::uint8_t* block = ReadToEnd(stream, allocator, sizeof(SCsvFileData), 1, maxBytes, &size);
    if (block == nullptr) return nullptr;
    auto* data = reinterpret_cast<SCsvFileData*>(block);
    SCsvFileData::Init(data, reinterpret_cast<const char*>(block + sizeof(SCsvFileData)));
    return data;
}

SBinaryFileData* CreateBinaryFileDataSized(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                           std::uint64_t size) {
    std::uint8_t* block = ReadDataFileIntoBlock(stream, sizeof(SBinaryFileData), size, allocator);
    if (block == nullptr) return nullptr;
    auto* data = reinterpret_cast<SBinaryFileData*>(block);
    data->data = block + sizeof(SBinaryFileData);
    data->size = size;
    return data;
}

SCsvFileData* CreateCsvFileDataSized(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator, std::uint64_t size) {
    std::uint8_t* block = ReadDataFileIntoBlock(stream, sizeof(SCsvFileData), size, allocator, 1);
    if (block == nullptr) return nullptr;
    auto* data = reinterpret_cast<SCsvFileData*>(block);
    SCsvFileData::Init(data, reinterpret_cast<const char*>(block + sizeof(SCsvFileData)));
    return data;
}

void ReleaseDataFile(void* data, jxgl::IMemoryAllocator* allocator) {
    if (data == nullptr || allocator == nullptr) return;
    std::memset(data, 0, 16);  // the two leading fields
    allocator->Free(data);
}

// --- type infos ----------------------------------------------------------------------------

bool CDataFileTypeInfoBase::Attach(CQuonSystem* system) {
    m_system = system;
    return true;
}

jxgl::IMemoryAllocator* CDataFileTypeInfoBase::Allocator() {
    return m_system != nullptr ? GetInstanceAllocator(m_system) : nullptr;
}

const char** CBinaryFileTypeInfo::GetName(const char** out) {
    *out = "BinaryFile";
    return out;
}

void* CBinaryFileTypeInfo::Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) {
    if (stream == nullptr) return nullptr;
    if (request != nullptr) return CreateBinaryFileDataSized(*stream, Allocator(), request->unpackedSize);
    return CreateBinaryFileData(*stream, Allocator());
}

void CBinaryFileTypeInfo::Release(SResourceLoadRequest*, void* data) { ReleaseDataFile(data, Allocator()); }

const char** CCsvFileTypeInfo::GetName(const char** out) {
    *out = "CSVFile";
    return out;
}

void* CCsvFileTypeInfo::Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) {
    if (stream == nullptr) return nullptr;
    if (request != nullptr) return CreateCsvFileDataSized(*stream, Allocator(), request->unpackedSize);
    return CreateCsvFileData(*stream, Allocator());
}

void CCsvFileTypeInfo::Release(SResourceLoadRequest*, void* data) { ReleaseDataFile(data, Allocator()); }

const char** CNameDatabaseFileTypeInfo::GetName(const char** out) {
    *out = "NameDatabaseFile";
    return out;
}

void* CNameDatabaseFileTypeInfo::Load(SResourceLoadRequest*, jxgl::IInputStream* stream) {
    if (stream == nullptr || m_system == nullptr) return nullptr;
    return CNameDatabase::Load(*stream, Allocator(), m_system->GetConfigFlags());
}

void CNameDatabaseFileTypeInfo::Release(SResourceLoadRequest*, void* data) {
    CNameDatabase::Release(static_cast<CNameDatabase*>(data), Allocator());
}

// --- resource names ------------------------------------------------------------------------

const SNameRecord* FindResourceNameRecord(const CResourceHeader* entry, CQuonSystem* system,
                                          std::uint32_t nameDatabaseHash) {
    if (entry == nullptr || system == nullptr || nameDatabaseHash == 0) return nullptr;
    if ((system->GetConfigFlags() & kConfigNamedResources) == 0) return nullptr;
    CResourceHeader* names = system->FindResourceByHash(nameDatabaseHash);
    if (names == nullptr || names->typeHash != CNameDatabaseFileTypeInfo::kHash) return nullptr;
    const auto* database = static_cast<const CNameDatabase*>(GetResourceIfReady(names, system));
    if (database == nullptr) return nullptr;
    const std::uint32_t nameHash = system->GetResourceManager().GetEntryNameHash(entry);
    return nameHash != 0xFFFFFFFFu ? database->FindRecord(nameHash) : nullptr;
}

const char* GetResourceName(const CResourceHeader* entry, CQuonSystem* system, std::uint32_t nameDatabaseHash) {
    return GetNameRecordText(FindResourceNameRecord(entry, system, nameDatabaseHash), 0);
}

} // namespace quon
