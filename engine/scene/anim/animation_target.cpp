// Animation targets (see animation_target.h).

#include "engine/scene/anim/animation_target.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"

#include <atomic>

namespace quon {

namespace animation_target {

std::atomic<PoseOperatorCallIn> g_poseOperatorCallIn{nullptr};

IAnimationTargetTypeInfo* TargetTypeOf(CObjectRecord* record) {
    if (record == nullptr || record->instance == nullptr || record->typeInfo == nullptr) return nullptr;
    return dynamic_cast<IAnimationTargetTypeInfo*>(record->typeInfo);
}

} // namespace animation_target

void SetPoseOperatorCallIn(PoseOperatorCallIn callIn) {
    animation_target::g_poseOperatorCallIn.store(callIn, std::memory_order_release);
}

bool RunPoseOperatorScript(CTaskContext* context, CQuonSystem* system, CObjectRecord* displayset,
                           CObjectRecord* script, ModelLocalPose* pose) {
    const PoseOperatorCallIn callIn = animation_target::g_poseOperatorCallIn.load(std::memory_order_acquire);
    return callIn != nullptr && script != nullptr && pose != nullptr && callIn(context, system, displayset, script, pose);
}

ModelLocalPose* FindAnimationTarget(CObjectRecord* record) {
    IAnimationTargetTypeInfo* type = animation_target::TargetTypeOf(record);
    return type != nullptr ? type->GetAnimationTarget(record) : nullptr;
}

void ApplyRealtimeRigOf(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    if (IAnimationTargetTypeInfo* type = animation_target::TargetTypeOf(record)) {
        type->ApplyRealtimeRig(context, system, record);
    }
}

} // namespace quon
