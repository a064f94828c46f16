// The "Empty" and "Coordinate" types: creation defaults, normalisation and clamps, the layout
// descriptors, write-back of both variants, and destruction giving every byte back.

#include "engine/scene/placeable/empty_type_info.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/scene/placeable/empty_object.h"
#include "engine/scene/placeable/srt_model_attachment.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace empty_type_info_test {

using quon::CObjectRecord;
using quon::PropertyValue;

PropertyValue FloatValue(const char* name, std::uint32_t count, const float* data) {
    PropertyValue value;
    value.typeCode = quon::MakeTypeCode(quon::E_PropertyFloat, count);
    value.nameHash = quon::TypePathHash(name);
    value.name = name;
    value.annotation = 1;
    value.data = data;
    return value;
}

class EmptyTypeInfo : public testing::Test {
protected:
    void SetUp() override {
        fixture.Register({&fixture.root, &fixture.object, &object3D, &placeable, quon::GetEmptyTypeInfo(),
                          quon::GetCoordinateTypeInfo()});
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    quon::CEmptyObject* Instance(CObjectRecord* record) {
        return static_cast<quon::CEmptyObject*>(static_cast<quon::IPlaceable*>(record->instance));
    }
    CObjectRecord* Create(quon::IObjectTypeInfo* type, std::vector<PropertyValue> values) {
        const quon::PropertyValueList list{static_cast<std::uint32_t>(values.size()), values.data()};
        return system()->CreateObject(nullptr, type, &list, 0);
    }

    // The types outlive the fixture, whose shutdown detaches them.
    test::TestType object3D{"3D", quon::kObject3DTypeHash, {quon::kObjectTypeHash}};
    test::TestType placeable{"Placeable", quon::kPlaceableTypeHash, {quon::kObject3DTypeHash}};
    test::QuonSystemFixture fixture;
};

TEST_F(EmptyTypeInfo, PropertyHashesAreTheQuotedOnes) {
    EXPECT_EQ(quon::TypePathHash("WorldPosition"), quon::kWorldPositionHash);
    EXPECT_EQ(quon::TypePathHash("WorldQuaternion"), quon::kWorldQuaternionHash);
    EXPECT_EQ(quon::TypePathHash("WorldScale"), quon::kWorldScaleHash);
    EXPECT_EQ(quon::TypePathHash("TypeInfo::Object::3D::Placeable::Empty"), quon::kEmptyPlaceableTypeHash);
}

TEST_F(EmptyTypeInfo, AnEmptyValueListGivesTheDefaultsAndIsReadyAtOnce) {
    CObjectRecord* record = Create(quon::GetEmptyTypeInfo(), {});
    ASSERT_NE(record, nullptr);
    const quon::CEmptyObject* empty = Instance(record);
    EXPECT_EQ(empty->m_position[0], 0.0f);
    EXPECT_EQ(empty->m_rotation[2], -1.0f);
    EXPECT_EQ(empty->m_rotation[3], 0.0f);
    EXPECT_EQ(empty->m_scale[1], 1.0f);
    EXPECT_TRUE(record->ProceedSetup(nullptr, system()));
    record->Release(nullptr, system());
}

TEST_F(EmptyTypeInfo, RotationIsNormalisedAndScaleRaised) {
    const float rotation[4] = {0, 3, 0, 4};
    const float scale[3] = {0, -5, 3};
    CObjectRecord* record = Create(quon::GetEmptyTypeInfo(), {FloatValue("WorldQuaternion", 4, rotation),
                                                              FloatValue("WorldScale", 3, scale)});
    ASSERT_NE(record, nullptr);
    const quon::CEmptyObject* empty = Instance(record);
    EXPECT_FLOAT_EQ(empty->m_rotation[1], 0.6f);
    EXPECT_FLOAT_EQ(empty->m_rotation[3], 0.8f);
    EXPECT_EQ(empty->m_scale[0], quon::kPlaceableMinExtent);
    EXPECT_EQ(empty->m_scale[1], quon::kPlaceableMinExtent);
    EXPECT_EQ(empty->m_scale[2], 3.0f);
    record->Release(nullptr, system());

    const float zero[4] = {0, 0, 0, 0};
    record = Create(quon::GetEmptyTypeInfo(), {FloatValue("WorldQuaternion", 4, zero)});
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Instance(record)->m_rotation[2], -1.0f);  // the default, not NaN
    record->Release(nullptr, system());
}

