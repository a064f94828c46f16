// Feeds arbitrary bytes to the screen-layout file reader: the header, every chunk in file
// order, every fixed record and every table record. A refused file must leave the heap as it
// was, and an accepted one must give all its memory back when the reader lets go.

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/scl/file/layout_file_reader.h"
#include "tools/scl/layout_file_writer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

jxgl::CMemoryAllocator& Heap() {
    static std::vector<std::uint64_t> block(std::size_t{1} << 20);  // 8 MiB
    static jxgl::CMemoryAllocator heap;
    if (!heap.IsInitialized()) heap.Initialize(block.data(), block.size() * 8, 4, 4, 16);
    return heap;
}

void ReadEverything(const jxgl::scl::CLayoutFileReader& reader) {
    uint8_t record[256];
    for (uint32_t i = 0; i < reader.Chunk().recordCount && i < 512; ++i) {
        (void)reader.ReadFixedRecord(i, record, sizeof(record));
    }
    (void)reader.ReadRecordArea(0, record, 16);
    const jxgl::scl::CLayoutChunkTables& tables = reader.Tables();
    for (uint32_t id = 0; id <= 13; ++id) {
        const uint32_t count = tables.RecordCount(id);
        for (uint32_t j = 0; j < count && j < 64; ++j) {
            uint32_t size = 0;
            const uint8_t* data = tables.RecordData(id, static_cast<int32_t>(j), &size);
            if (!data) continue;
            Check(data >= reader.Body() && size <= reader.BodySize() &&
                  static_cast<uint64_t>(data - reader.Body()) + size <= reader.BodySize());
            volatile uint8_t sink = 0;
            for (uint32_t k = 0; k < size; ++k) sink = sink + data[k];
        }
    }
}

std::vector<std::uint8_t> Seed(const char* version) {
    tools::LayoutFileSpec spec;
    spec.version = version;
    spec.counts.textureNameCount = 1;
    spec.counts.paneCount = 1;
    tools::LayoutChunk textures;
    textures.id = 0;
    textures.tables.push_back({0, {tools::LayoutText("bg")}});
    tools::LayoutChunk panes;
    panes.id = 1;
    panes.recordCount = 1;
    panes.recordArea.assign(48, 1);
    panes.tables.push_back({1, {tools::LayoutText("Root")}});
    panes.tables.push_back({5, {std::vector<std::uint8_t>(32, 0)}});
    tools::LayoutChunk groups;
    groups.id = 3;
    groups.recordCount = 1;
    groups.recordArea.assign(8, 0);
    groups.tables.push_back({7, {tools::LayoutText("All")}});
    groups.tables.push_back({8, {tools::LayoutU16s({0})}});
    spec.chunks = {textures, panes, groups};
    return tools::BuildLayoutFile(spec);
}

} // namespace

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    seeds->push_back(Seed("0031"));
    seeds->push_back(Seed("0054"));
    seeds->push_back(Seed("0055"));
    seeds->push_back(Seed("0059"));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jxgl::CMemoryAllocator& heap = Heap();
    const std::uint32_t before = heap.GetUsedBlockCount();
    {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, data, 0, size);
        jxgl::scl::CLayoutFileReader reader(&heap, nullptr);
        if (reader.OpenFirstChunk(0, &stream, size)) {
            for (int chunks = 0; chunks < 16; ++chunks) {
                ReadEverything(reader);
                if (!reader.NextChunk()) break;
            }
        }
    }
    Check(heap.GetUsedBlockCount() == before);
    return 0;
}
