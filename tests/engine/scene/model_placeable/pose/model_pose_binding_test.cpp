// The pose block: section sizes from the model data's counts, the refusal of a negative
// joint count, of a parent not below its child and of a block past 32 bits, the evaluation
// against a brute-force product of joint matrices, single-bone queries with unit-bone
// translations, the bone matrix palette, and the binding's choice of pose and lodDrawMask.

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/math/float_matrix44.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/parts_set.h"
#include "engine/scene/anim/shape_requests.h"
#include "engine/core/data/animation/animation_data_type_info.h"
#include "tools/anim/g1a_writer.h"
#include "engine/scene/anim/player/util_objects.h"
#include "engine/scene/display/displayset_catalogue.h"
#include "engine/scene/display/lod_model_displayset.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/physics/geometry/primitive_records.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"
#include "engine/scene/model_placeable/object/placeable/model_render_parts.h"
#include "engine/scene/model_placeable/model_setup.h"
#include "engine/scene/model_placeable/pose/model_pose_binding.h"
#include "engine/scene/model_placeable/pose/model_pose_sections.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <new>
#include <random>
#include <vector>

namespace model_pose_binding_test {

using namespace quon::impl_jxgl;
using quon::ModelPose;
using model_placeable_fixture::BareModelDisplaysetType;
using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;
using quon::CObjectRecord;

TEST(ModelPoseSections, SizesFollowTheCounts) {
    SPoseSectionCounts clothAndBlobs;
    clothAndBlobs.clothNuno1 = 5;
    clothAndBlobs.collisionBlobs = 2;
    EXPECT_EQ(DynamicsContextSize(clothAndBlobs), 336u);
    SPoseSectionCounts hairOnly;
    hairOnly.hasHair = true;
    EXPECT_EQ(DynamicsContextSize(hairOnly), 208u);
    EXPECT_EQ(DynamicsContextSize(SPoseSectionCounts{}), 0u);
    SPoseSectionCounts wide;
    wide.clothNuno3 = 3;
    wide.clothNuno5 = 3;  // the second-cloth lists count together for the widest run
    EXPECT_EQ(DynamicsContextSize(wide), 208u + 8 * (4 + 4) + 4 * 8);

    SPoseSectionCounts soft;
    EXPECT_EQ(SoftBodyBindingSize(soft, 40), 0u);
    soft.hasSoftBodyList = true;
    EXPECT_EQ(SoftBodyBindingSize(soft, 40), 5232u);

    SPoseSectionCounts character;
    EXPECT_EQ(CharacterCollisionSize(character), 0u);
    character.hasClothNuno4 = true;
    EXPECT_EQ(CharacterCollisionSize(character), 64u);
    character.hasCollisionGroups = true;
    character.collisionShapeTotal = 3;
    EXPECT_EQ(CharacterCollisionSize(character), 64u + 384u);
}

// Joint records with a parent index in scale w.
std::vector<quon::VectorSRT> Chain(const std::vector<std::int32_t>& parents) {
    std::vector<quon::VectorSRT> joints(parents.size());
    for (std::size_t j = 0; j < parents.size(); ++j) std::memcpy(&joints[j].scale.w, &parents[j], 4);
    return joints;
}

class ModelPoseBlock : public testing::Test, public ModelFixture {
protected:
    jxgl::IMemoryAllocator& heap = fixture.services.Allocator();
};

TEST_F(ModelPoseBlock, RefusesBadSkeletonsAndOversizedBlocks) {
    const std::vector<quon::VectorSRT> good = Chain({-1, 0, 1});
    ModelPose* pose = CreateModelPose(&heap, good.data(), 3, 336);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->jointCount, 3);
    DestroyModelPose(pose);
    EXPECT_EQ(CreateModelPose(&heap, good.data(), -2, 0), nullptr) << "negative joint count";
    for (const std::vector<std::int32_t>& parents : {std::vector<std::int32_t>{-1, 1}, {-1, 0, 5}, {0}}) {
        const std::vector<quon::VectorSRT> bad = Chain(parents);
        EXPECT_EQ(CreateModelPose(&heap, bad.data(), static_cast<std::int32_t>(bad.size()), 0), nullptr);
    }
    EXPECT_EQ(CreateModelPose(&heap, good.data(), 3, std::uint64_t{1} << 32), nullptr) << "past 32 bits";
}

