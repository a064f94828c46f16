// UI data lookups on builder tables: colours, player colours, costume face stills, horse,
// corps and portable-item stills with their none values, weapon training rank progress.

#include "game/ui/lookup/ui_lookups.h"

#include "game/data/progress/content_progress.h"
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
        auto& sets = m_fx.Table(35);
        m_fx.Row(35, 63);
        sets.Set<uint16_t>(0, 0, 40);
        sets.Set<uint16_t>(2, 0, 41);
        sets.Set<uint16_t>(2, 2, 950);  // alternate past 899
        auto& horses = m_fx.Table(205);
        m_fx.Row(205, 31);
        horses.Set<uint16_t>(3, 0, 600);
        horses.Set<uint16_t>(4, 0, 2000);
        horses.Set<uint16_t>(25, 0, 601);
        auto& ranks = m_fx.Table(240);
        m_fx.Row(240, 6);
        const int32_t thresholds[7] = {0, 100, 300, 300, 600, 1000, 20000000};
        for (uint32_t r = 0; r < 7; ++r) ranks.Set<int32_t>(r, 0, thresholds[r]);
        ASSERT_TRUE(m_fx.Start());
    }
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

} // namespace ui_lookups_test
