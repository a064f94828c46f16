// Tests of the leg ground adaptation on a two-legged pose over scripted ground: flat, raised,
// smoothed, stepped, sloped, out of reach, missing and standing walls; the leg set-up refusals,
// the foot roll and the limb chain solver over a pose.

#include "engine/scene/ik/leg_ground_ik.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/pose/pose.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace leg_ground_ik_test {

using jxgl::JointTransform;
using jxgl::S_FLOAT_VECTOR4;

float Distance(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Scripted ground: height `level` (or `step` where z <= stepEdge), normal `normal`; `wall`
// answers the second ray with a normal across the up axis; `none` answers nothing.
struct Ground {
    float level = 0.0f;
    float step = 0.0f;
    float stepEdge = -FLT_MAX;
    S_FLOAT_VECTOR4 normal{0, 1, 0, 0};
    bool none = false;
    int calls = 0;
};

bool Query(void* context, const S_FLOAT_VECTOR4& start, const S_FLOAT_VECTOR4&, float, float* distance,
           S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal) {
    auto* g = static_cast<Ground*>(context);
    ++g->calls;
    if (g->none) return false;
    const float y = start.z <= g->stepEdge ? g->step : g->level;
    *point = {start.x, y, start.z, 0};
    *normal = g->normal;
    *distance = start.y - y;
    return true;
}

// Root at the origin; per leg hip (±0.2, 1, 0), knee (±0.2, 0.55, 0.05), ankle (±0.2, 0.1, 0),
// foot tip (±0.2, 0, 0.15). Every joint's rotation is the identity; the knees hinge about x.
class Legs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(heap.Initialize(block.data(), block.size() * 8, 4, 4, 16));
        pose = jxgl::CPose::Create(9, &heap);
        ASSERT_NE(pose, nullptr);
        const int32_t parents[] = {-1, 0, 1, 2, 3, 0, 5, 6, 7};
        JointTransform locals[9];
        const S_FLOAT_VECTOR4 offsets[4] = {{0, 1, 0, 0}, {0, -0.45f, 0.05f, 0}, {0, -0.45f, -0.05f, 0}, {0, -0.1f, 0.15f, 0}};
        locals[0] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
        for (int leg = 0; leg < 2; ++leg)
            for (int k = 0; k < 4; ++k) {
                S_FLOAT_VECTOR4 p = offsets[k];
                if (k == 0) p.x = leg == 0 ? 0.2f : -0.2f;
                locals[1 + 4 * leg + k] = {p, {0, 0, 0, 1}, {1, 1, 1, 1}};
            }
        ASSERT_TRUE(pose->SetTransforms(locals, parents, false));
        for (int leg = 0; leg < 2; ++leg) {
            jxgl::LegIkConfig& c = config.legs[leg];
            c.hip = 1 + 4 * leg;
            c.knee = 2 + 4 * leg;
            c.ankle = 3 + 4 * leg;
            c.footTip = 4 + 4 * leg;
            c.kneeHingeAxis = {1, 0, 0, 0};
            c.kneeMin = -0.5f;
            c.kneeMax = 2.5f;
            c.kneeLimited = 1;
        }
        params.query = &Query;
        params.context = &ground;
        params.snap = 1;
        character = jxgl::IdentityMatrix44();
    }
    void TearDown() override {
        pose->Release();
        EXPECT_EQ(heap.GetUsedBlockCount(), 0u);
    }
    S_FLOAT_VECTOR4 Position(int joint) { return pose->GetJointGlobal(joint)->position; }
    void Frame(float* out) {
        float outs[2] = {};
        jxgl::LegGroundIk::Update(state, character, params, &outs[0], &outs[1], pose);
        if (out != nullptr) out[0] = outs[0], out[1] = outs[1];
    }

    std::vector<uint64_t> block = std::vector<uint64_t>(1 << 14);
    jxgl::CMemoryAllocator heap;
    jxgl::CPose* pose = nullptr;
    jxgl::GroundIkConfig config;
    jxgl::GroundIkParams params;
    jxgl::LegGroundIkState state;
    Ground ground;
    jxgl::S_FLOAT_MATRIX44 character;
};

