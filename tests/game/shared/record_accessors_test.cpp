// Record accessors over a builder-made table: rows and the default row, the capped and
// ranged fields, the flag reset and the bounded formatter.

#include "game/shared/record_accessors.h"

#include "game/data/table/excel_data_manager.h"
#include "tests/game/data/data_fixture.h"
#include "tools/excel_table_writer.h"

#include <gtest/gtest.h>

namespace record_accessors_test {

class RecordAccessorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        tools::ExcelTableImage params(48);
        struct Row {
            uint16_t at4;
            uint16_t at10;
            int8_t at46;
        };
        for (const Row& r : {Row{65535, 601, 69}, Row{0, 600, 70}, Row{299, 7, -1}, Row{300, 0, 0}}) {
            const uint32_t row = params.AddRow();
            params.Set<uint16_t>(row, 0, 11);
            params.Set<uint16_t>(row, 2, 22);
            params.Set<uint16_t>(row, 4, r.at4);
            params.Set<uint16_t>(row, 10, r.at10);
            params.Set<int8_t>(row, 46, r.at46);
        }
        data.Tables().Set(kUnitModelParamTable, params.Bytes());
        ASSERT_TRUE(data.StartArchive());
        ASSERT_TRUE(StartExcelDataSystems());
    }
    void TearDown() override { StopExcelDataSystems(); }

    test::GameDataFixture data;
};

TEST_F(RecordAccessorsTest, FieldsAreCappedOrRangeChecked) {
    struct Case {
        uint32_t index;
        uint16_t capped4000;
        uint16_t capped600;
        int32_t below300;
        int32_t chara;
    };
    const Case cases[] = {
        {0, 4000, 600, -1, 69},
        {1, 0, 600, 0, -1},
        {2, 299, 7, 299, -1},
        {3, 300, 0, -1, 0},
        {4, 0, 0, 0, 0},  // past the rows: the default row
    };
    for (const Case& c : cases) {
        const SRowHandle row = GetUnitModelParamRow(c.index);
        EXPECT_EQ(row.index, c.index);
        EXPECT_EQ(GetRowValueCapped4000(&row), c.capped4000) << c.index;
        EXPECT_EQ(GetRowValueCapped600(&row), c.capped600) << c.index;
        EXPECT_EQ(GetRowIdBelow300(&row), c.below300) << c.index;
        EXPECT_EQ(GetRowCharaId(&row), c.chara) << c.index;
    }
    const SRowHandle first = GetUnitModelParamRow(0);
    EXPECT_EQ(GetRowU16At0(&first), 11);
    EXPECT_EQ(GetRowU16At2(&first), 22);
    EXPECT_EQ(GetRowIdBelow300(nullptr), -1);
    // An 8-byte table without rows: the default row, never the bytes past a short row.
    const SRowHandle special = GetSpecialPositionRow(0);
    EXPECT_EQ(GetRowCharaId(&special), 0);
    EXPECT_EQ(GetOfficerNameIdFromProgress(5), -1) << "no progress data";
    EXPECT_EQ(GetOfficerNameIdFromProgress(-1), -1);
}

TEST(RecordAccessors, SmallChecksFlagsAndFormatting) {
    EXPECT_TRUE(IsCharaIdInRange(69));
    EXPECT_FALSE(IsCharaIdInRange(70));
    EXPECT_FALSE(IsSmallIndexInRange(-1));
    EXPECT_TRUE(IsSmallIndexInRange(4));

    SFlaggedRecord record{1, 2, 3, 0xFFFFFFFFu};
    ResetRecordFlags(&record);
    EXPECT_EQ(record.flags, 0xFFFFE002u);
    EXPECT_EQ(record.third, -1);
    EXPECT_EQ(record.second, 0u);
    record.flags = 0x1FFDu;
    ResetRecordFlags(&record);
    EXPECT_EQ(record.flags, 0x2u);

    char buffer[8];
    EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, "%d-%s", 42, "ab"), 5);
    EXPECT_STREQ(buffer, "42-ab");
    EXPECT_EQ(FormatToBuffer(buffer, sizeof buffer, "%s", "too long"), -1);
    EXPECT_STREQ(buffer, "");
}

} // namespace record_accessors_test