// The reference kept here, in double precision and apart from the engine's own matrix code:
// a record's row-vector matrix is diag(scale) * transpose(R), R the rotation matrix of the
// unit quaternion acting on column vectors, with the translation in row 3. A child's world
// matrix is its own times its parent's.
using Matrix4d = std::array<std::array<double, 4>, 4>;

Matrix4d ReferenceMatrix(const quon::VectorSRT& r) {
    const double x = r.rotation.x, y = r.rotation.y, z = r.rotation.z, w = r.rotation.w;
    const double rotation[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                                   {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                                   {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    const double scale[3] = {r.scale.x, r.scale.y, r.scale.z};
    Matrix4d m{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i][j] = scale[i] * rotation[j][i];
    }
    m[3] = {r.position.x, r.position.y, r.position.z, 1.0};
    return m;
}

Matrix4d Product(const Matrix4d& a, const Matrix4d& b) {
    Matrix4d out{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 4; ++k) out[i][j] += a[i][k] * b[k][j];
        }
    }
    return out;
}

TEST_F(ModelPoseBlock, EvaluationMatchesTheProductOfJointMatrices) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<std::int32_t> parents{-1};
    for (std::int32_t j = 1; j < 24; ++j) parents.push_back(static_cast<std::int32_t>(random() % j) - (j % 7 == 0 ? j : 0));
    std::vector<quon::VectorSRT> joints = Chain(parents);
    for (quon::VectorSRT& r : joints) {
        const float s = 0.5f + 0.5f * (unit(random) + 1.0f);
        r.scale.x = r.scale.y = r.scale.z = s;
        quon::Quaternion q{unit(random), unit(random), unit(random), unit(random)};
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        r.rotation = quon::Quaternion{q.x / n, q.y / n, q.z / n, q.w / n};
        r.position = quon::Vector4{unit(random) * 3, unit(random) * 3, unit(random) * 3, 1.0f};
    }
    ModelPose* pose = CreateModelPose(&heap, joints.data(), 24, 0);
    ASSERT_NE(pose, nullptr);
    const std::uint32_t before = pose->flags;
    EvaluatePose(pose, true, false);
    EXPECT_NE(pose->flags & 1u, before & 1u) << "the other buffer became current";
    std::vector<jxgl::S_FLOAT_MATRIX44> palette(30);
    EXPECT_EQ(GetBoneMatrices(pose, 0, 100, palette.data()), 24u) << "clamped to the joint count";
    for (std::int32_t j = 0; j < 24; ++j) {
        Matrix4d expected{};
        for (int d = 0; d < 4; ++d) expected[d][d] = 1.0;
        for (std::int32_t k = j; k >= 0; k = parents[k]) expected = Product(expected, ReferenceMatrix(joints[k]));
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(palette[j].at(r, c), expected[r][c], 2e-4) << j << " " << r << c;
        }
        quon::VectorSRT single;
        ASSERT_TRUE(ComputeBoneWorld(pose, j, &single));
        const quon::VectorSRT& world = pose->CurrentWorld()[j];
        EXPECT_NEAR(single.position.x, world.position.x, 1e-4f);
        EXPECT_NEAR(single.rotation.w, world.rotation.w, 1e-5f);
    }
    EXPECT_FALSE(ComputeBoneWorld(pose, 24, nullptr));
    EXPECT_EQ(GetBoneMatrices(pose, 30, 40, palette.data()), 0u);

    // Without the count flag only the skeleton's leading joints are evaluated, never past the pose.
    for (const std::uint32_t leading : {3u, 40u}) {
        jxgl::SkeletonHeader header{(leading - 1) << 1, 24, 0, 0, 24};
        pose->skeleton = reinterpret_cast<const std::int16_t*>(&header);
        for (std::int32_t j = 0; j < 24; ++j) pose->NextWorld()[j].position.x = 1000.0f;
        EvaluatePose(pose, false, false);
        const std::uint32_t evaluated = std::min(leading, 24u);
        EXPECT_NEAR(pose->CurrentWorld()[evaluated - 1].position.x, palette[evaluated - 1].at(3, 0), 2e-4f) << leading;
        if (evaluated < 24) {
            EXPECT_EQ(pose->CurrentWorld()[evaluated].position.x, 1000.0f) << "left as it was";
        }
        pose->skeleton = nullptr;
    }
    DestroyModelPose(pose);
}

