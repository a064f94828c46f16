// Frame task-graph files (see task_graph_writer.h).

#include "tools/base/task_graph_writer.h"


namespace tools {

RenderGraphSpec FrameChainGraph(const std::vector<TaskGraphNodeSpec>& nodes, uint32_t beginNameHash,
                                uint32_t endNameHash) {
    RenderGraphSpec spec;
    spec.magic = "_TGJ";
    const auto end = static_cast<uint32_t>(nodes.size() + 1);
    spec.entries.push_back(RenderGraphEntry(beginNameHash, 0, {1}));
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        spec.entries.push_back(RenderGraphEntry(nodes[i].nameHash, nodes[i].typeHash, {i + 2}, nodes[i].properties));
    }
    spec.entries.push_back(RenderGraphEntry(endNameHash, 0, {0}));
    spec.endEntryIndex = end;
    return spec;
}

std::vector<uint8_t> BuildTaskGraphFile(RenderGraphSpec spec) {
    spec.magic = "_TGJ";
    return BuildRenderGraphFile(spec);
}

} // namespace tools
