// The frame task-node rows of the type catalogue (see frame_type_install.h).

#include "engine/scene/frame/frame_type_install.h"

#include "engine/scene/frame/jobs/frame_jobs.h"
#include "engine/scene/frame/jobs/frame_sync_task_node.h"
#include "engine/scene/frame/jobs/list_update_task_nodes.h"
#include "engine/scene/frame/jobs/script_frame_jobs.h"
#include "engine/scene/frame/registration/view_registration_task_nodes.h"
#include "engine/scene/frame/registration/wind_registration_task_node.h"

namespace quon {

namespace frame_type_install {

template <CTaskNodeTypeInfo* (*Get)()>
ITypeInfo* AsTypeInfo() {
    return Get();
}

const STypeInfoRow kFrameRows[] = {
    {kPrintTypeHash, &AsTypeInfo<&GetPrintTypeInfo>},
    {kAnimationPlayerUpdateTypeHash, &AsTypeInfo<&GetAnimationPlayerUpdateTypeInfo>},
    {kBehaviorUpdateTypeHash, &AsTypeInfo<&GetBehaviorUpdateTypeInfo>},
    {kAudioUpdateTypeHash, &AsTypeInfo<&GetAudioUpdateTypeInfo>},
    {kAudioTestTypeHash, &AsTypeInfo<&GetAudioTestTypeInfo>},
    {kUpdateObjectWithScriptTypeHash, &AsTypeInfo<&GetUpdateObjectWithScriptTypeInfo>},
    {kUpdateWithScriptTypeHash, &AsTypeInfo<&GetUpdateWithScriptTypeInfo>},
    {kEvaluateScriptTypeHash, &AsTypeInfo<&GetEvaluateScriptTypeInfo>},
    {kFrameSyncTypeHash, &AsTypeInfo<&GetFrameSyncTypeInfo>},
    {kApplicationCallbackTypeHash, &AsTypeInfo<&GetApplicationCallbackTypeInfo>},
    {kSimpleCameraManipulateTypeHash, &AsTypeInfo<&GetSimpleCameraManipulateTypeInfo>},
    {kUpdatePlaceableTypeHash, &AsTypeInfo<&GetUpdatePlaceableTypeInfo>},
    {kUpdateLevelEventTypeHash, &AsTypeInfo<&GetUpdateLevelEventTypeInfo>},
    {kBeginRegisterLightTypeHash, &AsTypeInfo<&GetBeginRegisterLightTypeInfo>},
    {kRegisterLightByListContainerTypeHash, &AsTypeInfo<&GetRegisterLightByListContainerTypeInfo>},
    {kEndRegisterLightAndBeginRegisterPrimitiveTypeHash,
     &AsTypeInfo<&GetEndRegisterLightAndBeginRegisterPrimitiveTypeInfo>},
    {kRegisterScenePlaceableByListContainerTypeHash, &AsTypeInfo<&GetRegisterScenePlaceableByListContainerTypeInfo>},
    {kRegisterWindByOctreeManagerTypeHash, &AsTypeInfo<&GetRegisterWindByOctreeManagerTypeInfo>},
    {kEndRegisterPrimitiveTypeHash, &AsTypeInfo<&GetEndRegisterPrimitiveTypeInfo>},
    {kCommitToNextRenderTypeHash, &AsTypeInfo<&GetCommitToNextRenderTypeInfo>},
};

} // namespace frame_type_install

std::span<const STypeInfoRow> FrameTypeRows() { return frame_type_install::kFrameRows; }

std::uint32_t InstallFrameTypeRegistrationSteps() { return InstallTypeInfoRows(FrameTypeRows()); }

void RemoveFrameTypeRegistrationSteps() { RemoveTypeInfoRows(FrameTypeRows()); }

} // namespace quon
