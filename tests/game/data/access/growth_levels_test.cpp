// Experience levels and growth parameters: levels from thresholds, extra levels at the top,
// the zero last span, horse and corps setters, parameter caps and the level interpolation.

#include "game/data/access/growth_levels.h"

#include "game/data/access/officer_access.h"

#include "tests/game/data/progress/progress_fixture.h"

#include <gtest/gtest.h>

namespace growth_levels_test {

class GrowthLevelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_fx.Row(73, 49);
        for (uint32_t n = 0; n <= 49; ++n) m_fx.Table(73).Set<uint32_t>(n, 0, 100 * n);  // T[49] 4900, span 100
        m_fx.Row(75, 9);
        for (uint32_t n = 0; n <= 9; ++n) m_fx.Table(75).Set<uint32_t>(n, 0, 10 * n);
        m_fx.Row(74, 3);  // row 4 missing: the default row (0)
        for (uint32_t n = 0; n <= 3; ++n) m_fx.Table(74).Set<uint32_t>(n, 0, 1000 * n);
        m_fx.Row(240, 6);
        for (uint32_t r = 0; r <= 6; ++r) m_fx.Table(240).Set<int32_t>(r, 0, int32_t(100 * r));  // top 600
        m_fx.Row(109, 3);
        m_fx.Table(109).Set<uint16_t>(3, 4, 100);   // parameter 1 level 0
        m_fx.Table(109).Set<uint16_t>(3, 6, 149);   // parameter 1 level 49
        m_fx.Table(109).Set<uint16_t>(3, 12, 7);    // parameter 4 level 0 (pairs 0, 1, 2, 4, 3)
        m_fx.Table(109).Set<uint16_t>(3, 16, 9);    // parameter 3 level 0
        m_fx.Table(109).Set<uint16_t>(3, 14, 20);   // parameter 4 level 49
        m_fx.Table(109).Set<uint16_t>(3, 18, 20);   // parameter 3 level 49
        ASSERT_TRUE(m_fx.Start());
        m_officer = {PlayerProgress()->officers.Get(3), 3};
        ASSERT_NE(m_officer.record, nullptr);
    }
    test::ProgressFixture m_fx;
    RecordRef<SHazanBushouSaveData> m_officer;
};

TEST_F(GrowthLevelsTest, OfficerExperienceDerivesLevelsAndExtraLevels) {
    struct Case {
        const char* name;
        uint32_t storedExp, storedLevel, newExp;
        bool extras, reset;
        uint32_t exp, level, extra;
        bool result;
    };
    const Case cases[] = {
        {"top with extras", 4900, 49, 5150, true, false, 4950, 49, 2, true},
        {"top without extras", 4900, 49, 4950, false, false, 4900, 49, 0, false},
        {"losing experience", 1500, 10, 950, false, false, 950, 9, 0, true},
        {"below top keeps the excess", 4800, 48, 6000, true, false, 6000, 49, 0, true},
        {"below top without extras", 4800, 48, 6000, false, false, 4900, 49, 0, true},
        {"cap", 0, 0, 20000000, false, false, 4900, 49, 0, true},
        {"reset", 4000, 40, 5000, true, true, 0, 0, 0, true},
        {"unchanged", 250, 2, 260, false, false, 260, 2, 0, false},
    };
    for (const Case& c : cases) {
        m_officer.record->experience = c.storedExp;
        m_officer.record->level = uint8_t(c.storedLevel);
        uint32_t exp = 0, level = 0, extra = 99;
        EXPECT_EQ(SetOfficerExp(m_officer, c.newExp, &exp, &level, c.extras ? &extra : nullptr, c.reset), c.result)
            << c.name;
        EXPECT_EQ(exp, c.exp) << c.name;
        EXPECT_EQ(level, c.level) << c.name;
        if (c.extras) {
            EXPECT_EQ(extra, c.extra) << c.name;
        }
        EXPECT_EQ(m_officer.record->experience, c.exp) << c.name;
        EXPECT_EQ(m_officer.record->level, c.level) << c.name;
    }
    EXPECT_EQ(GetOfficerLastLevelSpan(), 100u);
    EXPECT_EQ(GetOfficerLevelForExp(99), 0u);
    EXPECT_EQ(GetOfficerLevelForExp(100), 1u);
    RecordRef<SHazanBushouSaveData> unbound{nullptr, 0};
    uint32_t exp = 0, level = 0;
    EXPECT_FALSE(SetOfficerExp(unbound, 50, &exp, &level, nullptr, false));
    EXPECT_EQ(exp, 50u);
}

TEST(GrowthLevelsZeroSpanTest, AZeroLastSpanGivesNoExtraLevels) {
    test::ProgressFixture fx;
    fx.Row(73, 49);
    for (uint32_t n = 0; n <= 49; ++n) fx.Table(73).Set<uint32_t>(n, 0, n < 49 ? 100 * n : 4800);  // span 0
    ASSERT_TRUE(fx.Start());
    RecordRef<SHazanBushouSaveData> officer{PlayerProgress()->officers.Get(0), 0};
    officer.record->experience = 4800;
    officer.record->level = 49;
    uint32_t exp = 0, level = 0, extra = 7;
    EXPECT_FALSE(SetOfficerExp(officer, 9000, &exp, &level, &extra, false));
    EXPECT_EQ(extra, 0u);
    EXPECT_EQ(exp, 4800u);
    EXPECT_EQ(GetOfficerLastLevelSpan(), 0u);
}

