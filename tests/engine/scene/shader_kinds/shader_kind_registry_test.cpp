// The 3D shader kind registry: the 128 kinds registered in table order under their type
// path hashes, a second registration refused at its first kind, a kind refused by a taken
// hash stopping the rest, and what a kind's type info answers about itself.

#include "engine/scene/shader_kinds/shader_kind_registry.h"
#include "engine/scene/shader_kinds/shader_kind_type_info.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace shader_kind_registry_test {

using quon::impl_jxgl::C3DShaderKindTypeInfo;

TEST(ShaderKindRegistry, RegistersEveryKindOnceInTableOrder) {
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    ASSERT_TRUE(system->BeginTypeRegistration(512));
    ASSERT_TRUE(quon::impl_jxgl::Register3DShaderKinds(system));
    EXPECT_EQ(system->GetTypeCount(), 128u);
    EXPECT_FALSE(quon::impl_jxgl::Register3DShaderKinds(system)) << "\"Standard\" is taken";
    EXPECT_EQ(system->GetTypeCount(), 128u) << "nothing more registered";
    ASSERT_TRUE(system->CloseTypeRegistration());

    const struct {
        const char* name;
        std::uint32_t hash;
    } known[] = {{"Standard", 0x840460B9u}, {"BlendMap", 0x2A3145EBu}};
    for (const auto& k : known) {
        quon::ITypeInfo* type = system->GetTypeInfo(k.hash);
        ASSERT_NE(type, nullptr) << k.name;
        const char* name = nullptr;
        type->GetName(&name);
        EXPECT_STREQ(name, k.name);
    }
    for (std::uint32_t i = 0; i < 128; ++i) {
        C3DShaderKindTypeInfo* kind = quon::impl_jxgl::Get3DShaderKindTypeInfo(i);
        const char* name = nullptr;
        kind->GetName(&name);
        const std::string path = std::string("TypeInfo::Object::Render::State::3D::Shader::") + name;
        EXPECT_EQ(kind->GetHash(), quon::TypePathHash(path.c_str())) << path;
        EXPECT_EQ(system->GetTypeInfo(kind->GetHash()), kind);
    }
    EXPECT_EQ(quon::impl_jxgl::Get3DShaderKindTypeInfo(128), nullptr);
}

TEST(ShaderKindRegistry, AKindWhoseHashIsTakenStopsTheRest) {
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    ASSERT_TRUE(system->BeginTypeRegistration(512));
    C3DShaderKindTypeInfo* third = quon::impl_jxgl::Get3DShaderKindTypeInfo(2);
    static C3DShaderKindTypeInfo squatter("Squatter", third->GetHash());  // outlives the system
    ASSERT_TRUE(quon::RegisterTypeInfo(system, third->GetHash(), &squatter));
    EXPECT_FALSE(quon::impl_jxgl::Register3DShaderKinds(system));
    EXPECT_EQ(system->GetTypeCount(), 3u) << "the squatter and the two kinds before it; none after";
}

TEST(ShaderKindTypeInfo, NamesItsParentAndItsTwoProperties) {
    C3DShaderKindTypeInfo* kind = quon::impl_jxgl::Get3DShaderKindTypeInfo(13);
    const char* name = nullptr;
    kind->GetName(&name);
    EXPECT_STREQ(name, "PhysicallyBasedStandardHighPrioRefraction") << "the full name, not a short form";
    EXPECT_EQ(kind->GetParentCount(), 1u);
    EXPECT_EQ(kind->GetParentHash(0), 0xADC31EB6u);
    EXPECT_EQ(kind->GetParentHash(1), 0u);

    quon::PropertyDescriptor d[3];
    EXPECT_EQ(kind->GetDescriptors(d, 3, 0), 2u);
    EXPECT_EQ(d[0].typeCode, 0x5000001u);
    EXPECT_EQ(d[0].nameHash, 0x193025DFu);
    EXPECT_STREQ(d[0].name, "G1SFileResourceHash");
    EXPECT_EQ(d[1].typeCode, 0x5000000u);
    EXPECT_EQ(d[1].nameHash, quon::TypePathHash("JXGL3DShaderRenderStateObjectHash"));
    EXPECT_EQ(reinterpret_cast<const void*>(d[0].annotation), C3DShaderKindTypeInfo::GetTypeData());
    EXPECT_EQ(*static_cast<const std::uint64_t*>(C3DShaderKindTypeInfo::GetTypeData()), 0u);
    quon::PropertyDescriptor one;
    EXPECT_EQ(kind->GetDescriptors(&one, 1, 1), 1u);
    EXPECT_STREQ(one.name, "JXGL3DShaderRenderStateObjectHash");
    EXPECT_EQ(kind->GetDescriptors(&one, 1, 2), 0u);
}

} // namespace shader_kind_registry_test
