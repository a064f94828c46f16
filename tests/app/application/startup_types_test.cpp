// The start-up type registration: the whole chain against a real registry, with the script
// layer's own type infos in their catalogue rows, and a registry left closed when it fails.

#include "app/application/startup_types.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/data/rig/rig_native_function.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/object/null_type_info.h"
#include "engine/scene/shader_kinds/shader_kind_registry.h"
#include "engine/scene/shader_kinds/shader_kind_type_info.h"
#include "engine/script/code/script_code.h"
#include "engine/script/code/script_parameter.h"
#include "engine/script/code/script_parameter_map.h"
#include "engine/script/host/host_function_table.h"
#include "engine/scene/anim/player/animation_types.h"
#include "engine/scene/object/scene_object_types.h"
#include "engine/scene/placeable/empty_type_info.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace startup_types_test {

namespace {

TEST(StartupTypes, RegistersTheCatalogueWithTheScriptTypesAndClosesTheRegistry) {
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    ASSERT_TRUE(RegisterStartupTypeInfos(system, nullptr));
    EXPECT_EQ(system->GetState() & quon::kStateRegistrationOpen, 0u) << "closed";
    // The debug-log type, every catalogued type, the script code type and the seven rig
    // functions: 1412 with the game's catalogue.
    EXPECT_EQ(system->GetTypeCount(), 1u + quon::kTypeCatalogueTypeInfoCount + 1u + 7u);
    EXPECT_EQ(system->GetTypeCount(), 1412u);
    for (const char* name : quon::kRealtimeRigFunctionNames) {
        const std::uint32_t hash =
            quon::TypePathHash(std::string("TypeInfo::Object::Animation::RTRig::NativeFunction::") + name);
        quon::ITypeInfo* type = system->GetTypeInfo(hash);
        ASSERT_NE(type, nullptr) << name;
        EXPECT_EQ(type->GetParentHash(0), quon::kRigNativeFunctionTypeHash) << name;
    }
    EXPECT_NE(system->GetTypeInfo(quon::kDebugLogWriterTypeHash), nullptr);
    EXPECT_NE(system->GetTypeInfo(quon::kCodeTypeHash), nullptr);
    // The script layer's own type infos, not the catalogue's stand-ins.
    EXPECT_EQ(system->GetTypeInfo(quon::kFrameTypeHash), quon::GetFrameObjectTypeInfo());
    EXPECT_EQ(system->GetTypeInfo(quon::kMap2DTypeHash), quon::GetMap2DObjectTypeInfo());
    const quon::SHostFunctionRow& row = quon::HostFunctionTable()[0];
    EXPECT_EQ(system->GetTypeInfo(row.typePathHash), row.TypeInfo());
    // The placeable types replace their rows too.
    EXPECT_EQ(system->GetTypeInfo(quon::kEmptyPlaceableTypeHash), quon::GetEmptyTypeInfo());
    EXPECT_EQ(system->GetTypeInfo(quon::kCoordinateTypeHash), quon::GetCoordinateTypeInfo());
    // So do the seventeen animation types.
    std::uint32_t animationTypes = 0;
    quon::ITypeInfo* const* animation = quon::GetAnimationTypeInfos(&animationTypes);
    for (std::uint32_t i = 0; i < animationTypes; ++i) {
        EXPECT_EQ(system->GetTypeInfo(animation[i]->GetHash()), animation[i]) << i;
    }
    // And the sixteen other scene object types.
    std::uint32_t sceneTypes = 0;
    quon::IObjectTypeInfo* const* scene = quon::GetSceneObjectTypeInfos(&sceneTypes);
    for (std::uint32_t i = 0; i < sceneTypes; ++i) EXPECT_EQ(system->GetTypeInfo(scene[i]->GetHash()), scene[i]) << i;
    // The shader-kinds row registers the graphics layer's real kinds.
    for (std::uint32_t i = 0; i < quon::kShaderKindCount; ++i) {
        quon::ITypeInfo* kind = quon::impl_jxgl::Get3DShaderKindTypeInfo(i);
        EXPECT_EQ(system->GetTypeInfo(quon::ShaderKinds()[i].hash), kind) << quon::ShaderKinds()[i].path;
    }
}

bool RefusingStep(quon::CQuonSystem*, const quon::STypeCatalogueStep&, const quon::STypeStepArguments&) { return false; }

TEST(StartupTypes, ARefusedStepLeavesTheRegistryClosed) {
    // The row of TypeInfo::Object::3D::View::CommonViewSetting, near the end of the bulk
    // registration, refuses.
    const quon::STypeCatalogueStep* refusing = quon::FindCatalogueStep(0xEF3D849Du);
    ASSERT_NE(refusing, nullptr);
    ASSERT_TRUE(quon::SetTypeRegistrationStep(refusing->hash, &RefusingStep));
    {
        test::QuonSystemFixture fixture;
        EXPECT_FALSE(RegisterStartupTypeInfos(fixture.system.get(), nullptr));
        EXPECT_EQ(fixture.system->GetState() & quon::kStateRegistrationOpen, 0u);
    }
    quon::SetTypeRegistrationStep(refusing->hash, nullptr);

    // A registry opened before cannot open again.
    test::QuonSystemFixture fixture;
    ASSERT_TRUE(fixture.system->BeginTypeRegistration(16));
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    EXPECT_FALSE(RegisterStartupTypeInfos(fixture.system.get(), nullptr));
    EXPECT_FALSE(RegisterStartupTypeInfos(nullptr, nullptr));
}

} // namespace

}  // namespace startup_types_test
