// Feeds arbitrary bytes to the graph-file resource loader, as the task-graph type and (with
// configuration bit 27) as any graph file. A refused file must leave the heap as it was; an
// accepted one must have no cycle through typed entries, keep every link inside the file,
// and give all its memory back when released.

#include "engine/core/data/graph/graph_file_type_info.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/data/graph/render_graph_file.h"
#include "engine/file/stream/input_stream_memory.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/base/render_graph_writer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using fuzz_heap::Check;
using fuzz_heap::Heap;

void LoadOnce(const std::uint8_t* data, std::size_t size, std::uint32_t configFlags) {
    jxgl::CMemoryAllocator& heap = Heap();
    const std::uint64_t before = heap.GetUsedSize();
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, data, 0, size);
    quon::CRenderGraphFile* file = quon::LoadGraphFile(stream, &heap, quon::kTaskGraphFileMagic, configFlags);
    if (file == nullptr) {
        Check(heap.GetUsedSize() == before);
        return;
    }
    Check(!quon::GraphFileHasTypedCycle(*file));
    for (std::uint32_t i = 0; i < file->GetEntryCount(); ++i) {
        quon::SRenderGraphEntryView view;
        Check(file->GetEntryView(i, view));
        for (std::uint32_t k = 0; k < view.linkCount; ++k) Check(view.links[k] < file->GetEntryCount());
    }
    quon::CRenderGraphFile::Release(file, &heap);
    Check(heap.GetUsedSize() == before);
}

} // namespace

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    tools::RenderGraphSpec spec;
    spec.magic = "_TGJ";
    spec.entries = {tools::RenderGraphEntry(1, 0, {1}), tools::RenderGraphEntry(2, 0x7001u, {2, 3}),
                    tools::RenderGraphEntry(3, 0x7002u, {3}), tools::RenderGraphEntry(4, 0, {0})};
    spec.endEntryIndex = 3;
    seeds->push_back(tools::BuildRenderGraphFile(spec));
    spec.headerPadding = 16;
    seeds->push_back(tools::BuildRenderGraphFile(spec));
    spec.entries[2].links.push_back(1);  // a typed cycle
    seeds->push_back(tools::BuildRenderGraphFile(spec));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LoadOnce(data, size, 0);
    LoadOnce(data, size, quon::kConfigAcceptForeignRecords);
    return 0;
}
