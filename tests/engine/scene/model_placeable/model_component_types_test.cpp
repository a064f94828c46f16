// The model's component types: their identities, the lists each create checks and the
// instances it builds (sorted labels and priorities, split curve blocks, target runs, part
// sets), their set-up waiting for what they name, and every reference given back.

#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace model_component_types_test {

using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;
using quon::CObjectRecord;
using namespace quon::impl_jxgl;

class ModelComponents : public testing::Test, public ModelFixture {};

TEST(ModelComponentTypes, IdentitiesAndParents) {
    struct Case {
        std::uint32_t hash;
        const char* path;
        std::uint32_t parent;
    };
    const Case cases[] = {
        {quon::kClothCollisionTypeHash, "TypeInfo::Object::3D::Placeable::Model::WorldPQ::ClothCollision", 0xC4B9B28Du},
        {quon::kManipulateBoneTypeHash, "TypeInfo::Object::3D::ManipulateBone", 0x0E63FCF8u},
        {quon::kModelIllusionParamsTypeHash, "TypeInfo::Object::3D::ModelIllusionParams", 0x0E63FCF8u},
        {quon::kModelRenderPartsSetTypeContainerTypeHash, "TypeInfo::Object::3D::ModelRenderPartsSetTypeContainer", 0x0E63FCF8u},
        {quon::kModelPropertyAnimationTypeHash, "TypeInfo::Object::3D::ModelPropertyAnimation", 0x0E63FCF8u},
        {quon::kModelPropertyTypeHash, "TypeInfo::Object::3D::ModelProperty", 0x0E63FCF8u},
        {quon::kSortedContainerTypeHash, "TypeInfo::Object::3D::Placeable::Model::Sorted", 0xC5CDD5E0u},
        {quon::kInstancesContainerTypeHash, "TypeInfo::Object::3D::Placeable::Model::Instances", 0xC5CDD5E0u},
    };
    ModelFixture f;
    for (const Case& c : cases) {
        CModelComponentTypeInfo* type = GetModelComponentTypeInfo(c.hash);
        ASSERT_NE(type, nullptr) << c.path;
        EXPECT_EQ(quon::TypePathHash(c.path), c.hash) << c.path;
        EXPECT_EQ(quon::ComputeTypePathHash(type, f.system), c.hash) << c.path;
        EXPECT_EQ(type->GetParentHash(0), c.parent);
        EXPECT_EQ(type->GetParentHash(1), 0u);
        EXPECT_EQ(type->CloneObject(nullptr, f.system, nullptr), nullptr);
        quon::PropertyDescriptor d[16];
        const std::uint32_t n = type->GetDescriptors(d, 16, 0);
        for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(d[i].nameHash, quon::TypePathHash(d[i].name));
    }
    EXPECT_EQ(GetModelComponentTypeInfo(0x1234), nullptr);
}

TEST_F(ModelComponents, ManipulateBoneNeedsOneIdPerThreeCurves) {
    for (std::uint32_t h = 0x800; h < 0x806; ++h) Named(fixture.thing, h);
    struct Case {
        std::vector<std::uint32_t> curves;
        std::vector<std::uint32_t> ids;
        bool withIds;
        bool created;
    };
    const Case cases[] = {
        {{0x800, 0x801, 0x802, 0x803, 0x804, 0x805}, {7, 8}, true, true},
        {{0x800, 0x801, 0x802, 0x803, 0x804, 0x805}, {7, 8, 9}, true, false},
        {{0x800, 0x801, 0x802, 0x803, 0x804}, {}, false, false},
        {{0x800, 0x801, 0x802}, {}, false, true},  // ids are optional
    };
    for (const Case& c : cases) {
        Values v;
        v.U32("RotationFCurve", c.curves);
        if (c.withIds) v.U32("ApplyRotationOIDArray", c.ids);
        CObjectRecord* record = CreateComponent(quon::kManipulateBoneTypeHash, v);
        EXPECT_EQ(record != nullptr, c.created) << c.curves.size() << " " << c.ids.size();
        if (record == nullptr) continue;
        auto* bone = static_cast<CManipulateBone*>(record->instance);
        EXPECT_EQ(bone->boneCounts[1], c.curves.size() / 3);
        EXPECT_EQ(bone->curves[1][2], named[2]);
        if (c.withIds) {
            EXPECT_EQ(bone->boneIds[1][1], 8u);
        }
    }
}

