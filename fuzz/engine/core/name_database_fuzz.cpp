// Feeds arbitrary bytes to the name-database reader. A refused file must leave the heap as it
// was; an accepted one must answer every record it indexes from inside its own block, with
// every text of the record starting and ending inside that record.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/io/name_database.h"
#include "engine/file/stream/input_stream_memory.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/base/name_database_writer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using fuzz_heap::Check;
using fuzz_heap::Heap;

} // namespace

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    tools::NameDatabaseSpec spec;
    seeds->push_back(tools::BuildNameDatabase(spec));
    spec.records = {{0x10u, {"Lamp", "", "Colour"}}, {0x20u, {}}, {0xFFFFFFF0u, {"Gate"}}};
    seeds->push_back(tools::BuildNameDatabase(spec));
    spec.magic = "_RNJ";
    spec.headerPadding = 4;
    seeds->push_back(tools::BuildNameDatabase(spec));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jxgl::CMemoryAllocator& heap = Heap();
    const std::uint64_t before = heap.GetUsedSize();
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, data, 0, size);
    quon::CNameDatabase* database = quon::CNameDatabase::Load(stream, &heap, 0);
    if (database == nullptr) {
        Check(heap.GetUsedSize() == before);
        return 0;
    }
    const auto* begin = reinterpret_cast<const std::uint8_t*>(database);
    const std::uint8_t* end = begin + heap.GetBlockSize(database);
    std::uint32_t header[7] = {};
    if (size >= 24) std::memcpy(header, data, 24);
    for (std::size_t offset = header[2]; offset + 16 <= size; offset += 4) {
        std::uint32_t key = 0;
        std::memcpy(&key, data + offset + 12, 4);
        const quon::SNameRecord* record = database->FindRecord(key);
        if (record == nullptr) continue;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
        Check(bytes >= begin && bytes + record->size <= end && record->nameHash == key);
        for (std::uint32_t i = 0; i < record->textCount; ++i) {
            const char* text = quon::GetNameRecordText(record, i);
            Check(text != nullptr);
            const auto* t = reinterpret_cast<const std::uint8_t*>(text);
            Check(t >= bytes && std::memchr(t, 0, bytes + record->size - t) != nullptr);
        }
        Check(quon::GetNameRecordText(record, record->textCount) == nullptr);
    }
    quon::CNameDatabase::Release(database, &heap);
    Check(heap.GetUsedSize() == before);
    return 0;
}
