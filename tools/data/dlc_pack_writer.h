#pragma once
// Writes content pack rows: the 36-byte rows of the pack table (data table 48) and the pack
// fix-data files, which hold a table image in the same layout with the pack's row at the
// pack's number.
//
//   tools::DlcPackRow row;
//   row.serial = 2100;
//   row.format = 100;
//   row.SetItem(0, 0, 3);                              // item 0: kind 0 (costume), value 3
//   tools::SetDlcPackRow(packTable, 65, row);          // packTable: an ExcelTableImage(36)
//   tools::WriteBytesFile(tools::DlcFixDataPath(root, item), tools::DlcPackFixData(65, row));
//
// Row: u16 serial, u16 format, ten u16 item values, two bytes, ten kind bytes (255: no item).

#include "tools/data/excel_table_writer.h"

#include <cstdint>
#include <vector>

namespace tools {

/// One pack row.
struct DlcPackRow {
    uint16_t serial = 0;
    uint16_t format = 0;
    uint16_t values[10] = {};
    uint8_t extra[2] = {};
    uint8_t kinds[10] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    /// Item `j` (0..9) names (kind, value).
    void SetItem(uint32_t j, uint8_t kind, uint16_t value) {
        kinds[j] = kind;
        values[j] = value;
    }
};

/// Bytes of a pack row.
inline constexpr uint32_t kDlcPackRowSize = 36;

/// Writes `row` as row `pack` of `table` (36-byte rows), adding zero rows up to it.
void SetDlcPackRow(ExcelTableImage& table, uint32_t pack, const DlcPackRow& row);
/// A pack fix-data file: a table image whose row `pack` is `row` (the rows before it zero).
std::vector<uint8_t> DlcPackFixData(uint32_t pack, const DlcPackRow& row);

} // namespace tools
