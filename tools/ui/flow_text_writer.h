#pragma once
// The data builder's texts of the start-up, title and common UI: the rows of the text tables
// they show (tables 93, 94, 95 and 96), each text naming its row ("T95 r21 %s"), with the
// formats the game fills in kept as formats; and the content table's rows (table 48).
//
//   tools::ExcelTableSet tables;
//   tools::AddFlowTexts(tables);
//   tools::AddContentRows(tables, {{3, 5, 0}, {4, 31, 1}});   // bit 3: pack 5; bit 4: none

#include <cstdint>
#include <initializer_list>
#include <string>

namespace tools {

class ExcelTableSet;

/// The text of row `row` of text table `table` as the builder writes it.
std::string FlowTextName(int32_t table, int32_t row);
/// Writes tables 93, 94, 95 and 96 with every row the game flow and the common UI show.
void AddFlowTexts(ExcelTableSet& tables);

struct SContentRow {
    uint32_t bit;    ///< the installed-content bit (row number)
    uint8_t base;    ///< byte 24: the pack base
    uint8_t plus16;  ///< byte 25: adds 16 when not 0
};
/// Writes table 48 (36-byte rows) up to the highest row named, other rows zero.
void AddContentRows(ExcelTableSet& tables, std::initializer_list<SContentRow> rows);

} // namespace tools
