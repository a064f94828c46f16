// The progress service: binding to the save records and tables (pristine unit-type rows,
// missing rows), the lookups (-1 when no row, skill-tree bits), the model variant fallback,
// and the new-game set-up with the rules it calls.

#include "game/data/progress/player_progress.h"

#include "game/battle/battle_world_scenario.h"
#include "game/data/table/excel_row.h"
#include "tests/game/data/progress/progress_fixture.h"

#include <gtest/gtest.h>

namespace player_progress_test {

class PlayerProgressTest : public ::testing::Test {
protected:
    test::ProgressFixture m_fx;
};

TEST_F(PlayerProgressTest, BindingRestoresPristineUnitTypeRowsAndBuildsTheLookups) {
    auto& units = m_fx.Table(224);
    auto unit = [&](uint32_t row, uint16_t name, uint16_t officer, uint8_t cls) {
        m_fx.Row(224, row);
        units.Set<uint16_t>(row, 6, name);
        units.Set<uint16_t>(row, 8, officer);
        units.Set<uint8_t>(row, 36, cls);
    };
    unit(0, 500, 5, 3);
    unit(1, 501, 5, 11);    // officer 5 again: the first row wins; class 11 reads 255
    unit(2, 1200, 7, 10);   // a name past 1100 is none
    unit(3, 42, 1699, 0);
    unit(4, 43, 1700, 0);   // not an officer
    auto& tree = m_fx.Table(177);
    auto node = [&](uint32_t row, uint16_t officer, uint8_t n) {
        m_fx.Row(177, row);
        tree.Set<uint16_t>(row, 0, officer);
        tree.Set<uint8_t>(row, 2, n);
    };
    node(0, 5, 0);
    node(1, 5, 49);
    node(2, 5, 50);   // no bit: node 50
    node(3, 100, 1);  // no bit: officer 100
    ASSERT_TRUE(m_fx.Start(false));

    CUnitTypeExcelData* live = GetExcelTable<CUnitTypeExcelData>();
    live->GetMutableRow(0)->bytes[6] = 0x77;  // changed at run time
    ASSERT_TRUE(StartSaveDataSystems());
    CPlayerProgress* p = PlayerProgress();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(RowU16(live->GetRow(0), 6), 500) << "restored from the pristine copy";
    EXPECT_EQ(p->unitTypes.GetCount(), 2118u);
    EXPECT_EQ(p->unitTypes.Get(0), live->GetMutableRow(0));
    EXPECT_EQ(p->unitTypes.Get(5), nullptr) << "past the table: missing, never the shared default row";
    EXPECT_EQ(p->officers.GetCount(), 100u);
    EXPECT_NE(p->officers.Get(99), nullptr);
    EXPECT_NE(p->common, nullptr);

    EXPECT_EQ(p->officerUnitType[5], 0);
    EXPECT_EQ(p->officerUnitType[7], 2);
    EXPECT_EQ(p->officerUnitType[8], -1) << "no row";
    EXPECT_EQ(p->officerName[5], 500);
    EXPECT_EQ(p->officerName[7], -1) << "name 1200 is none";
    EXPECT_EQ(p->officerName[1699], 42);
    EXPECT_EQ(p->officerName[8], -1);
    EXPECT_EQ(p->unitTypeClass[0], 3);
    EXPECT_EQ(p->unitTypeClass[1], 255);
    EXPECT_EQ(p->unitTypeClass[2], 10);
    EXPECT_EQ(p->skillTreeNodes[5][0], 0x01);
    EXPECT_EQ(p->skillTreeNodes[5][6], 0x02) << "node 49";
    for (int b = 0; b < 7; ++b) EXPECT_EQ(p->skillTreeNodes[99][b], 0);
}

TEST_F(PlayerProgressTest, EmptyModelCategoriesTakeTheIdsOfCategoryFour) {
    auto& groups = m_fx.Table(221);
    auto& models = m_fx.Table(219);
    auto model = [&](uint32_t id, uint8_t category) {
        m_fx.Row(219, id);
        models.Set<uint8_t>(id, 2, category);
    };
    model(10, 4);
    model(11, 4);
    model(12, 2);
    model(13, 9);  // no category
    m_fx.Row(221, 1);
    for (uint32_t k = 0; k < 30; ++k) {
        groups.Set<uint16_t>(0, k * 2, 2000);   // group 0: no model ids at all
        groups.Set<uint16_t>(1, k * 2, 2000);
    }
    groups.Set<uint16_t>(1, 0, 10);
    groups.Set<uint16_t>(1, 2, 12);
    groups.Set<uint16_t>(1, 4, 11);
    groups.Set<uint16_t>(1, 6, 13);
    ASSERT_TRUE(m_fx.Start());
    const CPlayerProgress* p = PlayerProgress();
    const SModelVariantList& four = p->modelVariants[1][4];
    ASSERT_EQ(four.count, 2);
    EXPECT_EQ(four.models[0], 10);
    EXPECT_EQ(four.models[1], 11);
    EXPECT_EQ(four.models[2], -1);
    EXPECT_EQ(p->modelVariants[1][2].count, 1);
    EXPECT_EQ(p->modelVariants[1][2].models[0], 12);
    EXPECT_EQ(p->modelVariants[1][0].count, 2) << "empty: category 4's ids";
    EXPECT_EQ(p->modelVariants[1][7].models[1], 11);
    EXPECT_EQ(p->modelVariants[0][4].count, 0) << "category 4 itself stays empty";
    EXPECT_EQ(p->modelVariants[0][0].count, 0);
}

TEST_F(PlayerProgressTest, ANewGameSetsUpRecordsFromTheTables) {
    auto& weaponTypes = m_fx.Table(238);
    m_fx.Row(238, 3);
    for (uint32_t t : {0u, 2u, 3u}) weaponTypes.Set<uint8_t>(t, 18, 1);
    weaponTypes.Set<uint16_t>(2, 10, 40);
    weaponTypes.Set<uint16_t>(2, 12, 300);  // past 254: -1
    weaponTypes.Set<uint16_t>(0, 10, 41);
    auto& weapons = m_fx.Table(235);
    m_fx.Row(235, 9);
    weapons.Set<uint8_t>(4, 38, 1);
    weapons.Set<uint8_t>(9, 38, 3);
    auto& officers = m_fx.Table(109);
    m_fx.Row(109, 1);
    officers.Set<uint8_t>(0, 58, 1);
    officers.Set<uint8_t>(0, 54, 2);
    officers.Set<uint8_t>(1, 58, 1);
    officers.Set<uint8_t>(1, 54, 30);  // no main weapon slot
    auto& arts = m_fx.Table(25);
    m_fx.Row(25, 7);
    arts.Set<uint8_t>(7, 11, 2);
    auto& corps = m_fx.Table(32);
    m_fx.Row(32, 10);
    for (uint32_t c : {3u, 5u, 9u, 10u}) corps.Set<uint8_t>(c, 35, 4);
    auto& horses = m_fx.Table(85);
    m_fx.Row(85, 21);
    horses.Set<uint8_t>(1, 27, 1);
    horses.Set<uint8_t>(21, 27, 1);  // 20..31: not at a new game
    auto& buttons = m_fx.Table(26);
    m_fx.Row(26, 15);
    buttons.Set<uint8_t>(0, 0, 7);
    buttons.Set<uint8_t>(1, 0, 39);  // past 38: -1
    auto& scenarios = m_fx.Table(167);
    m_fx.Row(167, 2);
    scenarios.Set<int8_t>(1, 107, 5);  // not selectable
    scenarios.Set<int8_t>(2, 107, -1);
    ASSERT_TRUE(m_fx.Start());
    CPlayerProgress* p = PlayerProgress();

    // Corps unlocked before the new game is re-run: up to three, in corps order.
    for (uint64_t c : {3u, 5u, 8u, 9u, 10u}) p->corps.Get(c)->flags |= 1;
    BattleWorldScenarioCalls() = {};
    ClearProgressRuleCalls();
    InitNewGameProgress();

    const SCommonSaveData& common = *p->common;
    EXPECT_EQ(common.newGameSetUp, 1);
    EXPECT_EQ(common.weaponTypeFlags[0], 1u);
    EXPECT_EQ(CountProgressRuleCalls("AddWeaponFromRewardEntry"), 2);
    EXPECT_EQ(common.weaponFlags[4], 0u);
    EXPECT_EQ(common.weaponFlags[9], 1u) << "bit 1 and available";
    EXPECT_EQ(p->weapons.Get(0)->weaponId, 0xFFFF);

    const SHazanBushouSaveData& first = *p->officers.Get(0);
    EXPECT_EQ(first.equippedWeaponSlot, 2 * 56 + 40);
    EXPECT_EQ(first.weaponArtFlags[7], 0x79u) << "learned with both notices";
    EXPECT_EQ(first.weaponArtSlot[4 * 2 + 0], 40);
    EXPECT_EQ(first.weaponArtSlot[4 * 2 + 1], -1);
    EXPECT_EQ(first.weaponArtSlot[0], -1) << "officer 0 skips weapon type 0";
    EXPECT_EQ(first.catchUpDone, 1);
    const SHazanBushouSaveData& second = *p->officers.Get(1);
    EXPECT_EQ(second.weaponArtSlot[0], 41);
    EXPECT_EQ(second.equippedWeaponSlot, -1);
    EXPECT_EQ(p->officers.Get(2)->weaponArtFlags[7], 0u) << "officer 2 is not enabled";
    EXPECT_EQ(CountProgressRuleCalls("RollWeaponSkillSlots"), 2);
    EXPECT_EQ(CountProgressRuleCalls("CheckAchievementProgress"), 1);
    EXPECT_EQ(common.officerPlayableFlags[0], 1u);

    EXPECT_EQ(common.corpsSlot[0], 3);
    EXPECT_EQ(common.corpsSlot[1], 5);
    EXPECT_EQ(common.corpsSlot[2], 9);
    EXPECT_EQ(common.selectedOfficer[0], 0);
    EXPECT_EQ(common.selectedOfficer[1], 0xFFFF);
    EXPECT_EQ(common.scenarioProgress[0], 0x79u);
    EXPECT_EQ(common.horseTypeFlags[1], 1u);
    EXPECT_EQ(common.horseTypeFlags[21], 0u);
    EXPECT_EQ(p->playerOptions.Get(1)->buttonAssign[0], 7);
    EXPECT_EQ(p->playerOptions.Get(1)->buttonAssign[1], -1);
    EXPECT_EQ(p->playerOptions.Get(0)->buttonAssign[2], 0);

    // Scenarios 0 and 3..199 and 300 are selectable (kind 0), 1 and 2 are not, 200..299 are skipped.
    EXPECT_EQ(BattleWorldScenarioCalls().prepare, 1);
    EXPECT_EQ(BattleWorldScenarioCalls().setScenario, 198);
    EXPECT_EQ(BattleWorldScenarioCalls().release, 1);
}

TEST_F(PlayerProgressTest, StartUpCommitsTheNewGameIntoCategoriesFourAndFive) {
    ASSERT_TRUE(m_fx.Start());
    CSaveDataContainer* saves = SaveDataContainer();
    const auto* live = static_cast<const SCommonSaveData*>(saves->GetBlock(4)->GetRecord(0, 0));
    for (int32_t category : {4, 5}) {
        const auto* copy = static_cast<const SCommonSaveData*>(saves->GetBlock(4)->GetRecord(category, 0));
        EXPECT_EQ(copy->newGameSetUp, 1) << category;
        EXPECT_EQ(copy->conversionMarker, 1) << category;
        EXPECT_EQ(std::memcmp(copy, live, sizeof *live), 0) << category;
    }
    const auto* stash = static_cast<const SCommonSaveData*>(saves->GetBlock(4)->GetRecord(3, 0));
    EXPECT_EQ(stash->newGameSetUp, 255) << "category 3 keeps the construction defaults";
}

} // namespace player_progress_test
