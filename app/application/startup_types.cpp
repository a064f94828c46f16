// The start-up type registration (see startup_types.h).

#include "app/application/startup_types.h"

#include "engine/core/catalogue/register_all_type_infos.h"
#include "engine/core/data/rig/rig_native_function.h"
#include "engine/core/object/null_type_info.h"
#include "engine/core/system/quon_system.h"
#include "engine/render/view/view_types.h"
#include "engine/scene/render_object/render_object_types.h"
#include "engine/scene/shader_kinds/shader_kind_registry.h"
#include "engine/scene/anim/player/animation_types.h"
#include "engine/scene/anim/script/animation_call_ins.h"
#include "engine/scene/frame/frame_type_install.h"
#include "engine/scene/object/scene_object_types.h"
#include "engine/scene/bind_table/bind_table_types.h"
#include "engine/scene/resource/engine_resource_types.h"
#include "engine/scene/setting/model_data_type.h"
#include "engine/scene/setting/setting_type_install.h"
#include "engine/script/code/script_code.h"
#include "engine/script/code/script_type_install.h"
#include "engine/scene/placeable/empty_type_info.h"
#include "platform/base/log.h"

#include <cstdint>
#include <string>

namespace {

// Registry capacity and bulk-registration options of the start-up.
constexpr std::uint32_t kStartupTypeCapacity = 2048;
constexpr quon::TypeRegistrationOptions kStartupTypeOptions{1, 0, 1};

bool RefuseStartupTypes(quon::CQuonSystem* system, const char* step) {
    platform::Log(platform::LogLevel::Error, std::string("start-up type registration: ") + step + " refused");
    system->CloseTypeRegistration();
    return false;
}

} // namespace

bool RegisterStartupTypeInfos(quon::CQuonSystem* system, quon::impl_jxgl::IApplication* application) {
    if (system == nullptr) return false;
    quon::InstallScriptTypeRegistrationSteps();
    quon::InstallPlaceableTypeRegistrationSteps();
    quon::InstallSettingTypeRegistrationSteps();
    quon::InstallFrameTypeRegistrationSteps();
    quon::InstallAnimationTypeRegistrationSteps();
    quon::InstallAnimationScriptCallIns();  // the Script and MotionGraph players run their scripts
    quon::InstallSceneObjectTypeRegistrationSteps();
    quon::impl_jxgl::InstallRenderObjectTypeRegistrationSteps();
    quon::InstallEngineResourceTypeRegistrationSteps();
    quon::InstallBindTableTypeRegistrationSteps();
    quon::InstallModelDataTypeRegistrationStep();
    quon::InstallViewTypeRegistrationSteps();
    quon::SetShaderKindRegistrationStep(&quon::impl_jxgl::Register3DShaderKinds);
    if (!system->BeginTypeRegistration(kStartupTypeCapacity)) {
        platform::Log(platform::LogLevel::Error, "start-up type registration: the registry cannot open");
        return false;
    }
    if (!quon::RegisterDebugLogWriterTypeInfo(system)) return RefuseStartupTypes(system, "the debug-log type");
    if (!quon::RegisterAllTypeInfos(system, application, &kStartupTypeOptions)) {
        return RefuseStartupTypes(system, "the catalogue registration");
    }
    if (!quon::RegisterCodeObjectTypeInfo(system)) return RefuseStartupTypes(system, "the script code type");
    if (!quon::RegisterRealtimeRigFunctions(system)) return RefuseStartupTypes(system, "the realtime rig functions");
    return system->CloseTypeRegistration();
}
