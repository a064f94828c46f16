// The displayset catalogue: every row's name, parent, property count and pending steps; the
// descriptor writer's runs; shared tables of Quadrangle and QuadrangleEx; creates that leave
// exactly the row's steps pending and a set-up that marks exactly those.

#include "engine/core/object/type_path_hash.h"
#include "engine/scene/display/displayset_catalogue.h"
#include "engine/scene/display/displayset_instance.h"
#include "engine/scene/display/displayset_references.h"
#include "engine/scene/display/displayset_setup.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace displayset_catalogue_test {

TEST(DisplaysetCatalogue, RowsNamePathsParentsPropertiesAndSteps) {
    struct Expect {
        const char* name;
        std::uint32_t properties;
        std::uint32_t steps;
    };
    const Expect expected[] = {
        // One pending mark per set-up step.
        {"BlendMap", 3, 1},          {"CylinderPrimitive", 5, 1}, {"DestructionModel", 7, 3}, {"Effect", 21, 1},
        {"FracturePattern", 1, 2},   {"Grass", 7, 1},             {"GrassModel", 4, 3},       {"LODModel", 1, 2},
        {"LineList", 4, 1},          {"Model", 44, 5},            {"ProjectionMapPlane", 8, 1}, {"Quadrangle", 3, 1},
        {"QuadrangleEx", 3, 1},      {"ScreenLayoutFreeShape", 2, 1}, {"ShaderBindTables", 1, 1},
        {"StreamWaterRiver", 4, 1},  {"TriangleList", 3, 1},      {"Triangles", 4, 1},        {"TrianglesEx", 1, 1},
    };
    ASSERT_EQ(quon::DisplaysetTypeRows().size(), std::size(expected));
    for (const Expect& e : expected) {
        const std::string folder = std::string(e.name) == "ShaderBindTables" ? "TypeInfo::Object::3D::"
                                                                            : "TypeInfo::Object::3D::Displayset::";
        const std::uint32_t hash = quon::TypePathHash((folder + e.name).c_str());
        quon::CDisplaysetTypeInfo* type = quon::GetDisplaysetTypeInfo(hash);
        ASSERT_NE(type, nullptr) << e.name;
        const char* name = nullptr;
        EXPECT_STREQ(*type->GetName(&name), e.name);
        EXPECT_EQ(type->Row().properties.size(), e.properties) << e.name;
        EXPECT_EQ(type->Row().setupSteps, e.steps) << e.name;
        EXPECT_EQ(quon::DisplaysetSetupStepCount(hash), e.steps) << e.name;
        EXPECT_EQ(type->GetParentHash(0), folder.size() > 24 ? quon::kDisplaysetFolderTypeHash : quon::k3DFolderTypeHash)
            << e.name;
        EXPECT_EQ(type->GetParentHash(1), 0u);
    }
    EXPECT_EQ(quon::TypePathHash("TypeInfo::Object::3D::Displayset"), quon::kDisplaysetFolderTypeHash);
}

TEST(DisplaysetCatalogue, DescriptorRunsAndSharedTables) {
    quon::CDisplaysetTypeInfo* blend = quon::GetDisplaysetTypeInfo(0xB9EEA163u);
    quon::PropertyDescriptor out[8];
    EXPECT_EQ(blend->GetDescriptors(out, 8, 3), 0u);
    quon::CDisplaysetTypeInfo* triangles = quon::GetDisplaysetTypeInfo(0x63BA13CDu);
    ASSERT_EQ(triangles->GetDescriptors(out, 5, 2), 2u);
    EXPECT_EQ(out[0].nameHash, quon::TypePathHash("TriangleColor"));
    EXPECT_EQ(out[1].nameHash, quon::TypePathHash("PrimitiveType"));
    EXPECT_EQ(out[0].typeCode & 0x0FFFFFFFu, 0x8000004u);
    quon::PropertyDescriptor a[3], b[3];
    quon::CDisplaysetTypeInfo* quad = quon::GetDisplaysetTypeInfo(0x295BCA80u);
    quon::CDisplaysetTypeInfo* quadEx = quon::GetDisplaysetTypeInfo(0x37D6E4D3u);
    ASSERT_EQ(quad->GetDescriptors(a, 3, 0), 3u);
    ASSERT_EQ(quadEx->GetDescriptors(b, 3, 0), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i].nameHash, b[i].nameHash);
    EXPECT_NE(quad->GetHash(), quadEx->GetHash());
    EXPECT_EQ(quon::FindDisplaysetTypeRow(0x12345678u), nullptr);
}

class DisplaysetCreate : public testing::Test {
protected:
    void SetUp() override {
        fixture.Register({&fixture.root, &fixture.object, &object3D, &displayset,
                          quon::GetDisplaysetTypeInfo(0xC32486ABu),  // GrassModel
                          quon::GetDisplaysetTypeInfo(quon::kLodModelDisplaysetTypeHash)});
    }
    test::TestType object3D{"3D", quon::k3DFolderTypeHash, {quon::kObjectTypeHash}};
    test::TestType displayset{"Displayset", quon::kDisplaysetFolderTypeHash, {quon::k3DFolderTypeHash}};
    test::QuonSystemFixture fixture;
};

TEST_F(DisplaysetCreate, CreatesLeaveTheirStepsAndSetUpMarksExactlyThose) {
    // The level-of-detail group needs its levels to be made (lod_model_displayset_test).
    for (std::uint32_t hash : {0xC32486ABu}) {
        quon::CDisplaysetTypeInfo* type = quon::GetDisplaysetTypeInfo(hash);
        const quon::PropertyValueList none{0, nullptr};
        quon::CObjectRecord* record = fixture.system->CreateObject(nullptr, type, &none, 0);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state.load() & 0x0FF00000u, quon::PendingStepPattern(type->Row().setupSteps));
        EXPECT_FALSE(record->IsReady());
        EXPECT_TRUE(record->ProceedSetup(nullptr, fixture.system.get()));
        EXPECT_TRUE(record->IsReady());
        ASSERT_NE(record->instance, nullptr);  // the set-up did not fail
        auto* instance = static_cast<quon::DisplaysetInstance*>(record->instance);
        quon::DrawItem items[2];
        EXPECT_EQ(instance->CopyDrawItems(quon::DrawCategoryOpaque, 0.0f, items, 2), 0u);
        record->Release(nullptr, fixture.system.get());
    }
}

} // namespace displayset_catalogue_test
