// The model's boxes and node queries: the displayset box scaled and never flat, the world
// box placed at the model, node and joint transforms read from the pose through the
// skeleton's node table (missing nodes refused), the ray and frustum tests, and world bounds
// by node: joint subtrees, the model's additional models, and the box of its effects.

#include "engine/physics/geometry/frustum.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_records.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model_placeable/object/placeable/model_bounds.h"
#include "engine/scene/model_placeable/pose/model_pose_binding.h"
#include "engine/scene/placeable/empty_object.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace model_bounds_test {

using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;
using quon::CObjectRecord;
using namespace quon::impl_jxgl;

class ModelBounds : public testing::Test, public ModelFixture {
protected:
    CModelPlaceable* Make(Values values) {
        Named(displayset, 0x100);
        box = displayset.last;
        return Model(Create(values.U32("DisplaysetObjectNameHash", {0x100})));
    }
    model_placeable_fixture::BoxDisplayset* box = nullptr;
};

TEST_F(ModelBounds, TheLocalBoxIsScaledAndNeverFlat) {
    CModelPlaceable* m = Make(Values().F32("WorldScale", {2, 2, 2}));
    box->min[1] = box->max[1] = 0.5f;
    quon::Vector4 min, max;
    ASSERT_TRUE(m->GetLocalBounds(system, &min, &max));
    EXPECT_FLOAT_EQ(min.x, -2.0f);
    EXPECT_FLOAT_EQ(max.z, 2.0f);
    EXPECT_FLOAT_EQ(max.y - min.y, 2 * kModelBoundsEpsilon);
    EXPECT_FLOAT_EQ((max.y + min.y) / 2, 1.0f);
    box->hasBox = false;
    EXPECT_FALSE(m->GetLocalBounds(system, &min, &max));
}

TEST_F(ModelBounds, TheWorldBoxSitsAtTheModel) {
    CModelPlaceable* m = Make(Values().F32("WorldScale", {2, 2, 2}).F32("WorldQuaternion", {0, 0, 0, 1}));
    box->min[1] = 0.0f;
    box->max[1] = 2.0f;
    jxgl::Obb obb;
    ComputeWorldBounds(m, system, &obb);
    EXPECT_FLOAT_EQ(obb.centre.y, 2.0f);
    EXPECT_FLOAT_EQ(obb.halfExtents.x, 2.0f);
    EXPECT_FLOAT_EQ(obb.halfExtents.y, 2.0f);
    m->SetWorldPosition(quon::Vector4{10, 0, 0, 1});
    ComputeWorldBox(m, &obb);
    EXPECT_FLOAT_EQ(obb.centre.x, 10.0f);
    quon::Vector4 min, max;
    EXPECT_FALSE(m->GetWorldBounds(system, &min, &max, -2)) << "no pose: the placeable's own answer";
    ASSERT_TRUE(m->GetWorldBounds(system, &min, &max, -1));
    EXPECT_FLOAT_EQ(min.x, 8.0f);
    EXPECT_FLOAT_EQ(max.y, 4.0f);
    box->hasBox = false;
    BoxFromDisplayset(m->displaysetRecord, quon::Vector4{1, 1, 1, 1}, quon::Quaternion{0, 0, 0, 1},
                      quon::Vector4{5, 5, 5, 0}, &obb);
    EXPECT_EQ(obb.halfExtents.x, 1.0f) << "a unit box without a displayset box";
}

// A skeleton header followed by its node table (node i -> joint).
struct Skeleton {
    jxgl::SkeletonHeader header{};
    std::int16_t nodes[4] = {1, -1, 0, 0};
};

