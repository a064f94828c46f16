// Binds arbitrary bytes as a table image and reads every row and every 4-byte column as a
// text column, as readers do. Byte 0 picks the row size (1..64); the rest is the image.

#include "game/data/table/excel_data.h"
#include "tools/data/excel_table_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace excel_table_fuzz {

template <uint32_t N>
struct SRow {
    uint8_t bytes[N];
};

template <uint32_t N>
void ReadAll(std::vector<uint8_t>& image) {
    CExcelDataTmpl<SRow<N>> table(0, 6);
    table.Bind(image.data(), uint32_t(image.size()));
    volatile size_t sum = 0;
    const uint32_t rows = table.GetRowCount();
    for (uint32_t r = 0; r <= rows && r < 4096; ++r) {
        const SRow<N>& row = table.GetRow(r);
        for (uint32_t c = 0; c + 4 <= N; c += 4) sum = sum + std::strlen(table.GetText(row.bytes + c));
    }
}

} // namespace excel_table_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> image(data + 1, data + size);
    switch (data[0] % 4) {
    case 0: excel_table_fuzz::ReadAll<4>(image); break;
    case 1: excel_table_fuzz::ReadAll<8>(image); break;
    case 2: excel_table_fuzz::ReadAll<12>(image); break;
    default: excel_table_fuzz::ReadAll<44>(image); break;
    }
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    const uint32_t sizes[4] = {4, 8, 12, 44};
    for (uint8_t pick = 0; pick < 4; ++pick) {
        tools::ExcelTableImage image(sizes[pick]);
        for (uint32_t i = 0; i < 5; ++i) image.SetText(image.AddRow(), 0, "text " + std::to_string(i));
        std::vector<uint8_t> seed{pick};
        const std::vector<uint8_t> bytes = image.Bytes();
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds->push_back(seed);
    }
}
