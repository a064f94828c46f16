// "XL" binary tables (see xls_binary_writer.h).

#include "tools/data/xls_binary_writer.h"

#include <algorithm>
#include <cstring>

namespace tools {

std::vector<uint8_t> XlsBinaryTable(const std::vector<uint8_t>& columnTypes, uint16_t rowSize,
                                    const std::vector<std::vector<uint8_t>>& rows, uint32_t firstRowOffset) {
    if (firstRowOffset == 0) firstRowOffset = (16 + static_cast<uint32_t>(columnTypes.size()) + 3) & ~3u;
    std::vector<uint8_t> out(firstRowOffset + size_t{rowSize} * rows.size(), 0);
    out[0] = 'X';
    out[1] = 'L';
    const uint16_t count = static_cast<uint16_t>(rows.size());
    std::memcpy(out.data() + 8, &count, 2);
    std::memcpy(out.data() + 10, &rowSize, 2);
    std::memcpy(out.data() + 12, &firstRowOffset, 4);
    std::copy_n(columnTypes.begin(), std::min<size_t>(columnTypes.size(), firstRowOffset - 16), out.begin() + 16);
    for (size_t r = 0; r < rows.size(); ++r) {
        std::copy_n(rows[r].begin(), std::min<size_t>(rows[r].size(), rowSize), out.begin() + firstRowOffset + r * rowSize);
    }
    return out;
}

} // namespace tools
