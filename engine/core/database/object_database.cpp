// Object database files: loading, entry parsing, the file's resource type, and the
// resolution of an entry through its references into the values an object is made from.

#include "engine/core/database/object_database.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/io/name_database.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/file/stream/input_stream.h"

#include <cstring>
#include <new>

namespace quon {

namespace {

constexpr SAllocTag kObjectDatabaseTag{kObjectSystemRequester, 0, nullptr};
constexpr std::uint32_t kEntryHeadSize = 16;
constexpr std::uint32_t kPropertyEntrySize = 12;

constexpr std::uint64_t RoundUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Bytes before the property table: the common head plus the kind's own words.
std::uint32_t TableOffset(std::uint32_t magic) { return magic == kReferenceEntryMagic ? 28 : 24; }

} // namespace

// --- entries -------------------------------------------------------------------------------

const char* CheckObjectEntry(const std::uint8_t* entry, std::uint64_t available) {
    if (available < kEntryHeadSize) return "entry head past the end of the data";
    const std::uint32_t magic = LoadDataWord(entry);
    const std::uint64_t size = LoadDataWord(entry + 8);
    if (size < kEntryHeadSize) return "entry smaller than its head";
    if (RoundUp(size, 4) > available) return "entry past the end of the data";
    if (magic != kInstanceEntryMagic && magic != kReferenceEntryMagic) return nullptr;
    const std::uint64_t tableAt = TableOffset(magic);
    if (tableAt > size) return "entry smaller than its fixed words";
    const std::uint64_t count = LoadDataWord(entry + tableAt - 4);
    if (tableAt + count * kPropertyEntrySize > size) return "property table past the end of its entry";
    std::uint64_t valueBytes = 0;
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint8_t* p = entry + tableAt + k * kPropertyEntrySize;
        const std::uint32_t elementType = LoadDataWord(p);
        if (elementType > E_PropertyTriple) return "unknown element type";
        valueBytes += std::uint64_t{LoadDataWord(p + 4)} * GetPropertyElementSize(MakeTypeCode(elementType, 1));
        if (valueBytes > size) return "values past the end of their entry";
    }
    if (tableAt + count * kPropertyEntrySize + valueBytes > size) return "values past the end of their entry";
    return nullptr;
}

bool ParseObjectEntry(const void* entry, SObjectEntryView& out) {
    out = SObjectEntryView{};
    if (entry == nullptr) return false;
    const auto* p = static_cast<const std::uint8_t*>(entry);
    out.magic = LoadDataWord(p);
    out.size = LoadDataWord(p + 8);
    out.nameHash = LoadDataWord(p + 12);
    if (out.magic == kInstanceEntryMagic) {
        out.typeHash = LoadDataWord(p + 16);
    } else if (out.magic == kReferenceEntryMagic) {
        out.databaseHash = LoadDataWord(p + 16);
        out.entryHash = LoadDataWord(p + 20);
    } else {
        return true;  // a foreign entry: the head only
    }
    const std::uint32_t tableAt = TableOffset(out.magic);
    out.propertyCount = LoadDataWord(p + tableAt - 4);
    out.table = p + tableAt;
    out.values = out.table + std::uint64_t{out.propertyCount} * kPropertyEntrySize;
    return true;
}

void SObjectEntryView::GetProperty(std::uint32_t k, std::uint32_t* elementType, std::uint32_t* count,
                                   std::uint32_t* nameHash) const {
    const std::uint8_t* p = table + std::uint64_t{k} * kPropertyEntrySize;
    *elementType = LoadDataWord(p);
    *count = LoadDataWord(p + 4);
    *nameHash = LoadDataWord(p + 8);
}

// --- the loaded file -----------------------------------------------------------------------

bool ReadObjectDatabaseHeader(SDataFileHeader& out, jxgl::IInputStream& stream) {
    return ReadDataFileHeader(out, stream, kObjectDatabaseHeaderSize);
}