TEST_F(ModelComponents, IllusionParamsAreSortedByLabelWithDefaults) {
    CObjectRecord* record = CreateComponent(quon::kModelIllusionParamsTypeHash, Values().U32("Labels", {7, 3, 5}));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsReady());
    auto* params = static_cast<CModelIllusionParams*>(record->instance);
    ASSERT_EQ(params->count, 3u);
    EXPECT_EQ(std::vector<std::uint32_t>(params->labels, params->labels + 3), (std::vector<std::uint32_t>{3, 5, 7}));
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(params->params[i].fadePower, 1.0f);
        EXPECT_EQ(params->params[i].opacity, 1.0f);
    }
    CObjectRecord* given = CreateComponent(quon::kModelIllusionParamsTypeHash,
                                           Values().U32("Labels", {0x300, 2, 0x10000}).F32("FadePowers", {1, 2, 3}).F32("BlurLengths", {}));
    ASSERT_NE(given, nullptr);
    const SIllusionParams* p = static_cast<CModelIllusionParams*>(given->instance)->Find(0x300);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->fadePower, 1.0f) << "the parameters follow their label";
    EXPECT_EQ(static_cast<CModelIllusionParams*>(given->instance)->Find(0x10000)->fadePower, 3.0f);
    EXPECT_EQ(static_cast<CModelIllusionParams*>(given->instance)->Find(4), nullptr);
    EXPECT_EQ(CreateComponent(quon::kModelIllusionParamsTypeHash, Values().U32("Labels", {4, 4})), nullptr);
    EXPECT_EQ(CreateComponent(quon::kModelIllusionParamsTypeHash, Values().U32("Labels", {1, 2}).F32("LifeSpans", {1})), nullptr);
    EXPECT_EQ(CreateComponent(quon::kModelIllusionParamsTypeHash, Values().U32("Labels", {1, 2}).F32("Opacities", {1})), nullptr);
}

TEST_F(ModelComponents, SortedKeepsEqualPrioritiesInTheirOrder) {
    CObjectRecord* a = Named(fixture.thing, 0x900);
    CObjectRecord* b = Named(fixture.thing, 0x901);
    CObjectRecord* c = Named(fixture.thing, 0x902);
    CObjectRecord* record = CreateComponent(quon::kSortedContainerTypeHash,
                                            Values().U32("SortTargets", {0x900, 0x901, 0x902}).U32("Priorities", {5, 1, 5}));
    ASSERT_NE(record, nullptr);
    auto* sorted = static_cast<SortedContainer*>(static_cast<quon::IPlaceable*>(record->instance));
    ASSERT_EQ(sorted->memberCount, 3u);
    EXPECT_EQ(sorted->members[0], b);
    EXPECT_EQ(sorted->members[1], a);
    EXPECT_EQ(sorted->members[2], c);
    EXPECT_EQ(sorted->memberKeys[2], 5u);
    EXPECT_GT(sorted->timeBudgetTicks, 0);
    EXPECT_TRUE(record->ProceedSetup(nullptr, system));
    CObjectRecord* missing = CreateComponent(quon::kSortedContainerTypeHash,
                                             Values().U32("SortTargets", {0x900, 0x999}).U32("Priorities", {1, 2}));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(static_cast<SortedContainer*>(static_cast<quon::IPlaceable*>(missing->instance))->memberCount, 0u);
    EXPECT_EQ(a->GetUserCount(), 2u) << "the missing target gave the first one back";
}

TEST_F(ModelComponents, ClothCollisionFollowsItsModelWithTargetRuns) {
    CObjectRecord* none = CreateComponent(quon::kClothCollisionTypeHash, Values().U32("Type", {1}));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->instance, nullptr) << "no model to follow: created without an instance";
    EXPECT_EQ(CreateComponent(quon::kClothCollisionTypeHash, Values().U32("ParentModel", {0x999})), nullptr);
    Named(displayset, 0x100);
    EXPECT_EQ(CreateComponent(quon::kClothCollisionTypeHash, Values().U32("ParentModel", {0x100})), nullptr)
        << "a name that is no model";
    CObjectRecord* model = Create(Values().U32("DisplaysetObjectNameHash", {0x100}));
    RegisterName(model, 0x110);
    CObjectRecord* record = CreateComponent(quon::kClothCollisionTypeHash,
                                            Values()
                                                .U32("ParentModel", {0x110})
                                                .U32("TargetClothID", {1, 2})
                                                .U32("TargetHairID", {9})
                                                .F32("LocalScale", {2, 3, 4})
                                                .F32("LocalTranslation", {5, 6, 7})
                                                .S32("CollUsage", 0x12345));
    ASSERT_NE(record, nullptr);
    auto* cloth = static_cast<CClothCollision*>(static_cast<quon::IPlaceable*>(record->instance));
    std::uint32_t n = 0;
    const std::uint32_t* ids = cloth->TargetRun(0, &n);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(ids[1], 2u);
    cloth->TargetRun(1, &n);
    EXPECT_EQ(n, 0u);
    ids = cloth->TargetRun(2, &n);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(ids[0], 9u);
    EXPECT_EQ(cloth->shape.localMatrix[1][1], 3.0f) << "scaled rows";
    EXPECT_EQ(cloth->shape.collUsage, 0x2345) << "kept in 16 bits";
    EXPECT_EQ(model->GetUserCount(), 2u);
    float translation[3] = {}, rotation[4] = {}, scale[3] = {};
    const quon::PropertyValue slots[3] = {
        {0x8000003u, quon::TypePathHash("LocalTranslation"), "", 0, translation},
        {0x8000004u, quon::TypePathHash("LocalQuaternion"), "", 0, rotation},
        {0x8000003u, quon::TypePathHash("LocalScale"), "", 0, scale},
    };
    quon::PropertyValueList list{3, slots};
    auto* type = GetModelComponentTypeInfo(quon::kClothCollisionTypeHash);
    ASSERT_TRUE(type->ReadPropertyValue(record, quon::kPlaceableTypeHash, &list));
    EXPECT_EQ(translation[2], 7.0f);
    EXPECT_NEAR(rotation[3], 1.0f, 1e-6f);
    EXPECT_EQ(scale[0], 2.0f);
    EXPECT_FALSE(type->ReadPropertyValue(record, quon::kModelFolderTypeHash, &list));

    quon::VectorSRT parent;
    parent.rotation = quon::Quaternion{0.0f, 0.70710678f, 0.0f, 0.70710678f};  // z -> x
    cloth->flags = 2u;
    ASSERT_TRUE(cloth->Attach(system, -1, 0x77, &parent, false));
    EXPECT_EQ(cloth->parentValue, 0x77u);
    EXPECT_EQ(cloth->flags, 0u) << "bit 1 cleared";
    cloth->AddWorldPosition(quon::Vector4{1, 0, 0, 0});
    EXPECT_NEAR(cloth->shape.localTranslation[2], 8.0f, 1e-5f) << "the offset taken into the parent's frame";
    EXPECT_EQ(cloth->flags, 1u);
}

