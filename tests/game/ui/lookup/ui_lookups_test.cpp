// UI data lookups on builder tables: colours, player colours, costume face stills, horse,
// corps and portable-item stills with their none values, weapon training rank progress.

#include "game/ui/lookup/ui_lookups.h"

#include "game/battle/battle_mode_flags.h"
#include "engine/core/base/shared_routines.h"
#include "game/data/access/growth_levels.h"
#include "game/data/access/progress_flags.h"
#include "game/data/record/common_record.h"
#include "game/data/progress/content_progress.h"
#include "game/data/progress/player_progress.h"
#include "game/data/progress/progress_rules.h"
#include "tests/game/data/progress/progress_fixture.h"

#include <gtest/gtest.h>

namespace ui_lookups_test {

class UILookupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& colours = m_fx.Table(199);
        m_fx.Row(199, 128);
        const uint8_t rows[3][4] = {{1, 2, 3, 4}, {0x10, 0x20, 0x30, 0x40}, {0xA, 0xB, 0xC, 0xD}};
        const uint32_t index[3] = {23, 24, 4};
        for (uint32_t r = 0; r < 3; ++r) {
            for (uint32_t b = 0; b < 4; ++b) colours.Set<uint8_t>(index[r], b, rows[r][b]);
        }
        auto& costumes = m_fx.Table(34);
        m_fx.Row(34, 199);
        for (uint32_t row = 0; row < 200; ++row) costumes.Set<int16_t>(row, 0, -1);
        costumes.Set<int16_t>(5, 0, 12);  // officer 12: default row 5 (set 2), chosen row 9 (set 70 -> 0)
        costumes.Set<uint8_t>(5, 16, 1);
        costumes.Set<uint8_t>(5, 15, 2);
        costumes.Set<int16_t>(9, 0, 12);
        costumes.Set<uint8_t>(9, 16, 1 | 4);
        costumes.Set<uint8_t>(9, 13, 3);
        costumes.Set<uint8_t>(9, 15, 70);
        costumes.Set<int16_t>(11, 0, 12);  // officer 12: row 11 with flag bit 3 (set 3)
        costumes.Set<uint8_t>(11, 16, 1 | 8);
        costumes.Set<uint8_t>(11, 13, 4);
        costumes.Set<uint8_t>(11, 15, 3);
        for (uint32_t row : {20u, 21u, 22u}) costumes.Set<int16_t>(row, 0, 14);  // two default rows
        costumes.Set<uint8_t>(20, 16, 1);
        costumes.Set<uint8_t>(21, 16, 1);
        costumes.Set<uint8_t>(22, 16, 4);  // flag bit 2 but not enabled
        auto& control = m_fx.Table(167);
        m_fx.Row(167, 299);
        control.Set<uint8_t>(7, 140, 0x20);
        control.Set<uint8_t>(8, 140, 0x10);
        control.Set<uint8_t>(9, 140, 0x30);
        auto& sets = m_fx.Table(35);
        m_fx.Row(35, 63);
        sets.Set<uint16_t>(0, 0, 40);
        sets.Set<uint16_t>(2, 0, 41);
        sets.Set<uint16_t>(2, 2, 950);  // alternate past 899
        sets.Set<uint16_t>(3, 0, 42);
        auto& horses = m_fx.Table(205);
        m_fx.Row(205, 31);
        horses.Set<uint16_t>(3, 0, 600);
        horses.Set<uint16_t>(4, 0, 2000);
        horses.Set<uint16_t>(25, 0, 601);
        auto& ranks = m_fx.Table(240);
        m_fx.Row(240, 6);
        const int32_t thresholds[7] = {0, 100, 300, 300, 600, 1000, 20000000};
        for (uint32_t r = 0; r < 7; ++r) ranks.Set<int32_t>(r, 0, thresholds[r]);
        auto& weaponRows = m_fx.Table(235);
        m_fx.Row(235, 299);
        weaponRows.Set<uint8_t>(120, 29, 7);
        auto& faces = m_fx.Table(200);
        m_fx.Row(200, 41);
        faces.Set<uint8_t>(41, 0, 77);
        auto& extra = m_fx.Table(210);
        m_fx.Row(210, 10);
        extra.Set<int8_t>(10, 0, -3);
        auto& units = m_fx.Table(224);
        m_fx.Row(224, 2117);
        for (uint32_t u = 0; u < 2118; ++u) units.Set<uint16_t>(u, 8, 1700);
        units.Set<uint16_t>(7, 8, 12);     // officer 12's unit type
        units.Set<uint16_t>(2115, 8, 12);  // a player unit type of officer 12
        units.Set<uint16_t>(8, 10, 321);   // a plain unit with its own still
        units.Set<uint16_t>(9, 10, 900);
        auto& officerStills = m_fx.Table(204);
        m_fx.Row(204, 41);
        officerStills.Set<uint16_t>(41, 0, 500);
        officerStills.Set<uint16_t>(41, 4, 1078);
        auto& stages = m_fx.Table(211);
        m_fx.Row(211, 9);
        stages.Set<uint16_t>(9, 0, 777);
        auto& dictionary = m_fx.Table(36);
        m_fx.Row(36, 99);
        for (uint32_t row = 0; row < 100; ++row) dictionary.Set<uint16_t>(row, 4, 300);
        const uint32_t entries[][3] = {{3, 10, 0}, {40, 11, 100}, {41, 12, 101}, {60, 13, 0}};  // row, scenario, detail
        for (const auto& e : entries) {
            dictionary.Set<uint16_t>(e[0], 4, uint16_t(e[1]));
            dictionary.Set<uint8_t>(e[0], 6, uint8_t(e[2]));
        }
        ASSERT_TRUE(m_fx.Start());
    }
    void TearDown() override { DestroyBattleModeRecord(); }
    test::ProgressFixture m_fx;
};

