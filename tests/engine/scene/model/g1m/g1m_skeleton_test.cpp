// Skeleton and matrix chunks: index table sizes and padding, the total joint count, and the
// joint matrix query along parent chains (bounded on damaged chains).

#include "engine/core/math/float_matrix44.h"
#include "engine/scene/model/g1m/g1m_skeleton.h"
#include "tests/engine/scene/model/g1m/model_test_support.h"

#include <gtest/gtest.h>

namespace g1m_skeleton_test {

using model_test::ModelTest;
using SkeletonTest = ModelTest;

// A model whose one kind-0 group is skinned to `skeleton`.
tools::G1MModel Skinned(const tools::G1MSkeleton& skeleton) {
    tools::G1MModel model;
    model.skeletons.push_back(skeleton);
    model.geometry.emplace();
    tools::G1MMeshGroup group;
    model.geometry->meshGroups.push_back(group);
    return model;
}

TEST_F(SkeletonTest, IndexTablesAndTotalJointCount) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> a, b;
        std::uint32_t flags;
        std::uint32_t gap;
        std::uint16_t total;
    };
    const Case cases[] = {
        {"both tables empty, joints behind a gap", {}, {}, 0, 12, 2},
        {"three entries read as eight bytes", {0, 1, 2}, {}, 0, 0, 2},
        {"second table from entry 1 all 0xFFFF", {0}, {7, -1, -1}, 0, 0, 2},
        {"second table from entry 2 (flags 2)", {}, {-5, -5, -2}, 2, 0, 3},
    };
    for (const Case& c : cases) {
        tools::G1MSkeleton s;
        s.indexA = c.a;
        s.indexB = c.b;
        s.flags = c.flags;
        s.gapBeforeJoints = c.gap;
        s.joints.resize(2);
        s.joints[1].parent = 0;
        s.joints[1].translation = {0, 5, 0, 1};
        jxgl::CModelData* model = Load(tools::WriteG1M(Skinned(s)));
        ASSERT_NE(model, nullptr) << c.what;
        const jxgl::MeshGroup& group = *model->meshGroups->Groups()[0];
        EXPECT_EQ(group.skeleton->totalJointCount, c.total) << c.what;
        for (std::size_t i = 0; i < c.a.size(); ++i) EXPECT_EQ(group.skeleton->Indices()[i], c.a[i]) << c.what;
        EXPECT_EQ(group.joints[1].translation[1], 5.0f) << c.what;  // the joints were found behind the tables
        model->Release();
    }
}

TEST_F(SkeletonTest, AnEmptyMatrixChunkHoldsOnlyItsCount) {
    tools::G1MModel m;
    m.matrices = std::vector<std::array<float, 16>>{};
    jxgl::CModelData* model = Load(tools::WriteG1M(m));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->matrices, nullptr);
    EXPECT_EQ(model->matrices->count, 0u);
    model->Release();
}

TEST_F(SkeletonTest, JointMatricesWalkTheParentChain) {
    tools::G1MSkeleton s;
    s.joints.resize(3);
    s.joints[0].translation = {1, 0, 0, 1};
    s.joints[1].parent = 0;
    s.joints[1].translation = {0, 2, 0, 1};
    s.joints[1].rotation = {0, 0, 0.70710678f, 0.70710678f};  // 90 degrees about z
    s.joints[2].parent = 2;  // a chain that never ends
    s.flags = 1;
    s.joints[0].scale = {2, 2, 2};
    jxgl::CModelData* model = Load(tools::WriteG1M(Skinned(s)));
    ASSERT_NE(model, nullptr);
    const jxgl::ModelSkeletonRef ref{0, model, nullptr};
    jxgl::S_FLOAT_MATRIX44 m;
    ASSERT_TRUE(jxgl::ComputeJointModelMatrix(ref, 1, &m));
    // Joint 1 then its root: the origin of joint 1 lands at (0, 2, 0) x 2 + (1, 0, 0).
    EXPECT_NEAR(m.r[3].x, 1.0f, 1e-5f);
    EXPECT_NEAR(m.r[3].y, 4.0f, 1e-5f);
    // Its x axis turned to y, then scaled by the root.
    EXPECT_NEAR(m.r[0].y, 2.0f, 1e-5f);
    EXPECT_TRUE(jxgl::ComputeJointModelMatrix(ref, 2, &m));  // the self-parented joint ends
    EXPECT_TRUE(jxgl::ComputeJointModelMatrix(ref, -1, &m));
    EXPECT_EQ(m.r[0].x, 1.0f);
    EXPECT_FALSE(jxgl::ComputeJointModelMatrix(ref, 3, &m));
    EXPECT_FALSE(jxgl::ComputeJointModelMatrix(jxgl::ModelSkeletonRef{1, model, nullptr}, 0, &m));

    // A parent skeleton continues from the root reached: here the same skeleton, root 0.
    const jxgl::ModelSkeletonRef child{0, model, &ref};
    ASSERT_TRUE(jxgl::ComputeJointModelMatrix(child, 0, &m));
    EXPECT_NEAR(m.r[3].x, 3.0f, 1e-5f);  // (1, 0, 0) x 2 + (1, 0, 0)
    model->Release();
}

} // namespace g1m_skeleton_test
