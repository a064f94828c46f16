#pragma once
// Shape companion files ("G1H_") for fixtures: entries of complete G1M models, one per shape,
// with the version-0002 value table.
//
//   tools::ShapeFileEntry entry{0, {tools::WriteG1M(shapeA), tools::WriteG1M(shapeB)}};
//   std::vector<uint8_t> file = tools::WriteShapeFile(2, {entry}, {3, 4});

#include <cstdint>
#include <vector>

namespace tools {

struct ShapeFileEntry {
    std::uint16_t shapeIndex = 0;  ///< the base model's vertex layout
    std::vector<std::vector<std::uint8_t>> models;  ///< G1M files
};

/// A shape file of version 0, 1 or 2 (`values` written only for version 2); entries start on
/// 16-byte boundaries.
std::vector<std::uint8_t> WriteShapeFile(std::uint32_t version, const std::vector<ShapeFileEntry>& entries,
                                         const std::vector<std::uint16_t>& values = {});

} // namespace tools