TEST_F(Legs, ResetRefusesBadAxesAndJoints) {
    EXPECT_TRUE(jxgl::LegGroundIk::Reset(state, pose, config));
    EXPECT_EQ(state.weight[0], 1.0f);
    EXPECT_EQ(state.enabled[1], 1);
    EXPECT_FLOAT_EQ(state.side.x, -1.0f) << "forward × up";
    jxgl::GroundIkConfig bad = config;
    bad.upAxis = {0, 1.1f, 0, 0};
    EXPECT_FALSE(jxgl::LegGroundIk::Reset(state, pose, bad));
    bad = config;
    bad.forwardAxis = {0, 1, 0, 0};
    EXPECT_FALSE(jxgl::LegGroundIk::Reset(state, pose, bad)) << "no side axis";
    bad = config;
    bad.legs[1].footTip = 9;
    EXPECT_FALSE(jxgl::LegGroundIk::Reset(state, pose, bad)) << "a joint past the pose";
    bad.legs[1].footTip = -1;
    EXPECT_FALSE(jxgl::LegGroundIk::Reset(state, pose, bad));
}

TEST_F(Legs, RaisedGroundLiftsTheFootTipOntoIt) {
    ASSERT_TRUE(jxgl::LegGroundIk::Reset(state, pose, config));
    const S_FLOAT_VECTOR4 hip = Position(1);
    ground.level = 0.2f;
    float out[2];
    Frame(out);
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    EXPECT_FLOAT_EQ(out[1], 0.2f);
    for (int leg = 0; leg < 2; ++leg) {
        const S_FLOAT_VECTOR4 tip = Position(4 + 4 * leg);
        EXPECT_NEAR(tip.y, 0.2f, 1e-4f) << leg;
        EXPECT_NEAR(tip.z, 0.15f, 1e-4f) << leg;
    }
    EXPECT_LT(Distance(Position(1), hip), 1e-5f) << "the hip stays";
    EXPECT_NEAR(Distance(Position(2), Position(1)), std::sqrt(0.45f * 0.45f + 0.05f * 0.05f), 1e-4f);
    EXPECT_GT(Position(2).z, 0.05f) << "the knee bends further forward";
}

TEST_F(Legs, WithoutSnapTheGroundHeightIsSmoothed) {
    ASSERT_TRUE(jxgl::LegGroundIk::Reset(state, pose, config));
    params.snap = 0;
    params.outsideGain = 0.5f;
    Frame(nullptr);
    EXPECT_FLOAT_EQ(state.smoothedHeight[0], 0.0f) << "the first height is taken as it is";
    ground.level = 0.2f;
    Frame(nullptr);
    EXPECT_FLOAT_EQ(state.smoothedHeight[0], 0.1f);
    params.snap = 1;
    Frame(nullptr);
    EXPECT_FLOAT_EQ(state.smoothedHeight[0], 0.2f);
}

TEST_F(Legs, AStepUnderTheAnkleSetsTheHeightOnItsPlane) {
    ASSERT_TRUE(jxgl::LegGroundIk::Reset(state, pose, config));
    ground.step = 0.1f;
    ground.stepEdge = 0.1f;  // the ankle (z 0) stands on the step, the foot tip (z 0.15) beside it
    float out[2];
    Frame(out);
    EXPECT_FLOAT_EQ(state.smoothedHeight[0], 0.1f);
    EXPECT_FLOAT_EQ(out[0], 0.05f) << "the mean of the two hits";
    EXPECT_NEAR(Position(4).y, 0.1f, 1e-4f);
}

TEST_F(Legs, ASlopeTurnsTheFootAndAFarTargetStraightensTheKnee) {
    ASSERT_TRUE(jxgl::LegGroundIk::Reset(state, pose, config));
    const float angle = 0.3f;
    ground.normal = {0, std::cos(angle), -std::sin(angle), 0};
    Frame(nullptr);
    // The ankle (and the foot under it) turned by the angle between the rest normal and the ground's.
    const S_FLOAT_VECTOR4 r = pose->GetJointGlobal(3)->rotation;
    EXPECT_NEAR(2.0f * std::acos(std::fabs(r.w)), angle, 1e-3f);
    S_FLOAT_VECTOR4 up{0, 1, 0, 0}, turned;
    jxgl::RotateVectorByQuaternion(&turned, &r, &up);
    EXPECT_NEAR(turned.z, ground.normal.z, 1e-3f);

    // Ground far below: out of reach, the knee's range holds 0, so the leg is straight.
    ground.normal = {0, 1, 0, 0};
    ground.level = -2.0f;
    Frame(nullptr);
    const S_FLOAT_VECTOR4 h = Position(1), k = Position(2), a = Position(3);
    const float upper = Distance(k, h), lower = Distance(a, k);
    EXPECT_NEAR(Distance(a, h), upper + lower, 1e-4f);
}

