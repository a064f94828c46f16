// Tests of the full-body IK link tree: the build over a pose with a skipped joint, subtrees,
// the refused link orders and descriptions, distance accounting, projection, rest capture,
// integration, the solve and the worker thread.

#include "engine/scene/ik/fbik_link_tree.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/pose/pose.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace fbik_link_tree_test {

using jxgl::CFbIkLinkTree;
using jxgl::FbIkJointDesc;
using jxgl::JointTransform;
using jxgl::S_FLOAT_VECTOR4;

JointTransform At(float x, float y, float z) { return {{x, y, z, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}}; }

// What a build takes.
struct Inputs {
    int32_t links[4] = {1, 3, 4, 5};
    FbIkJointDesc descs[3];
    jxgl::FbIkLinkTreeParams params;
};

// Pose joints: 0 root, 1 pelvis (0, 1, 0), 2 spine (no link), 3 chest (0, 2, 0), 4 arm
// (1, 2, 0), 5 leg (0, 0, 0) under the pelvis. Links: 1, 3, 4, 5.
class LinkTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(heap.Initialize(block.data(), block.size() * 8, 4, 4, 16));
        pose = jxgl::CPose::Create(6, &heap);
        ASSERT_NE(pose, nullptr);
        const int32_t parents[] = {-1, 0, 1, 2, 3, 1};
        const JointTransform locals[] = {At(0, 0, 0), At(0, 1, 0), At(0, 0.5f, 0), At(0, 0.5f, 0), At(1, 0, 0),
                                         At(0, -1, 0)};
        ASSERT_TRUE(pose->SetTransforms(locals, parents, false));
        // In any order: link 3 (leg) ball, link 1 (chest) hinge, link 2 (arm) universal.
        FbIkJointDesc* descs = in.descs;
        jxgl::FbIkLinkTreeParams& params = in.params;
        descs[0].kind = jxgl::kFbIkBall;
        descs[0].linkIndex = 3;
        descs[0].dofWeight = 4.0f;
        descs[1].kind = jxgl::kFbIkHinge;
        descs[1].linkIndex = 1;
        descs[1].dofWeight = 2.0f;
        descs[1].hinge[0] = -1.0f;
        descs[1].hinge[1] = 1.0f;
        descs[2].kind = jxgl::kFbIkUniversal;
        descs[2].linkIndex = 2;
        descs[2].dofWeight = 3.0f;
        params.rootRotationStiffness = 5.0f;
        params.rootTranslationStiffness[0] = 6.0f;
        params.rootTranslationStiffness[1] = 7.0f;
        params.rootTranslationStiffness[2] = 8.0f;
        params.poseGain = 2.0f;
    }
    void TearDown() override {
        if (pose != nullptr) pose->Release();
        EXPECT_EQ(heap.GetUsedBlockCount(), 0u) << "every tree, block and matrix is freed";
    }
    CFbIkLinkTree* Built() {
        CFbIkLinkTree* tree = CFbIkLinkTree::Create(&heap);
        EXPECT_NE(tree, nullptr);
        EXPECT_TRUE(tree->Build(pose, in.links, 4, in.params, in.descs));
        return tree;
    }

    std::vector<uint64_t> block = std::vector<uint64_t>(1 << 15);
    jxgl::CMemoryAllocator heap;
    jxgl::CPose* pose = nullptr;
    Inputs in;
};

TEST_F(LinkTree, BuildSkipsNonLinkJointsAndLaysOutTheDofs) {
    CFbIkLinkTree* tree = Built();
    EXPECT_EQ(tree->GetLinkCount(), 4);
    EXPECT_EQ(tree->GetDofCount(), 6 + 1 + 2 + 3);  // free, hinge (link 1), universal (link 2), ball (link 3)
    EXPECT_EQ(tree->GetEnabledDofCount(), tree->GetDofCount());
    const int32_t first[] = {0, 6, 7, 9};
    const int32_t parentLink[] = {-1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tree->GetFirstDof(i), first[i]) << i;
        EXPECT_EQ(tree->GetLink(i)->parentLinkIndex, parentLink[i]) << i;
        EXPECT_EQ(tree->GetLink(i)->poseJoint, in.links[i]);
    }
    EXPECT_EQ(tree->GetLink(1)->GetParentLink(), tree->GetLink(0)) << "spine (joint 2) skipped";
    EXPECT_EQ(tree->GetLink(0)->GetParentLink(), nullptr);
    EXPECT_EQ(tree->GetPoseJointLink(2), -1);
    EXPECT_EQ(tree->GetPoseJointLink(4), 2);
    const float weights[] = {6, 7, 8, 5, 5, 5, 2, 3, 3, 4, 4, 4};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(tree->DofWeights()[k], weights[k]) << k;
    // Longest link-to-parent distance: pelvis to leg or chest, 1.
    EXPECT_FLOAT_EQ(tree->GetInverseLongestDistance(), 1.0f);
    EXPECT_STREQ(tree->GetClassName(), "CFbIkLinkTree");
    EXPECT_EQ(tree->GetTreeKind(), 1);
    EXPECT_TRUE(tree->GetLink(2)->IsBelowLink(1));
    EXPECT_TRUE(tree->GetLink(2)->IsBelowLink(0));
    EXPECT_FALSE(tree->GetLink(3)->IsBelowLink(1));
    EXPECT_FALSE(tree->GetLink(1)->IsBelowLink(-1));
    EXPECT_EQ(tree->Release(), 0);
}

