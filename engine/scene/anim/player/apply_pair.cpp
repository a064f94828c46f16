// The pair play of the blend and full-body IK players (see apply_pair.h).

#include "engine/scene/anim/player/apply_pair.h"

#include "engine/core/object/object_record.h"
#include "engine/scene/anim/animation_target.h"
#include "engine/scene/anim/pose_application.h"
#include "engine/scene/placeable/placeable.h"

namespace quon {

bool PlayPair(IRenderJob* job, CQuonSystem* system, RenderContext* owner, const SPairPlay* plays, std::uint32_t count,
              const std::uint32_t* flags, float time, bool applyRig) {
    if (owner == nullptr || plays == nullptr) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (FindAnimationTarget(plays[i].target) == nullptr) return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (plays[i].animation != nullptr) {
            ApplyAnimationObjectDefault(FindAnimationTarget(plays[i].target), nullptr, plays[i].animation, time);
        }
        if (applyRig) ApplyRealtimeRigOf(nullptr, system, plays[i].target);
    }
    const std::uint32_t none[3] = {0, 0, 0};
    if (flags == nullptr) flags = none;
    for (std::uint32_t i = 0; i < count; ++i) {
        InvokeViewHookTimed(owner, job, system, plays[i].target, flags[0], flags[1], flags[2]);
    }
    return true;
}

} // namespace quon
