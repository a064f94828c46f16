// Tests of poses and joint transforms: the two combination rules, lazy conversion between
// the spaces, the flags SetTransforms leaves, parent lists that would not end, and the
// skeleton loader with its stack and heap scratch.

#include "engine/core/pose/pose.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/core/system/quon_system.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tests/engine/core/data_file_test_allocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace pose_test {

using jxgl::CPose;
using jxgl::JointTransform;
using jxgl::S_FLOAT_VECTOR4;

JointTransform Make(S_FLOAT_VECTOR4 position, S_FLOAT_VECTOR4 rotation, S_FLOAT_VECTOR4 scale) {
    return JointTransform{position, rotation, scale};
}

S_FLOAT_VECTOR4 AxisAngle(float x, float y, float z, float angle) {
    const float s = std::sin(angle * 0.5f);
    return {x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

void ExpectNear(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

void ExpectNear(const JointTransform& a, const JointTransform& b, float tolerance = 1e-5f) {
    ExpectNear(a.position, b.position, tolerance);
    ExpectNear(a.rotation, b.rotation, tolerance);
    ExpectNear(a.scale, b.scale, tolerance);
}

const JointTransform kIdentity = Make({0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1});

TEST(ComposeTransforms, ScalesThePositionOnlyThenTurnsIt) {
    // Parent: a quarter turn about +Z, scale (2, 3, 4), at (10, 0, 0). The child at (1, 1, 0)
    // is scaled to (2, 3, 0), turned to (-3, 2, 0) and moved by the parent's position.
    const JointTransform parent = Make({10, 0, 0, 0}, AxisAngle(0, 0, 1, 1.5707964f), {2, 3, 4, 1});
    const JointTransform child = Make({1, 1, 0, 0}, AxisAngle(1, 0, 0, 0.5f), {0.5f, 2, 1, 1});
    JointTransform out;
    jxgl::ComposeTransforms(&out, &parent, &child);
    ExpectNear(out.position, {7, 2, 0, 0});
    ExpectNear(out.scale, {1, 6, 4, 1});
    S_FLOAT_VECTOR4 expected;
    jxgl::MultiplyQuaternion(&expected, &parent.rotation, &child.rotation);
    ExpectNear(out.rotation, expected);
}

TEST(ComposeTransforms, MakeTransformRelativeUndoesIt) {
    const JointTransform parents[] = {
        kIdentity,
        Make({1, 2, 3, 0}, AxisAngle(0, 1, 0, 0.7f), {1, 1, 1, 1}),
        Make({-4, 0.5f, 9, 0}, AxisAngle(0.6f, 0.8f, 0, 2.5f), {2, 0.5f, 3, 1}),
    };
    const JointTransform child = Make({0.3f, -1, 2, 0}, AxisAngle(0, 0, 1, -1.1f), {1.5f, 1, 0.25f, 1});
    for (const JointTransform& parent : parents) {
        JointTransform t;
        jxgl::ComposeTransforms(&t, &parent, &child);
        jxgl::MakeTransformRelative(&t, &parent);
        ExpectNear(t, child, 1e-4f);
    }
}

/// A pose from the core services' allocator with its joints set.
struct PoseFixture {
    test::ServicesInBlock services;
    CPose* pose = nullptr;

    explicit PoseFixture(int32_t count) : pose(CPose::Create(count)) {}
    ~PoseFixture() {
        if (pose != nullptr) {
            EXPECT_EQ(pose->Release(), 0);
        }
        EXPECT_EQ(services.Allocator().GetUsedSizeByTag(jxgl::kPoseRequester), 0u);
    }
};

TEST(CPose, CreateHoldsOneReferenceAndReleaseFreesBothBlocks) {
    test::ServicesInBlock services;
    jxgl::IMemoryAllocator& heap = services.Allocator();
    CPose* pose = CPose::Create(5, &heap);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->PeekRefCount(), 1);
    EXPECT_EQ(pose->GetJointCount(), 5);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pose->GlobalTransforms()) % 16, 0u);
    // 5 joints × 108 bytes, rounded up to 544, plus the object.
    EXPECT_GE(heap.GetUsedSizeByTag(jxgl::kPoseRequester), 544u + sizeof(CPose));
    pose->IncrementRefCount();
    EXPECT_EQ(pose->Release(), 1);
    EXPECT_EQ(pose->Release(), 0);
    EXPECT_EQ(heap.GetUsedSizeByTag(jxgl::kPoseRequester), 0u);
}

