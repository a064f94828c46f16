// Scenario and sub-mode battle queries: control-row kinds, battle validity, ranks from scores,
// the all-cleared tests and the rank writer.

#include "game/data/access/battle_progress_queries.h"

#include "game/data/progress/progress_rules.h"
#include "tests/game/data/progress/progress_fixture.h"

#include <gtest/gtest.h>

namespace battle_progress_queries_test {

class BattleProgressQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& control = m_fx.Table(167);
        m_fx.Row(167, 299);
        for (uint32_t s = 0; s < 300; ++s) control.Set<int8_t>(s, 107, -1);
        control.Set<int8_t>(10, 107, 0);
        control.Set<int8_t>(11, 107, 2);
        control.Set<int8_t>(12, 107, 4);
        control.Set<int8_t>(40, 107, 3);
        control.Set<int8_t>(250, 107, 1);
        auto& battles = m_fx.Table(194);
        m_fx.Row(194, 255);
        for (uint32_t b = 0; b < 256; ++b) battles.Set<uint16_t>(b, 0, 300);  // invalid by default
        battles.Set<uint16_t>(1, 0, 40);
        battles.Set<uint16_t>(2, 0, 40);
        battles.Set<uint16_t>(3, 0, 40);
        battles.Set<uint8_t>(3, 3, 1);  // excluded from the all-cleared test
        auto& flow = m_fx.Table(193);
        m_fx.Row(193, 3);
        for (uint32_t b : {1u, 2u, 3u}) {
            for (uint32_t i = 0; i < 4; ++i) flow.Set<uint16_t>(b, 2 * i, uint16_t(100 * (i + 1)));
        }
        ASSERT_TRUE(m_fx.Start());
    }
    SScenarioSaveData& Scenario(uint32_t s) { return *PlayerProgress()->scenarios.Get(s); }
    SSubmodeSaveData& Submode(uint32_t b) { return *PlayerProgress()->submodes.Get(b); }
    test::ProgressFixture m_fx;
};

TEST_F(BattleProgressQueriesTest, ControlKindsAndSelectableScenarios) {
    struct Case {
        uint32_t scenario;
        bool kind0, kind3, selectable;
    };
    for (const Case c : {Case{10, true, false, true}, Case{11, false, false, true}, Case{12, false, false, false},
                         Case{40, false, true, false}, Case{13, false, false, false}, Case{300, false, false, false}}) {
        EXPECT_EQ(TestScenarioCtrlKind0(c.scenario), c.kind0) << c.scenario;
        EXPECT_EQ(TestScenarioCtrlKind3(c.scenario), c.kind3) << c.scenario;
        EXPECT_EQ(IsScenarioSelectable(int32_t(c.scenario)), c.selectable) << c.scenario;
    }
}

TEST_F(BattleProgressQueriesTest, SubmodeRanksNeedAValidClearedBattle) {
    EXPECT_TRUE(TestSubmodeBattleScenarioKind3(1));
    EXPECT_FALSE(TestSubmodeBattleScenarioKind3(0)) << "scenario 300";
    EXPECT_FALSE(TestSubmodeBattleScenarioKind3(256));
    Submode(1).bestScore = 250;
    EXPECT_EQ(GetSubmodeBattleRank(1), -1) << "a score but never cleared";
    Submode(1).cleared = 1;
    struct Case {
        uint32_t score;
        int32_t rank;
    };
    for (const Case c : {Case{0, 0}, Case{99, 0}, Case{100, 1}, Case{250, 2}, Case{399, 3}, Case{400, 4}}) {
        Submode(1).bestScore = c.score;
        EXPECT_EQ(GetSubmodeBattleRank(1), c.rank) << c.score;
    }
    Submode(1).bestScore = 150;  // rank 1
    EXPECT_TRUE(IsSubmodeBattleCleared(1, -1));
    EXPECT_TRUE(IsSubmodeBattleCleared(1, 5)) << "5 is no rank";
    EXPECT_TRUE(IsSubmodeBattleCleared(1, 1));
    EXPECT_FALSE(IsSubmodeBattleCleared(1, 2));
    Submode(0).cleared = 1;
    EXPECT_FALSE(IsSubmodeBattleCleared(0, -1)) << "invalid battle";
}

