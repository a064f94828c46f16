// The "XL" binary table view: cell addresses by column widths, and the rows, columns and
// cells outside the table that are refused.

#include "game/data/table/xls_binary.h"

#include "tools/data/xls_binary_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace xls_binary_test {

TEST(CXLSBinary, CellAddressesAddTheWidthsOfTheColumnsBefore) {
    // Types {0, 2, 3, 3}: widths 4, 2, 1, 1; rows of 12 bytes from offset 64.
    const std::vector<uint8_t> table = tools::XlsBinaryTable({0, 2, 3, 3}, 12, std::vector<std::vector<uint8_t>>(3), 64);
    CXLSBinary view;
    ASSERT_TRUE(view.Bind(table.data(), static_cast<uint32_t>(table.size())));
    EXPECT_EQ(view.GetFieldAddress(2, 3), table.data() + 64 + 24 + 7);
    EXPECT_EQ(view.GetFieldAddress(0, 0), table.data() + 64);
    EXPECT_EQ(view.GetRowCount(), 3);
    EXPECT_EQ(view.GetColumnCount(), 48u);
    for (uint8_t type = 0; type < 10; ++type) {
        const uint32_t expected = (type == 2 || type == 5) ? 2 : (type == 3 || type == 6) ? 1 : type > 7 ? 0 : 4;
        EXPECT_EQ(CXLSBinary::ColumnWidth(type), expected) << int(type);
    }
    view.Reset();
    EXPECT_EQ(view.GetFieldAddress(0, 0), nullptr);
}

TEST(CXLSBinary, RefusesWhatLiesOutsideTheTable) {
    // Types {0, 0, 0, 0}: the fourth column would end at byte 16 of a 12-byte row.
    const std::vector<uint8_t> table = tools::XlsBinaryTable({0, 0, 0, 0}, 12, std::vector<std::vector<uint8_t>>(2), 20);
    CXLSBinary view;
    ASSERT_TRUE(view.Bind(table.data(), static_cast<uint32_t>(table.size())));
    struct Case {
        const char* what;
        uint32_t row;
        uint32_t column;
    };
    const Case cases[] = {
        {"a row past the count", 2, 0},
        {"a column past the row", 0, 3},
        {"a column without a type byte", 0, 4},
        {"a huge row", 0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(view.GetFieldAddress(c.row, c.column), nullptr) << c.what;
    EXPECT_NE(view.GetFieldAddress(1, 2), nullptr);

    // A header that claims more rows than the bytes hold.
    std::vector<uint8_t> cut(table.begin(), table.end() - 4);
    ASSERT_TRUE(view.Bind(cut.data(), static_cast<uint32_t>(cut.size())));
    EXPECT_EQ(view.GetFieldAddress(1, 2), nullptr);
    EXPECT_NE(view.GetFieldAddress(1, 1), nullptr);

    std::vector<uint8_t> header(table.begin(), table.begin() + 16);
    EXPECT_FALSE(view.Bind(header.data(), 12)) << "shorter than the header";
    EXPECT_FALSE(view.Bind(header.data(), 16)) << "the first row lies past the end";
    EXPECT_FALSE(view.IsBound());
}

} // namespace xls_binary_test
