// RegisterAllTypeInfos: the whole registration sequence against a real registry.
//
// Type infos are function-local statics that live for the whole test program, like in the
// game: each option-dependent form keeps the values of its first construction, so tests
// in this program pass only the start-up options or none; other options run in a child.

#include "engine/core/catalogue/register_all_type_infos.h"

#include "engine/core/object/null_type_info.h"
#include "engine/core/object/object_record.h"
#include "engine/core/catalogue/type_info_placeholder.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace register_all_type_infos_test {

namespace {

using quon::STypeCatalogueStep;

constexpr std::uint32_t kModelDataHash = 0xF87C8956u;
const std::uint32_t kStaticScreenLayoutHash = quon::TypePathHash("TypeInfo::RenderNode::3D::StaticScreenLayout");
const std::uint32_t kPostEffectApplyHash = quon::TypePathHash("TypeInfo::RenderNode::PostEffect::Apply");

template <class T>
std::pair<std::uint32_t, std::uint32_t> Values(quon::CQuonSystem* system, std::uint32_t hash) {
    auto* type = dynamic_cast<T*>(system->GetTypeInfo(hash));
    if (type == nullptr) return {~0u, ~0u};
    return {type->GetCreationValue(0), type->GetCreationValue(1)};
}

class RegisterAllTypeInfosTest : public ::testing::Test {
protected:
    bool RegisterAll(const quon::TypeRegistrationOptions* options, std::uint32_t capacity = 2048) {
        EXPECT_TRUE(fixture.system->BeginTypeRegistration(capacity));
        return quon::RegisterAllTypeInfos(fixture.system.get(), nullptr, options);
    }
    test::QuonSystemFixture fixture;
    const quon::TypeRegistrationOptions startup{1, 0, 1};
};

TEST_F(RegisterAllTypeInfosTest, StartupOptionsRegisterEveryCatalogueTypeAsItsRow) {
    ASSERT_TRUE(fixture.system->BeginTypeRegistration(2048));
    ASSERT_TRUE(quon::RegisterDebugLogWriterTypeInfo(fixture.system.get()));
    ASSERT_TRUE(quon::RegisterAllTypeInfos(fixture.system.get(), nullptr, &startup));
    EXPECT_EQ(fixture.system->GetTypeCount(), 1u + quon::kTypeCatalogueTypeInfoCount);
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    quon::CQuonSystem* system = fixture.system.get();

    for (const STypeCatalogueStep& step : quon::TypeCatalogue()) {
        if (step.kind == quon::E_StepShaderKinds) continue;
        quon::ITypeInfo* type = system->GetTypeInfo(step.hash);
        ASSERT_NE(type, nullptr) << step.path;
        EXPECT_EQ(type->GetHash(), step.hash) << step.path;
        const char* name = nullptr;
        type->GetName(&name);
        EXPECT_STREQ(name, step.Name()) << step.path;
        EXPECT_EQ(type->IsNullType(), step.flavour == quon::E_FlavourNull) << step.path;
        ASSERT_EQ(type->GetParentCount(), step.ParentCount()) << step.path;
        for (std::uint32_t i = 0; i < step.ParentCount(); ++i) {
            EXPECT_EQ(type->GetParentHash(i), step.parents[i]) << step.path;
            EXPECT_NE(system->GetTypeInfo(type->GetParentHash(i)), nullptr) << step.path;  // the sequence's own
        }
        if (step.kind == quon::E_StepFolder) {
            const char* description = nullptr;
            type->GetDescription(&description);
            EXPECT_STREQ(description, "") << step.path;
        }
    }
    for (const quon::SShaderKindEntry& kind : quon::ShaderKinds()) {
        quon::ITypeInfo* type = system->GetTypeInfo(kind.hash);
        ASSERT_NE(type, nullptr) << kind.path;
        EXPECT_EQ(type->GetParentHash(0), quon::kShaderFolderTypeHash);
    }
    // The registry rebuilds every path through the first parents to the type's own hash,
    // but for the one type whose registered hash is a quoted number.
    const std::uint32_t kQuoted = 0x7C39222Bu;
    for (const STypeCatalogueStep& step : quon::TypeCatalogue()) {
        if (step.kind == quon::E_StepShaderKinds) continue;
        const std::uint32_t rebuilt = quon::ComputeTypePathHash(system->GetTypeInfo(step.hash), system);
        if (step.hash == kQuoted) {
            EXPECT_EQ(rebuilt, quon::TypePathHash(step.path));
        } else {
            EXPECT_EQ(rebuilt, step.hash) << step.path;
        }
    }

    // The option-dependent types with the start-up options.
    EXPECT_EQ(Values<quon::CResourceTypeInfoPlaceholder>(system, kModelDataHash).first, 1u);
    EXPECT_EQ(Values<quon::CRenderNodeTypeInfoPlaceholder>(system, kPostEffectApplyHash),
              std::make_pair(0u, 1u));
    EXPECT_EQ(Values<quon::CRenderNodeTypeInfoPlaceholder>(system, kStaticScreenLayoutHash),
              std::make_pair(1u, 0u));
}

TEST_F(RegisterAllTypeInfosTest, NullOptionsRegisterTheDefaultForms) {
    ASSERT_TRUE(RegisterAll(nullptr));
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    quon::CQuonSystem* system = fixture.system.get();
    EXPECT_EQ(Values<quon::CResourceTypeInfoPlaceholder>(system, kModelDataHash).first, 0u);
    EXPECT_EQ(Values<quon::CRenderNodeTypeInfoPlaceholder>(system, kPostEffectApplyHash),
              std::make_pair(0u, 1u));
    EXPECT_EQ(Values<quon::CRenderNodeTypeInfoPlaceholder>(system, kStaticScreenLayoutHash),
              std::make_pair(1u, 0u));
}

// Registers with {0, 7, 9} and exits 0 when the three option-dependent types took them.
[[noreturn]] void RunWithOwnOptionsAndExit() {
    test::QuonSystemFixture fixture;
    const quon::TypeRegistrationOptions options{0, 7, 9};
    bool ok = fixture.system->BeginTypeRegistration(2048) &&
              quon::RegisterAllTypeInfos(fixture.system.get(), nullptr, &options) &&
              fixture.system->CloseTypeRegistration();
    quon::CQuonSystem* system = fixture.system.get();
    ok = ok && Values<quon::CResourceTypeInfoPlaceholder>(system, kModelDataHash).first == 0;
    ok = ok && Values<quon::CRenderNodeTypeInfoPlaceholder>(system, kPostEffectApplyHash) == std::make_pair(7u, 9u);
    ok = ok && Values<quon::CRenderNodeTypeInfoPlaceholder>(system, kStaticScreenLayoutHash) == std::make_pair(9u, 0u);
    std::_Exit(ok ? 0 : 1);
}

TEST_F(RegisterAllTypeInfosTest, OptionsWithoutTheModelBitTakeTheRenderNodeValuesFromTheWords) {
    // A fresh process, so these forms are built with these values.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWithOwnOptionsAndExit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(RegisterAllTypeInfosTest, TheTwoFormsOfOneTypeShareItsPath) {
    ASSERT_TRUE(fixture.system->BeginTypeRegistration(8));
    EXPECT_TRUE(quon::RegisterModelDataTypeInfo(fixture.system.get(), 1));
    EXPECT_FALSE(quon::RegisterModelDataTypeInfoDefault(fixture.system.get()));  // a duplicate
    EXPECT_EQ(fixture.system->GetTypeCount(), 1u);
}

TEST_F(RegisterAllTypeInfosTest, AStepRunsOnlyForItsOwnRowAndOnlyOnce) {
    ASSERT_TRUE(fixture.system->BeginTypeRegistration(8));
    const quon::STypeStepArguments arguments;
    const STypeCatalogueStep& root = quon::TypeCatalogue()[0];
    const STypeCatalogueStep copy = root;  // same contents, not a catalogue row
    EXPECT_FALSE(quon::RunTypeCatalogueStep(fixture.system.get(), copy, arguments));
    EXPECT_TRUE(quon::RunTypeCatalogueStep(fixture.system.get(), root, arguments));
    EXPECT_FALSE(quon::RunTypeCatalogueStep(fixture.system.get(), root, arguments));  // the same object again
    EXPECT_EQ(fixture.system->GetTypeCount(), 1u);
}

TEST_F(RegisterAllTypeInfosTest, SecondRunFailsAtItsFirstStepAndRegistersNothing) {
    ASSERT_TRUE(RegisterAll(&startup));
    const std::uint32_t count = fixture.system->GetTypeCount();
    EXPECT_FALSE(quon::RegisterAllTypeInfos(fixture.system.get(), nullptr, &startup));
    EXPECT_EQ(fixture.system->GetTypeCount(), count);
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    EXPECT_FALSE(quon::RegisterAllTypeInfos(fixture.system.get(), nullptr, &startup));
    EXPECT_EQ(fixture.system->GetTypeCount(), count);
}

TEST_F(RegisterAllTypeInfosTest, FullRegistryStopsAtTheStepThatMeetsIt) {
    EXPECT_FALSE(RegisterAll(&startup, 100));
    EXPECT_EQ(fixture.system->GetTypeCount(), 100u);
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    const auto steps = quon::TypeCatalogue();
    EXPECT_NE(fixture.system->GetTypeInfo(steps[99].hash), nullptr);
    EXPECT_EQ(fixture.system->GetTypeInfo(steps[100].hash), nullptr);
}

TEST_F(RegisterAllTypeInfosTest, RefusedStepEndsTheRunAndKeepsEarlierTypes) {
    const auto steps = quon::TypeCatalogue();
    const STypeCatalogueStep& taken = steps[50];
    static test::TestType squatter("Squatter", taken.hash, {quon::kRootTypeHash});
    ASSERT_TRUE(fixture.system->BeginTypeRegistration(2048));
    ASSERT_TRUE(quon::RegisterTypeInfo(fixture.system.get(), taken.hash, &squatter));
    EXPECT_FALSE(quon::RegisterAllTypeInfos(fixture.system.get(), nullptr, &startup));
    EXPECT_EQ(fixture.system->GetTypeCount(), 1u + 50u);
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    EXPECT_EQ(fixture.system->GetTypeInfo(taken.hash), &squatter);
    EXPECT_NE(fixture.system->GetTypeInfo(steps[49].hash), nullptr);
    EXPECT_EQ(fixture.system->GetTypeInfo(steps[51].hash), nullptr);
}

// A subsystem above engine/core replaces one placeholder with its own type info.
test::TestType* g_installedType = nullptr;
bool InstalledStep(quon::CQuonSystem* system, const STypeCatalogueStep& step, const quon::STypeStepArguments&) {
    return quon::RegisterTypeInfo(system, step.hash, g_installedType);
}

TEST_F(RegisterAllTypeInfosTest, InstalledStepReplacesThePlaceholderInPlace) {
    const std::uint32_t bank = quon::TypePathHash("TypeInfo::Object::Sound::Bank");
    static test::TestType real("Bank", bank, {quon::TypePathHash("TypeInfo::Object::Sound")});
    g_installedType = &real;
    ASSERT_TRUE(quon::SetTypeRegistrationStep(bank, &InstalledStep));
    EXPECT_EQ(quon::GetInstalledTypeRegistrationStep(bank), &InstalledStep);
    const bool ok = RegisterAll(&startup);
    ASSERT_TRUE(quon::SetTypeRegistrationStep(bank, nullptr));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    EXPECT_EQ(fixture.system->GetTypeInfo(bank), &real);
    EXPECT_EQ(fixture.system->GetTypeCount(), quon::kTypeCatalogueTypeInfoCount);
    EXPECT_FALSE(quon::SetTypeRegistrationStep(0x12345678u, &InstalledStep));
}

// The graphics layer installs its own step for the shader-kinds row, which has no hash.
std::uint32_t g_shaderKindStepRuns = 0;
bool InstalledShaderKindStep(quon::CQuonSystem* system) {
    ++g_shaderKindStepRuns;
    static test::TestType kind("First", quon::ShaderKinds()[0].hash, {quon::kShaderFolderTypeHash});
    return quon::RegisterTypeInfo(system, kind.GetHash(), &kind);
}

// Registers the catalogue into a fresh registry with the start-up options (one registry at a
// time: the fixture owns the process-wide services).
bool RegisterIntoFreshRegistry(const std::function<void(quon::CQuonSystem*)>& check) {
    test::QuonSystemFixture fixture;
    const quon::TypeRegistrationOptions startup{1, 0, 1};
    EXPECT_TRUE(fixture.system->BeginTypeRegistration(2048));
    const bool ok = quon::RegisterAllTypeInfos(fixture.system.get(), nullptr, &startup);
    fixture.system->CloseTypeRegistration();
    check(fixture.system.get());
    return ok;
}

TEST(RegisterAllTypeInfos, InstalledShaderKindStepRunsInPlaceOfThePlaceholders) {
    const std::uint32_t first = quon::ShaderKinds()[0].hash;
    const std::uint32_t second = quon::ShaderKinds()[1].hash;
    quon::SetShaderKindRegistrationStep(&InstalledShaderKindStep);
    EXPECT_EQ(quon::GetShaderKindRegistrationStep(), &InstalledShaderKindStep);
    const bool ok = RegisterIntoFreshRegistry([&](quon::CQuonSystem* system) {
        ASSERT_NE(system->GetTypeInfo(first), nullptr);
        EXPECT_EQ(dynamic_cast<quon::CTypeInfoPlaceholder*>(system->GetTypeInfo(first)), nullptr);
        EXPECT_EQ(system->GetTypeInfo(second), nullptr) << "no placeholder beside the installed step";
        EXPECT_EQ(system->GetTypeCount(), quon::kTypeCatalogueTypeInfoCount - quon::kShaderKindCount + 1u);
    });
    quon::SetShaderKindRegistrationStep(nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(g_shaderKindStepRuns, 1u);

    // Null puts the placeholders back.
    EXPECT_EQ(quon::GetShaderKindRegistrationStep(), nullptr);
    EXPECT_TRUE(RegisterIntoFreshRegistry([&](quon::CQuonSystem* system) {
        EXPECT_NE(dynamic_cast<quon::CTypeInfoPlaceholder*>(system->GetTypeInfo(second)), nullptr);
        EXPECT_EQ(system->GetTypeCount(), quon::kTypeCatalogueTypeInfoCount);
    }));
    EXPECT_EQ(g_shaderKindStepRuns, 1u);

    // An installed step that refuses ends the registration.
    quon::SetShaderKindRegistrationStep([](quon::CQuonSystem*) { return false; });
    const bool refused = RegisterIntoFreshRegistry([](quon::CQuonSystem*) {});
    quon::SetShaderKindRegistrationStep(nullptr);
    EXPECT_FALSE(refused);
}

TEST_F(RegisterAllTypeInfosTest, PlaceholdersMakeEmptyInstancesThatAreReadyAtOnce) {
    ASSERT_TRUE(RegisterAll(&startup));
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    quon::CQuonSystem* system = fixture.system.get();

    auto* object = dynamic_cast<quon::CTypeInfoPlaceholder*>(
        system->GetTypeInfo(quon::TypePathHash("TypeInfo::Object::3D::Placeable::Light::Point")));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetParentCount(), 2u);
    EXPECT_EQ(object->GetParentHash(1), 0x6FF0B438u);  // Chain
    EXPECT_EQ(object->GetParentHash(2), 0u);
    quon::CObjectRecord* record = system->CreateObject(nullptr, object, nullptr, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsReady());
    EXPECT_EQ(record->instance, quon::CTypeInfoPlaceholder::EmptyInstance());
    EXPECT_TRUE(record->ProceedSetup(nullptr, system));
    record->Release(nullptr, system);

    auto* resource = dynamic_cast<quon::CResourceTypeInfoPlaceholder*>(
        system->GetTypeInfo(quon::TypePathHash("TypeInfo::Resource::JXGL::G1AFile")));
    ASSERT_NE(resource, nullptr);
    void* data = resource->Load(nullptr, nullptr);
    EXPECT_NE(data, nullptr);
    resource->Release(nullptr, data);

    auto* taskNode = dynamic_cast<quon::CTaskNodeTypeInfoPlaceholder*>(
        system->GetTypeInfo(quon::TypePathHash("TypeInfo::TaskNode::Util::FrameSync")));
    ASSERT_NE(taskNode, nullptr);
    quon::ITaskNode* node = taskNode->CreateNode(nullptr, system, nullptr, 1);
    ASSERT_NE(node, nullptr);
    std::uint8_t error = 0;
    EXPECT_TRUE(node->SetupStep(nullptr, system, &error));
    taskNode->DestroyNode(nullptr, system, node);

    auto* renderNode = dynamic_cast<quon::CRenderNodeTypeInfoPlaceholder*>(
        system->GetTypeInfo(quon::TypePathHash("TypeInfo::RenderNode::3D::SSAO")));
    ASSERT_NE(renderNode, nullptr);
    quon::IRenderNodeInstance* instance = renderNode->CreateNode(nullptr, system, nullptr, 1);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->SetupStep(nullptr, system, &error));
    EXPECT_EQ(error, 0);
    renderNode->DestroyNode(nullptr, system, instance);

    quon::ITypeInfo* hostFunction =
        system->GetTypeInfo(quon::TypePathHash("TypeInfo::Object::Script::HostFunction::quon::math::SqrtV"));
    ASSERT_NE(hostFunction, nullptr);
    EXPECT_TRUE(hostFunction->IsNullType());
    quon::PropertyDescriptor descriptor;
    EXPECT_EQ(hostFunction->GetDescriptors(&descriptor, 1, 0), 0u);
}

} // namespace

}  // namespace register_all_type_infos_test