TEST_F(UILookupsTest, ColoursAndPlayerColours) {
    EXPECT_EQ(GetColorTableValue(23), 0x04030201u);
    EXPECT_EQ(GetColorTableValue(129), 0u);
    const struct {
        uint32_t player, colour;
    } cases[] = {{0, 0xFF030201u}, {1, 0xFF302010u}, {2, 0xFF0C0B0Au}, {7, 0xFF030201u}};
    for (const auto& c : cases) EXPECT_EQ(GetPlayerColor(c.player), c.colour) << c.player;
}

TEST_F(UILookupsTest, CostumeFaceStills) {
    EXPECT_EQ(GetCostumeFaceStillId(5, false), 41);
    EXPECT_EQ(GetCostumeFaceStillId(5, true), kNoFaceStill);
    EXPECT_EQ(GetCostumeFaceStillId(9, false), 40) << "a texture set past 63 reads set 0";
    EXPECT_EQ(GetCostumeFaceStillId(200, false), kNoFaceStill);
    EXPECT_TRUE(HasChosenCostumeRow(12));
    EXPECT_FALSE(HasChosenCostumeRow(13));
    EXPECT_EQ(GetOfficerFaceStillId(12, true, false, false), 40);
    EXPECT_EQ(GetOfficerFaceStillId(12, false, true, false), 41);
    EXPECT_EQ(GetOfficerFaceStillId(100, true, true, false), kNoFaceStill);
}

