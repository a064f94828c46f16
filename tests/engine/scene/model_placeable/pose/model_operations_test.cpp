// Small model operations: the effect spawn waits for the set-up through the scheduler and
// gives up after its bound, bones copied between poses by shared nodes, the rotation of a
// scaled basis, motion objects and generators by node; and the settings a model hands its
// destruction displayset (instance placements made once, the fitted volume with its padding
// and an empty range refused, the named transform source).

#include "engine/core/base/task_context.h"
#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/geometry/primitive_records.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model_placeable/object/placeable/model_generator.h"
#include "engine/scene/model_placeable/object/placeable/model_instance_settings.h"
#include "engine/scene/model_placeable/pose/model_operations.h"
#include "engine/scene/model_placeable/pose/model_pose_binding.h"
#include "engine/scene/model_placeable/object/records/object_list.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace model_operations_test {

using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;
using quon::CObjectRecord;
using namespace quon::impl_jxgl;

// A task context that counts its helping turns.
class CountingContext final : public quon::CTaskContext {
public:
    void HelpWhileWaiting(std::uint8_t*, bool) override { ++helps; }
    std::uint32_t helps = 0;
};

class SpawnEffectTest : public testing::Test {
protected:
    SpawnEffectTest() { fixture.Register({&fixture.root, &fixture.object, &effect}); }
    test::TestType effect{"WorldPQ", quon::kEffectWorldPQTypeHash, {quon::kObjectTypeHash}};
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
};

TEST_F(SpawnEffectTest, WaitsThroughTheSchedulerUntilReadyAndGivesUpAfterItsBound) {
    CountingContext context;
    effect.setupStepsPerCall = 2;  // ready on the fourth call
    CObjectRecord* record = SpawnEffect(nullptr, system, &context, 0xE0, quon::Vector4{1, 2, 3, 1},
                                        quon::Quaternion{0, 0, 0, 1}, quon::Vector4{2, 2, 2, 0});
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(context.helps, 3u);
    ASSERT_EQ(effect.lastValues.size(), 17u);
    EXPECT_EQ(effect.lastWords[0], 0xE0u);
    EXPECT_EQ(effect.lastValues[14].nameHash, quon::TypePathHash("WorldScale"));
    float scale[3];
    std::memcpy(scale, effect.lastValues[14].data, sizeof(scale));
    EXPECT_EQ(scale[1], 2.0f);
    record->Release(nullptr, system);

    effect.setupStepsPerCall = 0;  // never ready
    context.helps = 0;
    EXPECT_EQ(SpawnEffect(nullptr, system, &context, 0xE0, quon::Vector4{}, quon::Quaternion{0, 0, 0, 1},
                          quon::Vector4{1, 1, 1, 0}),
              nullptr);
    EXPECT_EQ(context.helps, kSpawnEffectSetupTurns);
    EXPECT_EQ(effect.destroys.load(), 2) << "the unfinished effect was given back";
}

// Skeleton of `joints` joints with the node table given.
struct Skeleton {
    jxgl::SkeletonHeader header{};
    std::int16_t nodes[4] = {};
};

quon::ModelPose* MakePose(jxgl::IMemoryAllocator* allocator, Skeleton* skeleton, std::int32_t joints, float x) {
    std::vector<quon::VectorSRT> records(static_cast<std::size_t>(joints));
    for (std::int32_t j = 0; j < joints; ++j) {
        const std::int32_t parent = j - 1;
        std::memcpy(&records[j].scale.w, &parent, 4);
        records[j].position = quon::Vector4{x + static_cast<float>(j), 0, 0, 1};
    }
    quon::ModelPose* pose = CreateModelPose(allocator, records.data(), joints, 0);
    pose->reference = nullptr;
    pose->skeleton = reinterpret_cast<const std::int16_t*>(&skeleton->header);
    return pose;
}