TEST_F(ModelBounds, NodeQueriesReadThePoseThroughTheNodeTable) {
    CModelPlaceable* m = Make(Values().F32("WorldQuaternion", {0, 0, 0, 1}).F32("WorldPosition", {0, 0, 7}));
    NodeTransform t;
    ASSERT_TRUE(GetNodeWorldTransform(m, -1, &t));
    EXPECT_EQ(t.translation[2], 7.0f);
    EXPECT_FALSE(GetNodeWorldTransform(m, 0, &t)) << "no pose";
    Skeleton skeleton;
    skeleton.header.jointCount = 2;
    skeleton.header.indexCountA = 3;
    std::vector<quon::VectorSRT> joints(2);
    const std::int32_t parents[2] = {-1, 0};
    for (int j = 0; j < 2; ++j) std::memcpy(&joints[j].scale.w, &parents[j], 4);
    joints[1].position = quon::Vector4{0, 3, 0, 1};
    m->pose = CreateModelPose(m->allocator, joints.data(), 2, 0);
    m->pose->owner = m;
    m->pose->skeleton = reinterpret_cast<const std::int16_t*>(&skeleton.header);
    m->pose->LocalJoints()[1].position.y = 4.0f;
    EvaluatePose(m->pose, true, true);
    ASSERT_TRUE(GetNodeWorldTransform(m, 0, &t)) << "node 0 is joint 1";
    EXPECT_FLOAT_EQ(t.translation[1], 4.0f);
    EXPECT_FLOAT_EQ(t.translation[2], 7.0f);
    EXPECT_EQ(t.parent, 0);
    EXPECT_FALSE(GetNodeWorldTransform(m, 1, &t)) << "a negative table entry";
    EXPECT_FALSE(GetNodeWorldTransform(m, 3, &t)) << "node = indexCountA";
    ASSERT_TRUE(GetNodeLocalTransform(m, 0, &t));
    EXPECT_EQ(t.translation[1], 4.0f);
    ASSERT_TRUE(GetNodeBindTransform(m, 0, &t));
    EXPECT_EQ(t.translation[1], 3.0f) << "the reference record";
    ASSERT_TRUE(GetJointWorldTransform(m, 1, &t));
    EXPECT_FALSE(GetJointWorldTransform(m, 2, &t));
    quon::PlaceableSRT srt;
    ASSERT_TRUE(m->GetNodeSRT(0, &srt, 0));
    EXPECT_FLOAT_EQ(srt.position[1], 4.0f);
    quon::Vector4 min, max;
    EXPECT_FALSE(m->GetWorldBounds(system, &min, &max, 1));
    ASSERT_TRUE(m->GetWorldBounds(system, &min, &max, 0));
    EXPECT_FLOAT_EQ(max.z, 8.0f) << "the model's own box";
    m->pose->skeleton = nullptr;
}

// The animated box from the joints' bone-space bounds: joint 1 (the reference) at (0, 1, 0)
// turned a quarter about y, joints 2 and 3 at (2, 0, 0) and (0, 0, -4) from it.
TEST_F(ModelBounds, TheAnimatedBoxFollowsTheJointsAroundTheReferenceJoint) {
    CModelPlaceable* m = Make(Values().F32("WorldQuaternion", {0, 0, 0, 1}));
    Skeleton skeleton;
    skeleton.header.jointCount = 4;
    skeleton.header.indexCountA = 4;
    const std::int16_t nodes[4] = {0, 1, 2, 3};
    std::memcpy(skeleton.nodes, nodes, sizeof(nodes));
    std::vector<quon::VectorSRT> joints(4);
    const std::int32_t parents[4] = {-1, 0, 1, 1};
    for (int j = 0; j < 4; ++j) std::memcpy(&joints[j].scale.w, &parents[j], 4);
    const float half = std::sqrt(0.5f);
    joints[1].position = quon::Vector4{0, 1, 0, 1};
    joints[1].rotation = quon::Quaternion{0, half, 0, half};
    joints[2].position = quon::Vector4{2, 0, 0, 1};
    joints[3].position = quon::Vector4{0, 0, -4, 1};
    m->pose = CreateModelPose(m->allocator, joints.data(), 4, 0);
    ASSERT_NE(m->pose, nullptr);
    m->pose->owner = m;
    m->pose->skeleton = reinterpret_cast<const std::int16_t*>(&skeleton.header);
    EvaluatePose(m->pose, true, true);
    EXPECT_EQ(FirstBoundsNode(m->pose), 1);

    quon::Vector4 min, max;
    ASSERT_TRUE(m->GetBoneSpaceBounds(system, 1, &min, &max));
    EXPECT_NEAR(max.x, 2.0f, 1e-5f) << "joint 2 in the reference joint's space";
    EXPECT_NEAR(min.z, -4.0f, 1e-5f);
    jxgl::Obb obb;
    ComputeWorldBounds(m, system, &obb);
    EXPECT_NEAR(obb.halfExtents.x, 1.0f, 1e-5f);
    EXPECT_NEAR(obb.halfExtents.y, kModelBoundsEpsilon, 1e-7f) << "flat joints keep the smallest extent";
    const jxgl::Aabb world = jxgl::ObbComputeAabb(obb);
    // World joints: (0, 1, 0), (0, 1, -2), (-4, 1, 0).
    EXPECT_NEAR(world.min.x, -4.0f, 1e-4f);
    EXPECT_NEAR(world.max.x, 0.0f, 1e-4f);
    EXPECT_NEAR(world.min.z, -2.0f, 1e-4f);
    EXPECT_NEAR(world.max.z, 0.0f, 1e-4f);
    EXPECT_NEAR(world.min.y, 1.0f, 1e-4f);

    // No joint in the range: the model's box united with the box placed at the reference joint.
    skeleton.nodes[1] = 7;
    skeleton.nodes[2] = skeleton.nodes[3] = -1;
    ASSERT_TRUE(m->GetBoneSpaceBounds(system, FirstBoundsNode(m->pose), &min, &max));
    EXPECT_GT(min.x, max.x) << "empty";
    ComputeWorldBounds(m, system, &obb);
    EXPECT_EQ(obb.axis[0].x, 1.0f) << "an axis-aligned box";
    const jxgl::Aabb united = jxgl::ObbComputeAabb(obb);
    EXPECT_NEAR(united.min.y, -1.0f, 1e-4f);
    EXPECT_NEAR(united.max.y, 2.0f, 1e-4f);
    EXPECT_NEAR(united.max.x, 1.0f, 1e-4f);
    m->pose->skeleton = nullptr;
}