TEST_F(UILookupsTest, ScenarioCostumeSwitchesPickTheFaceInAScenarioState) {
    EXPECT_EQ(FindDefaultCostumeSetRow(14, false, false), 21) << "the later of two default rows";
    EXPECT_EQ(FindDefaultCostumeSetRow(14, true, false), 21) << "a disabled row never counts";
    EXPECT_EQ(FindDefaultCostumeSetRow(12, true, true), 9) << "the first row with either bit";
    EXPECT_EQ(FindDefaultCostumeSetRow(12, false, true), 11);
    EXPECT_EQ(FindDefaultCostumeSetRow(13, true, true), -1);

    static int32_t stateKind = 3;
    SetGameStateKindQuery([] { return stateKind; });
    CPlayerProgress* progress = PlayerProgress();
    progress->common->selectedOfficer[1] = 12;
    const struct {
        int32_t kind, scenario;
        bool excludePlayers;
        int32_t still;
    } cases[] = {
        {3, 7, false, 42},   // switch B: row 11
        {3, 8, false, 40},   // switch A: row 9
        {3, 9, false, 40},   // both: the first such row
        {3, 10, false, 41},  // no switch: the default row
        {2, 7, false, 41},   // another state: the saved variant's row
        {3, 7, true, 41},    // a player's officer left out
        {3, -1, false, 41},  // no current scenario
        {3, 300, false, 41},
    };
    for (const auto& c : cases) {
        stateKind = c.kind;
        progress->flow->scenario = int16_t(c.scenario);
        EXPECT_EQ(GetOfficerFaceStillId(12, false, false, c.excludePlayers), c.still)
            << c.kind << " " << c.scenario << " " << c.excludePlayers;
    }
    progress->common->selectedOfficer[1] = 30;
    progress->flow->scenario = 7;
    EXPECT_EQ(GetOfficerFaceStillId(12, false, false, true), 42) << "not a player's officer";
    EXPECT_EQ(GetOfficerFaceStillId(12, false, true, false), 41) << "the default search comes first";
    SetGameStateKindQuery(nullptr);
    EXPECT_EQ(GetOfficerFaceStillId(12, false, false, false), 41);
}

TEST_F(UILookupsTest, StillsAnswerTheirNoneValues) {
    EXPECT_EQ(GetHorseStillLayoutId(3), 600);
    EXPECT_EQ(GetHorseStillLayoutId(4), -1) << "past 1077";
    EXPECT_EQ(GetHorseStillLayoutId(25), 1064) << "locked";
    SetHorseTypeFlagBit(25, 0, true);
    EXPECT_EQ(GetHorseStillLayoutId(25), 601);
    EXPECT_EQ(GetHorseStillLayoutId(40), 1064);
    EXPECT_EQ(GetCorpsStillId(70), 0);
    EXPECT_EQ(GetPortableItemStillId(64), -1);
    EXPECT_EQ(GetPortableItemStillIcon(-1, true), 0);
    EXPECT_EQ(GetPortableItemStillIndex(64), -1);
}

