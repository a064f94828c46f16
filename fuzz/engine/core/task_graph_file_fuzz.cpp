// Feeds arbitrary bytes to the task-graph builder through the shared graph-file reader. A
// refused file or graph must leave the heap as it was; an accepted graph must keep the graph
// rules (an untyped end node, every typed node upstream of it, no typed cycle) and give all
// its memory back when freed.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/data/graph/render_graph_file.h"
#include "engine/core/data/graph/task_graph_types.h"
#include "engine/core/object/type_registry.h"
#include "engine/file/stream/input_stream_memory.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/base/render_graph_writer.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using fuzz_heap::Check;
using fuzz_heap::Heap;

// A system whose registry knows the three empty task-node types.
quon::CQuonSystem& System() {
    static std::unique_ptr<quon::CQuonSystem> system = [] {
        auto made = fuzz_heap::MakeSystem();
        made->BeginTypeRegistration(16);
        for (quon::ITypeInfo* type : {static_cast<quon::ITypeInfo*>(quon::GetEmptyTaskNodeTypeInfo()),
                                      static_cast<quon::ITypeInfo*>(quon::GetBeginEmptyTaskNodeTypeInfo()),
                                      static_cast<quon::ITypeInfo*>(quon::GetEndEmptyTaskNodeTypeInfo())}) {
            quon::RegisterTypeInfo(made.get(), type->GetHash(), type);
        }
        made->CloseTypeRegistration();
        return made;
    }();
    return *system;
}

} // namespace

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    tools::RenderGraphSpec spec;
    spec.magic = "_TGJ";
    spec.entries = {tools::RenderGraphEntry(1, 0, {1}), tools::RenderGraphEntry(2, quon::kEmptyTaskNodeTypeHash, {2, 3}),
                    tools::RenderGraphEntry(3, quon::kBeginEmptyTaskNodeTypeHash, {3}), tools::RenderGraphEntry(4, 0, {0})};
    spec.endEntryIndex = 3;
    seeds->push_back(tools::BuildRenderGraphFile(spec));
    spec.entries[2].links.push_back(1);  // a typed cycle
    seeds->push_back(tools::BuildRenderGraphFile(spec));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jxgl::CMemoryAllocator& heap = Heap();
    quon::CQuonSystem& system = System();
    const std::uint64_t before = heap.GetUsedSize();
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, data, 0, size);
    quon::CRenderGraphFile* file = quon::CRenderGraphFile::Load(stream, &heap, (size & 1) != 0 ? quon::kConfigAcceptForeignRecords : 0u,
                                                                 quon::kTaskGraphFileMagic);
    if (file == nullptr) {
        Check(heap.GetUsedSize() == before);
        return 0;
    }
    const std::uint64_t withFile = heap.GetUsedSize();
    quon::CTaskGraphObject graph;
    if (quon::BuildTaskGraphFromFile(graph, *file, nullptr, &system, &heap, 1)) {
        Check(graph.Validate());
        Check(graph.GetEndNode() != nullptr && !graph.GetEndNode()->IsTyped());
        for (quon::CTaskGraphNode* node = graph.GetFirstNode(); node != nullptr; node = node->next) {
            if (!node->IsTyped()) Check(node->depth == 1);
        }
        quon::FreeTaskGraph(graph, nullptr, &system, &heap);
    }
    Check(graph.GetFirstNode() == nullptr);
    Check(heap.GetUsedSize() == withFile);
    quon::CRenderGraphFile::Release(file, &heap);
    Check(heap.GetUsedSize() == before);
    return 0;
}
