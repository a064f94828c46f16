// The model placeable's type: its identity and parents, the 53-entry property table and the
// 11-entry runtime table whose fourth fields address the live members, and the transform
// export for the placeable base type.

#include "engine/core/object/type_info.h"
#include "engine/scene/placeable/empty_type_info.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace model_placeable_type_info_test {

using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;
using quon::impl_jxgl::GetModelPlaceableTypeInfo;

TEST(ModelPlaceableType, IdentityAndParents) {
    auto* type = GetModelPlaceableTypeInfo();
    const char* name = nullptr;
    EXPECT_STREQ(*type->GetName(&name), "WorldPQ");
    EXPECT_EQ(type->GetHash(), 0xC4B9B28Du);
    EXPECT_EQ(quon::TypePathHash("TypeInfo::Object::3D::Placeable::Model::WorldPQ"), 0xC4B9B28Du);
    EXPECT_EQ(quon::TypePathHash("TypeInfo::Object::3D::Placeable::Model::WorldPQ::ClothCollision"), 0x58562535u);
    ASSERT_EQ(type->GetParentCount(), 2u);
    EXPECT_EQ(type->GetParentHash(0), 0xC5CDD5E0u);
    EXPECT_EQ(type->GetParentHash(1), 0x6FF0B438u);
    EXPECT_EQ(type->GetParentHash(2), 0u);
}

TEST(ModelPlaceableType, TheTypePathThroughTheRegisteredParentsHashesToTheTypeHash) {
    ModelFixture f;
    EXPECT_EQ(quon::ComputeTypePathHash(GetModelPlaceableTypeInfo(), f.system), 0xC4B9B28Du);
    EXPECT_TRUE(quon::IsDerivedFromType(GetModelPlaceableTypeInfo(), f.system, quon::kPlaceableChainTypeHash));
}

TEST(ModelPlaceableType, PropertyTableWritesFromTheFirstIndexAndNamesHashToTheirDescriptors) {
    auto* type = GetModelPlaceableTypeInfo();
    quon::PropertyDescriptor all[60];
    ASSERT_EQ(type->GetDescriptors(all, 60, 0), 53u);
    quon::PropertyDescriptor tail[10];
    EXPECT_EQ(type->GetDescriptors(tail, 10, 50), 3u);
    EXPECT_STREQ(tail[0].name, "DynamicFlag");
    EXPECT_STREQ(tail[2].name, "MaterialReplacementObjectNames");
    EXPECT_EQ(type->GetDescriptors(tail, 10, 53), 0u);
    EXPECT_EQ(all[0].nameHash, 0x0B6E1578u);
    EXPECT_EQ(all[1].nameHash, 0x27D889E5u);
    EXPECT_EQ(all[2].typeCode, 0x8000004u);
    for (const quon::PropertyDescriptor& d : all) {
        if (d.name == nullptr) break;
        EXPECT_EQ(d.nameHash, quon::TypePathHash(d.name)) << d.name;
        EXPECT_EQ(d.annotation, all[0].annotation) << "one shared empty entry";
        EXPECT_EQ(d.typeCode & 0x80000000u, 0u);
    }
}

TEST(ModelPlaceableType, RuntimeDescriptorsAddressTheLiveMembers) {
    ModelFixture f;
    f.Named(f.displayset, 0x100);
    quon::CObjectRecord* record = f.Create(Values().U32("DisplaysetObjectNameHash", {0x100}));
    ASSERT_NE(record, nullptr);
    auto* type = GetModelPlaceableTypeInfo();
    quon::PropertyDescriptor runtime[16];
    ASSERT_EQ(type->GetLayoutDescriptors(runtime, 16, 0), 11u);
    quon::impl_jxgl::CModelPlaceable* model = ModelFixture::Model(record);
    struct Expect {
        const char* name;
        const void* member;
    };
    const Expect expected[11] = {
        {"BehaviorHash", &model->behaviorHash},
        {"MaterialScaleDiffuseAndAmbient", model->materialScaleDiffuseAndAmbient},
        {"MaterialScaleTransparency", &model->materialScaleTransparency},
        {"MaterialScaleSpecular", model->materialScaleSpecular},
        {"PartsSet", &model->partsSet},
        {"Transparency", &model->fadePerView[0]},
        {"SubShadowMapTargetID", &model->subShadowMapTargetId},
        {"ShadowCastFlag", &model->shadowCastFlag},
        {"UpdateStepFlag", &model->updateStepFlag},
        {"ObjectOcclusionType", &model->objectOcclusionType},
        {"ObjectOcclusionAutoGenType", &model->objectOcclusionAutoGenType},
    };
    for (std::uint32_t i = 0; i < 11; ++i) {
        EXPECT_STREQ(runtime[i].name, expected[i].name);
        EXPECT_NE(runtime[i].typeCode & 0x80000000u, 0u);
        EXPECT_EQ(runtime[i].nameHash, quon::TypePathHash(expected[i].name));
        EXPECT_EQ(record->GetPropertyAddress(runtime[i]), expected[i].member) << expected[i].name;
    }
    EXPECT_EQ(type->GetLayoutDescriptors(runtime, 16, 9), 2u);
}

TEST(ModelPlaceableType, ExportsTheTransformOnlyForThePlaceableBaseType) {
    ModelFixture f;
    f.Named(f.displayset, 0x100);
    quon::CObjectRecord* record = f.Create(Values()
                                               .U32("DisplaysetObjectNameHash", {0x100})
                                               .F32("WorldPosition", {1, 2, 3})
                                               .F32("WorldScale", {2, 2, 2}));
    ASSERT_NE(record, nullptr);
    float position[3] = {}, rotation[4] = {}, scale[3] = {};
    const quon::PropertyValue slots[3] = {
        {0x8000003u, quon::kWorldPositionHash, "WorldPosition", 0, position},
        {0x8000004u, quon::kWorldQuaternionHash, "WorldQuaternion", 0, rotation},
        {0x8000003u, quon::kWorldScaleHash, "WorldScale", 0, scale},
    };
    quon::PropertyValueList list{3, slots};
    auto* type = GetModelPlaceableTypeInfo();
    EXPECT_FALSE(type->ReadPropertyValue(record, quon::kModelFolderTypeHash, &list));
    EXPECT_EQ(position[0], 0.0f) << "nothing written for another type";
    ASSERT_TRUE(type->ReadPropertyValue(record, quon::kPlaceableTypeHash, &list));
    EXPECT_EQ(position[2], 3.0f);
    EXPECT_EQ(rotation[2], -1.0f);
    EXPECT_EQ(scale[1], 2.0f);
    quon::PropertyValueList two{2, slots};
    EXPECT_FALSE(type->ReadPropertyValue(record, quon::kPlaceableTypeHash, &two)) << "a missing value";
}

} // namespace model_placeable_type_info_test