TEST_F(ModelPoseBlock, UnitBonesKeepTheirReferenceTranslation) {
    Named(displayset, 0x100);
    quon::CObjectRecord* record =
        Create(Values()
                   .U32("DisplaysetObjectNameHash", {0x100})
                   .F32("WorldQuaternion", {0, 0, 0, 1})
                   .U32("IsUnitBoneTranslation", {0x2}));
    CModelPlaceable* model = Model(record);
    std::vector<quon::VectorSRT> joints = Chain({-1, 0});
    joints[1].position = quon::Vector4{1, 2, 3, 1};
    ModelPose* pose = CreateModelPose(&heap, joints.data(), 2, 0);
    ASSERT_NE(pose, nullptr);
    pose->owner = model;
    pose->LocalJoints()[1].position = quon::Vector4{9, 9, 9, 1};  // animated
    pose->LocalJoints()[1].scale.x = 2.0f;
    quon::VectorSRT world;
    ASSERT_TRUE(ComputeBoneWorld(pose, 1, &world));
    EXPECT_EQ(world.position.y, 2.0f) << "bone 1 is a unit bone";
    EXPECT_EQ(world.scale.x, 2.0f) << "its scale still animates";
    model->unitBoneTranslations[1] = 0;
    ASSERT_TRUE(ComputeBoneWorld(pose, 1, &world));
    EXPECT_EQ(world.position.y, 9.0f);
    DestroyModelPose(pose);
}

// A model resource with one mesh group of `joints` joints and the given simulation lists.
struct FakeModelData {
    explicit FakeModelData(jxgl::IMemoryAllocator* heap, std::uint16_t joints) : data(heap) {
        skeleton.jointCount = joints;
        group.skeleton = &skeleton;
        records.resize(joints);
        for (std::uint16_t j = 0; j < joints; ++j) {
            records[j].parent = static_cast<std::int32_t>(j) - 1;
            records[j].scale[0] = records[j].scale[1] = records[j].scale[2] = 1.0f;
            records[j].rotation[3] = 1.0f;
            records[j].translation[0] = 1.0f;
        }
        group.joints = records.data();
        groups.groupCount = 1;
        groupPointer = &group;
        data.meshGroups = &groups;
    }
    jxgl::CModelData data;
    jxgl::SkeletonHeader skeleton{};
    jxgl::MeshGroup group{};
    std::vector<jxgl::JointRecord> records;
    // The table is followed in memory by its pointer array.
    jxgl::MeshGroupTable groups{};
    jxgl::MeshGroup* groupPointer = nullptr;
    // Five zeroed 160-byte cloth records behind their list header.
    alignas(16) std::uint8_t clothStorage[sizeof(jxgl::EntryList) + 5 * 160] = {};
    jxgl::EntryList& cloth = *new (clothStorage) jxgl::EntryList{5, 160, {}};
    jxgl::CollisionBlobTable blobs{2, 0};
    jxgl::HairGroupTable hair{};
};

