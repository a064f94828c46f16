// Animation targets (see animation_target.h).

#include "engine/scene/anim/animation_target.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"

namespace quon {

namespace animation_target {

IAnimationTargetTypeInfo* TargetTypeOf(CObjectRecord* record) {
    if (record == nullptr || record->instance == nullptr || record->typeInfo == nullptr) return nullptr;
    return dynamic_cast<IAnimationTargetTypeInfo*>(record->typeInfo);
}

} // namespace animation_target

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
