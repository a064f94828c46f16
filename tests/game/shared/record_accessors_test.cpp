// Record accessors over a builder-made table: rows and the default row, the capped and
// ranged fields, the flag reset and the bounded formatter.

#include "game/shared/record_accessors.h"

#include "game/data/progress/player_progress.h"
#include "game/data/save/save_data_container.h"
#include "game/data/table/excel_data_manager.h"
#include "game/memory/app_memory_allocator.h"
#include "tests/game/data/data_fixture.h"
#include "tools/data/excel_table_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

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
        // Weapon rows 0..4 with their type bytes; row 0's differs from the default row's.
        tools::ExcelTableImage weapons(40);
        for (int8_t type : {7, 0, 0, 59, 60}) weapons.Set<int8_t>(weapons.AddRow(), kWeaponTypeByte, type);
        data.Tables().Set(kWeaponTable, weapons.Bytes());
        ASSERT_TRUE(data.StartArchive());
        ASSERT_TRUE(StartExcelDataSystems());
    }
    void TearDown() override {
        DestroyPlayerProgress();
        StopExcelDataSystems();
    }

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

TEST_F(RecordAccessorsTest, ProgressListsAreRangeCheckedAndReadTheirDefaultItemOutside) {
    ASSERT_TRUE(ConstructPlayerProgress());
    CPlayerProgress& progress = GetPlayerProgressObject();
    SetPlayerProgress(&progress);
    struct Officer {
        int16_t chara, second, third;
        int8_t fourth;
        int32_t kind;
    };
    const Officer officers[] = {{5, 1999, 200, 49, 0}, {100, 2000, 300, 50, 1}, {7, -1, 199, -1, 2114},
                                {1700, 0, 200, 0, 2115}};
    SUnitType rows[4] = {};
    for (int i = 0; i < 4; ++i) {
        std::memcpy(rows[i].bytes + kOfficerCharacterIdByte, &officers[i].chara, 2);
        std::memcpy(rows[i].bytes + kOfficerSecondValueByte, &officers[i].second, 2);
        std::memcpy(rows[i].bytes + kOfficerThirdValueByte, &officers[i].third, 2);
        std::memcpy(rows[i].bytes + kOfficerFourthValueByte, &officers[i].fourth, 1);
        progress.unitTypes.Append({&rows[i], officers[i].kind});
    }

    struct Case {
        int32_t officer;
        bool valid, generic, unique, special;
        int32_t second;
        bool third200, fourth;
    };
    const Case cases[] = {
        {0, true, false, true, false, 1999, true, true},
        {1, true, true, false, false, -1, false, false},
        {2, true, false, true, true, -1, false, false},
        {3, false, false, false, false, 0, true, true},
        {-1, true, false, true, false, -1, false, true},  // the default item: zero bytes
        {4, true, false, true, false, 0, false, true},    // past the list: the default item
        {2118, true, false, true, false, -1, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsOfficerCharacterValid(c.officer), c.valid) << c.officer;
        EXPECT_EQ(IsOfficerGenericCharacter(c.officer), c.generic) << c.officer;
        EXPECT_EQ(IsOfficerUniqueCharacter(c.officer), c.unique) << c.officer;
        EXPECT_EQ(IsOfficerSpecialUnique(c.officer), c.special) << c.officer;
        EXPECT_EQ(GetOfficerSecondValue(c.officer), c.second) << c.officer;
        EXPECT_EQ(IsOfficerThirdValue200(c.officer), c.third200) << c.officer;
        EXPECT_EQ(IsOfficerFourthValueValid(c.officer), c.fourth) << c.officer;
    }
    const SProgressItem generic = GetOfficerItem(1);
    EXPECT_TRUE(IsEntryGenericCharacter(&generic.entry));
    EXPECT_FALSE(IsEntryGenericCharacter(nullptr));
    EXPECT_TRUE(GetOfficerItem(-1).empty);

    SHaveWeaponSaveData weapons[3];
    weapons[0].weaponId = 3;
    weapons[1].weaponId = 4;
    weapons[2].weaponId = 300;
    for (int i = 0; i < 3; ++i) progress.weapons.Append({&weapons[i], i});
    // Row 3's type 59 is kept, row 4's 60 is not; an invalid weapon id or an empty item reads
    // the default row (type 0), never row 0 (type 7).
    const int32_t types[][2] = {{0, 59}, {1, -1}, {2, 0}, {3, 0}, {-1, 0}};
    for (const auto& t : types) EXPECT_EQ(GetWeaponEntryType(t[0]), t[1]) << t[0];
    const int32_t held = 1;
    EXPECT_EQ(GetHeldWeaponType(&held), -1);
    EXPECT_EQ(GetHeldWeaponType(nullptr), 59) << "no held index: entry 0";

    SHazanBushouSaveData officer;
    officer.experience = 1234;
    progress.officers.Append({&officer, 0});
    EXPECT_EQ(GetThirdListValue(0), 1234u);
    EXPECT_EQ(GetThirdListValue(1), 0u);
    EXPECT_EQ(GetThirdListValue(-1), 0u);
}

