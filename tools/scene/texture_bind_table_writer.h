#pragma once
// Writes texture bind tables, from texture number to texture name: the binary form ({u32
// number, u32 name hash} records, no header) and the CSV form (rows "number,name", with
// optional comment rows).
//
//   std::vector<uint8_t> bytes = tools::BuildTextureBindTableBinary({{0, 0xAABBCCDD}, {3, 7}});
//   std::string text = tools::BuildTextureBindTableCsv({{0, "Grass"}, {1, "Rock"}});

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {

/// The binary form of (number, name hash) rows, in the order given; `tailBytes` zero bytes
/// after the last record (readers ignore a tail under 8 bytes).
std::vector<uint8_t> BuildTextureBindTableBinary(const std::vector<std::pair<uint32_t, uint32_t>>& rows,
                                                 uint32_t tailBytes = 0);
/// The CSV form of (number, name) rows, each ending with a line feed; `comments` rows
/// (starting with ';') come first, and an empty row between them and the data.
std::string BuildTextureBindTableCsv(const std::vector<std::pair<uint32_t, std::string>>& rows,
                                     const std::vector<std::string>& comments = {});

} // namespace tools