TEST_F(ModelPoseBlock, BindingMakesAPoseWhereOneIsNeeded) {
    Named(displayset, 0x100);
    FakeModelData fake(&heap, 4);
    {
        FakeModelData* f = &fake;
        ASSERT_EQ(reinterpret_cast<void*>(&f->groups + 1), reinterpret_cast<void*>(&f->groupPointer));
    }
    CModelPlaceable* animated =
        Model(Create(Values().U32("DisplaysetObjectNameHash", {0x100}).F32("WorldQuaternion", {0, 0, 0, 1})));
    ASSERT_TRUE(BindModelPose(animated, fake.data, false));
    ASSERT_NE(animated->pose, nullptr);
    EXPECT_EQ(animated->pose->jointCount, 4);
    EXPECT_EQ(animated->pose->dynamicsContext, nullptr);
    EXPECT_EQ(animated->lodDrawMask, 0u);
    EXPECT_FLOAT_EQ(animated->pose->CurrentWorld()[3].position.x, 4.0f) << "evaluated once at binding";

    CModelPlaceable* rigid = Model(Create(Values().U32("DisplaysetObjectNameHash", {0x100}).U8("Flag", 1)));
    rigid->poseAlt = animated->pose;
    ASSERT_TRUE(BindModelPose(rigid, fake.data, false));
    EXPECT_EQ(rigid->pose, nullptr) << "a rigid model with a borrowed pose and no simulation";
    rigid->poseAlt = nullptr;

    fake.data.clothNuno1 = &fake.cloth;
    fake.data.collisionBlobs = &fake.blobs;
    CModelPlaceable* cloth = Model(Create(Values().U32("DisplaysetObjectNameHash", {0x100}).U8("Flag", 1)));
    ASSERT_TRUE(BindModelPose(cloth, fake.data, true));
    ASSERT_NE(cloth->pose, nullptr);
    auto* dynamics = static_cast<DynamicsContext*>(cloth->pose->dynamicsContext);
    ASSERT_NE(dynamics, nullptr);
    EXPECT_EQ(dynamics->index, -1);
    EXPECT_EQ(dynamics->hairDistance, -1.0f);
    auto* swing = static_cast<SSwingSetSection*>(cloth->pose->swingSet);
    ASSERT_NE(swing, nullptr);
    EXPECT_EQ(swing->value, 256u);
    EXPECT_EQ(static_cast<unsigned char*>(cloth->pose->swingSet) - static_cast<unsigned char*>(cloth->pose->dynamicsContext), 336);
    EXPECT_EQ(cloth->lodDrawMask, 1u);

    fake.data.clothNuno1 = nullptr;
    fake.data.collisionBlobs = nullptr;
    fake.data.hairGroups = &fake.hair;
    CModelPlaceable* hair = Model(Create(Values().U32("DisplaysetObjectNameHash", {0x100}).U8("Flag", 1)));
    ASSERT_TRUE(BindModelPose(hair, fake.data, false));
    ASSERT_NE(hair->pose, nullptr);
    EXPECT_NE(hair->pose->dynamicsContext, nullptr) << "hair alone makes a dynamics context";

    fake.skeleton.jointCount = 0x8001;  // a negative 16-bit count
    CModelPlaceable* broken = Model(Create(Values().U32("DisplaysetObjectNameHash", {0x100})));
    EXPECT_FALSE(BindModelPose(broken, fake.data, false));
    EXPECT_EQ(broken->pose, nullptr);
}

