// The layout view of the common UI parts (ui_layout_view.h).

#include "game/ui/common/ui_layout_view.h"

#include <algorithm>

namespace ui_layout_view {
bool Contains(const SUIAnimationIdList& list, int32_t id) {
    return std::find(list.ids, list.ids + list.count, id) != list.ids + list.count;
}
} // namespace ui_layout_view

SUILayoutView::SUILayoutView(uint32_t animationCount, uint32_t paneCount)
    : animations(animationCount), panes(paneCount) {}

SUILayoutView::SAnimation* SUILayoutView::Animation(int32_t id) {
    return id >= 0 && static_cast<uint32_t>(id) < animations.size() ? &animations[id] : nullptr;
}

SUILayoutView::SPane* SUILayoutView::Pane(int32_t id) {
    return id >= 0 && static_cast<uint32_t>(id) < panes.size() ? &panes[id] : nullptr;
}

const SUILayoutView::SPane* SUILayoutView::Pane(int32_t id) const {
    return id >= 0 && static_cast<uint32_t>(id) < panes.size() ? &panes[id] : nullptr;
}

void SUILayoutView::SetNormalizedTime(int32_t id, float t) {
    if (SAnimation* animation = Animation(id)) {
        animation->time = std::clamp(t, 0.0f, 1.0f);
        animation->play = 0;
    }
}

float SUILayoutView::GetNormalizedTime(int32_t id) const {
    return id >= 0 && static_cast<uint32_t>(id) < animations.size() ? animations[id].time : 0.0f;
}

void SUILayoutView::PlayOnce(int32_t id) {
    if (SAnimation* animation = Animation(id)) {
        animation->time = 0.0f;
        animation->play = kPlayOnce;
        ++animation->starts;
        if (!ui_layout_view::Contains(watched, id)) watched.Append(id);
    }
}

void SUILayoutView::PlayLoop(int32_t id) {
    if (SAnimation* animation = Animation(id)) {
        animation->time = 0.0f;
        animation->play = kPlayLoop;
        ++animation->starts;
    }
}

void SUILayoutView::Stop(int32_t id) {
    if (SAnimation* animation = Animation(id)) animation->play = 0;
    watched.RemoveAll(id);
}

bool SUILayoutView::IsPlaying(int32_t id) const {
    return id >= 0 && static_cast<uint32_t>(id) < animations.size() && animations[id].play != 0;
}

void SUILayoutView::Step(float seconds) {
    for (uint32_t i = 0; i < animations.size(); ++i) {
        SAnimation& animation = animations[i];
        if (animation.play == 0) continue;
        const float advance = animation.frames > 0.0f ? seconds * 60.0f / animation.frames : 1.0f;
        animation.time += advance;
        if (animation.time >= 1.0f) {
            if (animation.play == kPlayLoop) {
                animation.time -= static_cast<float>(static_cast<int32_t>(animation.time));
            } else {
                animation.time = 1.0f;
                animation.play = 0;
                watched.RemoveAll(static_cast<int32_t>(i));
            }
        }
    }
}

void SUILayoutView::SetPaneVisible(int32_t pane, bool shown) {
    if (SPane* p = Pane(pane)) p->shown = shown ? 1 : 0;
}

bool SUILayoutView::IsPaneShown(int32_t pane) const {
    const SPane* p = Pane(pane);
    return p != nullptr && p->shown != 0;
}

void SUILayoutView::MovePaneBy(int32_t pane, int32_t dx, int32_t dy) {
    if (SPane* p = Pane(pane)) {
        p->offsetX = dx;
        p->offsetY = dy;
    }
}

void SUILayoutView::SetPaneText(int32_t pane, const char* text, float scale) {
    if (SPane* p = Pane(pane)) {
        p->text = text != nullptr ? text : "";
        if (scale >= 0.0f) p->textScale = scale;
    }
}

const char* SUILayoutView::GetPaneText(int32_t pane) const {
    const SPane* p = Pane(pane);
    return p != nullptr ? p->text.c_str() : "";
}
