#pragma once
// Writes render-graph files: the 32-byte header ("_RGJ", "0000", header size, kind 10, entry
// count, name database hash, end entry index, end offset), then one entry per node, each
// padded to 4 bytes: two unused words, entry size, name hash, type hash (0: the root),
// priority bias, property count, link count, the link indices, the property table and values.
//
//   tools::RenderGraphSpec graph;
//   graph.entries.push_back(tools::RenderGraphEntry(0x1000, 0, {1}));          // root -> entry 1
//   graph.entries.push_back(tools::RenderGraphEntry(0x2000, nodeType, {}, {tools::U32Property(h, {7})}));
//   std::vector<uint8_t> bytes = tools::BuildRenderGraphFile(graph);

#include "tools/base/resource_package_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

/// One entry (a node) of a render-graph file.
struct RenderGraphEntrySpec {
    uint32_t nameHash = 0;
    uint32_t typeHash = 0;              ///< 0: the root
    int32_t bias = 0;
    std::vector<uint32_t> links;        ///< indices of the entries this one leads to
    std::vector<PropertySpec> properties;
    /// Entry size written instead of the real one when not 0 (tests of refusals).
    uint32_t sizeOverride = 0;
};

/// One render-graph file.
struct RenderGraphSpec {
    std::vector<RenderGraphEntrySpec> entries;
    uint32_t nameDatabaseHash = 0;
    uint32_t endEntryIndex = 0xFFFFFFFFu;
    std::string magic = "_RGJ";
    std::string version = "0000";
    uint32_t kind = 10;
    uint32_t headerPadding = 0;         ///< extra zero bytes after the 32 header bytes
    /// Written in place of the entry count / end offset when set (tests of refusals).
    bool overrideCount = false;
    uint32_t countOverride = 0;
    bool overrideEnd = false;
    uint32_t endOverride = 0;
};

/// An entry.
RenderGraphEntrySpec RenderGraphEntry(uint32_t nameHash, uint32_t typeHash, std::vector<uint32_t> links,
                                      std::vector<PropertySpec> properties = {});
/// Bytes of one entry (not padded).
std::vector<uint8_t> BuildRenderGraphEntry(const RenderGraphEntrySpec& entry);
/// The file bytes.
std::vector<uint8_t> BuildRenderGraphFile(const RenderGraphSpec& spec);

} // namespace tools