TEST_F(EmptyTypeInfo, LayoutDescriptorsPointAtTheFields) {
    quon::PropertyDescriptor layout[4];
    ASSERT_EQ(quon::GetEmptyTypeInfo()->GetLayoutDescriptors(layout, 4, 0), 3u);
    EXPECT_EQ(layout[0].typeCode, 0x88000003u);
    EXPECT_EQ(layout[1].typeCode, 0x88000004u);
    EXPECT_EQ(layout[2].typeCode, 0x88000003u);
    CObjectRecord* record = Create(quon::GetEmptyTypeInfo(), {});
    ASSERT_NE(record, nullptr);
    const float moved[3] = {7, 8, 9};
    std::memcpy(static_cast<char*>(record->instance) + layout[0].annotation, moved, sizeof moved);
    EXPECT_EQ(Instance(record)->m_position[1], 8.0f);
    record->Release(nullptr, system());
}

TEST_F(EmptyTypeInfo, WriteBackGivesLocalOrWorldValues) {
    const float position[3] = {1, 0, 0};
    for (bool world : {false, true}) {
        quon::IObjectTypeInfo* type = world ? static_cast<quon::IObjectTypeInfo*>(quon::GetCoordinateTypeInfo())
                                            : static_cast<quon::IObjectTypeInfo*>(quon::GetEmptyTypeInfo());
        CObjectRecord* record = Create(type, {FloatValue("WorldPosition", 3, position)});
        ASSERT_NE(record, nullptr);
        const quon::VectorSRT parent{{2, 2, 2, 0}, {0, 0, 0, 1}, {10, 0, 0, 1}};
        ASSERT_TRUE(Instance(record)->Attach(system(), -1, 0, &parent, false));

        float outPosition[3] = {}, outRotation[4] = {}, outScale[3] = {};
        std::vector<PropertyValue> out{FloatValue("WorldPosition", 3, outPosition),
                                       FloatValue("WorldQuaternion", 4, outRotation),
                                       FloatValue("WorldScale", 3, outScale)};
        quon::PropertyValueList list{3, out.data()};
        EXPECT_FALSE(type->ReadPropertyValue(record, 0x12345678u, &list));
        ASSERT_TRUE(type->ReadPropertyValue(record, quon::kPlaceableTypeHash, &list));
        EXPECT_EQ(outPosition[0], world ? 12.0f : 1.0f);
        EXPECT_EQ(outScale[0], world ? 2.0f : 1.0f);

        quon::PropertyValueList missing{2, out.data()};
        EXPECT_FALSE(type->ReadPropertyValue(record, quon::kPlaceableTypeHash, &missing));
        record->Release(nullptr, system());  // the attachment goes back with the instance
    }
}

TEST_F(EmptyTypeInfo, DestroyGivesTheAttachmentBack) {
    const std::uint64_t before = fixture.services.Allocator().GetUsedSize();
    CObjectRecord* record = Create(quon::GetEmptyTypeInfo(), {});
    ASSERT_NE(record, nullptr);
    const quon::VectorSRT parent;
    ASSERT_TRUE(Instance(record)->Attach(system(), -1, 0, &parent, false));
    record->Release(nullptr, system());
    EXPECT_EQ(fixture.services.Allocator().GetUsedSize(), before);
}

TEST_F(EmptyTypeInfo, InstallReplacesBothCatalogueRows) {
    EXPECT_EQ(quon::InstallPlaceableTypeRegistrationSteps(), 2u);
    EXPECT_NE(quon::GetInstalledTypeRegistrationStep(quon::kEmptyPlaceableTypeHash), nullptr);
    EXPECT_NE(quon::GetInstalledTypeRegistrationStep(quon::kCoordinateTypeHash), nullptr);
    quon::SetTypeRegistrationStep(quon::kEmptyPlaceableTypeHash, nullptr);
    quon::SetTypeRegistrationStep(quon::kCoordinateTypeHash, nullptr);
}

} // namespace empty_type_info_test
