// Weight readers: the column tables by kind and flag, bounded row and pair-list readers, and
// the item-row reader with its default row.

#include "game/data/access/weight_readers.h"

#include "game/data/table/excel_data_manager.h"
#include "tests/game/data/progress/progress_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

namespace weight_readers_test {

struct Row52 {
    uint8_t bytes[52];
};

Row52 CountingRow() {
    Row52 row{};
    std::iota(std::begin(row.bytes), std::end(row.bytes), uint8_t(0));
    return row;
}

TEST(WeightReadersTest, ColumnTablesPickTheirReaderOnEveryCall) {
    const Row52 bytes = CountingRow();
    const SWeightRow row = WeightRowOf(bytes);
    int32_t kind = 2;
    bool flag = true;
    const CWeightReader gem = MakeColumnTableReader(EWeightColumnTable::SkillGemDrop, &row, &kind, &flag);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(gem(i), 17 + i);
    EXPECT_EQ(gem(4), 0u);
    flag = false;  // the captured flag is read again
    EXPECT_EQ(gem(0), 5u);
    kind = 0;
    EXPECT_EQ(gem(0), 1u);
    kind = 1;
    EXPECT_EQ(gem(3), 4u) << "kinds 0 and 1 share";
    kind = 4;
    EXPECT_EQ(gem(0), 0u) << "no kind 4";

    struct Case {
        EWeightColumnTable table;
        int32_t kind;
        bool flag;
        uint32_t index;
        uint32_t weight;
    };
    const Case cases[] = {
        {EWeightColumnTable::WeaponSkill, 3, false, 0, 9},   {EWeightColumnTable::WeaponSkill, 3, true, 0, 0},
        {EWeightColumnTable::WeaponSkill, 0, true, 2, 0},    {EWeightColumnTable::HorseSkillRarity, 1, true, 3, 4},
        {EWeightColumnTable::HorseSkillRarity, 3, true, 1, 10}, {EWeightColumnTable::WeaponSlot, 3, true, 7, 48},
        {EWeightColumnTable::WeaponSlot, 3, true, 8, 0},     {EWeightColumnTable::WeaponSlot, 2, false, 0, 9},
    };
    for (const Case& c : cases) {
        int32_t k = c.kind;
        bool f = c.flag;
        EXPECT_EQ(MakeColumnTableReader(c.table, &row, &k, &f)(c.index), c.weight)
            << int(c.table) << " kind " << c.kind << " flag " << c.flag << " index " << c.index;
    }
}

TEST(WeightReadersTest, ColumnsNeverReadPastTheirRow) {
    struct Row8 {
        uint8_t bytes[8];
    } small{{0, 1, 2, 3, 4, 5, 6, 7}};
    const SWeightRow row = WeightRowOf(small);
    // The weapon skill reader of kind 3 reads bytes 9..12: past an 8-byte row.
    int32_t kind = 3;
    bool flag = false;
    const CWeightReader skill = MakeColumnTableReader(EWeightColumnTable::WeaponSkill, &row, &kind, &flag);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(skill(i), 0u) << i;
    kind = 2;
    EXPECT_EQ(skill(2), 7u);
    EXPECT_EQ(skill(3), 0u) << "byte 8 lies past the row";
    const CWeightReader lineup = MakeRowBytesReader(&row, 5, 4);
    EXPECT_EQ(lineup(2), 7u);
    EXPECT_EQ(lineup(3), 0u);
    EXPECT_EQ(lineup(4), 0u);
}

TEST(WeightReadersTest, PairListsAreBoundedByTheirCount) {
    const std::array<SWeightPair, 3> pairs{{{10, 5}, {11, 6}, {12, 7}}};
    uint32_t count = uint32_t(pairs.size());
    const CWeightReader weight = MakePairListReader(pairs.data(), &count);
    EXPECT_EQ(weight(0), 5u);
    EXPECT_EQ(weight(2), 7u);
    EXPECT_EQ(weight(3), 0u) << "one past the array";
    count = 1;
    EXPECT_EQ(weight(1), 0u) << "the captured count is read on each call";
    EXPECT_EQ(MakePairListReader(nullptr, &count)(0), 0u);
}

TEST(WeightReadersTest, ItemRowsReadTheirColumnOrTheDefaultRow) {
    test::ProgressFixture fx;
    fx.Row(87, 1);
    fx.Table(87).Set<uint8_t>(1, 3, 11);
    fx.Table(87).Set<uint8_t>(1, 7, 15);
    ASSERT_TRUE(fx.Start(false));
    uint32_t column = 0;
    const CWeightReader item = MakeItemColumnReader(&column);
    EXPECT_EQ(item(1), 11u);
    column = 4;
    EXPECT_EQ(item(1), 15u);
    EXPECT_EQ(item(5000), 0u) << "the default row";
    column = 5;
    EXPECT_EQ(item(1), 0u);
}

} // namespace weight_readers_test