CObjectDatabase* CObjectDatabase::Load(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                       std::uint32_t configFlags, bool lazyFlag) {
    if (allocator == nullptr) return nullptr;
    SDataFileHeader header;
    if (!ReadObjectDatabaseHeader(header, stream)) {
        jxgl::DebugPrintf("object database refused: short or malformed header\n");
        return nullptr;
    }
    const bool checks = (configFlags & kConfigAcceptForeignRecords) == 0;
    if (const char* why = CheckDataFileHeader(header, &kObjectDatabaseMagic, 1, checks, kEntryHeadSize)) {
        jxgl::DebugPrintf("object database refused: %s\n", why);
        return nullptr;
    }
    const std::uint64_t dataSize = header.DataSize();
    const std::uint64_t indexBytes = RoundUp(DatabaseRecordIndexSize(header.Count()), 64);
    std::uint8_t* block = ReadDataFileIntoBlock(stream, kObjectDatabaseHeadSize + indexBytes, dataSize, allocator);
    if (block == nullptr) {
        jxgl::DebugPrintf("object database refused: %llu bytes of entries did not arrive\n",
                          static_cast<unsigned long long>(dataSize));
        return nullptr;
    }
    std::uint8_t* entries = block + kObjectDatabaseHeadSize + indexBytes;
    std::uint32_t failed = 0;
    if (const char* why = CheckDataFileRecords(entries, dataSize, header.Count(), CheckObjectEntry, &failed)) {
        jxgl::DebugPrintf("object database refused: entry %u: %s\n", failed, why);
        allocator->Free(block);
        return nullptr;
    }
    auto* database = new (block) CObjectDatabase;
    if (BuildDatabaseRecordIndex(&database->m_index, header.words, entries, dataSize, block + kObjectDatabaseHeadSize,
                                 indexBytes, lazyFlag) == nullptr) {
        jxgl::DebugPrintf("object database refused: entries do not index\n");
        database->~CObjectDatabase();
        allocator->Free(block);
        return nullptr;
    }
    return database;
}

void CObjectDatabase::Release(CObjectDatabase* database, jxgl::IMemoryAllocator* allocator) {
    if (database == nullptr || allocator == nullptr) return;
    CHashIndex& index = database->m_index.index;
    for (std::uint32_t i = 0; i < index.count; ++i) *static_cast<const void**>(HashIndexItem(index, i)) = nullptr;
    index = CHashIndex{};
    database->~CObjectDatabase();
    allocator->Free(database);
}

const void* CObjectDatabase::FindEntry(std::uint32_t nameHash) const {
    if (m_index.index.count == 0) return nullptr;
    return FindDatabaseRecord(m_index, nameHash);
}

const void* CObjectDatabase::GetEntryAt(std::uint32_t position) const {
    if (position >= m_index.index.count) return nullptr;
    return *static_cast<const void* const*>(HashIndexItem(m_index.index, position));
}

std::uint32_t CObjectDatabase::GetNameHashAt(std::uint32_t position) const {
    return HashIndexKeyAt(m_index.index, position);
}

// --- the resource type ---------------------------------------------------------------------

bool CObjectDatabaseFileTypeInfo::Attach(CQuonSystem* system) {
    m_system = system;
    return true;
}

std::uint32_t CObjectDatabaseFileTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                          std::uint32_t first) {
    static const char kAnnotation[] = "<Comment>Bit 0: the file's objects are created when first looked up</Comment>";
    if (first != 0 || maxCount == 0 || out == nullptr) return 0;
    *out = {0x01000001u, kFlagNameHash, "Flag", reinterpret_cast<std::uintptr_t>(kAnnotation)};
    return 1;
}

const char** CObjectDatabaseFileTypeInfo::GetName(const char** out) {
    *out = "ObjectDatabaseFile";
    return out;
}

std::uint32_t CObjectDatabaseFileTypeInfo::GetParentHash(std::uint32_t index) {
    return index == 0 ? kResourceSystemTypeHash : 0;
}

void* CObjectDatabaseFileTypeInfo::LoadWithFlag(jxgl::IInputStream* stream, std::uint8_t flag) {
    if (stream == nullptr || m_system == nullptr) return nullptr;
    return CObjectDatabase::Load(*stream, GetInstanceAllocator(m_system), m_system->GetConfigFlags(), (flag & 1) != 0);
}