TEST_F(ModelBounds, RaysAndFrustaTestTheBox) {
    CModelPlaceable* animated = Make(Values().F32("WorldQuaternion", {0, 0, 0, 1}));
    jxgl::Ray ray;
    ray.start = quon::Vector4{0, 0, -10, 1};
    ray.direction = quon::Vector4{0, 0, 1, 0};
    quon::Vector4 hit{};
    EXPECT_TRUE(animated->IsHitRay(system, &hit, 0, ray, 0, nullptr));
    EXPECT_FLOAT_EQ(hit.z, -1.0f);
    ray.start = quon::Vector4{0, 0, 0, 1};
    EXPECT_FALSE(animated->IsHitRay(system, &hit, 0, ray, 1, nullptr)) << "a start inside does not hit";
    ray.start = quon::Vector4{5, 0, -10, 1};
    EXPECT_FALSE(animated->IsHitRay(system, &hit, 0, ray, 0, nullptr));
    CModelPlaceable* rigid = Model(Create(Values().U32("DisplaysetObjectNameHash", {0x100}).U8("Flag", 1)));
    ray.start = quon::Vector4{0, 0, -10, 1};
    EXPECT_TRUE(rigid->IsHitRay(system, &hit, 0, ray, 0, nullptr));
}

// Effects at (-300, -300, -300) with the empty object's box of +-100.
struct EffectKind : test::TestType {
    EffectKind() : test::TestType("WorldPQ", quon::kEffectWorldPQTypeHash, {quon::kPlaceableTypeHash}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        const float position[3] = {-300, -300, -300}, rotation[4] = {0, 0, 0, 1}, scale[3] = {1, 1, 1};
        record->instance = static_cast<quon::IPlaceable*>(new quon::CEmptyObject(position, rotation, scale));
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record) override {
        delete static_cast<quon::CEmptyObject*>(static_cast<quon::IPlaceable*>(record->instance));
        record->instance = nullptr;
    }
};

// The kinds outlive the fixture's system.
struct EffectKinds {
    EffectKind effectKind;
};

class ModelBoxes : public testing::Test, protected EffectKinds, public ModelFixture {
protected:
    CModelPlaceable* Make(Values values) {
        if (named.empty()) Named(displayset, 0x100);
        return Model(Create(values.U32("DisplaysetObjectNameHash", {0x100}).F32("WorldQuaternion", {0, 0, 0, 1})));
    }
};

