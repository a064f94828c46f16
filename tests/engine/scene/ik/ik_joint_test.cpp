// Tests of the IK joints: limits, projection, link velocities and refused descriptions.

#include "engine/scene/ik/ik_joint.h"

#include "engine/core/math/math_quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ik_joint_test {

using jxgl::S_FLOAT_VECTOR4;

S_FLOAT_VECTOR4 About(float x, float y, float z, float angle) {
    const float s = std::sin(angle * 0.5f);
    return {x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

struct JointDeleter {
    void operator()(jxgl::CFbIkJoint* j) const { jxgl::DestroyFbIkJoint(j); }
};
using JointPtr = std::unique_ptr<jxgl::CFbIkJoint, JointDeleter>;

JointPtr Make(const jxgl::FbIkJointDesc& desc) {
    const jxgl::FbIkGlobal identity{{0, 0, 0, 0}, {0, 0, 0, 1}};
    return JointPtr(jxgl::CreateFbIkJoint(desc, identity, identity));
}

TEST(IkJoint, HingeLimitsGiveCorrectionVelocitiesOrDistances) {
    jxgl::FbIkJointDesc desc;
    desc.hinge[0] = -0.5f;
    desc.hinge[1] = 0.5f;
    JointPtr hinge = Make(desc);
    ASSERT_TRUE(hinge);
    EXPECT_EQ(hinge->GetDofCount(), 1);
    float values[6];
    uint8_t flags[6];
    EXPECT_TRUE(hinge->EvaluateLimits(About(0, 0, 1, 0.8f), {0, 0, 0, 1}, 1.0f, 1.0f / 60.0f));
    EXPECT_EQ(hinge->ReadLimitOutputs(values, flags), 1);
    EXPECT_NEAR(values[0], -0.3f * 60.0f, 1e-3f);
    EXPECT_EQ(flags[0], 1);
    EXPECT_FALSE(hinge->EvaluateLimits(About(0, 0, 1, 0.2f), {0, 0, 0, 1}, 1.0f, 1.0f / 60.0f));
    EXPECT_EQ(hinge->ReadLimitOutputs(values, flags), 0);
    EXPECT_NEAR(values[0], 0.3f, 1e-5f) << "the signed distance to the nearer limit";
}

TEST(IkJoint, HingeProjectionOnlyBeyondTheSmallTolerance) {
    JointPtr hinge = Make({});
    S_FLOAT_VECTOR4 correction{};
    EXPECT_FALSE(hinge->ProjectOntoConstraint(About(1, 0, 0, 1e-6f), {0, 0, 0, 1}, &correction));
    const S_FLOAT_VECTOR4 child = About(1, 0, 0, 0.3f);
    ASSERT_TRUE(hinge->ProjectOntoConstraint(child, {0, 0, 0, 1}, &correction));
    S_FLOAT_VECTOR4 fixed, z{0, 0, 1, 0}, turned;
    jxgl::MultiplyQuaternion(&fixed, &correction, &child);
    jxgl::RotateVectorByQuaternion(&turned, &fixed, &z);
    EXPECT_NEAR(turned.z, 1.0f, 1e-5f) << "the child's hinge axis is back on the parent's";
}

TEST(IkJoint, BallTwistAndSwingLimits) {
    jxgl::FbIkJointDesc desc;
    desc.kind = jxgl::kFbIkBall;
    for (int i = 0; i < 4; ++i) desc.swing[i] = 0.5f;
    for (int i = 0; i < 5; ++i) desc.minTwist[i] = -3.0f, desc.maxTwist[i] = 3.0f;
    desc.minTwist[0] = -0.5f;
    desc.maxTwist[0] = 0.5f;
    desc.interpolateTwist = 1;
    JointPtr ball = Make(desc);
    float values[6];
    uint8_t flags[6];
    // Twist about x with no swing: the centre twist limits hold.
    EXPECT_TRUE(ball->EvaluateLimits(About(1, 0, 0, 0.6f), {0, 0, 0, 1}, 1.0f, 1.0f));
    ball->ReadLimitOutputs(values, flags);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    // A swing of 0.8 about y beyond the 0.5 cone.
    EXPECT_TRUE(ball->EvaluateLimits(About(0, 1, 0, 0.8f), {0, 0, 0, 1}, 1.0f, 1.0f));
    EXPECT_EQ(ball->ReadLimitOutputs(values, flags), 2);
    EXPECT_EQ(flags[1], 1);
    // Zero swing limits would divide 0 by 0: the cone is a line, every output stays finite.
    jxgl::FbIkJointDesc zero;
    zero.kind = jxgl::kFbIkBall;
    JointPtr stiff = Make(zero);
    EXPECT_TRUE(stiff->EvaluateLimits(About(0, 1, 0, 0.3f), {0, 0, 0, 1}, 1.0f, 1.0f));
    stiff->ReadLimitOutputs(values, flags);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(values[i])) << i;
}

TEST(IkJoint, FreeJointsNeverLimitAndVelocitiesFollowTheKind) {
    jxgl::FbIkJointDesc desc;
    desc.kind = jxgl::kFbIkFree;
    JointPtr free = Make(desc);
    EXPECT_EQ(free->GetDofCount(), 6);
    EXPECT_FALSE(free->EvaluateLimits(About(1, 1, 0, 2.0f), {0, 0, 0, 1}, 1.0f, 1.0f));
    const float dq[6] = {1, 2, 3, 0, 0, 0};
    S_FLOAT_VECTOR4 linear, angular;
    bool linearFlag = false, angularFlag = true;
    free->GetLinkVelocities({0, 0, 0, 1}, dq, &linear, &angular, &linearFlag, &angularFlag);
    EXPECT_TRUE(linearFlag);
    EXPECT_FALSE(angularFlag);
    EXPECT_FLOAT_EQ(linear.y, 2.0f);
    JointPtr hinge = Make({});
    const float small[1] = {1e-6f};
    hinge->GetLinkVelocities({0, 0, 0, 1}, small, &linear, &angular, &linearFlag, &angularFlag);
    EXPECT_FALSE(angularFlag);
}

TEST(IkJoint, UnknownKindsAndNonPositiveWeightsAreRefused) {
    jxgl::FbIkJointDesc desc;
    desc.kind = 7;
    EXPECT_FALSE(Make(desc));
    desc.kind = jxgl::kFbIkHinge;
    for (float weight : {0.0f, -1.0f, std::nanf("")}) {
        desc.dofWeight = weight;
        EXPECT_FALSE(Make(desc)) << weight;
    }
}

TEST(IkJoint, HingeProjectionClampsACosineAboveOne) {
    // A child rotation a little longer than unit turns z into a vector longer than 1: its z
    // above 1 is clamped to an angle of 0 (no correction) rather than a NaN correction.
    JointPtr hinge = Make({});
    const S_FLOAT_VECTOR4 turned = About(0, 1, 0, 0.01f);
    const float s = 1.0005f;
    const S_FLOAT_VECTOR4 longer{turned.x * s, turned.y * s, turned.z * s, turned.w * s};
    S_FLOAT_VECTOR4 correction{};
    EXPECT_FALSE(hinge->ProjectOntoConstraint(longer, {0, 0, 0, 1}, &correction));
    EXPECT_FALSE(hinge->IntegrationCorrection(longer, &correction));
}

} // namespace ik_joint_test