TEST_F(ModelPoseBlock, ShapeRequestsQueuedOnThePoseAreGivenBackWithIt) {
    const tools::G1ACurveKeys flat{{1.0f}, {}, {0.0f, 0.0f, 0.0f, 0.5f}};
    std::vector<std::uint8_t> file = tools::WriteG1A({tools::G1AChannel{0, 401, {flat}}}, 1.0f, 1u << 24);
    const quon::PropertyValue value{quon::MakeTypeCode(quon::E_PropertyUInt8, static_cast<std::uint32_t>(file.size())),
                                    quon::TypePathHash("ByteCode"), nullptr, 1, file.data()};
    const quon::PropertyValueList list{1, &value};
    CObjectRecord* shape = system->CreateObject(nullptr, quon::impl_jxgl::GetShapeMemoryAnimationDataTypeInfo(), &list, 0);
    ASSERT_NE(shape, nullptr);
    named.push_back(shape);  // the fixture gives this reference back
    Named(displayset, 0x100);
    FakeModelData fake(&heap, 2);
    CObjectRecord* record = Create(Values().U32("DisplaysetObjectNameHash", {0x100}).F32("WorldQuaternion", {0, 0, 0, 1}));
    CModelPlaceable* m = Model(record);
    ASSERT_TRUE(BindModelPose(m, fake.data, false));
    ASSERT_TRUE(quon::AddShapeAnimationRequest(m->pose->animation, nullptr, shape, 0.5f));
    ASSERT_TRUE(quon::AddShapeAnimationRequest(m->pose->animation, nullptr, shape, 0.25f));
    EXPECT_EQ(shape->GetUserCount(), 3u);
    Release(record);
    EXPECT_EQ(shape->GetUserCount(), 1u) << "the destroy gave the requests' references back";
}

TEST_F(ModelPoseBlock, CollisionShapesOfGroupsAboveTwoAreCopiedWithTheirGroup) {
    Named(displayset, 0x100);
    FakeModelData fake(&heap, 2);
    struct {
        jxgl::CollisionGroupTable table{2, 0};
        jxgl::CollisionGroup groups[2];
    } collision;
    jxgl::CollisionShape shapes[3] = {};
    for (std::uint32_t i = 0; i < 3; ++i) shapes[i].shapeType = 10 + i;
    collision.groups[0] = jxgl::CollisionGroup{2, 1, &shapes[0]};
    collision.groups[1] = jxgl::CollisionGroup{5, 2, &shapes[1]};
    ASSERT_EQ(static_cast<void*>(collision.table.Groups()), static_cast<void*>(&collision.groups[0]));
    fake.data.collisionGroups = &collision.table;
    CModelPlaceable* m = Model(Create(Values().U32("DisplaysetObjectNameHash", {0x100})));
    ASSERT_TRUE(BindModelPose(m, fake.data, false));
    ASSERT_EQ(m->pose->collisionShapeCopyCount, 2u) << "group 2 is left out";
    const auto* copies = static_cast<const unsigned char*>(m->pose->collisionShapeCopies);
    std::uint32_t group = 0, type = 0;
    std::memcpy(&group, copies + 128, 4);
    std::memcpy(&type, copies + 128 + 16, 4);
    EXPECT_EQ(group, 5u);
    EXPECT_EQ(type, 12u);
    EXPECT_TRUE(CopyCollisionShapes(m->pose, fake.data)) << "a second copy replaces the first";
    EXPECT_EQ(m->pose->collisionShapeCopyCount, 2u);
}

TEST_F(ModelPoseBlock, TheNoEntryZoneIsACylinderAroundTheModelGivenBackWithIt) {
    model_placeable_fixture::CollisionSystemScope collision(&fixture.services.Allocator());
    ASSERT_NE(collision.system, nullptr);
    Named(displayset, 0x100);
    quon::CObjectRecord* record = Create(Values()
                                       .U32("DisplaysetObjectNameHash", {0x100})
                                       .U32("NoEntryZoneDetectionAlgorithmType", {1})
                                       .F32("WorldPosition", {0, 5, 0})
                                       .F32("WorldScale", {2, 2, 2})
                                       .F32("WorldQuaternion", {0, 0, 0, 1}));
    CModelPlaceable* m = Model(record);
    while (!record->ProceedSetup(nullptr, system)) {
    }
    auto* zone = static_cast<SNoEntryZone*>(m->collisionOwner);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->userValue, 0x7FFFFFFFu);
    ASSERT_NE(zone->shape, nullptr);
    EXPECT_FLOAT_EQ(zone->shape->GetCenter().y, 5.0f);
    EXPECT_EQ(zone->shape->Data<jxgl::Cylinder>().radius, 2.0f) << "half the box's widest extent";
    EXPECT_TRUE(MakeNoEntryZone(m, system)) << "made once";
    EXPECT_EQ(m->collisionOwner, zone);
    Release(record);  // the sanitizer reports the shape or holder if the destroy kept them
}