TEST_F(LinkTree, OneLinkHasTheRootsSixDofsAndCoincidentLinksKeepTheDistanceUnset) {
    CFbIkLinkTree* tree = CFbIkLinkTree::Create(&heap);
    ASSERT_TRUE(tree->Build(pose, in.links, 1, in.params, nullptr));
    EXPECT_EQ(tree->GetDofCount(), 6);
    EXPECT_EQ(tree->GetInverseLongestDistance(), 1e20f);
    // Two links at one place: ignored by the distance accounting.
    pose->SetJointLocal(3, At(0, -0.5f, 0));
    in.descs[0].linkIndex = 1;
    const int32_t two[] = {1, 3};
    ASSERT_TRUE(tree->Build(pose, two, 2, in.params, in.descs));
    EXPECT_EQ(tree->GetInverseLongestDistance(), 1e20f);
    EXPECT_EQ(tree->Release(), 0);
}

TEST_F(LinkTree, RefusedBuildsLeaveTheTreeEmpty) {
    const struct Case {
        const char* what;
        std::function<void(Inputs&)> change;
    } cases[] = {
        {"link joints not increasing", [](Inputs& t) { std::swap(t.links[1], t.links[2]); }},
        {"a link joint outside the pose", [](Inputs& t) { t.links[3] = 6; }},
        {"a link not below the root link", [](Inputs& t) { t.links[0] = 2; }},  // the leg hangs off joint 1
        {"two descriptions for one link", [](Inputs& t) { t.descs[0].linkIndex = 1; }},
        {"a description past the links", [](Inputs& t) { t.descs[0].linkIndex = 4; }},
        {"a description for the root link", [](Inputs& t) { t.descs[0].linkIndex = 0; }},
        {"an unknown kind", [](Inputs& t) { t.descs[1].kind = 7; }},
        {"a second free joint", [](Inputs& t) { t.descs[1].kind = jxgl::kFbIkFree; }},
        {"a DOF weight of 0", [](Inputs& t) { t.descs[2].dofWeight = 0.0f; }},
        {"a negative root stiffness", [](Inputs& t) { t.params.rootTranslationStiffness[1] = -1.0f; }},
    };
    for (const Case& c : cases) {
        Inputs copy = in;
        c.change(copy);
        CFbIkLinkTree* tree = CFbIkLinkTree::Create(&heap);
        ASSERT_TRUE(tree->Build(pose, in.links, 4, in.params, in.descs));
        EXPECT_FALSE(tree->Build(pose, copy.links, 4, copy.params, copy.descs)) << c.what;
        EXPECT_EQ(tree->GetLinkCount(), 0) << c.what;
        EXPECT_EQ(tree->GetDofCount(), 0) << c.what;
        EXPECT_EQ(tree->GetPose(), nullptr) << c.what;
        EXPECT_EQ(tree->Release(), 0);
    }
    EXPECT_EQ(pose->PeekRefCount(), 1) << "refused builds give the pose back";
}

TEST_F(LinkTree, SubtreesShareLinksAndRenumberTheirDofs) {
    CFbIkLinkTree* tree = Built();
    CFbIkLinkTree* sub = tree->CreateSubtree(1);  // the chest and the arm
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetParentTree(), tree);
    EXPECT_EQ(sub->GetPose(), pose);
    EXPECT_EQ(sub->GetDofCount(), 1 + 2);
    EXPECT_EQ(sub->GetSubtreeRootLink(), 1);
    EXPECT_EQ(sub->GetLink(0), nullptr);
    EXPECT_EQ(sub->GetLink(1), tree->GetLink(1));
    EXPECT_EQ(sub->GetLink(3), nullptr);
    const int32_t first[] = {-1, 0, 1, -1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sub->GetFirstDof(i), first[i]);
    const int32_t map[] = {-2, -2, -2, 1, 2, -2};
    for (int j = 0; j < 6; ++j) EXPECT_EQ(sub->GetPoseJointLink(j), map[j]) << j;
    EXPECT_EQ(sub->DofWeights()[0], 2.0f);
    EXPECT_EQ(sub->DofWeights()[2], 3.0f);
    EXPECT_FLOAT_EQ(sub->GetPoseGain(), 3.0f);
    EXPECT_FLOAT_EQ(sub->GetDampingScale(), 60.0f);
    EXPECT_EQ(tree->CreateSubtree(4), nullptr);
    // The subtree keeps its parent alive.
    EXPECT_EQ(tree->Release(), 1);
    EXPECT_EQ(sub->Release(), 0);
}

