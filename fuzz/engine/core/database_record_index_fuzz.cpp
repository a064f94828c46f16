// Feeds arbitrary object database bytes to the record index build: 28 header bytes (seven
// u32 words, word 4 the record count), then the records. Every record the index answers
// must lie inside the given bytes and carry the key it was found under.

#include "engine/core/object/type_registry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kMaxRecords = 4096;

void AppendRecord(std::vector<std::uint8_t>& bytes, std::uint32_t key, std::uint32_t length) {
    const std::size_t start = bytes.size();
    bytes.resize(start + ((length + 3) & ~3u), 0x5A);
    const std::uint32_t words[4] = {0, 0, length, key};
    std::memcpy(bytes.data() + start, words, sizeof(words));
}

} // namespace

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    for (std::uint32_t count : {1u, 3u, 40u}) {
        std::vector<std::uint8_t> bytes(28, 0);
        std::memcpy(bytes.data() + 16, &count, 4);
        for (std::uint32_t i = 0; i < count; ++i) AppendRecord(bytes, 0x9E3779B9u * (i + 1), 16 + (i % 5) * 3);
        seeds->push_back(bytes);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 28) return 0;
    std::uint32_t header[7];
    std::memcpy(header, data, sizeof(header));
    if (header[4] > kMaxRecords) return 0;
    const std::uint8_t* records = data + 28;
    const std::size_t recordBytes = size - 28;
    // The records as a file loader would hold them: a 4-aligned copy.
    std::vector<std::uint32_t> aligned((recordBytes + 3) / 4);
    if (recordBytes != 0) std::memcpy(aligned.data(), records, recordBytes);

    const std::uint64_t indexBytes = quon::DatabaseRecordIndexSize(header[4]);
    void* memory = std::aligned_alloc(64, (indexBytes + 63) / 64 * 64);
    quon::SDatabaseRecordIndex index;
    if (quon::BuildDatabaseRecordIndex(&index, header, aligned.data(), recordBytes, memory, indexBytes, false) != nullptr) {
        const auto* begin = reinterpret_cast<const std::uint8_t*>(aligned.data());
        for (std::uint32_t i = 0; i < index.index.count; ++i) {
            const std::uint32_t key = quon::HashIndexKeyAt(index.index, i);
            const auto* record = static_cast<const std::uint8_t*>(quon::FindDatabaseRecord(index, key));
            if (record == nullptr || record < begin || record + 16 > begin + recordBytes) std::abort();
            std::uint32_t recordKey = 0;
            std::memcpy(&recordKey, record + 12, 4);
            if (recordKey != key) std::abort();
        }
    }
    std::free(memory);
    return 0;
}
