#pragma once
// Writes "XL" binary tables: "XL", u16 row count at byte 8, u16 row size at byte 10, u32
// first-row offset at byte 12, one type byte per column from byte 16 (zero-padded up to the
// first row), then the rows.
//
//   std::vector<uint8_t> table = tools::XlsBinaryTable({0, 2, 3}, 12, rows, 64);

#include <cstdint>
#include <vector>

namespace tools {

/// The table of `rows` (each `rowSize` bytes, shorter ones zero-padded); the first row starts
/// at `firstRowOffset`, or right after the type bytes (rounded up to 4) when 0.
std::vector<uint8_t> XlsBinaryTable(const std::vector<uint8_t>& columnTypes, uint16_t rowSize,
                                    const std::vector<std::vector<uint8_t>>& rows, uint32_t firstRowOffset = 0);

} // namespace tools
