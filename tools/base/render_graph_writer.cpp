#include "tools/base/render_graph_writer.h"

#include "tools/base/binary_writer.h"
#include "tools/base/data_file_writer.h"

namespace tools {

RenderGraphEntrySpec RenderGraphEntry(uint32_t nameHash, uint32_t typeHash, std::vector<uint32_t> links,
                                      std::vector<PropertySpec> properties) {
    RenderGraphEntrySpec entry;
    entry.nameHash = nameHash;
    entry.typeHash = typeHash;
    entry.links = std::move(links);
    entry.properties = std::move(properties);
    return entry;
}

std::vector<uint8_t> BuildRenderGraphEntry(const RenderGraphEntrySpec& entry) {
    BinaryWriter w;
    w.U32(0);
    w.U32(0);
    const size_t sizeAt = w.U32(0);
    w.U32(entry.nameHash);
    w.U32(entry.typeHash);
    w.I32(entry.bias);
    w.U32(static_cast<uint32_t>(entry.properties.size()));
    w.U32(static_cast<uint32_t>(entry.links.size()));
    for (uint32_t link : entry.links) w.U32(link);
    w.Bytes(EncodeProperties(entry.properties));
    w.PatchU32(sizeAt, entry.sizeOverride != 0 ? entry.sizeOverride : static_cast<uint32_t>(w.Size()));
    return w.Data();
}

std::vector<uint8_t> BuildRenderGraphFile(const RenderGraphSpec& spec) {
    std::vector<std::vector<uint8_t>> records;
    for (const RenderGraphEntrySpec& entry : spec.entries) records.push_back(BuildRenderGraphEntry(entry));
    return BuildDataFile({spec.magic, spec.version, spec.kind,
                          spec.overrideCount ? spec.countOverride : static_cast<uint32_t>(spec.entries.size()),
                          {spec.nameDatabaseHash, spec.endEntryIndex}, spec.headerPadding,
                          spec.overrideEnd ? std::optional<uint32_t>(spec.endOverride) : std::nullopt},
                         records);
}

} // namespace tools
