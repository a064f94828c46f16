// Officer parameters and skill values on builder tables and the live save records: skill
// values by kind and level (increasing, decreasing, officer skills with a second level), the
// parameter caps, the attack total's cap and the growth room.

#include "game/data/access/officer_params.h"

#include "game/data/progress/player_progress.h"
#include "tests/game/data/progress/progress_fixture.h"

#include <gtest/gtest.h>

namespace officer_params_test {

constexpr int32_t kOfficer = 7, kWeaponSlot = 10, kHorseSlot = 2;

class OfficerParamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& skills = m_fx.Table(175);
        m_fx.Row(175, 99);
        // skill: base, top, cap, maximum level, kind
        const uint32_t rows[][6] = {{5, 10, 100, 0, 5, 0},   {6, 100, 20, 0, 5, 0},  {7, 10, 10, 0, 1, 0},
                                    {8, 0, 50, 40, 5, 1},    {9, 0, 10, 0, 3, 2},    {32, 0, 40, 40, 5, 1},
                                    {0, 0, 30, 0, 3, 0},     {34, 10, 20, 0, 2, 0}, {11, 0, 0, 0, 0, 0}};
        for (const auto& r : rows) {
            skills.Set<uint16_t>(r[0], 0, uint16_t(r[1]));
            skills.Set<uint16_t>(r[0], 2, uint16_t(r[2]));
            skills.Set<uint16_t>(r[0], 4, uint16_t(r[3]));
            skills.Set<uint8_t>(r[0], 11, uint8_t(r[4]));
            skills.Set<uint8_t>(r[0], 12, uint8_t(r[5]));
        }
        auto& weapons = m_fx.Table(235);
        m_fx.Row(235, 299);
        weapons.Set<uint8_t>(120, 16, 40);
        ASSERT_TRUE(m_fx.Start());
        CPlayerProgress* progress = PlayerProgress();
        m_officer = progress->officers.Get(kOfficer);
        m_officer->equippedWeaponSlot = kWeaponSlot;
        m_officer->equippedHorseSlot = kHorseSlot;
        m_weapon = progress->weapons.Get(kWeaponSlot);
        m_weapon->weaponId = 120;
        m_horse = progress->horses.Get(kHorseSlot);
    }
    void WeaponSkill(uint32_t skill, uint8_t level) {
        m_weapon->slotCount = 1;
        m_weapon->skillId[0] = uint8_t(skill);
        m_weapon->skillLevel[0] = level;
    }
    test::ProgressFixture m_fx;
    SHazanBushouSaveData* m_officer = nullptr;
    SHaveWeaponSaveData* m_weapon = nullptr;
    SHaveHorseSaveData* m_horse = nullptr;
};

TEST_F(OfficerParamsTest, SkillValuesFollowTheLevelAndTheKind) {
    const struct {
        uint32_t skill;
        uint8_t level;
        int32_t value;
    } weapon[] = {{5, 1, 10}, {5, 5, 100}, {5, 3, 55}, {5, 2, 32}, {5, 12, 100}, {6, 1, 100},
                  {6, 5, 20}, {6, 2, 80},  {7, 1, 10}, {11, 3, 0},  {5, 0, 0}};
    for (const auto& c : weapon) {
        WeaponSkill(c.skill, c.level);
        EXPECT_EQ(GetSkillEffectValue(c.skill, kOfficer, -1, kWeaponSlot), c.value) << c.skill << " at " << int(c.level);
    }
    WeaponSkill(5, 3);
    m_weapon->slotCount = 0;
    EXPECT_EQ(GetSkillEffectValue(5, kOfficer, -1, kWeaponSlot), 0) << "pairs past the slot count";
    EXPECT_EQ(GetSkillEffectValue(5, kOfficer, -1, -1), 0);
    EXPECT_EQ(GetSkillEffectValue(100, kOfficer, -1, kWeaponSlot), 0);

    // Officer skill 8: |50| / 5 per level over both levels, bounded by its cap 40.
    const struct {
        uint8_t flags, level, second;
        int32_t value;
    } officer[] = {{1, 1, 0, 10}, {1 | 4, 3, 2, 40}, {1 | 4, 1, 2, 30}, {1 | 2, 3, 0, 0}, {4, 3, 2, 0}};
    for (const auto& c : officer) {
        m_officer->skillFlags[8] = c.flags;
        m_officer->skillLevel[8] = c.level;
        m_officer->skillLevel2[8] = c.second;
        EXPECT_EQ(GetSkillEffectValue(8, kOfficer, -1, -1), c.value) << int(c.flags) << " " << int(c.level);
    }
    m_horse->skill[1] = 9;
    m_horse->skillLevel[1] = 2;
    EXPECT_EQ(GetSkillEffectValue(9, kOfficer, kHorseSlot, -1), 5);
    EXPECT_EQ(GetSkillEffectValue(9, kOfficer, 64, -1), 0);
}

TEST_F(OfficerParamsTest, ParametersAreCappedByPartAndTotal) {
    m_officer->levelPart[0] = 300;
    m_officer->growthPart[0] = 100;
    m_officer->trainingPart[0] = 50;
    SOfficerParamBreakdown parts;
    EXPECT_EQ(GetOfficerParamBreakdown(kOfficer, &parts, 0), 400) << "the pair counts 350";
    m_officer->skillFlags[32] = 1;
    m_officer->skillLevel[32] = 5;  // 40 / 5 * 5 = 40
    EXPECT_EQ(GetOfficerParamBreakdown(kOfficer, &parts, 0), 434) << "total cap";
    EXPECT_EQ(parts.skill, 40);
    EXPECT_EQ(parts.levelPart, 300u);

    m_officer->levelPart[1] = 250;
    m_officer->growthPart[1] = 250;
    m_officer->trainingPart[1] = 300;
    WeaponSkill(0, 3);  // 30
    EXPECT_EQ(ComputeOfficerParamTotal(kOfficer, &parts), 593) << "40 + 30 + 300 + 300 capped";
    EXPECT_EQ(parts.weapon, 40u);
    m_officer->trainingPart[1] = 100;
    EXPECT_EQ(ComputeOfficerParamTotal(kOfficer, nullptr), 470);
    m_officer->trainingPart[3] = 900;
    EXPECT_EQ(GetOfficerParamBreakdown(kOfficer, &parts, 3), 300) << "a part read capped at 300";
    EXPECT_EQ(GetOfficerParamBreakdown(kOfficer, &parts, 5), 0);
    EXPECT_EQ(parts.trainingPart, 0u) << "cleared";
    EXPECT_EQ(GetOfficerParamBreakdown(100, nullptr, 0), 0);
}

TEST_F(OfficerParamsTest, GrowthRoomIsCountedInThirds) {
    for (uint32_t p = 0; p < 5; ++p) m_officer->levelPart[p] = p == 0 ? 350 : 300;
    int32_t growth = -1;
    EXPECT_EQ(ComputeOfficerParamGaps(kOfficer, &growth), 0) << "no room";
    EXPECT_EQ(growth, 0);
    m_officer->levelPart[2] = 290;
    m_officer->growthPart[2] = 3;
    m_officer->growthPart[4] = 7;
    EXPECT_EQ(ComputeOfficerParamGaps(kOfficer, &growth), 3) << "room 7 gives 3";
    EXPECT_EQ(growth, 3) << "growth 7 gives 3";
    EXPECT_EQ(ComputeOfficerParamGaps(-1, &growth), 0);
}

} // namespace officer_params_test
