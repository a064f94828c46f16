// Tests of the IK joints' angle-range test and rotation helpers.

#include "engine/scene/ik/ik_joint_math.h"

#include "engine/scene/ik/ik_joint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ik_joint_math_test {

TEST(AngleLimitCheck, TableOfRangesAndTies) {
    struct Case {
        float angle, lo, hi;
        bool outside;
        float out;
    };
    const float twoPi = 6.2831853f;
    const Case cases[] = {
        {0.5f, 0.0f, 1.0f, false, -0.5f},           // inside, tie goes to the minimum
        {0.2f, 0.0f, 1.0f, false, -0.2f},           // inside, nearer the minimum
        {0.9f, 0.0f, 1.0f, false, 0.1f},            // inside, nearer the maximum
        {1.5f, 0.0f, 1.0f, true, -0.5f},            // above the maximum
        {-0.5f, 0.0f, 1.0f, true, 0.5f},            // below the minimum
        {3.0f, 2.0f, -2.0f, false, -1.0f},          // wrapping range, inside
        {0.0f, 2.0f, -2.0f, true, -2.0f},           // wrapping range, equally far: the maximum
        {-3.0f, 2.0f, -2.0f, false, (-2.0f + twoPi) - (-3.0f + twoPi)},  // wrapping, below lo: nearer hi
        {3.0f, -1.0f, 1.0f, true, 1.0f - 3.0f},     // nearer hi through the short side
        {-3.0f, -1.0f, 1.0f, true, -1.0f + 3.0f},   // nearer lo
    };
    for (const Case& c : cases) {
        float out = 99.0f;
        EXPECT_EQ(jxgl::AngleLimitCheck(c.angle, c.lo, c.hi, &out), c.outside) << c.angle << " in " << c.lo << ".." << c.hi;
        EXPECT_NEAR(out, c.out, 1e-5f) << c.angle << " in " << c.lo << ".." << c.hi;
    }
}

TEST(QuaternionToAxisAngle, SplitsAxisAndAngleOnBothHemispheres) {
    const float s = std::sin(0.3f), c = std::cos(0.3f);
    jxgl::S_FLOAT_VECTOR4 axis{};
    float angle = 0.0f;
    jxgl::QuaternionToAxisAngle({0.0f, s, 0.0f, c}, &axis, &angle);
    EXPECT_NEAR(axis.y, 1.0f, 1e-6f);
    EXPECT_NEAR(angle, 0.6f, 1e-5f);
    jxgl::QuaternionToAxisAngle({0.0f, s, 0.0f, -c}, &axis, &angle);
    EXPECT_NEAR(angle, 2.0f * (3.14159265f - 0.3f), 1e-5f) << "a negative w gives the long way round";
    jxgl::QuaternionToAxisAngle({0.0f, 0.0f, 0.0f, 1.0f}, &axis, &angle);
    EXPECT_EQ(axis.x, 1.0f);
    EXPECT_EQ(angle, 0.0f);
}

TEST(QuaternionDifference, ShortestFlagPicksTheNearerSign) {
    const jxgl::S_FLOAT_VECTOR4 a{0, 0, 0, 1};
    const jxgl::S_FLOAT_VECTOR4 b{0, 0, -0.1f, -0.99498744f};  // same rotation as -b, far from a
    const jxgl::S_FLOAT_VECTOR4 plain = jxgl::QuaternionDifference(a, b, false);
    const jxgl::S_FLOAT_VECTOR4 shortest = jxgl::QuaternionDifference(a, b, true);
    EXPECT_LT(plain.w, 0.0f);
    EXPECT_GT(shortest.w, 0.0f);
    EXPECT_NEAR(shortest.z, 0.1f, 1e-6f);
}

TEST(JointRestDeviation, TurnsTheChildBackOntoTheRestRotationSeenFromTheParent) {
    const float h = std::sqrt(0.5f);
    jxgl::FbIkJointDesc desc;
    desc.kind = jxgl::kFbIkBall;
    jxgl::CFbIkJoint* joint = jxgl::CreateFbIkJoint(desc, {{0, 0, 0, 1}, {0, 0, 0, 1}}, {{0, 0, 0, 1}, {0, 0, 0, 1}});
    ASSERT_NE(joint, nullptr);
    joint->restRotation = {0, 0, h, h};  // a quarter turn about z
    struct Case {
        jxgl::S_FLOAT_VECTOR4 parent, child;
        float axisZ, angle;
    };
    const Case cases[] = {
        {{0, 0, 0, 1}, {0, 0, h, h}, 1.0f, 0.0f},          // at rest
        {{0, 0, 0, 1}, {0, 0, 0, 1}, 1.0f, 1.5707964f},     // a quarter turn short: turn on about +z
        {{0, 0, h, h}, {0, 0, h, h}, 1.0f, 1.5707964f},     // the parent turned: the rest moved with it
        {{0, 0, 0, 1}, {0, 0, -h, -h}, 1.0f, 0.0f},        // the other sign of the rest: still at rest
    };
    for (const Case& c : cases) {
        jxgl::S_FLOAT_VECTOR4 axis{};
        float angle = -1.0f;
        jxgl::JointRestDeviation(*joint, c.child, c.parent, &axis, &angle);
        EXPECT_NEAR(angle, c.angle, 1e-4f);
        if (c.angle > 0.0f) EXPECT_NEAR(axis.z, c.axisZ, 1e-5f);
    }
    jxgl::DestroyFbIkJoint(joint);
}

} // namespace ik_joint_math_test