TEST_F(GrowthLevelsTest, HorseAndCorpsExperience) {
    RecordRef<SHaveHorseSaveData> horse{PlayerProgress()->horses.Get(0), 0};
    ASSERT_NE(horse.record, nullptr);
    uint32_t exp = 0, level = 0;
    EXPECT_TRUE(SetHorseExp(horse, 55, &exp, &level, false));
    EXPECT_EQ(level, 5u);
    EXPECT_TRUE(SetHorseExp(horse, 500000, &exp, &level, false));
    EXPECT_EQ(exp, 90u) << "clamped to the top threshold";
    EXPECT_EQ(level, 9u);
    EXPECT_FALSE(SetHorseExp(horse, 95, &exp, &level, false));
    EXPECT_EQ(exp, 90u);
    EXPECT_TRUE(SetHorseExp(horse, 95, &exp, &level, true)) << "reset from level 9";
    EXPECT_EQ(horse.record->experience, 0u);
    EXPECT_EQ(horse.record->level, 0);
    EXPECT_EQ(GetHorseLevelForExp(9), 0u);

    RecordRef<SCorpsSaveData> corps{PlayerProgress()->corps.Get(0), 0};
    ASSERT_NE(corps.record, nullptr);
    EXPECT_EQ(GetCorpsLevelThreshold(3), 3000u);
    EXPECT_EQ(GetCorpsLevelThreshold(4), 0u) << "a missing row reads the default row";
    EXPECT_TRUE(SetCorpsExp(corps, 2500, &exp, &level));
    EXPECT_EQ(level, 4u) << "threshold 4 reads 0";
}

TEST_F(GrowthLevelsTest, WeaponTrainingPointsStopAtTheTopRankAndReportRankUps) {
    struct Case {
        const char* name;
        uint32_t stored, points;
        uint32_t kept;
        bool rose;
    };
    for (const Case c : {Case{"within a rank", 110, 190, 190, false}, Case{"one rank up", 190, 200, 200, true},
                         Case{"to the top", 0, 9999999, 600, true}, Case{"past the top", 600, 700, 600, false},
                         Case{"down", 450, 50, 50, false}, Case{"stored past the cap", 0xFFFFFFFF, 300, 300, false}}) {
        m_officer.record->trainingPoints[60] = c.stored;
        EXPECT_EQ(SetOfficerWeaponTrainingPoints(m_officer, 60, c.points, false, 0), c.rose) << c.name;
        EXPECT_EQ(m_officer.record->trainingPoints[60], c.kept) << c.name;
    }
    EXPECT_FALSE(SetOfficerWeaponTrainingPoints(m_officer, 61, 300, false, 0));
    EXPECT_FALSE(SetOfficerWeaponTrainingPoints({nullptr, 3}, 0, 300, false, 0));
    EXPECT_EQ(GetWeaponTrainingRankForPoints(599), 5);
    EXPECT_EQ(GetWeaponTrainingRankForPoints(600), 6);

    // The officer accessor adds to the stored points (a sum below 0 counts as 0).
    m_officer.record->trainingPoints[2] = 150;
    EXPECT_TRUE(AddOfficerWeaponTypeExp(3, 2, 60, false, 1));
    EXPECT_EQ(m_officer.record->trainingPoints[2], 210u);
    EXPECT_FALSE(AddOfficerWeaponTypeExp(3, 2, -1000, true, 1));
    EXPECT_EQ(m_officer.record->trainingPoints[2], 0u);
    m_officer.record->trainingPoints[2] = 20000000;
    AddOfficerWeaponTypeExp(3, 2, -9999990, false, 1);
    EXPECT_EQ(m_officer.record->trainingPoints[2], 9u) << "the stored value counts at most 9999999";
    EXPECT_FALSE(AddOfficerWeaponTypeExp(3, 61, 100, false, 1));
    EXPECT_FALSE(AddOfficerWeaponTypeExp(100, 2, 100, false, 1));
}

TEST_F(GrowthLevelsTest, ParameterCapsAndInterpolation) {
    for (uint32_t p = 0; p < 5; ++p) {
        const SOfficerParamAccessors& a = kOfficerParamAccessors[p];
        a.setB(m_officer, a.cap);
        EXPECT_EQ(a.getB(m_officer), a.cap) << p;
        a.setB(m_officer, a.cap + 1);
        EXPECT_EQ(a.getB(m_officer), a.cap) << "over the cap: unchanged " << p;
        a.setC(m_officer, 12);
        EXPECT_EQ(a.getC(m_officer), 12u) << p;
        kOfficerParamGrowth[p].setA(m_officer, 7);
        kOfficerParamGrowth[p].setA(m_officer, a.cap + 1);
        EXPECT_EQ(m_officer.record->levelPart[p], 7) << p;
    }
    m_officer.record->trainingPart[0] = 60000;
    EXPECT_EQ(GetOfficerParamB<0>(m_officer), 350u) << "stored values read clamped";
    EXPECT_EQ(kOfficerParamTotalCaps[1], 593u);
    struct Case {
        uint32_t level, param;
        uint16_t value;
    };
    for (const Case c : {Case{0, 1, 100}, Case{49, 1, 149}, Case{48, 1, 148}, Case{60, 1, 149}, Case{0, 3, 9},
                         Case{0, 4, 7}, Case{10, 5, 0}}) {
        EXPECT_EQ(GetOfficerGrowthParam(3, c.level, c.param), c.value) << c.level << " " << c.param;
    }
    EXPECT_EQ(GetOfficerGrowthParam(500, 49, 1), 0) << "the default row";
    RecordRef<SHazanBushouSaveData> unbound{nullptr, 0};
    SetOfficerParamB<1>(unbound, 5);
    EXPECT_EQ(GetOfficerParamC<1>(unbound), 0u);
}

} // namespace growth_levels_test