// A LinkTree listing two links; it outlives the fixture's system.
class LinkTreeType : public test::TestType {
public:
    LinkTreeType() : test::TestType("LinkTree", 0x8DEC7869u, {quon::kObjectTypeHash}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        tree.linkCount = links;
        record->instance = &tree;
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record) override { record->instance = nullptr; }
    std::uint32_t ids[2] = {3, 4};
    std::uint32_t links = 2;
    quon::CLinkTreeObject tree{nullptr, ids};
};

// PartsSet objects listing the part hashes given before each create, and a parts-set type
// container whose instance is its twelve set records.
class PartsSetType : public test::TestType {
public:
    PartsSetType() : test::TestType("PartsSet", quon::kPartsSetObjectTypeHash, {quon::kObjectTypeHash}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        sets.push_back(quon::SNameHashArray{nullptr, next.data(), static_cast<std::uint32_t>(next.size())});
        lists.push_back(next);
        sets.back().hashes = lists.back().data();
        record->instance = &sets.back();
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record) override { record->instance = nullptr; }
    std::vector<std::uint32_t> next;
    std::deque<std::vector<std::uint32_t>> lists;
    std::deque<quon::SNameHashArray> sets;
};

class PartsSetContainerType : public test::TestType {
public:
    PartsSetContainerType()
        : test::TestType("ModelRenderPartsSetTypeContainer", quon::kModelRenderPartsSetTypeContainerTypeHash,
                         {quon::kObjectTypeHash}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        record->instance = groups;
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record) override { record->instance = nullptr; }
    CObjectRecord* groups[12] = {};
};

struct LevelTypes {
    BareModelDisplaysetType bareModel;
    LinkTreeType linkTree;
    PartsSetType partsSet;
    PartsSetContainerType partsSetContainer;
};

class ModelLevels : public testing::Test, protected LevelTypes, public ModelFixture {
protected:
    // A LODModel group (named 0x400) of the objects named `levels`.
    CObjectRecord* Group(std::vector<std::uint32_t> levels) {
        const quon::PropertyValue value{quon::MakeTypeCode(5, static_cast<std::uint32_t>(levels.size())),
                                        quon::TypePathHash("DisplaysetObjectNameHash"), "DisplaysetObjectNameHash", 0,
                                        levels.data()};
        const quon::PropertyValueList list{1, &value};
        CObjectRecord* group = system->CreateObject(
            nullptr, quon::GetDisplaysetTypeInfo(quon::kLodModelDisplaysetTypeHash), &list, 0);
        if (group != nullptr) {
            RegisterName(group, 0x400);
            named.push_back(group);
        }
        return group;
    }
    CModelPlaceable* ModelOf(std::uint32_t displaysetName) {
        return Model(Create(Values().U32("DisplaysetObjectNameHash", {displaysetName}).F32("WorldQuaternion", {0, 0, 0, 1})));
    }
};

TEST_F(ModelLevels, AGroupBindsThroughItsFirstLevelAndMarksLevelsWithSimulation) {
    Named(displayset, 0x101);
    CObjectRecord* second = Named(displayset, 0x102);
    CObjectRecord* third = Named(displayset, 0x103);
    ASSERT_NE(Group({0x101, 0x102, 0x103}), nullptr);
    CModelPlaceable* m = ModelOf(0x400);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(BindModelAttachments(m, system, nullptr, nullptr));
    EXPECT_NE(m->renderFlags & kRenderFlagLodDisplayset, 0u);
    EXPECT_NE(m->renderFlags & kRenderFlagNotModelDisplayset, 0u) << "its first level is no Model displayset";
    EXPECT_EQ(GetPrimaryDisplayset(m), named[0]);

    // Level 2 carries swing data at resource position 6, level 1 nothing.
    std::vector<quon::SResourceTableRecord> records;
    for (std::uint32_t i = 0; i < 7; ++i) records.push_back({0x7E000000u + i, 0xAAAA, 3u << 24});
    ASSERT_TRUE(system->GetResourceManager().BuildTable(system, records.data(), 7));
    quon::CResourceHeader* entries[7];
    for (std::uint32_t i = 0; i < 7; ++i) {
        entries[i] = system->FindResourceByHash(0x7E000000u + i);
        quon::AddResourceRef(entries[i], system);
    }
    ASSERT_TRUE(quon::BuildRecordResourceList(third, system, entries, 7));
    EXPECT_FALSE(LodLevelCarriesSimulation(second, system));
    EXPECT_TRUE(LodLevelCarriesSimulation(third, system));
    EXPECT_FALSE(LodLevelCarriesSimulation(nullptr, system));
}

