#pragma once
// Writes height-grid images ("_MHJ", version "0100"): a 32-byte header and one word per
// sample, row after row, the raw height in bits 8..31 and the cell's diagonal flag in bits
// 0..7. Heights are quantised as the engine reads them: raw = (height − minHeight) /
// ((maxHeight − minHeight) × 5.960465e-8), truncated.
//
//   tools::HeightGridSpec spec;
//   spec.columns = 2; spec.rows = 2; spec.cellSize = 1.0f; spec.maxHeight = 10.0f;
//   spec.heights.assign(9, 2.5f);
//   std::vector<uint8_t> image = tools::BuildHeightGridImage(spec);

#include <cstdint>
#include <vector>

namespace tools {

/// A grid to write.
struct HeightGridSpec {
    uint16_t columns = 1;
    uint16_t rows = 1;
    float cellSize = 1.0f;
    float minHeight = 0.0f;
    float maxHeight = 1.0f;
    /// (columns + 1) × (rows + 1) heights, row after row; missing ones are minHeight.
    std::vector<float> heights;
    /// Per sample, the flag of the cell whose lowest corner it is; missing ones are 0.
    std::vector<uint8_t> flags;
    /// Written in place of the computed size when not 0 (for refused variants).
    uint32_t sizeOverride = 0;
};

/// The image bytes.
std::vector<uint8_t> BuildHeightGridImage(const HeightGridSpec& spec);

} // namespace tools