TEST(CPose, CreateRefusesWithoutAnAllocatorOrJoints) {
    EXPECT_EQ(CPose::Create(4, nullptr), nullptr);  // no services
    test::ServicesInBlock services;
    EXPECT_EQ(CPose::Create(0), nullptr);
    EXPECT_EQ(CPose::Create(-3), nullptr);
    EXPECT_EQ(CPose::Create(1 << 20), nullptr);  // the joint block does not fit
    EXPECT_EQ(services.Allocator().GetUsedSizeByTag(jxgl::kPoseRequester), 0u);
}

TEST(CPose, GetJointGlobalBringsADirtyChainUpToDateRootFirst) {
    PoseFixture f(4);
    // Joint 3 hangs off 1, which hangs off 0; joint 2 is a sibling that must stay dirty.
    const int32_t parents[] = {-1, 0, 0, 1};
    const JointTransform locals[] = {
        Make({1, 0, 0, 0}, AxisAngle(0, 0, 1, 1.5707964f), {2, 2, 2, 1}),
        Make({1, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}),
        Make({5, 5, 5, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}),
        Make({0, 1, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}),
    };
    ASSERT_TRUE(f.pose->SetTransforms(locals, parents, false));
    const JointTransform* hand = f.pose->GetJointGlobal(3);
    ASSERT_NE(hand, nullptr);
    // Root at (1,0,0) turned a quarter about Z with scale 2: joint 1 at (1,2,0), joint 3 at
    // (1,2,0) + turn(2·(0,1,0)) = (-1,2,0).
    ExpectNear(f.pose->GlobalTransforms()[1].position, {1, 2, 0, 0});
    ExpectNear(hand->position, {-1, 2, 0, 0});
    const uint32_t* dirty = f.pose->GlobalDirtyFlags();
    EXPECT_EQ(dirty[0], 0u);
    EXPECT_EQ(dirty[1], 0u);
    EXPECT_EQ(dirty[2], 1u);
    EXPECT_EQ(dirty[3], 0u);
    EXPECT_EQ(f.pose->GetJointGlobal(4), nullptr);
    EXPECT_EQ(f.pose->GetJointGlobal(-1), nullptr);
}

TEST(CPose, GlobalWritesMarkLocalsDirtyAndConvertBack) {
    PoseFixture f(3);
    const int32_t parents[] = {-1, 0, 1};
    const JointTransform locals[] = {
        Make({3, 1, 0, 0}, AxisAngle(0, 1, 0, 0.4f), {1.5f, 1.5f, 1.5f, 1}),
        Make({0, 2, 0, 0}, AxisAngle(1, 0, 0, -0.3f), {1, 1, 1, 1}),
        Make({1, 0, 1, 0}, AxisAngle(0, 0, 1, 0.9f), {2, 2, 2, 1}),
    };
    ASSERT_TRUE(f.pose->SetTransforms(locals, parents, false));
    JointTransform globals[3];
    for (int i = 0; i < 3; ++i) globals[i] = *f.pose->GetJointGlobal(i);

    ASSERT_TRUE(f.pose->SetTransforms(globals, nullptr, true));
    const uint32_t* localDirty = f.pose->LocalDirtyFlags();
    EXPECT_EQ(localDirty[0], 0u);
    EXPECT_EQ(localDirty[1], 1u);
    EXPECT_EQ(localDirty[2], 1u);
    EXPECT_EQ(f.pose->GlobalDirtyFlags()[0], 0u);

    // The root's local-dirty flag is clear, so it keeps its old local; a root asked to
    // convert copies its global exactly.
    f.pose->LocalDirtyFlags()[0] = 1;
    f.pose->GlobalTransforms()[0].position.x = 7.25f;
    f.pose->UpdateJointLocal(0);
    EXPECT_EQ(std::memcmp(&f.pose->LocalTransforms()[0], &f.pose->GlobalTransforms()[0], sizeof(JointTransform)), 0);
    f.pose->GlobalTransforms()[0].position.x = 3;
    f.pose->LocalTransforms()[0].position.x = 3;

    for (int i = 1; i < 3; ++i) ExpectNear(*f.pose->GetJointLocal(i), locals[i], 1e-4f);
    EXPECT_EQ(localDirty[1], 0u);
}

