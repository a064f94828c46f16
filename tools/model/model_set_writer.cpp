// G1MX model set writer; see model_set_writer.h.

#include "tools/model/model_set_writer.h"

#include "tools/base/binary_writer.h"

namespace tools {

std::vector<uint8_t> BuildModelSet(const std::vector<std::vector<uint8_t>>& models, uint32_t version, int64_t prefixSize) {
    BinaryWriter w;
    if (prefixSize >= 0) {
        w.FourCC("M1GJ");
        w.U32(0);
        w.U32(0);
        w.U32(static_cast<uint32_t>(prefixSize));
        const uint64_t padded = (static_cast<uint64_t>(prefixSize) + 15) & ~uint64_t{15};
        for (uint64_t i = 0; i < padded; ++i) w.U8(0xAB);
    }
    w.FourCC("XM1G");
    w.FourCC(version == 0 ? "0000" : "0100");
    w.U32(0);
    w.U32(0);
    uint32_t vertexBytes = 0, indexBytes = 0;
    if (version == 0) {
        w.U32(static_cast<uint32_t>(models.size()));
    } else {
        w.FourCC("FXMG");
        w.U32(0);
        w.U32(0);
        w.U32(vertexBytes);
        w.U32(indexBytes);
        w.FourCC("MXMG");
        w.U32(0);
        w.U32(0);
        w.U32(static_cast<uint32_t>(models.size()));
    }
    for (size_t i = 0; i < models.size(); ++i) w.U32(static_cast<uint32_t>(i));
    for (const auto& model : models) w.Bytes(model);
    return w.Data();
}

} // namespace tools