TEST_F(UILookupsTest, TrainingRankProgress) {
    const struct {
        uint32_t points;
        float progress;
    } cases[] = {{100, 0.0f}, {200, 0.5f}, {300, 0.0f}, {450, 0.5f}, {20000000, 1.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(GetWeaponTrainingRankProgress(c.points), c.progress) << c.points;
    EXPECT_EQ(GetWeaponTrainingRankForPoints(9999999), 6) << "thresholds are capped at 9999999";
}

TEST_F(UILookupsTest, FaceStillRecordAndOfficerCounters) {
    PlayerProgress()->officers.Get(12)->shownCostumeVariant = 0;
    SFaceStillRecord face;
    GetFaceStillRecord(&face, 12);
    EXPECT_EQ(face.stillId, 41) << "the saved variant's slot-0 row, not the chosen one";
    ASSERT_NE(face.row, nullptr);
    EXPECT_EQ(face.row->bytes[0], 77);
    GetFaceStillRecord(&face, 100);
    EXPECT_EQ(face.stillId, kNoFaceStill);

    SHazanBushouSaveData* record = PlayerProgress()->officers.Get(3);
    record->experience = 5;
    record->trainingPoints[0] = 7;
    record->trainingPoints[14] = 20000000;
    record->trainingPoints[15] = 9;
    uint32_t counters[15];
    GetOfficerRecordCounters(3, counters);
    EXPECT_EQ(counters[0], 7u);
    EXPECT_EQ(counters[14], 9999999u);
    GetOfficerRecordCounters(100, counters);
    EXPECT_EQ(counters[0], 0u);
}

TEST_F(UILookupsTest, StepToUnlockedOfficer) {
    for (uint32_t officer : {0u, 5u, 97u}) SetPlayableOfficerFlagBit(officer, 0, true);
    SetPlayableOfficerFlagBit(50, 1, true);  // through content
    const struct {
        int32_t from, step;
        bool found;
        int32_t to;
    } cases[] = {{0, -1, true, 97}, {97, 1, true, 0}, {0, 1, true, 5}, {5, 1, true, 50}, {5, 100, false, 5}};
    for (const auto& c : cases) {
        int32_t current = c.from;
        EXPECT_EQ(StepToUnlockedOfficer(&current, 0, 0, c.step, false), c.found) << c.from << " by " << c.step;
        EXPECT_EQ(current, c.to) << c.from << " by " << c.step;
    }
    int32_t current = 0;
    EXPECT_TRUE(StepToUnlockedOfficer(&current, 0, 0, 1, true));
    EXPECT_EQ(current, 0) << "kept";

    current = 3;
    EXPECT_TRUE(StepToUnlockedOfficer(&current, 3, 1200, 0, false));
    EXPECT_EQ(current, 1200);
    EXPECT_TRUE(StepToUnlockedOfficer(&current, 3, 1200, 0, false));
    EXPECT_EQ(current, 3);
    EXPECT_FALSE(StepToUnlockedOfficer(&current, 3, 1700, 0, false)) << "not a character id";
    EXPECT_FALSE(StepToUnlockedOfficer(&current, 4, 6, 0, false));
    for (uint64_t bit : {kBattleModeOnline, uint64_t(1) << 48}) {
        CreateBattleModeRecord()->mode = bit;
        EXPECT_FALSE(StepToUnlockedOfficer(&current, 3, 1200, 0, false)) << bit;
        EXPECT_EQ(current, 3);
    }
}

TEST_F(UILookupsTest, UnitAndResultStills) {
    PlayerProgress()->officers.Get(12)->shownCostumeVariant = 0;
    const struct {
        int32_t unitType, still;
    } units[] = {{7, 41}, {2115, 41}, {8, 321}, {9, kNoFaceStill}, {2118, kNoFaceStill}, {-1, kNoFaceStill}};
    for (const auto& c : units) EXPECT_EQ(GetUnitFaceStillId(c.unitType), c.still) << c.unitType;
    EXPECT_EQ(GetExtraCorpsCategoryStillId(10), -3);
    EXPECT_EQ(GetExtraCorpsCategoryStillId(11), 0);

    EXPECT_EQ(GetResultLayoutId(0), -1) << "no player officer chosen";
    PlayerProgress()->common->selectedOfficer[0] = 12;
    PlayerProgress()->common->selectedOfficer[1] = 150;  // not a playable officer
    const struct {
        int32_t kind, layout;
    } results[] = {{0, 500}, {2, -1}, {1, -1}, {3, -1}, {4, -1}, {5, -1}};
    for (const auto& c : results) EXPECT_EQ(GetResultLayoutId(c.kind), c.layout) << c.kind;
    CreateBattleModeRecord()->stageValue = 9;
    EXPECT_EQ(GetResultLayoutId(4), 777);
}

TEST_F(UILookupsTest, SplitScreenAndRestrictedModes) {
    static bool menuTwoPlayers = false;
    SetMenuTwoPlayerQuery([] { return menuTwoPlayers; });
    EXPECT_FALSE(IsSplitScreenLayout());
    menuTwoPlayers = true;
    EXPECT_TRUE(IsSplitScreenLayout()) << "outside a battle the menus decide";
    EXPECT_FALSE(IsRestrictedBattleMode());
    const struct {
        uint64_t mode;
        bool split, restricted;
    } cases[] = {{0, false, false},
                 {kBattleModeTwoPlayers, true, false},
                 {kBattleModeTwoPlayers | kBattleModeOnline, false, true},
                 {kBattleModeTwoPlayers | (1ull << 48), false, true},
                 {1ull << 48, false, true}};
    BattleModeFlags* battle = CreateBattleModeRecord();
    for (const auto& c : cases) {
        battle->mode = c.mode;
        EXPECT_EQ(IsSplitScreenLayout(), c.split) << c.mode;
        EXPECT_EQ(IsRestrictedBattleMode(), c.restricted) << c.mode;
    }
    SetMenuTwoPlayerQuery(nullptr);
}

TEST_F(UILookupsTest, RandomDictionaryEntries) {
    uint32_t* progress = PlayerProgress()->common->scenarioProgress;
    EXPECT_EQ(PickRandomDictionaryEntry(), 0) << "nothing unlocked";
    progress[12] = 1u << 24;  // row 41: detail byte past 100, never a candidate
    EXPECT_EQ(PickRandomDictionaryEntry(), 0);
    progress[11] = 1u << 24;
    jxgl::SetRandomSeed(5);
    EXPECT_EQ(PickRandomDictionaryEntry(), 40) << "one candidate";
    EXPECT_EQ(jxgl::GetRandomSeed(), 5u) << "no draw for one candidate";
    progress[10] = 4;
    progress[13] = 1;
    const int32_t rows[3] = {3, 40, 60};
    for (uint32_t seed : {0u, 1u, 77u}) {
        jxgl::SetRandomSeed(seed);
        const uint32_t next = seed * 1103515245u + 12345u;
        EXPECT_EQ(PickRandomDictionaryEntry(), rows[(next >> 16) % 3]) << seed;
    }
}

TEST_F(UILookupsTest, OfficerStatusRecords) {
    SHazanBushouSaveData* record = PlayerProgress()->officers.Get(3);
    record->level = 60;
    record->experience = 12000000;
    record->levelPart[2] = 100;
    record->trainingPart[2] = 20;
    record->growthPart[4] = 30;
    record->levelPart[4] = 280;
    record->trainingPart[4] = 5;
    record->equippedWeaponSlot = 12;
    SHaveWeaponSaveData* weapon = PlayerProgress()->weapons.Get(12);
    weapon->weaponId = 120;
    record->trainingPoints[7] = 20000000;  // the proficiency of weapon kind 7
    SOfficerStatusRecord status;
    EXPECT_EQ(BuildOfficerStatusRecord(3, &status), 0);
    EXPECT_EQ(status.officer, 3);
    EXPECT_EQ(status.progress, 49);
    EXPECT_EQ(status.firstWord, 9999999);
    EXPECT_EQ(status.total2, 120);
    EXPECT_EQ(status.total4, 305) << "min(280 + 30, 300) + 5";
    EXPECT_EQ(status.weaponId, 120);
    EXPECT_EQ(status.weaponKind, 7);
    EXPECT_EQ(status.proficiency, 9999999);
    EXPECT_EQ(status.skillGrade, 1) << "no skill 49";
    EXPECT_EQ(status.skill53, 0);
    EXPECT_EQ(status.largestGap, 117) << "parameter 0's room 350 in thirds";

    weapon->weaponId = 0xFFFF;
    EXPECT_EQ(BuildOfficerStatusRecord(3, &status), 0);
    EXPECT_EQ(status.weaponId, -1);
    EXPECT_EQ(status.weaponKind, -1);
    EXPECT_EQ(status.proficiency, 0);
    SOfficerStatusRecord untouched;
    untouched.officer = 55;
    BuildOfficerStatusRecord(100, &untouched);
    EXPECT_EQ(untouched.officer, 55) << "nothing for an officer past 99";
}

} // namespace ui_lookups_test