void* CObjectDatabaseFileTypeInfo::Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) {
    // Flag comes from the record's properties; a record without it means 1.
    std::uint8_t flag = 1;
    if (request != nullptr) {
        const PropertyValue* value = FindPropertyValue(request->properties, kFlagNameHash, E_PropertyUInt8);
        if (value != nullptr && value->data != nullptr && TypeCodeCount(value->typeCode) != 0) {
            flag = *static_cast<const std::uint8_t*>(value->data);
        }
    }
    return LoadWithFlag(stream, flag);
}

void CObjectDatabaseFileTypeInfo::Release(SResourceLoadRequest* /*request*/, void* data) {
    if (m_system != nullptr) CObjectDatabase::Release(static_cast<CObjectDatabase*>(data), GetInstanceAllocator(m_system));
}

// --- resolution ----------------------------------------------------------------------------

CObjectDatabase* GetLoadedObjectDatabase(CResourceHeader* file, CQuonSystem* system) {
    if (file == nullptr || file->typeHash != CObjectDatabaseFileTypeInfo::kHash) return nullptr;
    return static_cast<CObjectDatabase*>(GetResourceIfReady(file, system));
}

const SNameRecord* FindBindingRecord(CQuonSystem* system, std::uint32_t bindingHash, std::uint32_t nameHash) {
    if (system == nullptr || bindingHash == 0) return nullptr;
    CResourceHeader* entry = system->FindResourceByHash(bindingHash);
    if (entry == nullptr || entry->typeHash != kNameDatabaseFileTypeHash) return nullptr;
    const auto* names = static_cast<const CNameDatabase*>(GetResourceIfReady(entry, system));
    return names != nullptr ? names->FindRecord(nameHash) : nullptr;
}

bool CEntryChain::Resolve(CTaskContext* context, CQuonSystem* system, const void* entry, const SNameRecord* binding) {
    if (system == nullptr || entry == nullptr) return false;
    first = entry;
    firstBinding = binding;
    std::uint64_t properties = 0;
    const void* current = entry;
    for (;;) {
        SObjectEntryView view;
        ParseObjectEntry(current, view);
        if (view.IsInstance()) {
            typeHash = view.typeHash;
            bufferSize = (properties + view.propertyCount) * sizeof(PropertyValue) + 16;
            return true;
        }
        if (!view.IsReference()) {
            jxgl::DebugPrintf("object entry 0x%08x: unknown entry magic 0x%08x\n", view.nameHash, view.magic);
            return false;
        }
        properties += view.propertyCount;
        if (linkCount == kMaxEntryLinks) {
            jxgl::DebugPrintf("object entry 0x%08x: more than %u reference links\n", view.nameHash, kMaxEntryLinks);
            return false;
        }
        SEntryLink link;
        link.databaseHash = view.databaseHash;
        link.entryHash = view.entryHash;
        for (std::uint32_t i = 0; i < linkCount; ++i) {
            if (links[i].databaseHash == link.databaseHash && links[i].entryHash == link.entryHash) {
                link = links[i];
                break;
            }
        }
        if (link.entry == nullptr) {
            CResourceHeader* file = link.databaseHash != 0 ? system->FindResourceByHash(link.databaseHash) : nullptr;
            if (file == nullptr || file->typeHash != CObjectDatabaseFileTypeInfo::kHash) {
                jxgl::DebugPrintf("object entry 0x%08x: 0x%08x names no object database file\n", view.nameHash,
                                  link.databaseHash);
                return false;
            }
            bool held = false;
            for (std::uint32_t i = 0; i < fileCount; ++i) held = held || files[i] == file;
            if (!held) {
                if (fileCount == kMaxEntryLinks) {
                    jxgl::DebugPrintf("object entry 0x%08x: more than %u database files\n", view.nameHash, kMaxEntryLinks);
                    return false;
                }
                AddResourceRef(file, system);
                files[fileCount++] = file;
            }
            file->WaitLoaded(context, system);
            CObjectDatabase* database = GetLoadedObjectDatabase(file, system);
            if (database == nullptr) {
                jxgl::DebugPrintf("object entry 0x%08x: database file 0x%08x did not load\n", view.nameHash,
                                  link.databaseHash);
                return false;
            }
            link.file = file;
            link.entry = database->FindEntry(link.entryHash);
            if (link.entry == nullptr) {
                jxgl::DebugPrintf("object entry 0x%08x: entry 0x%08x missing from file 0x%08x\n", view.nameHash,
                                  link.entryHash, link.databaseHash);
                return false;
            }
            if ((system->GetConfigFlags() & kConfigNamedResources) != 0) {
                link.binding = FindBindingRecord(system, database->GetBindingHash(), link.entryHash);
            }
        }
        links[linkCount++] = link;
        current = link.entry;
    }
}

