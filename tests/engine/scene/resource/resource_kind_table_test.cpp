// The 48 engine resource kinds after the start-up installs: each catalogue row registers a
// real type info (no placeholder) whose path hash, ancestors, descriptors and direct-read
// answer are the kind's.

#include "engine/scene/resource/engine_resource_types.h"
#include "engine/scene/resource/resource_kind.h"

#include "engine/core/catalogue/register_all_type_infos.h"
#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/catalogue/type_info_placeholder.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/scene/bind_table/bind_table_types.h"
#include "engine/scene/bind_table/texture_bind_table_types.h"
#include "engine/scene/image/tga_file.h"
#include "engine/scene/setting/model_data_type.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace resource_kind_table_test {

struct SExpectedProperty {
    const char* name;
    std::uint32_t typeCode;
};

std::vector<SExpectedProperty> ExpectedProperties(const std::string& kind) {
    if (kind == "G1AFile") return {{"OIDResourceNameHash", 0x5000001}, {"AnimationDataFormat", 0x5000001}};
    if (kind == "ModelData")
        return {{"OIDResourceNameHash", 0x5000001}, {"EnableModelGroupBuffer", 0x5000001}, {"ShadowCasterAlphaThreshold", 0x4000001}};
    if (kind == "TexContext") return {{"ZeroLevel", 0x5000001}, {"CeilPower", 0x5000001}};
    if (kind == "EffectData") return {{"EFPLResourceNameHash", 0x5000001}};
    if (kind == "MotionData") return {{"OIDResourceNameHash", 0x5000001}};
    return {};
}

TEST(ResourceKindTable, EveryKindRegistersItsRealTypeInfoWithItsPathAncestorsAndDescriptors) {
    ASSERT_EQ(quon::ResourceKinds().size(), 48u);
    test::QuonSystemFixture fixture;
    quon::InstallEngineResourceTypeRegistrationSteps();
    quon::InstallBindTableTypeRegistrationSteps();
    quon::InstallModelDataTypeRegistrationStep();
    quon::InstallTgaFileTypeRegistrationStep();
    quon::InstallTextureBindTableTypeRegistrationSteps();
    const quon::TypeRegistrationOptions startup{1, 0, 1};
    ASSERT_TRUE(fixture.system->BeginTypeRegistration(2048));
    const bool registered = quon::RegisterAllTypeInfos(fixture.system.get(), nullptr, &startup);
    quon::RemoveEngineResourceTypeRegistrationSteps();
    quon::RemoveBindTableTypeRegistrationSteps();
    quon::RemoveModelDataTypeRegistrationStep();
    quon::SetTypeRegistrationStep(quon::GetTextureBindTableBinaryFileTypeInfo()->GetHash(), nullptr);
    quon::SetTypeRegistrationStep(quon::GetTextureBindTableCsvFileTypeInfo()->GetHash(), nullptr);
    quon::SetTypeRegistrationStep(quon::GetTgaFileTypeInfo()->GetHash(), nullptr);
    ASSERT_TRUE(registered);
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());

    for (const quon::SResourceKind& kind : quon::ResourceKinds()) {
        SCOPED_TRACE(kind.name);
        const std::string folder = std::string("TypeInfo::Resource::") + kind.folder;
        const std::uint32_t hash = quon::TypePathHash((folder + "::" + kind.name).c_str());
        EXPECT_EQ(quon::ResourceKindHash(kind), hash);
        const quon::STypeCatalogueStep* row = quon::FindCatalogueStep(hash);
        ASSERT_NE(row, nullptr) << "the catalogue has the kind's path";
        auto* type = dynamic_cast<quon::IResourceTypeInfo*>(fixture.system->GetTypeInfo(hash));
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(dynamic_cast<quon::CResourceTypeInfoPlaceholder*>(type), nullptr) << "the real type info took the row";
        EXPECT_EQ(quon::ComputeTypePathHash(type, fixture.system.get()), hash);
        const char* name = nullptr;
        EXPECT_STREQ(*type->GetName(&name), kind.name);

        std::vector<std::uint32_t> parents{quon::TypePathHash(folder.c_str())};
        if (kind.csv) parents.push_back(quon::TypePathHash("TypeInfo::Resource::General::CSVFile"));
        if (kind.group != nullptr) parents.push_back(quon::TypePathHash((std::string("TypeInfo::Resource::JXGL::") + kind.group).c_str()));
        ASSERT_EQ(type->GetParentCount(), parents.size());
        ASSERT_EQ(row->ParentCount(), parents.size());
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t expected = i < parents.size() ? parents[i] : 0;
            EXPECT_EQ(type->GetParentHash(i), expected) << i;
            EXPECT_EQ(row->parents[i], expected) << i;
        }
        EXPECT_EQ(type->GetParentHash(7), 0u);

        const std::vector<SExpectedProperty> expected = ExpectedProperties(kind.name);
        quon::PropertyDescriptor out[4];
        ASSERT_EQ(type->GetDescriptors(out, 4, 0), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(out[i].typeCode, expected[i].typeCode) << expected[i].name;
            EXPECT_EQ(out[i].nameHash, quon::TypePathHash(expected[i].name));
            EXPECT_STREQ(out[i].name, expected[i].name);
            quon::PropertyDescriptor found;
            EXPECT_TRUE(type->FindDescriptor(quon::TypePathHash(expected[i].name), &found));
            EXPECT_EQ(found.typeCode, expected[i].typeCode);
        }
        if (!expected.empty()) {
            EXPECT_EQ(type->GetDescriptors(out, 4, 1), expected.size() - 1);
        }

        const bool direct = std::strcmp(kind.name, "StreamData") == 0 || std::strcmp(kind.name, "StreamAssetData") == 0;
        EXPECT_EQ(type->ResourceQuery(), direct) << "ReadsFileDirectly";
        EXPECT_EQ(type->GetInstanceAllocator2(fixture.system.get()), nullptr);
        EXPECT_EQ(type->GetScratchAllocator2(fixture.system.get()), nullptr);
    }
    auto* model = dynamic_cast<quon::CModelDataTypeInfo*>(fixture.system->GetTypeInfo(quon::kModelDataResourceTypeHash));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetModelGroupBufferOff(), 1u) << "the start-up options turn model group buffers off";
}

} // namespace resource_kind_table_test