TEST(CPose, JointWritesMarkTheSubtreeAndKeepEveryJointInOneSpace) {
    PoseFixture f(5);
    // 0 - 1 - 2 - 3 and 0 - 4: a write to joint 1 moves 2 and 3 but not 4.
    const int32_t parents[] = {-1, 0, 1, 2, 0};
    const JointTransform locals[] = {
        Make({0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}), Make({0, 1, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}),
        Make({0, 1, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}), Make({0, 1, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}),
        Make({1, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1})};
    ASSERT_TRUE(f.pose->SetTransforms(locals, parents, false));
    for (int i = 0; i < 5; ++i) f.pose->GetJointGlobal(i);
    // Joint 3 was last written in global space: its local is stale when joint 1 moves, and
    // must be settled first or its place would be lost.
    f.pose->SetJointGlobal(3, Make({2, 3, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}));
    EXPECT_EQ(f.pose->LocalDirtyFlags()[3], 1u);
    f.pose->SetJointGlobal(1, Make({0, 1, 5, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}));
    EXPECT_EQ(f.pose->GlobalDirtyFlags()[2], 1u);
    EXPECT_EQ(f.pose->GlobalDirtyFlags()[3], 1u);
    EXPECT_EQ(f.pose->GlobalDirtyFlags()[4], 0u) << "not below joint 1";
    ExpectNear(f.pose->GetJointGlobal(2)->position, {0, 2, 5, 0});
    ExpectNear(f.pose->GetJointGlobal(3)->position, {2, 3, 5, 0});  // kept its offset (2, 1, 0) from joint 2
    ExpectNear(f.pose->GetJointLocal(1)->position, {0, 1, 5, 0});

    f.pose->SetJointLocal(2, Make({1, 0, 0, 0}, AxisAngle(0, 0, 1, 1.5707964f), {1, 1, 1, 1}));
    EXPECT_EQ(f.pose->LocalDirtyFlags()[2], 0u);
    // Joint 2 now at (1, 1, 5) turned a quarter about z: joint 3 at (1, 1, 5) + (-1, 2, 0).
    ExpectNear(f.pose->GetJointGlobal(3)->position, {0, 3, 5, 0}, 1e-5f);

    // Rotations: normalised when long enough, stored as given when shorter than 1.1920929e-05.
    f.pose->SetJointGlobalRotation(4, {0, 0, 2, 0});
    ExpectNear(f.pose->GetJointGlobal(4)->rotation, {0, 0, 1, 0});
    ExpectNear(f.pose->GetJointGlobal(4)->position, {1, 0, 0, 0});
    f.pose->SetJointGlobalRotation(4, {0, 0, 1e-6f, 0});
    EXPECT_EQ(f.pose->GetJointGlobal(4)->rotation.z, 1e-6f);
    f.pose->SetJointGlobal(9, Make({0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}));  // ignored
}

