// Tests of the blend-space weights and the joint record edits.

#include "engine/scene/ik/blend_space.h"

#include <gtest/gtest.h>

#include <cmath>

namespace blend_space_test {

using jxgl::S_FLOAT_VECTOR4;

TEST(BlendWeights, CartesianTriangleGivesTheBandWeights) {
    const S_FLOAT_VECTOR4 points[3] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    float w[3];
    ASSERT_TRUE(jxgl::ComputeBlendWeights(points, 3, {0.25f, 0.25f, 0, 0}, w, jxgl::BlendSpaceCartesian));
    EXPECT_NEAR(w[0], 0.6f, 1e-6f);
    EXPECT_NEAR(w[1], 0.2f, 1e-6f);
    EXPECT_NEAR(w[2], 0.2f, 1e-6f);
}

TEST(BlendWeights, TrivialCasesAndRefusals) {
    const S_FLOAT_VECTOR4 points[3] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    float w[3];
    ASSERT_TRUE(jxgl::ComputeBlendWeights(points, 3, {1, 0, 0, 0}, w, jxgl::BlendSpacePolar));
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 1.0f) << "a query on a sample is one-hot";
    EXPECT_EQ(w[2], 0.0f);
    ASSERT_TRUE(jxgl::ComputeBlendWeights(points, 1, {5, 5, 5, 0}, w, jxgl::BlendSpaceCartesian));
    EXPECT_EQ(w[0], 1.0f);
    EXPECT_FALSE(jxgl::ComputeBlendWeights(points, 0, {0, 0, 0, 0}, w, jxgl::BlendSpaceCartesian));
    EXPECT_FALSE(jxgl::ComputeBlendWeights(points, 3, {0.2f, 0, 0, 0}, w, 2)) << "unknown mode";
    // Samples at the origin span no polar band: every weight is 0, so false.
    const S_FLOAT_VECTOR4 origin[2] = {{0, 0, 0, 0}, {0, 0, 0, 1}};
    EXPECT_FALSE(jxgl::ComputeBlendWeights(origin, 2, {1, 0, 0, 0}, w, jxgl::BlendSpacePolar));
}

TEST(BlendWeights, EqualSamplesAndNearParallelPolarSamplesStayFinite) {
    // Two equal samples would divide 0 by 0; they are skipped against each other.
    const S_FLOAT_VECTOR4 points[3] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 2, 0}};
    for (int mode : {jxgl::BlendSpacePolar, jxgl::BlendSpaceCartesian}) {
        float w[3];
        ASSERT_TRUE(jxgl::ComputeBlendWeights(points, 3, {0.7f, 0, 0.6f, 0}, w, mode)) << mode;
        for (float v : w) EXPECT_TRUE(std::isfinite(v)) << mode;
        EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-5f);
    }
    // Sample directions whose cosine rounds past 1 must not give NaN from the arc cosine.
    const S_FLOAT_VECTOR4 parallel[2] = {{0.1f, 0.2f, 0.3f, 0}, {0.3f, 0.6f, 0.9000001f, 0}};
    float w[2];
    ASSERT_TRUE(jxgl::ComputeBlendWeights(parallel, 2, {0.2f, 0.4f, 0.6f, 0}, w, jxgl::BlendSpacePolar));
    EXPECT_TRUE(std::isfinite(w[0]) && std::isfinite(w[1]));
    EXPECT_NEAR(w[0], 0.5f, 1e-3f);
}

TEST(JointRecords, MirrorTableAndSwapKeepTheirFields) {
    struct Case {
        int plane, mode;
        S_FLOAT_VECTOR4 rotation, translation;
    };
    // Rotation (0.1, 0.2, 0.3, 0.9), translation (1, 2, 3).
    const Case cases[] = {
        {0, 0, {-0.1f, -0.2f, 0.3f, 0.9f}, {1, 2, -3, 0}},
        {1, 5, {0.1f, -0.2f, -0.3f, 0.9f}, {-1, 2, 3, 0}},
        {2, 7, {-0.1f, 0.2f, -0.3f, 0.9f}, {1, -2, 3, 0}},
        // (0, 1, 0, 0) ⊗ (-0.1, -0.2, 0.3, 0.9), a Hamilton product.
        {0, 1, {0.3f, 0.9f, 0.1f, 0.2f}, {-1, 2, -3, 0}},
    };
    for (const Case& c : cases) {
        jxgl::JointRecord joint{{1, 1, 1, 5}, {0.1f, 0.2f, 0.3f, 0.9f}, {1, 2, 3, 0}};
        jxgl::MirrorJointRecord(joint, c.plane, c.mode);
        EXPECT_NEAR(joint.rotation.x, c.rotation.x, 1e-6f) << c.plane << "/" << c.mode;
        EXPECT_NEAR(joint.rotation.y, c.rotation.y, 1e-6f) << c.plane << "/" << c.mode;
        EXPECT_NEAR(joint.rotation.z, c.rotation.z, 1e-6f) << c.plane << "/" << c.mode;
        EXPECT_NEAR(joint.rotation.w, c.rotation.w, 1e-6f) << c.plane << "/" << c.mode;
        EXPECT_EQ(joint.translation.x, c.translation.x);
        EXPECT_EQ(joint.translation.y, c.translation.y);
        EXPECT_EQ(joint.translation.z, c.translation.z);
    }
    jxgl::JointRecord joints[2] = {{{1, 1, 1, 7}, {0, 0, 0, 1}, {1, 0, 0, 0}}, {{2, 2, 2, 8}, {0, 1, 0, 0}, {2, 0, 0, 0}}};
    jxgl::SwapJointRecords(joints, 0, 1);
    EXPECT_EQ(joints[0].scale.x, 2.0f);
    EXPECT_EQ(joints[0].scale.w, 7.0f) << "the fourth scale component stays with its slot";
    EXPECT_EQ(joints[1].translation.x, 1.0f);
    EXPECT_EQ(joints[1].scale.w, 8.0f);
}

TEST(JointRecords, RootOffsetModifierClearsAndLiftsOnlyMappedJoints) {
    const int32_t idMap[3] = {0, 1, 7};
    jxgl::JointRecord joints[2] = {{{1, 1, 1, 0}, {0, 0, 0, 1}, {1, 2, 3, 0}}, {{1, 1, 1, 0}, {0, 0, 0, 1}, {4, 5, 6, 0}}};
    jxgl::RootOffsetModifier none{-1, 0.0f};
    none.Apply(idMap, 3, joints, 2);
    EXPECT_EQ(joints[0].translation.x, 1.0f);
    jxgl::RootOffsetModifier root{0, 0.5f};
    root.Apply(idMap, 3, joints, 2);
    EXPECT_EQ(joints[0].translation.x, 0.0f);
    EXPECT_EQ(joints[0].translation.z, 0.0f);
    EXPECT_EQ(joints[1].translation.y, 5.5f);
    jxgl::RootOffsetModifier outside{2, 0.0f};  // id 2 maps to joint 7, beyond the skeleton
    outside.Apply(idMap, 3, joints, 2);
    EXPECT_EQ(joints[1].translation.x, 4.0f);
}

} // namespace blend_space_test