TEST(ModelPoseCopy, SharedNodesCopyTheirRecordsAndKeepTheTargetsParents) {
    test::ServicesInBlock services;
    Skeleton a, b;
    a.header.jointCount = 3;
    a.header.indexCountA = 4;
    const std::int16_t aNodes[4] = {0, 1, -1, 2};
    std::memcpy(a.nodes, aNodes, sizeof(aNodes));
    b.header.jointCount = 2;
    b.header.indexCountA = 3;
    const std::int16_t bNodes[3] = {-1, 1, 0};
    std::memcpy(b.nodes, bNodes, sizeof(bNodes));
    quon::ModelPose* target = MakePose(&services.Allocator(), &a, 3, 0.0f);
    quon::ModelPose* source = MakePose(&services.Allocator(), &b, 2, 100.0f);
    EXPECT_EQ(CopyPoseBones(target, source), 1) << "node 1 is the first both have: source joint 1";
    EXPECT_EQ(target->LocalJoints()[1].position.x, 101.0f);
    std::int32_t parent;
    std::memcpy(&parent, &target->LocalJoints()[1].scale.w, 4);
    EXPECT_EQ(parent, 0) << "the target's parent index stays";
    EXPECT_EQ(target->LocalJoints()[0].position.x, 0.0f) << "node 0 is missing in the source";
    EXPECT_EQ(target->LocalJoints()[2].position.x, 2.0f) << "node 2 is missing in the target";
    EXPECT_EQ(CopyPoseBones(target, nullptr), -1);
    DestroyModelPose(target);
    DestroyModelPose(source);
}

TEST(ModelBoneShapes, ShapesSitAtTheirBonesTimesTheirLocalMatrix) {
    test::ServicesInBlock services;
    model_placeable_fixture::CollisionSystemScope collision(&services.Allocator());
    ASSERT_NE(collision.system, nullptr);
    Skeleton skeleton;
    quon::ModelPose* pose = MakePose(&services.Allocator(), &skeleton, 2, 0.0f);  // joint 1 one along x
    EvaluatePose(pose, true, false);
    SBoneShapeOwner owner;
    SBoneShapeDescription box;
    box.bone = 1;
    box.kind = 2;
    box.localMatrix[3][1] = 2.0f;
    box.halfExtents[0] = 0.5f;
    jxgl::CCollisionShape* shape = CreateBoneCollisionShape(&owner, box, pose);
    ASSERT_NE(shape, nullptr);
    EXPECT_NEAR(shape->GetCenter().x, 1.0f, 1e-5f);
    EXPECT_NEAR(shape->GetCenter().y, 2.0f, 1e-5f);
    EXPECT_EQ(shape->userOwner, &owner);
    EXPECT_EQ(owner.flags, SBoneShapeOwner::kShapeBuilt);
    shape->Release();
    SBoneShapeDescription ball = box;
    ball.kind = 6;
    ball.bone = 99;  // no such bone: the identity
    ball.size[0] = 0.25f;
    shape = CreateBoneCollisionShape(&owner, ball, pose);
    ASSERT_NE(shape, nullptr);
    EXPECT_NEAR(shape->GetCenter().x, 0.0f, 1e-5f);
    EXPECT_EQ(shape->Data<jxgl::Sphere>().radius, 0.25f);
    shape->Release();
    SBoneShapeDescription other = box;
    other.kind = 3;
    owner.flags = 0;
    EXPECT_EQ(CreateBoneCollisionShape(&owner, other, pose), nullptr);
    EXPECT_EQ(owner.flags, SBoneShapeOwner::kShapeBuilt) << "marked even when nothing is made";
    DestroyModelPose(pose);
}