TEST_F(ModelBoxes, NodeBoxesCoverTheJointSubtreeAndTheWholeModelAddsJointZero) {
    CModelPlaceable* m = Make(Values().F32("WorldPosition", {0, 0, 7}));
    Skeleton skeleton;
    skeleton.header.jointCount = 3;
    skeleton.header.indexCountA = 3;
    skeleton.nodes[0] = 0;
    skeleton.nodes[1] = 2;
    std::vector<quon::VectorSRT> joints(3);
    const std::int32_t parents[3] = {-1, 0, 1};
    for (int j = 0; j < 3; ++j) std::memcpy(&joints[j].scale.w, &parents[j], 4);
    joints[1].position = quon::Vector4{0, 3, 0, 1};
    joints[2].position = quon::Vector4{2, 0, 0, 1};
    m->pose = CreateModelPose(m->allocator, joints.data(), 3, 0);
    m->pose->owner = m;
    m->pose->skeleton = reinterpret_cast<const std::int16_t*>(&skeleton.header);
    EvaluatePose(m->pose, true, true);
    quon::Vector4 min, max;
    ASSERT_TRUE(m->GetWorldBounds(system, &min, &max, 0));
    EXPECT_FLOAT_EQ(min.x, 0.0f);
    EXPECT_FLOAT_EQ(max.x, 2.0f);
    EXPECT_FLOAT_EQ(max.y, 3.0f);
    EXPECT_FLOAT_EQ(max.z - min.z, 0.0f) << "joint 0's subtree is wide on x and y";
    ASSERT_TRUE(m->GetWorldBounds(system, &min, &max, 1));
    EXPECT_FLOAT_EQ(max.z - min.z, 2.0f) << "a single joint collapses: the base box";
    ASSERT_TRUE(m->GetWorldBounds(system, &min, &max, -1));
    EXPECT_FLOAT_EQ(min.x, -1.0f);
    EXPECT_FLOAT_EQ(max.x, 2.0f) << "merged with the joints";
    EXPECT_FLOAT_EQ(max.y, 3.0f);
    m->pose->skeleton = nullptr;
}

TEST_F(ModelBoxes, AdditionalModelsWidenTheBoxesWhenAsked) {
    CModelPlaceable* m = Make(Values());
    CModelPlaceable* child = Make(Values().F32("WorldPosition", {10, 0, 0}).F32("WorldScale", {3, 3, 3}));
    CObjectRecord* slots[1] = {created.back()};
    m->additionalModels = slots;
    m->additionalModelCount = 1;
    quon::Vector4 min, max;
    jxgl::Obb obb;
    ASSERT_TRUE(m->GetLocalBounds(system, &min, &max));
    EXPECT_FLOAT_EQ(max.x, 1.0f) << "flag clear: the model alone";
    m->renderFlags |= kRenderFlagBoundsWithAdditional;
    ASSERT_TRUE(m->GetLocalBounds(system, &min, &max));
    EXPECT_FLOAT_EQ(max.x, 3.0f);
    ComputeWorldBox(m, &obb);
    EXPECT_FLOAT_EQ(obb.centre.x, 6.0f) << "from -1 to 13";
    EXPECT_FLOAT_EQ(obb.halfExtents.x, 7.0f);
    EXPECT_FLOAT_EQ(obb.halfExtents.y, 3.0f);
    ASSERT_TRUE(m->GetWorldBounds(system, &min, &max, -1));
    EXPECT_FLOAT_EQ(max.x, 13.0f);
    child->renderFlags |= kRenderFlagBoundsWithAdditional;
    static_cast<model_placeable_fixture::BoxDisplayset*>(static_cast<quon::DisplaysetInstance*>(
        child->displaysetRecord->instance))->hasBox = false;
    EXPECT_FALSE(m->GetLocalBounds(system, &min, &max)) << "a failing additional model fails the call";
    m->additionalModels = nullptr;
    m->additionalModelCount = 0;
}

TEST_F(ModelBoxes, EffectAttachmentsGiveABoxMovedToTheirPlaces) {
    CModelPlaceable* m = Make(Values());
    quon::Vector4 min, max;
    EXPECT_FALSE(GetEffectAttachmentBounds(m, system, &min, &max));
    CObjectRecord* effect = Named(effectKind, 0x300);
    CObjectRecord* other = Named(placeableChild, 0x301);
    CObjectRecord* slots[2] = {other, effect};
    m->additionalRegisteredObjects = slots;
    m->additionalRegisteredCount = 1;
    EXPECT_FALSE(HasEffectAttachment(m));
    EXPECT_FALSE(GetEffectAttachmentBounds(m, system, &min, &max)) << "no effect";
    m->additionalRegisteredCount = 2;
    EXPECT_TRUE(HasEffectAttachment(m));
    ASSERT_TRUE(GetEffectAttachmentBounds(m, system, &min, &max));
    EXPECT_FLOAT_EQ(min.x, -400.0f);
    EXPECT_FLOAT_EQ(max.y, -200.0f) << "all at negative coordinates: a negative max";
    m->additionalRegisteredObjects = nullptr;
    m->additionalRegisteredCount = 0;
}

} // namespace model_bounds_test