TEST_F(ModelLevels, ThePoseIsBoundToTheLinkTreeOfItsModelDisplayset) {
    ASSERT_NE(Named(bareModel, 0x101), nullptr);
    CObjectRecord* treeRecord = Named(linkTree, 0x700);
    CModelPlaceable* m = ModelOf(0x101);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(BindPoseAnimation(m, system)) << "no pose";
    const std::vector<quon::VectorSRT> joints = Chain({-1, 0});
    m->pose = CreateModelPose(m->allocator, joints.data(), 2, 0);
    m->pose->owner = m;
    EXPECT_FALSE(BindPoseAnimation(m, system)) << "the displayset names no link tree";
    treeRecord->AddRef();  // the displayset's own, given back when it goes
    bareModel.last->fbIkLinkTreeRecord = treeRecord;
    linkTree.tree.linkCount = 0;
    EXPECT_FALSE(BindPoseAnimation(m, system)) << "a link tree without links";
    linkTree.tree.linkCount = 2;
    ASSERT_TRUE(BindPoseAnimation(m, system));
    EXPECT_EQ(quon::GetPoseLinkTree(m->pose->animation), &linkTree.tree);
    bareModel.last->fbIkLinkTreeRecord = nullptr;
    EXPECT_TRUE(BindPoseAnimation(m, system)) << "bound before";
    treeRecord->Release(nullptr, system);
}

TEST_F(ModelLevels, AModelDisplaysetPublishesItsPartsAndMaterialTablesThroughTheGroup) {
    ASSERT_NE(Named(bareModel, 0x101), nullptr);
    quon::ModelDisplaysetInstance* first = bareModel.last;
    ASSERT_NE(Named(bareModel, 0x102), nullptr);
    quon::ModelDisplaysetInstance* second = bareModel.last;
    const std::uint32_t hashes[2] = {0x10, 0x20};
    const std::uint8_t bits[2] = {5, 70};
    first->partNameHashes = hashes;
    first->partBits = bits;
    first->partCount = 2;
    second->swapCount = 2;
    ASSERT_NE(Group({0x101, 0x102}), nullptr);
    CModelPlaceable* m = ModelOf(0x400);
    ASSERT_NE(m, nullptr);
    m->renderFlags |= kRenderFlagLodDisplayset;
    ASSERT_TRUE(SetPartVisible(m, system, 0x20, false));
    EXPECT_EQ(m->partMask[1], ~(1ull << 6)) << "bit 70 of the first level's table";
    EXPECT_FALSE(SetPartVisible(m, system, 0x30, false));

    EXPECT_FALSE(SelectMaterialTable(m, system, 1)) << "the first level has no swap tables";
    m->lodIndex = 1.0f;  // material tables come from the level shown
    EXPECT_TRUE(SelectMaterialTable(m, system, 2));
    EXPECT_EQ(m->materialTable, 2);
    EXPECT_FALSE(SelectMaterialTable(m, system, 3));
    for (float level : {2.0f, -1.0f, std::nanf("")}) {
        m->lodIndex = level;
        EXPECT_FALSE(SelectMaterialTable(m, system, 1)) << level;
    }
    first->partNameHashes = nullptr;
    first->partBits = nullptr;
    first->partCount = 0;

    const std::uint32_t pairs[2] = {0x10, 0x11};
    ASSERT_TRUE(CopyMaterialReplacementPairs(m, system, pairs, 1));
    EXPECT_EQ(m->textureOverrideCount, 2u) << "one replacement map per level";
}

