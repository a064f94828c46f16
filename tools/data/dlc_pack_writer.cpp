// Content pack rows and fix-data files (dlc_pack_writer.h).

#include "tools/data/dlc_pack_writer.h"

namespace tools {

void SetDlcPackRow(ExcelTableImage& table, uint32_t pack, const DlcPackRow& row) {
    while (table.RowCount() <= pack) table.AddRow();
    table.Set<uint16_t>(pack, 0, row.serial);
    table.Set<uint16_t>(pack, 2, row.format);
    for (uint32_t j = 0; j < 10; ++j) {
        table.Set<uint16_t>(pack, 4 + 2 * j, row.values[j]);
        table.Set<uint8_t>(pack, 26 + j, row.kinds[j]);
    }
    table.Set<uint8_t>(pack, 24, row.extra[0]);
    table.Set<uint8_t>(pack, 25, row.extra[1]);
}

std::vector<uint8_t> DlcPackFixData(uint32_t pack, const DlcPackRow& row) {
    ExcelTableImage table(kDlcPackRowSize);
    SetDlcPackRow(table, pack, row);
    return table.Bytes();
}

} // namespace tools
