// Tests of the limb chain solver on a three-joint leg.

#include "engine/scene/ik/limb_ik.h"

#include <gtest/gtest.h>

#include <cmath>

namespace limb_ik_test {

using jxgl::S_FLOAT_VECTOR4;

float Distance(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class Leg : public ::testing::Test {
protected:
    // Pelvis, hip, knee (bent a little forward), ankle; the knee hinges about x.
    void SetUp() override {
        const S_FLOAT_VECTOR4 positions[4] = {{0, 3, 0, 0}, {0, 2, 0, 0}, {0, 1, 0.1f, 0}, {0, 0, 0, 0}};
        for (int i = 0; i < 4; ++i) globals[i] = {positions[i], {0, 0, 0, 1}, {1, 1, 1, 0}};
        jxgl::SetupLimbChainEntries(globals, {1, 0, 0, 0}, entries, 3);
        entries[1].minAngle = -0.1f;
        entries[1].maxAngle = 2.5f;
        entries[1].limited = 1;
    }
    jxgl::LimbTransform globals[4];
    jxgl::LimbChainEntry entries[3];
    jxgl::LimbTransform out[3];
    const float reach = 2.0f * std::sqrt(1.01f);
};

TEST_F(Leg, AReachableTargetIsReached) {
    jxgl::LimbGoal goal;
    goal.target = {0, 0.6f, 0.5f, 0};
    ASSERT_TRUE(jxgl::SolveLimbChain(goal, entries, 3, globals + 1, out));
    EXPECT_LT(Distance(out[2].position, goal.target), 1e-3f);
    EXPECT_LT(Distance(out[0].position, globals[1].position), 1e-6f) << "the hip stays";
    EXPECT_NEAR(Distance(out[1].position, out[0].position), std::sqrt(1.01f), 1e-4f) << "bones keep their length";
}

TEST_F(Leg, ATargetOutOfReachGivesAStraightKneeOrTheNearerLimit) {
    jxgl::LimbGoal goal;
    goal.target = {0, -5, 1, 0};
    ASSERT_TRUE(jxgl::SolveLimbChain(goal, entries, 3, globals + 1, out));
    EXPECT_NEAR(Distance(out[2].position, out[0].position), reach, 1e-3f) << "straight";
    const float toTarget = Distance(goal.target, out[0].position);
    EXPECT_NEAR(Distance(out[2].position, goal.target), toTarget - reach, 1e-3f) << "pointing at the target";
    entries[1].minAngle = 0.3f;  // 0 lies outside the knee's range: the nearer limit
    ASSERT_TRUE(jxgl::SolveLimbChain(goal, entries, 3, globals + 1, out));
    EXPECT_NEAR(Distance(out[2].position, out[0].position), 2.0f * std::sqrt(1.01f) * std::cos(0.15f), 1e-3f);
}

TEST_F(Leg, WeightZeroKeepsTheIncomingPoseAndBadInputIsRefused) {
    jxgl::LimbGoal goal;
    goal.target = {0, 0.6f, 0.5f, 0};
    goal.weight = 0.0f;
    ASSERT_TRUE(jxgl::SolveLimbChain(goal, entries, 3, globals + 1, out));
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(Distance(out[i].position, globals[i + 1].position), 1e-5f) << i;
        EXPECT_NEAR(out[i].rotation.w, 1.0f, 1e-6f) << i;
    }
    goal.weight = 1.0f;
    goal.target.x = std::nanf("");
    EXPECT_FALSE(jxgl::SolveLimbChain(goal, entries, 3, globals + 1, out));
    goal.target.x = 0.0f;
    EXPECT_FALSE(jxgl::SolveLimbChain(goal, entries, 65, globals + 1, out)) << "more than 64 joints";
    EXPECT_FALSE(jxgl::SolveLimbChain(goal, entries, 1, globals + 1, out));
}

TEST(LimbBend, CandidatesAreClampedAndChosenByRangeThenNearness) {
    struct Case {
        float cosine, current, lo, hi, expected;
    };
    const float half = 1.5707964f;
    const Case cases[] = {
        {1.0f, 0.0f, -0.1f, 2.5f, 0.0f},     // straight inside the range
        {3.5f, 0.0f, -0.1f, 2.5f, 0.0f},     // beyond reach: clamped cosine
        {0.0f, -1.0f, 0.0f, 2.5f, half},     // only +π/2 lies inside
        {0.0f, 1.0f, -2.0f, 2.0f, half},     // both inside: nearer the current bend
        {0.0f, -1.0f, -2.0f, 2.0f, -half},
        {1.0f, 0.0f, 0.3f, 2.5f, 0.3f},      // 0 outside: the nearer limit
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},      // a knee stored without limits clamps to 0
    };
    for (const Case& c : cases)
        EXPECT_NEAR(jxgl::ChooseLimbBend(c.cosine, c.current, c.lo, c.hi), c.expected, 1e-5f)
            << c.cosine << " from " << c.current << " in " << c.lo << ".." << c.hi;
}

} // namespace limb_ik_test