TEST_F(RecordAccessorsTest, SaveBlock3RecordsInsideTheBlockOnly) {
    SSaveRecordRef ref{reinterpret_cast<void*>(1), 9};
    EXPECT_EQ(GetSaveBlock3Record(&ref, 0)->record, nullptr) << "no save data";
    ASSERT_TRUE(CreateSaveDataContainer());
    ISaveData* block = SaveDataContainer()->GetBlock(3);
    ASSERT_NE(block, nullptr);
    const int32_t count = static_cast<int32_t>(block->GetRecordCount());
    ASSERT_GT(count, 0);
    for (int32_t index : {0, count - 1}) {
        EXPECT_EQ(GetSaveBlock3Record(&ref, index)->record, block->GetLiveRecord(static_cast<uint64_t>(index)));
        EXPECT_NE(ref.record, nullptr);
        EXPECT_EQ(ref.index, index);
    }
    for (int32_t index : {count, -1}) EXPECT_EQ(GetSaveBlock3Record(&ref, index)->record, nullptr) << index;
    EXPECT_EQ(GetSaveBlock3Record(nullptr, 0), nullptr);
    DestroySaveDataContainer();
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

TEST(CharacterModelSubrecordTest, WritesItsMembersAndLeavesTheRest) {
    SCharacterModelSubrecord record;
    std::memset(&record, 0xAB, sizeof record);
    InitCharacterModelSubrecord(&record);
    EXPECT_EQ(record.lanes[0] | record.lanes[1], 0u);
    for (uint8_t byte : record.run) EXPECT_EQ(byte, 0u);
    // 1.0 in [0, 5), [12, 17) and [24, 29); zero between.
    for (uint32_t i = 0; i < std::size(record.weights); ++i) {
        EXPECT_EQ(record.weights[i], i % 12 < 5 ? 1.0f : 0.0f) << i;
    }
    float untouched;
    std::memset(&untouched, 0xAB, sizeof untouched);
    for (const auto& vector : record.vectors) {
        EXPECT_EQ(vector[3], 0.0f);
        EXPECT_EQ(std::memcmp(&vector[0], &untouched, sizeof untouched), 0);
    }
}

TEST_F(RecordAccessorsTest, AllocateFromAppHeapServesHeapZeroWithTheTag) {
    void* p = AllocateFromAppHeap(64, SAllocTag{kGameRequester, 7, nullptr});
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(GetAppHeap(0).Contains(p));
    EXPECT_EQ(GetAppHeap(0).GetBlockTag(p)->requester, kGameRequester);
    EXPECT_EQ(GetAppHeap(0).GetBlockTag(p)->reserved, 7u);
    GetAppHeap(0).Free(p);
    EXPECT_EQ(AllocateFromAppHeap(uint64_t{1} << 40, SAllocTag{}), nullptr);
}

} // namespace record_accessors_test