const PropertyValueList* CEntryChain::BuildValueList(CQuonSystem* /*system*/, void* buffer, std::uint64_t size,
                                                     ITypeInfo* type) const {
    if (buffer == nullptr || size < bufferSize || bufferSize < 16 || first == nullptr) return nullptr;
    auto* list = static_cast<PropertyValueList*>(buffer);
    auto* values = reinterpret_cast<PropertyValue*>(static_cast<std::uint8_t*>(buffer) + 16);
    const std::uint64_t capacity = (bufferSize - 16) / sizeof(PropertyValue);
    std::uint32_t count = 0;
    // From the instance (the last link, or the first entry itself) outwards.
    for (std::int32_t i = static_cast<std::int32_t>(linkCount); i >= 0; --i) {
        const void* entry = i == 0 ? first : links[i - 1].entry;
        const SNameRecord* binding = i == 0 ? firstBinding : links[i - 1].binding;
        SObjectEntryView view;
        if (!ParseObjectEntry(entry, view) || (!view.IsInstance() && !view.IsReference())) return nullptr;
        const std::uint32_t textBase = view.IsInstance() ? 2 : 3;
        const std::uint8_t* data = view.values;
        for (std::uint32_t k = 0; k < view.propertyCount; ++k) {
            std::uint32_t elementType = 0;
            std::uint32_t elementCount = 0;
            std::uint32_t nameHash = 0;
            view.GetProperty(k, &elementType, &elementCount, &nameHash);
            const std::uint32_t typeCode = MakeTypeCode(elementType, elementCount);
            const char* text = GetNameRecordText(binding, textBase + k);
            PropertyValue* existing = nullptr;
            for (std::uint32_t j = 0; j < count; ++j) {
                if (values[j].nameHash == nameHash) existing = &values[j];
            }
            if (existing != nullptr) {
                // The outer entry overrides: its bytes, its count, the inner element type. Bytes
                // of another element size would be read past the outer value: such an
                // override is ignored.
                if (GetPropertyElementSize(existing->typeCode) != GetPropertyElementSize(typeCode)) {
                    jxgl::DebugPrintf("object entry 0x%08x: property 0x%08x overridden with another element size; "
                                      "override ignored\n", view.nameHash, nameHash);
                    data += std::uint64_t{elementCount} * GetPropertyElementSize(typeCode);
                    continue;
                }
                existing->data = data;
                if (TypeCodeCount(existing->typeCode) != elementCount) {
                    existing->typeCode = (existing->typeCode & ~0xFFFFFFu) | (elementCount & 0xFFFFFFu);
                }
            } else if (count < capacity) {
                PropertyDescriptor descriptor;
                if (type != nullptr && type->FindDescriptor(nameHash, &descriptor)) {
                    values[count] = {typeCode, nameHash, text, descriptor.annotation, data};
                } else {
                    values[count] = {typeCode | kTypeCodeCopied, nameHash, text, 0, data};
                }
                ++count;
            }
            data += std::uint64_t{elementCount} * GetPropertyElementSize(typeCode);
        }
    }
    list->count = count;
    list->values = values;
    return list;
}

void CEntryChain::ReleaseResources(CQuonSystem* system) {
    for (std::uint32_t i = 0; i < fileCount; ++i) {
        if (files[i] != nullptr && system != nullptr) ReleaseResourceRef(files[i], system);
        files[i] = nullptr;
    }
    fileCount = 0;
}

} // namespace quon
