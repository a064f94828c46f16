// The scenario progress queries: control-row kinds, the flag word bounds, bit 8, the enum
// instances, clear flags past the scenario entries and the flow record's state byte.

#include "game/data/progress/scenario_progress_queries.h"

#include "tests/game/data/progress/progress_fixture.h"

#include <gtest/gtest.h>

namespace scenario_progress_queries_test {

class ScenarioProgressQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& control = m_fx.Table(167);
        m_fx.Row(167, 300);
        control.Set<int8_t>(5, 107, 5);
        control.Set<int8_t>(6, 107, -1);
        control.Set<int8_t>(7, 107, 4);
        ASSERT_TRUE(m_fx.Start());
        m_common = PlayerProgress()->common;
    }
    test::ProgressFixture m_fx;
    SCommonSaveData* m_common = nullptr;
};

TEST_F(ScenarioProgressQueriesTest, ProgressFlagsFollowTheControlRowAndTheBounds) {
    for (uint32_t s : {5u, 6u, 7u, 300u, 301u}) m_common->scenarioProgress[s < 301 ? s : 300] = 0xFFFFFFFFu;
    EXPECT_FALSE(GetScenarioProgressFlag(5, 0)) << "kind 5";
    EXPECT_FALSE(GetScenarioProgressFlag(6, 0)) << "kind -1";
    EXPECT_TRUE(GetScenarioProgressFlag(7, 0)) << "kind 4";
    EXPECT_TRUE(GetScenarioProgressFlag(300, 3)) << "the last flag word";
    EXPECT_FALSE(GetScenarioProgressFlag(301, 0));
    EXPECT_FALSE(GetScenarioProgressFlag(7, 8)) << "only the low byte";
    EXPECT_FALSE(GetScenarioProgressFlag(7, 31));
    m_common->scenarioProgress[7] = 0x02;
    EXPECT_FALSE(GetScenarioProgressFlag(7, 0));
    EXPECT_TRUE(GetScenarioProgressFlag(7, 1));
}

TEST_F(ScenarioProgressQueriesTest, EnumInstancesAndClearFlags) {
    struct Case {
        int32_t value;
        bool scenario;
        bool four;
    };
    for (const Case c : {Case{0, true, true}, Case{3, true, true}, Case{4, true, false}, Case{299, true, false},
                         Case{300, false, false}, Case{-1, false, false}}) {
        EXPECT_EQ(IsEnumValid<kScenarioIndexEnumSize>(&c.value), c.scenario) << c.value;
        EXPECT_EQ(IsEnumValid<kFourValuedEnumSize>(&c.value), c.four) << c.value;
    }
    PlayerProgress()->scenarios.Get(12)->cleared[3] = 1;
    PlayerProgress()->scenarios.Get(13)->cleared[4] = 1;  // only difficulties 0..3 count
    for (const auto& [index, cleared] : {std::pair{12, true}, std::pair{13, false}, std::pair{300, false},
                                        std::pair{-1, false}, std::pair{100000, false}}) {
        EXPECT_EQ(IsScenarioClearedOnAnyDifficulty(&index), cleared) << index;
    }
}

TEST_F(ScenarioProgressQueriesTest, TheStateByteOfAResetFlowRecordIsNone) {
    const void* flow = PlayerProgress()->flow;
    EXPECT_EQ(GetRecordStateByte(&flow), -1);
    PlayerProgress()->flow->battleKind = 2;
    EXPECT_EQ(GetRecordStateByte(&flow), 2);
    PlayerProgress()->flow->battleKind = 3;
    EXPECT_EQ(GetRecordStateByte(&flow), -1);
    const void* none = nullptr;
    EXPECT_EQ(GetRecordStateByte(&none), -1);
}

} // namespace scenario_progress_queries_test