TEST_F(BattleProgressQueriesTest, AllSubmodeBattlesSkipInvalidAndExcludedOnes) {
    Submode(1).cleared = 1;
    Submode(1).bestScore = 400;
    EXPECT_FALSE(AreSubmodeBattlesCleared(-1)) << "battle 2 is not cleared";
    Submode(2).cleared = 1;
    Submode(2).bestScore = 100;
    EXPECT_TRUE(AreSubmodeBattlesCleared(-1)) << "battle 3 is excluded";
    EXPECT_TRUE(AreSubmodeBattlesCleared(1));
    EXPECT_FALSE(AreSubmodeBattlesCleared(2));
}

TEST_F(BattleProgressQueriesTest, ScenarioRanksAndClears) {
    SScenarioSaveData& s = Scenario(10);
    EXPECT_EQ(GetScenarioBestRank(10), -1);
    s.cleared[0] = 1;
    s.bestGrade[0] = 255;
    s.cleared[2] = 1;
    s.bestGrade[2] = 3;
    s.bestGrade[1] = 4;  // not cleared: does not count
    s.cleared[4] = 1;
    s.bestGrade[4] = 4;  // difficulty 4 is not looked at
    EXPECT_EQ(GetScenarioBestRank(10), 3);
    EXPECT_TRUE(IsScenarioClearedWithRank(10, 3));
    EXPECT_FALSE(IsScenarioClearedWithRank(10, 4));
    EXPECT_TRUE(IsScenarioClearedWithRank(10, -1));
    EXPECT_FALSE(IsScenarioClearedWithRank(300, -1));

    EXPECT_FALSE(AreScenariosCleared(-1)) << "scenario 11 and 250 are selectable and not cleared";
    Scenario(11).cleared[1] = 1;
    Scenario(250).cleared[3] = 1;
    EXPECT_TRUE(AreScenariosCleared(-1)) << "whatever the ranks";
    EXPECT_FALSE(AreScenariosCleared(0)) << "scenario 11 carries no rank";

    EXPECT_FALSE(IsScenarioCleared(10)) << "progress word without its clear bit";
    PlayerProgress()->common->scenarioProgress[10] = 1;
    PlayerProgress()->common->scenarioProgress[250] = 1;
    EXPECT_TRUE(IsScenarioCleared(10));
    EXPECT_FALSE(IsScenarioCleared(250)) << "scenarios 200..299 use bit 1";
    PlayerProgress()->common->scenarioProgress[250] = 2;
    EXPECT_TRUE(IsScenarioCleared(250));
}

TEST_F(BattleProgressQueriesTest, RecordScenarioRankKeepsABetterRankUnlessForced) {
    uint8_t& stored = Scenario(10).bestGrade[0];
    struct Step {
        int32_t rank;
        bool force;
        uint8_t after;
    };
    stored = 255;
    for (const Step s : {Step{3, false, 3}, Step{2, false, 3}, Step{2, true, 2}, Step{7, true, 255},
                         Step{0, false, 0}, Step{-1, false, 0}}) {
        RecordScenarioRank(s.rank, 10, 0, s.force);
        EXPECT_EQ(stored, s.after) << s.rank << (s.force ? " forced" : "");
    }
    stored = 9;  // a damaged value reads as no rank
    RecordScenarioRank(1, 10, 0, false);
    EXPECT_EQ(stored, 1);
    RecordScenarioRank(4, 10, 4, true);
    RecordScenarioRank(4, 300, 0, true);
    EXPECT_EQ(Scenario(10).bestGrade[4], 255) << "difficulty 4 is refused";
}

} // namespace battle_progress_queries_test