TEST(ModelBasis, ScaledAxesGiveTheUnitRotation) {
    quon::Quaternion q{0.0f, 0.38268343f, 0.0f, 0.92387953f};  // 45 degrees about y
    jxgl::S_FLOAT_MATRIX44 m{};
    const quon::Vector4 axes[3] = {{3, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 7, 0}};
    for (int row = 0; row < 3; ++row) jxgl::RotateVectorByQuaternion(&m.r[row], &q, &axes[row]);
    m.r[3] = quon::Vector4{5, 6, 7, 1};
    const quon::Quaternion r = RotationFromBasis(m);
    const float dot = r.x * q.x + r.y * q.y + r.z * q.z + r.w * q.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

class ModelOperations : public testing::Test, public ModelFixture {};

struct NodeGenerator final : IModelGenerator {
    void Notify(void*) override { ++calls; }
    int calls = 0;
};

TEST_F(ModelOperations, TheAttachmentTagReachesEveryEntryOfTheSecondTable) {
    Named(displayset, 0x100);
    CModelPlaceable* m = Model(Create(Values().U32("DisplaysetObjectNameHash", {0x100})));
    SetAttachmentTag(m, 5);  // no pose: nothing
    const std::vector<quon::VectorSRT> joints(1);
    m->pose = CreateModelPose(m->allocator, joints.data(), 0, 0);
    ASSERT_NE(m->pose, nullptr);
    SetAttachmentTag(m, 5);  // no tables: nothing
    quon::SPoseAttachmentEntry first[2], second[3];
    quon::SPoseAttachmentTable tables[2] = {{first, 2}, {second, 3}};
    m->pose->attachmentTables[0] = &tables[0];
    m->pose->attachmentTables[1] = &tables[1];
    SetAttachmentTag(m, 7);
    for (const quon::SPoseAttachmentEntry& e : second) EXPECT_EQ(e.tag, 7u);
    EXPECT_EQ(first[0].tag, 0u) << "only the second table";
    m->pose->attachmentTables[0] = m->pose->attachmentTables[1] = nullptr;
}

TEST_F(ModelOperations, MotionObjectsKeepTheCallersReferenceAndGeneratorsAreFoundByNode) {
    Named(displayset, 0x100);
    CModelPlaceable* m = Model(Create(Values().U32("DisplaysetObjectNameHash", {0x100})));
    CObjectRecord* motion = Named(fixture.thing, 0x200);
    motion->AddRef();
    ASSERT_TRUE(AddMotionObject(m, nullptr, system, motion));
    EXPECT_EQ(motion->GetUserCount(), 2u) << "the list holds the caller's reference";
    EXPECT_EQ(m->motionObjects->GetAt(0), motion);
    CObjectRecord* bare = Named(fixture.thing, 0x201);
    delete static_cast<int*>(bare->instance);
    bare->instance = nullptr;
    bare->AddRef();
    EXPECT_FALSE(AddMotionObject(m, nullptr, system, bare)) << "no instance";
    EXPECT_EQ(bare->GetUserCount(), 1u) << "the caller's reference went back";
    bare->instance = new int(42);

    NodeGenerator g0, g1;
    int nodeA = 0, nodeB = 0;
    g0.node = &nodeA;
    g1.node = &nodeB;
    IModelGenerator* generators[2] = {&g0, &g1};
    m->generators = generators;
    m->generatorCount = 2;
    EXPECT_TRUE(FindGeneratorByNode(m, &nodeB, nullptr));
    EXPECT_EQ(g1.calls, 1);
    EXPECT_EQ(g0.calls, 0);
    EXPECT_FALSE(FindGeneratorByNode(m, nullptr, nullptr));
    m->generators = nullptr;
    m->generatorCount = 0;
}

TEST(InstancePlacements, AreMadeOnceForEveryLevelAtTheModelsPlace) {
    test::ServicesInBlock services;
    const quon::Vector4 positions[2] = {{1, 0, 0, 1}, {0, 0, 2, 1}};
    const quon::Quaternion rotations[2] = {{0, 0, 0, 1}, {0, 0.70710678f, 0, 0.70710678f}};
    SInstanceSource source;
    source.sourcePositions = positions;
    source.sourceRotations = rotations;
    source.sourceCount = 2;
    const quon::Quaternion quarterY{0, 0.70710678f, 0, 0.70710678f};  // z -> x, x -> -z
    SInstancePlacementTable table;
    ASSERT_TRUE(ComputeInstancePlacements(&table, source, 1, &services.Allocator(), quon::Vector4{10, 0, 0, 1}, quarterY));
    EXPECT_EQ(table.levels, 2u);
    EXPECT_EQ(*table.ready, 1u);
    for (std::uint32_t level = 0; level < 2; ++level) {
        EXPECT_NEAR(table.positions[level * 2 + 0].z, -1.0f, 1e-5f);
        EXPECT_NEAR(table.positions[level * 2 + 1].x, 12.0f, 1e-5f);
        EXPECT_NEAR(table.rotations[level * 2 + 1].y, 1.0f, 1e-5f) << "half a turn in all";
    }
    void* first = table.block;
    source.flags = SInstanceSource::kOwnPositions;
    source.ownPositions = positions;
    source.ownCount = 1;
    ASSERT_TRUE(ComputeInstancePlacements(&table, source, 4, &services.Allocator(), quon::Vector4{}, quarterY));
    EXPECT_EQ(table.block, first) << "the first table is kept";
    ReleaseInstancePlacements(&table, &services.Allocator());
    ASSERT_TRUE(ComputeInstancePlacements(&table, source, 0, &services.Allocator(), quon::Vector4{}, quarterY));
    EXPECT_EQ(table.count, 1u);
    EXPECT_NEAR(table.rotations[0].y, 0.70710678f, 1e-5f) << "own positions turn by the model only";
    ReleaseInstancePlacements(&table, &services.Allocator());
    source.ownCount = 0;
    ASSERT_TRUE(ComputeInstancePlacements(&table, source, 0, &services.Allocator(), quon::Vector4{}, quarterY));
    EXPECT_EQ(*table.ready, 1u) << "no instances: only the ready byte";
    ReleaseInstancePlacements(&table, &services.Allocator());
}

TEST(InstanceVolume, FitsTheInstancesWithPaddingAndRefusesAnEmptyRange) {
    SVolumeInstance instances[3];
    instances[0].part = 0;
    instances[1].part = 0;
    instances[1].position = quon::Vector4{10, 0, 0, 1};
    instances[2].part = 5;  // no such part
    instances[2].position = quon::Vector4{-50, 0, 0, 1};
    const SVolumePart parts[1] = {{{0, 0, 0, 1}, {1, 1, 1, 1}}};
    SInstanceVolumeInput input;
    input.instances = instances;
    input.count = 3;
    input.parts = parts;
    input.partCount = 1;
    SInstanceVolumeFit fit;
    ASSERT_TRUE(FitInstanceVolume(input, &fit));
    EXPECT_FLOAT_EQ(fit.scale[0], 11.0f * 1.01f);
    EXPECT_FLOAT_EQ(fit.offset[0], 0.0f + (0.0f - 5.5f) * 0.03f) << "pushed 3 % away from the centre";
    EXPECT_FLOAT_EQ(fit.scale[1], 1.01f);
    input.rangeMax[2] = input.rangeMin[2];
    EXPECT_FALSE(FitInstanceVolume(input, &fit)) << "an empty range maps nothing";
    EXPECT_EQ(fit.scale[0], 1.0f);
    EXPECT_EQ(fit.offset[0], 0.0f);
    input.rangeMax[2] = 1.0f;
    input.count = 0;
    EXPECT_FALSE(FitInstanceVolume(input, &fit)) << "no instances";
}

TEST(InstanceVolume, SettersWriteTheirFlagsAndValues) {
    SDestructionInstanceSettings s;
    s.flags = SDestructionInstanceSettings::kFlagVectorsCleared;
    const std::uint32_t words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SetInstanceVolume(&s, true, 1, 2, 3, words, quon::Vector4{10, 20, 30, 9});
    EXPECT_EQ(s.volumeWords[3], 0u);
    EXPECT_EQ(s.volumeWords[7], 0u);
    EXPECT_EQ(s.volumeWords[6], 7u);
    EXPECT_EQ(s.volumeBase[2], 33.0f);
    EXPECT_EQ(s.volumeFourth, 9.0f);
    const bool flags[4] = {true, false, false, true};
    SetDisplaysetFlagsAndVectors(&s, flags, 1, 2, quon::Vector4{1, 2, 3, 4}, quon::Vector4{5, 6, 7, 8}, 3);
    EXPECT_EQ(s.flags, 0x8u | 0x2u | 0x8000u) << "0x40000 cleared";
    EXPECT_EQ(s.vectorB.w, 1.0f);
    EXPECT_EQ(s.vectorBExtra, 8.0f);
    SetDisplaysetFlags2(&s, false, true);
    EXPECT_EQ(s.flags & SDestructionInstanceSettings::kFlagsSecond, 0x10000u);
}

TEST_F(ModelOperations, TransformSourcesGiveTheirScaleAndPositionOrTheDefaults) {
    SDestructionInstanceSettings s;
    s.sourceScale = quon::Vector4{9, 9, 9, 9};
    CObjectRecord* plain = Named(fixture.thing, 0x400);
    delete static_cast<int*>(plain->instance);
    plain->instance = nullptr;
    ASSERT_TRUE(SetTransformSourceObject(&s, system, nullptr, 0x400));
    EXPECT_EQ(s.sourceScale.x, 1.0f) << "no instance: the defaults";
    EXPECT_EQ(s.sourcePosition.w, 1.0f);
    EXPECT_EQ(s.transformSourceHash, 0x400u);
    EXPECT_EQ(plain->GetRefCount(), 1u) << "the lookup was given back";
    Named(placeableChild, 0x401);
    ASSERT_TRUE(SetTransformSourceObject(&s, system, nullptr, 0x401));
    EXPECT_EQ(s.sourcePosition.z, 3.0f);
    EXPECT_EQ(s.sourceScale.w, 1.0f);
    ASSERT_TRUE(SetTransformSourceObject(&s, system, nullptr, 0x999));
    EXPECT_EQ(s.sourcePosition.z, 0.0f) << "an unknown name: the defaults";
    plain->instance = new int(42);
}

} // namespace model_operations_test