TEST_F(LinkTree, ProjectionSnapsAHingeBackOntoItsAxis) {
    CFbIkLinkTree* tree = Built();
    // Tip the chest (hinge about z) about x: its z axis leaves the base frame's z.
    S_FLOAT_VECTOR4 tilt{std::sin(0.15f), 0, 0, std::cos(0.15f)};
    pose->SetJointGlobalRotation(3, tilt);
    tree->ProjectPoseOntoJoints();
    const S_FLOAT_VECTOR4 r = pose->GetJointGlobal(3)->rotation;
    EXPECT_NEAR(std::fabs(r.w), 1.0f, 1e-5f);
    EXPECT_EQ(tree->Release(), 0);
}

TEST_F(LinkTree, RestCaptureCopiesNonLinkJointsAndStoresRelativeRotations) {
    CFbIkLinkTree* tree = Built();
    jxgl::CPose* animated = jxgl::CPose::Create(6, &heap);
    ASSERT_TRUE(animated->CopyFrom(*pose));
    const S_FLOAT_VECTOR4 quarter{0, 0, std::sin(0.7853982f), std::cos(0.7853982f)};
    animated->SetJointLocal(2, At(0, 0.7f, 0));
    animated->SetJointLocal(3, {{0, 0.5f, 0, 0}, quarter, {1, 1, 1, 1}});
    tree->CaptureRestPose(animated);
    EXPECT_FLOAT_EQ(pose->GetJointLocal(2)->position.y, 0.7f) << "the spine (no link) follows the animation";
    EXPECT_EQ(pose->GetJointLocal(3)->rotation.z, 0.0f) << "the chest (a link) keeps the solution";
    // The chest's rest rotation relative to its pose parent is the animation's quarter turn.
    const jxgl::CFbIkJoint* chest = tree->GetLink(1)->joint;
    EXPECT_EQ(chest->restValid, 1);
    EXPECT_NEAR(chest->restRotation.z, quarter.z, 1e-5f);
    animated->Release();
    EXPECT_EQ(tree->Release(), 0);
}

TEST_F(LinkTree, IntegrationMovesLinksByTheirVelocities) {
    CFbIkLinkTree* tree = Built();
    JointTransform before[6];
    for (int j = 0; j < 6; ++j) before[j] = *pose->GetJointLocal(j);
    tree->IntegrateIntoPose();  // zero velocities
    for (int j = 0; j < 6; ++j) {
        const JointTransform& after = *pose->GetJointLocal(j);
        EXPECT_EQ(after.position.x, before[j].position.x);
        EXPECT_EQ(after.position.y, before[j].position.y);
        EXPECT_EQ(after.rotation.w, before[j].rotation.w);
        EXPECT_EQ(pose->GlobalDirtyFlags()[j], 1u);
    }
    // Root translation 6 units/s along x and the chest hinge at 3 rad/s, one 1/60 s step.
    tree->Velocities().At(0, 0) = 6.0f;
    tree->Velocities().At(6, 0) = 3.0f;
    tree->IntegrateIntoPose();
    EXPECT_NEAR(pose->GetJointLocal(1)->position.x, 0.1f, 1e-6f);
    const S_FLOAT_VECTOR4 r = pose->GetJointLocal(3)->rotation;
    EXPECT_NEAR(2.0f * std::atan2(r.z, r.w), 0.05f, 1e-5f);
    EXPECT_NEAR(pose->GetJointGlobal(4)->position.x, 0.1f + std::cos(0.05f), 1e-5f) << "the arm follows";
    EXPECT_EQ(tree->Release(), 0);
}

TEST_F(LinkTree, SolveMovesTheRootTowardsATargetOnTheCallerOrTheWorker) {
    test::ServicesInBlock services;  // the worker thread comes from the core services
    const auto solve = [&](bool onWorker) {
        CFbIkLinkTree* tree = Built();
        EXPECT_FALSE(tree->SolveAndIntegrate()) << "no task rows";
        EXPECT_TRUE(tree->ReserveTaskRows(3));
        for (int k = 0; k < 3; ++k) tree->Jacobian().At(k, k) = 1.0f;
        tree->RightHandSide().At(0, 0) = 0.6f;
        const float x0 = pose->GetJointLocal(1)->position.x;
        EXPECT_TRUE(onWorker ? tree->SolveOnWorker() : tree->SolveAndIntegrate());
        const float moved = pose->GetJointLocal(1)->position.x - x0;
        EXPECT_GT(tree->Velocities().At(0, 0), 0.0f);
        EXPECT_EQ(tree->Velocities().At(1, 0), 0.0f);
        EXPECT_EQ(tree->Release(), 0);
        return moved;
    };
    const float direct = solve(false);
    EXPECT_GT(direct, 0.0f);
    EXPECT_FLOAT_EQ(solve(true), direct);
}

} // namespace fbik_link_tree_test
