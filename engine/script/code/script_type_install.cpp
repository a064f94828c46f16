// The start-up install of the script layer's types into the type catalogue (see
// script_type_install.h).

#include "engine/script/code/script_type_install.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/script/code/script_parameter.h"
#include "engine/script/code/script_parameter_map.h"
#include "engine/script/host/host_function_registry.h"
#include "engine/script/host/host_function_table.h"
#include "engine/script/host/script_enum.h"
#include "engine/script/host/script_intrinsics.h"
#include "engine/script/host/script_struct.h"
#include "engine/script/host/script_type_step.h"
#include "engine/script/math/install_math_host_functions.h"

#include <vector>

namespace quon {

namespace {

// The types built outside the declaration tables: folders and the parameter objects.
constexpr SScriptTypeStep kSingleTypeSteps[] = {
    {kScriptFolderTypeHash, &ScriptTypeCatalogueStep<&RegisterScriptFolderTypeInfo>},
    {kHostFunctionFolderTypeHash, &ScriptTypeCatalogueStep<&RegisterHostFunctionFolderTypeInfo>},
    {kScriptEnumFolderTypeHash, &ScriptTypeCatalogueStep<&RegisterScriptEnumFolderTypeInfo>},
    {kScriptStructFolderTypeHash, &ScriptTypeCatalogueStep<&RegisterScriptStructFolderTypeInfo>},
    {kScriptIntrinsicFolderTypeHash, &ScriptTypeCatalogueStep<&RegisterScriptIntrinsicFolderTypeInfo>},
    {kTimelineFolderTypeHash, &ScriptTypeCatalogueStep<&RegisterTimelineFolderTypeInfo>},
    {kFrameTypeHash, &ScriptTypeCatalogueStep<&RegisterFrameObjectTypeInfo>},
    {kParallelTypeHash, &ScriptTypeCatalogueStep<&RegisterParallelObjectTypeInfo>},
    {kMap2DTypeHash, &ScriptTypeCatalogueStep<&RegisterMap2DObjectTypeInfo>},
    {kTimelineScriptTypeHash, &ScriptTypeCatalogueStep<&RegisterTimelineScriptObjectTypeInfo>},
};

} // namespace

std::span<const SScriptTypeStep> ScriptTypeSteps() {
    static const std::vector<SScriptTypeStep> s_steps = [] {
        std::vector<SScriptTypeStep> steps(std::begin(kSingleTypeSteps), std::end(kSingleTypeSteps));
        for (std::span<const SScriptTypeStep> table : {ScriptEnumTypeSteps(), ScriptStructTypeSteps(),
                                                       ScriptIntrinsicTypeSteps()}) {
            steps.insert(steps.end(), table.begin(), table.end());
        }
        return steps;
    }();
    return s_steps;
}

std::uint32_t InstallScriptTypeRegistrationSteps() {
    // The native bodies go in before any host-function row builds its type info.
    script_math::InstallMathHostFunctions();
    std::uint32_t installed = 0;
    for (const SScriptTypeStep& entry : ScriptTypeSteps()) {
        if (SetTypeRegistrationStep(entry.hash, entry.step)) ++installed;
    }
    return installed + InstallHostFunctionRegistrationSteps();
}

void RemoveScriptTypeRegistrationSteps() {
    for (const SScriptTypeStep& entry : ScriptTypeSteps()) SetTypeRegistrationStep(entry.hash, nullptr);
    for (const SHostFunctionRow& row : HostFunctionTable()) SetTypeRegistrationStep(row.typePathHash, nullptr);
}

} // namespace quon
