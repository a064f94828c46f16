// The start-up install of the script layer's types into the type catalogue: after it, the
// whole start-up registration publishes the very type infos the script layer's own
// registration functions build, never a stand-in, for every one of them.

#include "engine/script/code/script_type_install.h"

#include "engine/core/catalogue/register_all_type_infos.h"
#include "engine/core/catalogue/type_info_placeholder.h"
#include "engine/script/code/script_parameter.h"
#include "engine/script/code/script_parameter_map.h"
#include "engine/script/host/host_function_table.h"
#include "engine/script/host/script_intrinsics.h"
#include "engine/script/host/script_type_step.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>

namespace script_type_install_test {

namespace {

// Whether `type` is one of the catalogue's stand-ins for a type no subsystem supplied.
bool IsPlaceholder(quon::ITypeInfo* type) {
    return dynamic_cast<quon::CTypeInfoPlaceholder*>(type) != nullptr ||
           dynamic_cast<quon::CResourceTypeInfoPlaceholder*>(type) != nullptr ||
           dynamic_cast<quon::CTaskNodeTypeInfoPlaceholder*>(type) != nullptr ||
           dynamic_cast<quon::CRenderNodeTypeInfoPlaceholder*>(type) != nullptr ||
           dynamic_cast<quon::CNullTypeInfoPlaceholder*>(type) != nullptr;
}

// What the script layer's own registration functions publish, by catalogue row: each row's
// hash with the type info registered under it.
std::map<std::uint32_t, quon::ITypeInfo*> TypesTheScriptLayerBuilds() {
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    EXPECT_TRUE(system->BeginTypeRegistration(2048));
    EXPECT_TRUE(quon::RegisterTypeInfo(system, quon::kRootTypeHash, &fixture.root));
    EXPECT_TRUE(quon::RegisterTypeInfo(system, quon::kObjectTypeHash, &fixture.object));
    EXPECT_TRUE(quon::RegisterScriptFolderTypeInfos(system));
    EXPECT_TRUE(quon::RegisterHostFunctionTable(system));
    EXPECT_TRUE(quon::RegisterScriptDeclarationTypeInfos(system));
    EXPECT_TRUE(quon::RegisterTimelineFolderTypeInfo(system));
    EXPECT_TRUE(quon::RegisterFrameObjectTypeInfo(system));
    EXPECT_TRUE(quon::RegisterParallelObjectTypeInfo(system));
    EXPECT_TRUE(quon::RegisterMap2DObjectTypeInfo(system));
    EXPECT_TRUE(quon::RegisterTimelineScriptObjectTypeInfo(system));
    EXPECT_TRUE(system->CloseTypeRegistration());
    std::map<std::uint32_t, quon::ITypeInfo*> built;
    for (const quon::STypeCatalogueStep& step : quon::TypeCatalogue()) {
        if (step.kind == quon::E_StepShaderKinds || step.hash == quon::kRootTypeHash ||
            step.hash == quon::kObjectTypeHash) {
            continue;
        }
        if (quon::ITypeInfo* type = system->GetTypeInfo(step.hash)) built[step.hash] = type;
    }
    return built;  // the fixture's shutdown detaches them for the next registry
}

TEST(ScriptTypeInstall, TheStartupRegistrationPublishesEveryBuiltScriptTypeNotAPlaceholder) {
    const std::map<std::uint32_t, quon::ITypeInfo*> built = TypesTheScriptLayerBuilds();
    // Every type the script layer builds has a catalogue row and an installed step.
    EXPECT_EQ(built.size(), quon::ScriptTypeSteps().size() + quon::kHostFunctionCount);

    EXPECT_EQ(quon::InstallScriptTypeRegistrationSteps(), quon::ScriptTypeSteps().size() + quon::kHostFunctionCount);
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    ASSERT_TRUE(system->BeginTypeRegistration(2048));
    const quon::TypeRegistrationOptions startup{1, 0, 1};
    ASSERT_TRUE(quon::RegisterAllTypeInfos(system, nullptr, &startup));
    ASSERT_TRUE(system->CloseTypeRegistration());

    std::uint32_t real = 0;
    std::uint32_t placeholders = 0;
    std::uint32_t scriptPlaceholders = 0;
    for (const quon::STypeCatalogueStep& step : quon::TypeCatalogue()) {
        if (step.kind == quon::E_StepShaderKinds) continue;
        quon::ITypeInfo* type = system->GetTypeInfo(step.hash);
        ASSERT_NE(type, nullptr) << step.path;
        const bool placeholder = IsPlaceholder(type);
        (placeholder ? placeholders : real) += 1;
        if (placeholder && step.kind == quon::E_StepScriptType) ++scriptPlaceholders;
        const auto it = built.find(step.hash);
        if (it == built.end()) continue;
        EXPECT_FALSE(placeholder) << step.path << ": built by the script layer, registered as a placeholder";
        EXPECT_EQ(type, it->second) << step.path << ": not the script layer's own type info";
        EXPECT_EQ(type->GetParentHash(0), step.parents[0]) << step.path;
    }
    std::cout << "type catalogue rows: " << real << " real type infos, " << placeholders << " placeholders ("
              << scriptPlaceholders << " of them script types)\n";
    RecordProperty("real_rows", static_cast<int>(real));
    RecordProperty("placeholder_rows", static_cast<int>(placeholders));
    quon::RemoveScriptTypeRegistrationSteps();
}

TEST(ScriptTypeInstall, RemovingTheStepsGivesTheRowsTheirDefaultsBack) {
    quon::InstallScriptTypeRegistrationSteps();
    quon::RemoveScriptTypeRegistrationSteps();
    for (const quon::SScriptTypeStep& entry : quon::ScriptTypeSteps()) {
        EXPECT_EQ(quon::GetInstalledTypeRegistrationStep(entry.hash), nullptr) << std::hex << entry.hash;
    }
    for (const quon::SHostFunctionRow& row : quon::HostFunctionTable()) {
        EXPECT_EQ(quon::GetInstalledTypeRegistrationStep(row.typePathHash), nullptr) << row.fullName;
    }
}

} // namespace

}  // namespace script_type_install_test
