// Loading and lookups of name databases.

#include "engine/core/io/name_database.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream.h"

#include <cstring>
#include <new>

namespace quon {

namespace {

constexpr SAllocTag kNameDatabaseTag{kObjectSystemRequester, 0, nullptr};

constexpr std::uint64_t RoundUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

bool ReadNameDatabaseHeader(SDataFileHeader& out, jxgl::IInputStream& stream) {
    return ReadDataFileHeader(out, stream, kNameDatabaseHeaderSize);
}

const char* CheckNameRecord(const std::uint8_t* record, std::uint64_t available) {
    if (available < kNameRecordMinSize) return "record header past the end of the data";
    const std::uint64_t size = LoadDataWord(record + 8);
    if (size < kNameRecordMinSize) return "record smaller than its fixed words";
    if (RoundUp(size, 4) > available) return "record past the end of the data";
    const std::uint64_t textCount = LoadDataWord(record + 16);
    if (kNameRecordMinSize + textCount * 4 > size) return "text table past the end of its record";
    for (std::uint64_t i = 0; i < textCount; ++i) {
        const std::uint64_t offset = LoadDataWord(record + kNameRecordMinSize + 4 * i);
        if (offset >= size) return "text offset past the end of its record";
        if (std::memchr(record + offset, 0, size - offset) == nullptr) return "text not ended inside its record";
    }
    return nullptr;
}

CNameDatabase* CNameDatabase::Load(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                   std::uint32_t configFlags) {
    if (allocator == nullptr) return nullptr;
    SDataFileHeader header;
    if (!ReadNameDatabaseHeader(header, stream)) {
        jxgl::DebugPrintf("name database refused: short or malformed header\n");
        return nullptr;
    }
    static constexpr std::uint32_t kMagics[] = {kNameDatabaseMagic, kNameDatabaseMagicAlt};
    const bool checks = (configFlags & kConfigAcceptForeignRecords) == 0;
    if (const char* why = CheckDataFileHeader(header, kMagics, 2, checks, kNameRecordMinSize)) {
        jxgl::DebugPrintf("name database refused: %s\n", why);
        return nullptr;
    }

    const std::uint64_t dataSize = header.DataSize();
    const std::uint64_t fixed = RoundUp(sizeof(CNameDatabase), 64);
    const std::uint64_t indexBytes = RoundUp(DatabaseRecordIndexSize(header.Count()), 64);
    std::uint8_t* block = ReadDataFileIntoBlock(stream, fixed + indexBytes, dataSize, allocator);
    if (block == nullptr) {
        jxgl::DebugPrintf("name database refused: %llu bytes of records did not arrive\n",
                          static_cast<unsigned long long>(dataSize));
        return nullptr;
    }
    std::uint8_t* records = block + fixed + indexBytes;
    // Every record and every text must stay inside the data before anything indexes them.
    std::uint32_t failed = 0;
    if (const char* why = CheckDataFileRecords(records, dataSize, header.Count(), CheckNameRecord, &failed)) {
        jxgl::DebugPrintf("name database refused: record %u: %s\n", failed, why);
        allocator->Free(block);
        return nullptr;
    }
    auto* database = new (block) CNameDatabase;

    std::uint32_t words[7] = {};
    std::memcpy(words, header.words, sizeof(std::uint32_t) * 6);
    if (BuildDatabaseRecordIndex(&database->m_index, words, records, dataSize, block + fixed, indexBytes, false) ==
        nullptr) {
        jxgl::DebugPrintf("name database refused: records do not index\n");
        database->~CNameDatabase();
        allocator->Free(block);
        return nullptr;
    }
    return database;
}

void CNameDatabase::Release(CNameDatabase* database, jxgl::IMemoryAllocator* allocator) {
    if (database == nullptr || allocator == nullptr) return;
    CHashIndex& index = database->m_index.index;
    for (std::uint32_t i = 0; i < index.count; ++i) *static_cast<const void**>(HashIndexItem(index, i)) = nullptr;
    index = CHashIndex{};
    database->~CNameDatabase();
    allocator->Free(database);
}

const SNameRecord* CNameDatabase::FindRecord(std::uint32_t nameHash) const {
    if (m_index.index.count == 0) return nullptr;
    return static_cast<const SNameRecord*>(FindDatabaseRecord(m_index, nameHash));
}

const char* GetNameRecordText(const SNameRecord* record, std::uint32_t index) {
    if (record == nullptr || index >= record->textCount) return nullptr;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
    const std::uint32_t offset = LoadDataWord(bytes + kNameRecordMinSize + 4 * std::uint64_t{index});
    return offset < record->size ? reinterpret_cast<const char*>(bytes + offset) : nullptr;
}

} // namespace quon