TEST_F(ModelLevels, PartsGroupsAndPartsSetsComeFromTheModelDisplaysetsPartsSets) {
    ASSERT_NE(Named(bareModel, 0x101), nullptr);
    quon::ModelDisplaysetInstance* instance = bareModel.last;
    const std::uint32_t hashes[3] = {0x10, 0x20, 0x30};
    const std::uint8_t bits[3] = {5, 70, 200};
    instance->partNameHashes = hashes;
    instance->partBits = bits;
    instance->partCount = 3;
    partsSet.next = {0x10, 0x30, 0x99};  // an unknown part is skipped
    CObjectRecord* first = Named(partsSet, 0x501);
    partsSet.next = {0x20};
    CObjectRecord* second = Named(partsSet, 0x502);
    partsSet.next = {0x10};
    CObjectRecord* third = Named(partsSet, 0x503);
    CObjectRecord* sets[2] = {first, second};
    instance->partsSetRecords = sets;
    instance->partsSetRecordCount = 2;
    partsSetContainer.groups[0] = second;
    partsSetContainer.groups[3] = third;
    partsSetContainer.groups[4] = Named(linkTree, 0x504);  // not a parts set
    instance->partsSetTypeContainerRecord = Named(partsSetContainer, 0x505);
    CModelPlaceable* m = ModelOf(0x101);
    ASSERT_NE(m, nullptr);

    for (std::uint64_t& word : m->partMask) word = 0;
    ApplyRenderPartGroups(m, system);
    EXPECT_EQ(m->partMask[0], 0u) << "group 3 stays off";
    EXPECT_EQ(m->partMask[1], 1ull << 6) << "group 0 switched part 70 on";
    for (std::uint64_t& word : m->partMask) word = ~0ull;
    EXPECT_TRUE(SetPartGroupVisible(m, system, 3, true, false));
    EXPECT_EQ(m->partMask[0], ~(1ull << 5)) << "group 3 goes off whatever is asked";
    EXPECT_FALSE(SetPartGroupVisible(m, system, 4, true, false)) << "not a parts set";
    EXPECT_FALSE(SetPartGroupVisible(m, system, 5, true, false)) << "no set in the slot";
    EXPECT_FALSE(SetPartGroupVisible(m, system, 12, true, false));

    struct Case {
        float partsSet;
        bool forced;
        std::uint64_t words[4];
    } cases[] = {
        {0.0f, false, {1ull << 5, 0, 0, 1ull << 8}},
        {1.7f, false, {0, 1ull << 6, 0, 0}},
        {2.0f, false, {~(1ull << 5), ~0ull, ~0ull, ~0ull}},  // past the sets: the part mask
        {-1.0f, false, {~(1ull << 5), ~0ull, ~0ull, ~0ull}},
        {1.0f, true, {1ull << 5, 0, 0, 0}},                  // the forced set wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parts set " << c.partsSet << (c.forced ? " forced" : ""));
        m->partsSet = c.partsSet;
        m->forcePartsSetRecord = c.forced ? third : nullptr;
        std::uint64_t mask[4] = {};
        GetEffectivePartMask(m, system, mask, 4);
        for (int w = 0; w < 4; ++w) EXPECT_EQ(mask[w], c.words[w]) << "word " << w;
    }
    m->forcePartsSetRecord = nullptr;
    instance->partsSetRecords = nullptr;
    instance->partsSetRecordCount = 0;
    instance->partsSetTypeContainerRecord = nullptr;
    instance->partNameHashes = nullptr;
    instance->partBits = nullptr;
    instance->partCount = 0;
}

} // namespace model_pose_binding_test
