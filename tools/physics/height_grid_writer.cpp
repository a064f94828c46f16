// Height-grid image writer.
#include "tools/physics/height_grid_writer.h"

#include "tools/base/binary_writer.h"

#include <cmath>

namespace tools {

std::vector<uint8_t> BuildHeightGridImage(const HeightGridSpec& spec) {
    const uint64_t count = (uint64_t(spec.columns) + 1) * (uint64_t(spec.rows) + 1);
    BinaryWriter w;
    w.FourCC("_MHJ");
    w.FourCC("0100");
    w.U32(0);
    w.U32(spec.sizeOverride != 0 ? spec.sizeOverride : uint32_t(32 + 4 * count));
    w.U16(spec.columns);
    w.U16(spec.rows);
    w.F32(spec.cellSize);
    w.F32(spec.minHeight);
    w.F32(spec.maxHeight);
    const float scale = (spec.maxHeight - spec.minHeight) * 5.960465e-8f;
    for (uint64_t i = 0; i < count; ++i) {
        const float height = i < spec.heights.size() ? spec.heights[i] : spec.minHeight;
        const float q = scale > 0.0f ? (height - spec.minHeight) / scale : 0.0f;
        const uint32_t raw = q > 0.0f ? uint32_t(std::fmin(std::trunc(q), 16777215.0f)) : 0u;
        const uint8_t flag = i < spec.flags.size() ? spec.flags[i] : 0;
        w.U32((raw << 8) | flag);
    }
    return w.Data();
}

} // namespace tools