TEST_F(ModelComponents, ListTypesWaitForTheirRecordsAndGiveThemBack) {
    CObjectRecord* set = Named(fixture.thing, 0xA00);
    CObjectRecord* property = Named(fixture.thing, 0xA01);
    CObjectRecord* parts = CreateComponent(quon::kModelRenderPartsSetTypeContainerTypeHash,
                                           Values().U32("MidPartsObjectNameHash", {0xA00}).U32("ShadowPartsObjectNameHash", {0xA00}));
    ASSERT_NE(parts, nullptr);
    auto* container = static_cast<CModelRenderPartsSetTypeContainer*>(parts->instance);
    EXPECT_EQ(container->sets[0], nullptr);
    EXPECT_EQ(container->sets[1], set);
    EXPECT_EQ(container->sets[11], set);
    EXPECT_FALSE(parts->IsReady());
    EXPECT_TRUE(parts->ProceedSetup(nullptr, system));
    EXPECT_TRUE(parts->IsReady());
    CObjectRecord* animation = CreateComponent(quon::kModelPropertyAnimationTypeHash,
                                               Values().U32("ModelPropertyHashArray", {0xA01, 0, 0x999}));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(static_cast<CModelPropertyAnimation*>(animation->instance)->properties[0], property);
    CObjectRecord* curves = CreateComponent(quon::kModelPropertyTypeHash,
                                            Values()
                                                .U32("ModelPropertyNameHash", {0x77})
                                                .U32("FunctionCurveNum", {3})
                                                .F32("ClipLength", {2.5f})
                                                .U32("FunctionCurveHashArray", {0xA01}));
    ASSERT_NE(curves, nullptr);
    auto* modelProperty = static_cast<CModelProperty*>(curves->instance);
    EXPECT_EQ(modelProperty->curveCount, 3u);
    EXPECT_EQ(modelProperty->curves[0], property);
    EXPECT_EQ(modelProperty->curves[2], nullptr) << "past the end of the list";
    EXPECT_EQ(modelProperty->clipLength, 2.5f);
    CObjectRecord* empty = CreateComponent(quon::kModelPropertyTypeHash, Values().U32("FunctionCurveNum", {3}));
    EXPECT_EQ(static_cast<CModelProperty*>(empty->instance)->curves, nullptr) << "no name: no curves";
    for (CObjectRecord* r : {parts, animation, curves}) Release(r);
    EXPECT_EQ(set->GetUserCount(), 1u);
    EXPECT_EQ(property->GetUserCount(), 1u);
}

TEST_F(ModelComponents, InstancesHoldUpToTheirCapacity) {
    CObjectRecord* record = CreateComponent(quon::kInstancesContainerTypeHash, Values().U32("MaxInstanceNum", {2}));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsReady());
    auto* instances = static_cast<InstancesContainer*>(static_cast<quon::IPlaceable*>(record->instance));
    CObjectRecord* a = Named(fixture.thing, 0xB00);
    EXPECT_TRUE(instances->Add(a));
    EXPECT_TRUE(instances->Add(a));
    EXPECT_FALSE(instances->Add(a));
    EXPECT_EQ(a->GetUserCount(), 3u);
    Release(record);
    EXPECT_EQ(a->GetUserCount(), 1u);
}

} // namespace model_component_types_test
