#pragma once
// Writes frame task graphs: "_TGJ" files in the graph-file layout of render_graph_writer.h,
// with node properties given by name (NamedU32 and its kin: the name hash is the engine's type
// path hash of the name). FrameChainGraph lays a chain out the way the frame graph runs it: an untyped begin
// entry, the nodes in order, an untyped end entry that leads back to the begin.
//
//   std::vector<uint8_t> bytes = tools::BuildTaskGraphFile(tools::FrameChainGraph({
//       {0x100, quon::kFrameSyncTypeHash, {tools::NamedU32("ViewObjectNameHash", {view})}},
//       {0x101, quon::kCommitToNextRenderTypeHash, {}},
//   }));

#include "tools/base/object_database_writer.h"  // NamedU32, NamedBytes: properties by name
#include "tools/base/render_graph_writer.h"

#include <cstdint>
#include <vector>

namespace tools {

/// One node of a chain.
struct TaskGraphNodeSpec {
    uint32_t nameHash = 0;
    uint32_t typeHash = 0;
    std::vector<PropertySpec> properties;
};

/// begin -> nodes in order -> end, end -> begin; the end entry is the header's end entry.
RenderGraphSpec FrameChainGraph(const std::vector<TaskGraphNodeSpec>& nodes, uint32_t beginNameHash = 0xB000u,
                                uint32_t endNameHash = 0xB0FFu);
/// The file bytes of a task graph (the graph description's magic becomes "_TGJ").
std::vector<uint8_t> BuildTaskGraphFile(RenderGraphSpec spec);

} // namespace tools
