// Landscape, swing and static layout data writers; see landscape_data_writer.h.

#include "tools/scene/landscape_data_writer.h"

#include "tools/base/binary_writer.h"

#include <string>

namespace tools {

std::vector<uint8_t> BuildBlendMapPlacement(uint32_t version, uint32_t extentX, uint32_t extentZ, float startX, float startZ,
                                            const std::vector<std::vector<PlacementPoint>>& types) {
    BinaryWriter w;
    w.U32(0x5A5A0001u);
    w.U32(version);
    if (version >= 2) {
        w.U32(extentX);
        w.U32(extentZ);
        w.F32(startX);
        w.F32(startZ);
    }
    w.U32(static_cast<uint32_t>(types.size()));
    for (uint32_t t = 0; t < types.size(); ++t) w.U32(100 + t);
    for (const auto& records : types) w.U32(static_cast<uint32_t>(records.size()));
    uint32_t ordinal = 0;
    for (const auto& records : types) {
        for (const PlacementPoint& p : records) {
            w.F32(p.x);
            w.U32(0);
            w.F32(p.z);
            for (int i = 12; i < 63; ++i) w.U8(0);
            w.U8(static_cast<uint8_t>(ordinal++));
        }
    }
    return w.Data();
}

std::vector<uint8_t> BuildSwingFile(uint32_t version, uint32_t headerWord, float parameter, uint32_t tailBytes) {
    BinaryWriter w;
    w.FourCC("VXGQ");
    w.U32(headerWord);
    w.U16(0);
    w.U16(0);
    const std::string digits = std::to_string(1000 + version % 1000).substr(1);
    w.Text("000" + digits, false);
    w.U16(0);
    w.F32(parameter);
    for (int i = 0; i < 12; ++i) w.U8(0);
    for (uint32_t i = 0; i < tailBytes; ++i) w.U8(0xCC);
    return w.Data();
}

std::vector<uint8_t> BuildStaticLayoutTexInfo(uint32_t count) {
    BinaryWriter w;
    w.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        for (int b = 0; b < 104; ++b) w.U8(static_cast<uint8_t>(i + 1));
    }
    return w.Data();
}

} // namespace tools