TEST_F(Legs, NoGroundAndStandingWallsLeaveTheLegs) {
    ASSERT_TRUE(jxgl::LegGroundIk::Reset(state, pose, config));
    JointTransform before[9];
    for (int j = 0; j < 9; ++j) before[j] = *pose->GetJointGlobal(j);
    ground.none = true;
    float out[2] = {5, 5};
    Frame(out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(state.smoothedHeight[0], FLT_MAX);
    EXPECT_EQ(state.weight[0], 1.0f) << "kept";
    ground.none = false;
    ground.step = 0.3f;
    ground.stepEdge = 0.1f;
    // Walls: facing the foot tip (the ankle's hit is chosen and has no height below the tip on
    // its plane) and facing away (the tip's hit is chosen): no ground to stand on either way.
    const S_FLOAT_VECTOR4 walls[] = {{0, 0, -1, 0}, {0, 0, 1, 0}};
    for (const S_FLOAT_VECTOR4& wall : walls) {
        ground.normal = wall;
        Frame(out);
        for (int j = 0; j < 9; ++j) {
            const S_FLOAT_VECTOR4 p = Position(j);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << j;
            EXPECT_LT(Distance(p, before[j].position), 1e-6f) << j;
        }
    }
}

TEST_F(Legs, ALegWithAZeroLengthBoneIsLeftAsItIs) {
    ASSERT_TRUE(jxgl::LegGroundIk::Reset(state, pose, config));
    pose->SetJointLocal(2, {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}});  // knee on the hip
    const S_FLOAT_VECTOR4 ankle = Position(3);
    EXPECT_FALSE(jxgl::LegIkChain::Solve(state.legs[0], {0.2f, 0.3f, 0.15f, 0}, {0, 1, 0, 0}, 1.0f, pose));
    EXPECT_LT(Distance(Position(3), ankle), 1e-6f);
}

TEST_F(Legs, LimbChainsOverThePose) {
    jxgl::LimbChainEntry entries[3];
    for (int i = 0; i < 3; ++i) entries[i].joint = 1 + i;
    ASSERT_TRUE(jxgl::SetupLimbChainEntries(pose, {1, 0, 0, 0}, entries, 3));
    entries[1].minAngle = -2.5f;
    entries[1].maxAngle = 0.5f;
    jxgl::LimbGoal goal;
    goal.target = {0.2f, 0.4f, 0.1f, 0};
    goal.weight = 0.0f;
    const S_FLOAT_VECTOR4 ankle = Position(3);
    ASSERT_TRUE(jxgl::SolveLimbChain(goal, entries, 3, pose, nullptr));
    EXPECT_LT(Distance(Position(3), ankle), 1e-5f) << "weight 0 keeps the incoming pose";
    goal.weight = 1.0f;
    ASSERT_TRUE(jxgl::SolveLimbChain(goal, entries, 3, pose, nullptr));
    EXPECT_LT(Distance(Position(3), goal.target), 1e-3f) << "written into the pose without a buffer";
    EXPECT_LT(Distance(Position(4), goal.target), 0.2f) << "the foot tip follows its ankle";
    entries[2].joint = 9;
    EXPECT_FALSE(jxgl::SolveLimbChain(goal, entries, 3, pose, nullptr));
    std::vector<jxgl::LimbChainEntry> long_(65);
    EXPECT_FALSE(jxgl::SolveLimbChain(goal, long_.data(), 65, pose, nullptr)) << "over 64 without a buffer";
}

TEST(FootRollAboutAxis, TurnsTheRestNormalOntoTheGroundAboutTheRollAxis) {
    const S_FLOAT_VECTOR4 v{0, 1, 0, 0}, w{-1, 0, 0, 0}, u{0, 0, 1, 0};  // w = u × v
    const S_FLOAT_VECTOR4 c{0, 1, 0, 0};
    const S_FLOAT_VECTOR4 n{std::sin(0.4f), std::cos(0.4f), 0, 0};
    S_FLOAT_VECTOR4 q{};
    ASSERT_TRUE(jxgl::FootRollAboutAxis(v, w, u, c, n, &q));
    S_FLOAT_VECTOR4 turned;
    jxgl::RotateVectorByQuaternion(&turned, &q, &c);
    EXPECT_NEAR(turned.x, n.x, 1e-5f);
    EXPECT_NEAR(turned.y, n.y, 1e-5f);
    EXPECT_FALSE(jxgl::FootRollAboutAxis(v, w, u, c, c, &q)) << "already on the ground";
    EXPECT_FALSE(jxgl::FootRollAboutAxis(v, w, u, u, n, &q)) << "no direction in the plane";
}

} // namespace leg_ground_ik_test
