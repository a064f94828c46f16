#include "tools/render_graph_writer.h"

#include "tools/binary_writer.h"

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
    for (const PropertySpec& property : entry.properties) {
        w.U32(property.elementType);
        w.U32(property.count);
        w.U32(property.nameHash);
    }
    for (const PropertySpec& property : entry.properties) w.Bytes(property.bytes);
    w.PatchU32(sizeAt, entry.sizeOverride != 0 ? entry.sizeOverride : static_cast<uint32_t>(w.Size()));
    return w.Data();
}

std::vector<uint8_t> BuildRenderGraphFile(const RenderGraphSpec& spec) {
    BinaryWriter w;
    w.FourCC(spec.magic);
    w.FourCC(spec.version);
    w.U32(32 + spec.headerPadding);
    w.U32(spec.kind);
    w.U32(spec.overrideCount ? spec.countOverride : static_cast<uint32_t>(spec.entries.size()));
    w.U32(spec.nameDatabaseHash);
    w.U32(spec.endEntryIndex);
    const size_t endAt = w.U32(0);
    for (uint32_t i = 0; i < spec.headerPadding; ++i) w.U8(0);
    for (const RenderGraphEntrySpec& entry : spec.entries) {
        const std::vector<uint8_t> bytes = BuildRenderGraphEntry(entry);
        w.Bytes(bytes);
        for (size_t pad = bytes.size(); pad % 4 != 0; ++pad) w.U8(0);
    }
    w.PatchU32(endAt, spec.overrideEnd ? spec.endOverride : static_cast<uint32_t>(w.Size()));
    return w.Data();
}

} // namespace tools
