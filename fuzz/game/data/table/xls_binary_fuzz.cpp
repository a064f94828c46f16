// Binds arbitrary bytes as an "XL" binary table and asks for the address of every cell of
// the first rows and columns, reading each byte of the cell as readers do.

#include "game/data/table/xls_binary.h"
#include "tools/data/xls_binary_writer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> table(data, data + size);
    CXLSBinary view;
    if (!view.Bind(table.data(), static_cast<uint32_t>(table.size()))) return 0;
    volatile uint32_t sum = 0;
    const uint32_t rows = view.GetRowCount() + 1u;
    const uint32_t columns = view.GetColumnCount() + 1u;
    for (uint32_t r = 0; r < rows && r < 256; ++r) {
        for (uint32_t c = 0; c < columns && c < 64; ++c) {
            const uint8_t* cell = view.GetFieldAddress(r, c);
            if (cell == nullptr) continue;
            for (uint32_t i = 0; i < CXLSBinary::ColumnWidth(view.GetColumnType(c)); ++i) sum = sum + cell[i];
        }
    }
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    seeds->push_back(tools::XlsBinaryTable({0, 2, 3, 3}, 12, std::vector<std::vector<uint8_t>>(3, std::vector<uint8_t>(12, 7)), 64));
    seeds->push_back(tools::XlsBinaryTable({1, 5, 6, 9, 4}, 11, std::vector<std::vector<uint8_t>>(4)));
}
