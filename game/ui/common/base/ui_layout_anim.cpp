// Animation calls of the common parts (ui_layout_anim.h).

#include "game/ui/common/base/ui_layout_anim.h"

#include "engine/scl/model/animation/layout_animation.h"
#include "engine/scl/model/pane/pane.h"
#include "game/ui/layout/layout_instance.h"

#include <algorithm>

namespace ui_layout_anim {
jxgl::scl::CLayoutAnimation* Find(const CUILayoutInstance* instance, int32_t id) {
    return instance != nullptr && id >= 0 ? instance->FindAnimation(static_cast<uint32_t>(id)) : nullptr;
}
} // namespace ui_layout_anim

void SetAnimationPaused(CUILayoutInstance* instance, int32_t id, float t) {
    jxgl::scl::CLayoutAnimation* player = ui_layout_anim::Find(instance, id);
    if (player == nullptr) return;
    player->Stop();
    instance->SetAnimationNormalizedTime(static_cast<uint32_t>(id), t, true);
}

void PlayAnimationFromStart(CUILayoutInstance* instance, int32_t id, int32_t mode) {
    jxgl::scl::CLayoutAnimation* player = ui_layout_anim::Find(instance, id);
    if (player == nullptr) return;
    player->Stop();
    player->state &= ~(jxgl::scl::CLayoutAnimation::kEndReached | jxgl::scl::CLayoutAnimation::kFinished);
    instance->SetAnimationNormalizedTime(static_cast<uint32_t>(id), 0.0f, false);
    instance->PlayAnimation(static_cast<uint32_t>(id), mode, true);
}

void PlayAnimationWatched(CUILayoutInstance* instance, SUIAnimationIdList& watched, int32_t id) {
    PlayAnimationFromStart(instance, id, 0);
    watched.RemoveAll(id);
    watched.Append(id);
}

bool IsAnimationPlaying(const CUILayoutInstance* instance, int32_t id) {
    const jxgl::scl::CLayoutAnimation* player = ui_layout_anim::Find(instance, id);
    return player != nullptr && player->IsPlaying();
}

void StopAnimationIfPlaying(CUILayoutInstance* instance, int32_t id) {
    if (jxgl::scl::CLayoutAnimation* player = ui_layout_anim::Find(instance, id); player != nullptr && player->IsPlaying()) {
        player->Stop();
    }
}

float GetAnimationNormalizedTime(const CUILayoutInstance* instance, int32_t id) {
    const jxgl::scl::CLayoutAnimation* player = ui_layout_anim::Find(instance, id);
    if (player == nullptr || player->endFrame <= player->startFrame) return 0.0f;
    return std::clamp((player->currentFrame - player->startFrame) / (player->endFrame - player->startFrame), 0.0f, 1.0f);
}

bool GetPaneSize(const CUILayoutInstance* instance, int32_t n, int32_t* width, int32_t* height) {
    *width = 0;
    *height = 0;
    const jxgl::scl::CPane* pane = instance != nullptr && n >= 0 ? instance->GetPane(static_cast<uint32_t>(n)) : nullptr;
    if (pane == nullptr) return false;
    *width = pane->width;
    *height = pane->height;
    return true;
}
