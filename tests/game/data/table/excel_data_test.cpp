// The table template: binding builder-made images, safe rows, text columns, copies, the
// guards on short images and stray text columns, and loading through the archive.

#include "game/data/table/excel_data.h"

#include "game/data/table/excel_data_tables.h"
#include "tests/game/data/data_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace excel_data_test {

struct SRow12 {
    uint8_t bytes[12];
};
using CTestTable = CExcelDataTmpl<SRow12>;

tools::ExcelTableImage ThreeRows() {
    tools::ExcelTableImage image(12, 77);
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t r = image.AddRow();
        image.Set<uint32_t>(r, 4, 100 + i);
        image.SetText(r, 0, "row " + std::to_string(i));
    }
    return image;
}

template <class S>
uint32_t RowWord(const S& row) {
    uint32_t v = 0;
    std::memcpy(&v, row.bytes, 4);
    return v;
}

uint32_t Word(const SRow12& row, uint32_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, row.bytes + offset, 4);
    return v;
}

class ExcelDataTest : public ::testing::Test {
protected:
    test::GameDataFixture m_data;
};

TEST_F(ExcelDataTest, AnUnboundTableAnswersDefaultRows) {
    CTestTable table(0, 6);
    EXPECT_EQ(table.GetRowCount(), 0u);
    EXPECT_EQ(&table.GetRow(0), &CTestTable::DefaultRow());
    EXPECT_EQ(Word(table.GetRow(0), 4), 0u);
    EXPECT_STREQ(table.GetText(table.GetRow(0).bytes), "");
    EXPECT_EQ(table.GetMutableRow(0), nullptr);
    table.Copy(nullptr, 0);  // nothing to copy over, nothing happens
    EXPECT_EQ(table.GetRowCount(), 0u);
}

TEST_F(ExcelDataTest, BoundRowsTextsAndTheirEdges) {
    std::vector<uint8_t> image = ThreeRows().Bytes();
    CTestTable table(0, 6);
    ASSERT_NE(table.Bind(image.data(), uint32_t(image.size())), nullptr);
    EXPECT_EQ(table.GetRowCount(), 3u);
    EXPECT_EQ(table.GetSecondWord(), 77u);
    EXPECT_EQ(Word(table.GetRow(0), 4), 100u);
    EXPECT_EQ(Word(table.GetRow(2), 4), 102u) << "the last row";
    EXPECT_STREQ(table.GetText(table.GetRow(1).bytes), "row 1");
    for (uint32_t past : {3u, UINT_MAX}) {
        EXPECT_EQ(&table.GetRow(past), &CTestTable::DefaultRow()) << past;
        EXPECT_STREQ(table.GetText(table.GetRow(past).bytes), "") << past;
    }
}

TEST_F(ExcelDataTest, ImagesTooShortForTheirRowsBindAsUnbound) {
    std::vector<uint8_t> image = ThreeRows().Bytes();
    struct Case {
        uint32_t size;
        bool bound;
    };
    for (const Case c : {Case{16 + 36, true}, Case{16 + 35, false}, Case{15, false}, Case{0, false}}) {
        CTestTable table(0, 6);
        EXPECT_EQ(table.Bind(image.data(), c.size) != nullptr, c.bound) << c.size;
        EXPECT_EQ(table.GetRowCount(), c.bound ? 3u : 0u) << c.size;
        EXPECT_EQ(Word(table.GetRow(2), 4), c.bound ? 102u : 0u) << c.size;
    }
    tools::ExcelTableImage huge(12);
    huge.AddRow();
    std::vector<uint8_t> lying = huge.Bytes(0x40000000);  // 2^30 rows claimed, one present
    CTestTable table(0, 6);
    EXPECT_EQ(table.Bind(lying.data(), uint32_t(lying.size())), nullptr);
    EXPECT_EQ(table.GetRowCount(), 0u);
    tools::ExcelTableImage none(12);
    std::vector<uint8_t> empty = none.Bytes();
    EXPECT_NE(table.Bind(empty.data(), uint32_t(empty.size())), nullptr) << "0 rows bind";
    EXPECT_EQ(table.GetRowCount(), 0u);
    EXPECT_EQ(&table.GetRow(0), &CTestTable::DefaultRow());
}

TEST_F(ExcelDataTest, TextColumnsLeavingTheImageReadAsEmpty) {
    tools::ExcelTableImage built = ThreeRows();
    built.SetRawTextDistance(1, 0, 0x7FFFFFF0);  // far past the end
    std::vector<uint8_t> image = built.Bytes();
    image.back() = 'x';  // the last text loses its terminator
    CTestTable table(0, 6);
    ASSERT_NE(table.Bind(image.data(), uint32_t(image.size())), nullptr);
    EXPECT_STREQ(table.GetText(table.GetRow(0).bytes), "row 0");
    EXPECT_STREQ(table.GetText(table.GetRow(1).bytes), "");
    EXPECT_STREQ(table.GetText(table.GetRow(2).bytes), "") << "no terminator inside the image";
    uint8_t outside[4] = {8, 0, 0, 0};
    EXPECT_STREQ(table.GetText(outside), "") << "a column outside the image";
}

TEST_F(ExcelDataTest, CopyReplacesOnlyAnImageOfTheSameSize) {
    tools::ExcelTableImage units(44);
    units.Set<uint32_t>(units.AddRow(), 0, 5);
    m_data.Tables().Set(224, units.Bytes());
    ASSERT_TRUE(m_data.StartArchive());
    int32_t id = 224;
    IExcelData* object = CreateUnitTypeExcelData(&id);
    ASSERT_NE(object, nullptr);
    auto* table = static_cast<CUnitTypeExcelData*>(object);
    ASSERT_TRUE(table->Load());
    ASSERT_EQ(table->GetRowCount(), 1u);

    tools::ExcelTableImage other(44);
    other.Set<uint32_t>(other.AddRow(), 0, 9);
    other.AddRow();
    std::vector<uint8_t> twoRows = other.Bytes();
    table->Copy(twoRows.data(), uint32_t(twoRows.size()));
    EXPECT_EQ(RowWord(table->GetRow(0)), 5u) << "another size changes nothing";

    std::vector<uint8_t> sameSize = other.Bytes(7);
    sameSize.resize(16 + 44);
    table->Copy(sameSize.data(), uint32_t(sameSize.size()));
    EXPECT_EQ(RowWord(table->GetRow(0)), 9u);
    EXPECT_EQ(table->GetRowCount(), 1u) << "the header is not taken again";
    delete object;
}

TEST_F(ExcelDataTest, LoadRefusesEntriesOutsideTheArchive) {
    ASSERT_TRUE(m_data.StartArchive(false));
    CTestTable beyond(0, 2461);
    EXPECT_FALSE(beyond.Load());
    CTestTable negative(0, -1);
    EXPECT_FALSE(negative.Load());
    CTestTable dlc(0, 2460);  // attempted: a downloadable-content entry, absent here
    EXPECT_FALSE(dlc.Load());
    CTestTable missing(0, 6);
    EXPECT_FALSE(missing.Load());
    EXPECT_EQ(missing.GetRowCount(), 0u);
}

} // namespace excel_data_test