TEST(CPose, RefusesParentListsThatDoNotEndAtTheRoot) {
    struct Case {
        const char* what;
        int32_t parents[3];
    };
    const Case cases[] = {
        {"its own index", {-1, 1, 0}},
        {"a later joint", {-1, 0, 2 + 1}},
        {"a loop", {-1, 2, 1}},
        {"negative", {-1, 0, -1}},
    };
    PoseFixture f(3);
    const int32_t good[] = {-1, 0, 0};
    const JointTransform transforms[] = {kIdentity, kIdentity, kIdentity};
    ASSERT_TRUE(f.pose->SetTransforms(transforms, good, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JointTransform moved[] = {Make({9, 9, 9, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}), kIdentity, kIdentity};
        EXPECT_FALSE(f.pose->SetTransforms(moved, c.parents, false));
        EXPECT_EQ(f.pose->ParentIndices()[1], 0);
        EXPECT_EQ(f.pose->ParentIndices()[2], 0);
        EXPECT_EQ(f.pose->LocalTransforms()[0].position.x, 0.0f);  // nothing written
    }
    EXPECT_NE(f.pose->GetJointGlobal(2), nullptr);
}

TEST(CPose, CopyFromNeedsTheSameJointCount) {
    PoseFixture a(2);
    CPose* b = CPose::Create(2);
    CPose* c = CPose::Create(3);
    const int32_t parents[] = {-1, 0};
    const JointTransform transforms[] = {Make({1, 2, 3, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}), kIdentity};
    ASSERT_TRUE(a.pose->SetTransforms(transforms, parents, false));
    EXPECT_TRUE(b->CopyFrom(*a.pose));
    EXPECT_EQ(b->LocalTransforms()[0].position.z, 3.0f);
    EXPECT_EQ(b->GlobalDirtyFlags()[1], 1u);
    EXPECT_FALSE(c->CopyFrom(*a.pose));
    b->Release();
    c->Release();
}

/// A skeleton of `count` joints in the loader's layout: joint j's parent is j - 1, its bind
/// scale (j + 1, 2, 3) for the first three joints and 1 after them, rotation identity,
/// position (j, 0, 0).
struct Skeleton {
    std::vector<unsigned char> header = std::vector<unsigned char>(16);
    std::vector<unsigned char> joints;
    std::vector<float> bind;

    explicit Skeleton(int16_t count) : joints(static_cast<size_t>(count) * 48), bind(static_cast<size_t>(count) * 12) {
        std::memcpy(header.data() + 4, &count, 2);
        for (int32_t j = 0; j < count; ++j) {
            SetParent(j, j - 1);
            float* b = &bind[static_cast<size_t>(j) * 12];
            const bool first = j < 3;
            const float values[12] = {first ? float(j + 1) : 1, first ? 2.0f : 1, first ? 3.0f : 1, 99, 0, 0, 0, 1,
                                      float(j), 0, 0, 99};
            std::memcpy(b, values, sizeof(values));
        }
    }
    void SetParent(int32_t joint, int32_t parent) {
        std::memcpy(joints.data() + static_cast<size_t>(joint) * 48 + 12, &parent, 4);
    }
    jxgl::SSkeletonSource Source() const { return {header.data(), joints.data(), bind.data()}; }
};

/// A system object whose second allocator records its requests.
struct SkeletonFixture {
    test::ServicesInBlock services{std::size_t{4} << 20};
    test::RecordingAllocator scratch{services.Allocator()};
    std::unique_ptr<quon::CQuonSystem> system;

    explicit SkeletonFixture(bool withScratch = true) {
        quon::SQuonSystemSetup setup;
        setup.mainAllocator = &services.Allocator();
        setup.secondAllocator = withScratch ? &scratch : nullptr;
        setup.objectCapacity = 16;
        system = std::make_unique<quon::CQuonSystem>(setup);
    }
    ~SkeletonFixture() {
        system->Shutdown();
        system.reset();
    }
};

TEST(SetPoseFromSkeleton, LoadsBindTransformsAndParents) {
    SkeletonFixture f;
    Skeleton skeleton(3);
    CPose* pose = CPose::Create(3);
    ASSERT_TRUE(jxgl::SetPoseFromSkeleton(nullptr, f.system.get(), skeleton.Source(), pose));
    for (int j = 0; j < 3; ++j) {
        const JointTransform& t = pose->LocalTransforms()[j];
        ExpectNear(t.position, {float(j), 0, 0, 0});
        ExpectNear(t.rotation, {0, 0, 0, 1});
        ExpectNear(t.scale, {float(j + 1), 2, 3, 1});
        EXPECT_EQ(pose->GlobalDirtyFlags()[j], 1u);
        EXPECT_EQ(pose->LocalDirtyFlags()[j], 0u);
        EXPECT_EQ(pose->ParentIndices()[j], j - 1);
    }
    // Joint 2 = joint 0 scaled by 1 then joint 1 scaled by 2: x = 0 + 1·1 + 2·2.
    ExpectNear(pose->GetJointGlobal(2)->position, {5, 0, 0, 0});
    EXPECT_EQ(f.scratch.largestRequest, 0u);  // small skeletons stay on the stack
    pose->Release();
}

TEST(SetPoseFromSkeleton, LargeSkeletonsTakeTransformScratchFromTheSystem) {
    Skeleton skeleton(342);
    {
        SkeletonFixture f;
        const uint64_t before = f.services.Allocator().GetUsedSizeByTag(12393);
        CPose* pose = CPose::Create(342);
        ASSERT_TRUE(jxgl::SetPoseFromSkeleton(nullptr, f.system.get(), skeleton.Source(), pose));
        // 342 transforms are 16416 bytes; 342 parent indices still fit on the stack.
        EXPECT_EQ(f.scratch.largestRequest, 342u * 48u);
        EXPECT_EQ(f.services.Allocator().GetUsedSizeByTag(12393), before) << "the scratch block is freed";
        // x: 0, 1, 5, then 6·j more for each joint j from 3 on.
        ExpectNear(pose->GetJointGlobal(341)->position, {5.0f + 6.0f * (341.0f * 342.0f / 2.0f - 3.0f), 0, 0, 0}, 1.0f);
        pose->Release();
    }
    SkeletonFixture without(false);
    CPose* other = CPose::Create(342);
    EXPECT_FALSE(jxgl::SetPoseFromSkeleton(nullptr, without.system.get(), skeleton.Source(), other));
    other->Release();
}

TEST(SetPoseFromSkeleton, RefusesSkeletonsThatDoNotFitThePose) {
    SkeletonFixture f;
    CPose* pose = CPose::Create(4);
    const int32_t parents[] = {-1, 0, 1, 2};
    const JointTransform transforms[] = {kIdentity, kIdentity, kIdentity, kIdentity};
    ASSERT_TRUE(pose->SetTransforms(transforms, parents, false));

    Skeleton shorter(3);
    EXPECT_FALSE(jxgl::SetPoseFromSkeleton(nullptr, f.system.get(), shorter.Source(), pose));
    Skeleton longer(5);
    EXPECT_FALSE(jxgl::SetPoseFromSkeleton(nullptr, f.system.get(), longer.Source(), pose));
    Skeleton looped(4);
    looped.SetParent(2, 3);
    EXPECT_FALSE(jxgl::SetPoseFromSkeleton(nullptr, f.system.get(), looped.Source(), pose));
    EXPECT_EQ(pose->ParentIndices()[2], 1);
    EXPECT_EQ(pose->LocalTransforms()[1].position.x, 0.0f);
    EXPECT_EQ(pose->GlobalDirtyFlags()[0], 1u);  // as SetTransforms left it
    pose->Release();
}

} // namespace pose_test
