// The list control base (ui_list_ctrl.h).

#include "game/ui/common/list/ui_list_ctrl.h"

#include "engine/scl/model/animation/layout_animation.h"
#include "game/ui/common/services/ui_common_services.h"
#include "game/ui/common/base/ui_layout_anim.h"
#include "game/ui/common/base/ui_pad.h"
#include "game/ui/common/base/ui_sound_sink.h"
#include "game/ui/layout/layout_instance.h"

#include <algorithm>
#include <cstring>

namespace ui_list_ctrl {
const SUIListItem kEmptyItem = [] {
    SUIListItem item;
    item.selectable = 0;
    return item;
}();
} // namespace ui_list_ctrl

bool CUIListCtrlBase::CreateList(uint32_t capacity, uint32_t visible) {
    if (capacity == 0 || visible == 0) return false;
    visibleRows = static_cast<int32_t>(visible);
    if (!hasArrays) {
        itemCapacity = std::max(capacity, 1u);
        items.clear();
        items.reserve(itemCapacity);
        hasArrays = true;
    }
    rows.assign(visible, SUIListRow{});
    cursor = 0;
    reserved = 0;
    top = 0;
    cursorShown = 1;
    blockAnimA = -1;
    blockAnimB = -1;
    return true;
}

void CUIListCtrlBase::RefreshRows() {
    if (!hasArrays) return;
    const uint32_t shown = std::min(static_cast<uint32_t>(std::max(visibleRows, 0)), GetRowCapacity());
    for (uint32_t row = 0; row < shown; ++row) {
        const int32_t index = top + static_cast<int32_t>(row);
        if (index >= 0 && static_cast<uint32_t>(index) < items.size()) {
            DrawRow(row, items[index], cursorShown != 0 && index == cursor);
        } else {
            DrawRow(row, ui_list_ctrl::kEmptyItem, false);
        }
    }
}

void CUIListCtrlBase::ClearItems(bool resetCursor) {
    items.clear();
    if (resetCursor) {
        cursor = 0;
        top = 0;
    }
}

void CUIListCtrlBase::SetCursor(int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= items.size()) return;
    cursor = index;
    top = ComputeTopForCursor();
}

void CUIListCtrlBase::ClearNewMark() {
    if (cursor >= 0 && static_cast<uint32_t>(cursor) < items.size()) items[cursor].isNew = 0;
}

int32_t CUIListCtrlBase::NextSelectableIndex(int32_t from, bool forward, bool wrap) const {
    const int32_t count = static_cast<int32_t>(items.size());
    int32_t lowest = -1;
    int32_t highest = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (items[i].selectable == 0) continue;
        if (lowest < 0) lowest = i;
        highest = i;
    }
    if (lowest < 0) return from;
    if (forward && from > highest) return highest;
    if (!forward && from < lowest) return lowest;
    int32_t index = from;
    for (int32_t tries = 0; tries <= count; ++tries) {
        if (forward) {
            if (index >= highest) {
                if (!wrap) return from;
                index = 0;
            } else {
                ++index;
            }
        } else {
            if (index <= lowest) {
                if (!wrap) return from;
                index = count - 1;
            } else {
                --index;
            }
        }
        if (index == from) return from;
        if (index >= 0 && index < count && items[index].selectable != 0) return index;
    }
    return from;
}

bool CUIListCtrlBase::MoveCursor(uint32_t forwardMask, uint32_t backMask, int32_t steps, bool wrapOnRepeat,
                                 bool noWrapOnPress) {
    if (!CanAcceptInput() || items.size() < 2) return false;
    const CPadAccessor pad(GetPadMask());
    if (pad.Held(forwardMask) && pad.Held(backMask)) return false;
    bool forward;
    bool fresh;
    if (pad.Pressed(forwardMask) || pad.Pulse(forwardMask)) {
        forward = true;
        fresh = pad.Pressed(forwardMask);
    } else if (pad.Pressed(backMask) || pad.Pulse(backMask)) {
        forward = false;
        fresh = pad.Pressed(backMask);
    } else {
        return false;
    }
    const bool single = steps >= -1 && steps <= 1;
    const bool wrap = fresh && single ? !noWrapOnPress : wrapOnRepeat;
    int32_t index = cursor;
    for (int32_t i = 0; i < std::max(steps, 1); ++i) index = NextSelectableIndex(index, forward, wrap);
    if (index == cursor) return false;
    const int32_t old = cursor;
    ClearNewMark();
    RefreshRow(old, false);
    SetCursor(index);
    RefreshRow(index, true);
    PlayCursorSound(true);
    return true;
}

bool CUIListCtrlBase::PageCursor(uint32_t forwardMask, uint32_t backMask) {
    const int32_t shown = std::min(visibleRows, static_cast<int32_t>(items.size()));
    const int32_t span = std::max(shown - 1, 1);
    const uint32_t player = IsSecondSlotFlagged() ? 1 : 0;
    int32_t steps;
    if ((UIPadInput().players[player].held & forwardMask) == 0) {
        steps = cursor == top ? span : cursor - top;
    } else {
        steps = cursor == top + span ? span : top + span - cursor;
    }
    if (steps <= 0) steps = 1;
    return MoveCursor(forwardMask, backMask, steps, false, true);
}

int32_t CUIListCtrlBase::ComputeTopForCursor() {
    const int32_t count = static_cast<int32_t>(items.size());
    if (cursor < top) return cursor;
    if (cursor <= std::min(top + visibleRows - 1, count - 1)) return top;
    return std::max(0, cursor - visibleRows + 1);
}

void CUIListCtrlBase::PlayCursorSound(bool moved) { PlayUISe(moved ? moveSound : otherSound); }

bool CUIListCtrlBase::AppendItem(const SUIListItem& item) {
    if (!hasArrays || items.size() >= itemCapacity) return false;
    items.push_back(item);
    return true;
}

void CUIListCtrlBase::SetTop(int32_t index) {
    const int32_t count = static_cast<int32_t>(items.size());
    top = count < index + visibleRows ? std::max(0, count - visibleRows) : index;
}

int32_t CUIListCtrlBase::FindItemById(int32_t id) const {
    for (uint32_t i = 0; i < items.size(); ++i) {
        if (items[i].id == id) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CUIListCtrlBase::CountItems(bool selectableOnly) const {
    if (!selectableOnly) return static_cast<int32_t>(items.size());
    return static_cast<int32_t>(std::count_if(items.begin(), items.end(), [](const SUIListItem& item) {
        return item.selectable != 0;
    }));
}

void CUIListCtrlBase::SetCursorVisible(bool visible) {
    if ((cursorShown != 0) != visible) RefreshRow(cursor, visible);
    cursorShown = visible ? 1 : 0;
}

void CUIListCtrlBase::RefreshRow(int32_t index, bool highlighted) {
    const int32_t row = index - top;
    if (row < 0 || row >= visibleRows || static_cast<uint32_t>(row) >= rows.size()) return;
    const SUIListRow& record = rows[row];
    CUILayoutInstance* instance = GetInstance();
    if (record.onAnim > 0 && !IsAnimationPlaying(instance, record.onAnim)) {
        if (highlighted) {
            PlayAnimationWatched(instance, m_watchedIds, record.onAnim);
        } else {
            StopAnimation(record.onAnim);
        }
    }
    if (record.loopAnim > 0 && !IsAnimationPlaying(instance, record.loopAnim) && !highlighted) {
        StopAnimation(record.loopAnim);
    }
    if (record.offAnim > 0 && !IsAnimationPlaying(instance, record.offAnim)) {
        if (highlighted) {
            StopAnimation(record.offAnim);
        } else {
            PlayAnimationWatched(instance, m_watchedIds, record.offAnim);
        }
    }
}

void CUIListCtrlBase::SetupScrollBar(int32_t knob, int32_t rail, int32_t knobAnimation, int32_t railAnimation,
                                     int32_t defaultLength) {
    knobPane = knob;
    railPane = rail;
    knobAnim = knobAnimation;
    railAnim = railAnimation;
    vertical = 1;
    if (railLength > 0) return;
    SetAnimationPaused(GetInstance(), railAnim, 1.0f);
    SetAnimationPaused(GetInstance(), knobAnim, 1.0f);
    int32_t width = 0;
    int32_t height = 0;
    railLength = static_cast<int16_t>(GetPaneSize(GetInstance(), railPane, &width, &height) ? height : defaultLength);
}

void CUIListCtrlBase::UpdateScrollBar() {
    CUILayoutInstance* instance = GetInstance();
    int32_t knobWidth = 0;
    int32_t knobHeight = 0;
    int32_t railWidth = 0;
    int32_t railHeight = 0;
    if (!GetPaneSize(instance, knobPane, &knobWidth, &knobHeight) ||
        !GetPaneSize(instance, railPane, &railWidth, &railHeight) || knobAnim < 0 ||
        instance->FindAnimation(static_cast<uint32_t>(knobAnim)) == nullptr) {
        return;
    }
    const int32_t count = static_cast<int32_t>(items.size());
    const int32_t capacity = static_cast<int32_t>(GetRowCapacity());
    const bool shown = count > visibleRows;
    instance->SetPaneVisible(static_cast<uint32_t>(knobPane), shown);
    instance->SetPaneVisible(static_cast<uint32_t>(railPane), shown);
    // A layout without row slots has no bar to size (and nothing to divide by).
    if (!shown || capacity <= 0 || visibleRows <= 0) return;
    const float railFraction = std::min(1.0f, static_cast<float>(visibleRows) / static_cast<float>(capacity));
    const float knobFraction = static_cast<float>(visibleRows) / static_cast<float>(count) * railFraction;
    SetAnimationPaused(instance, railAnim, railFraction);
    SetAnimationPaused(instance, knobAnim, knobFraction);
    const int32_t used = std::min(visibleRows, capacity);
    const float length = static_cast<float>(railLength);
    const float w = length / static_cast<float>(capacity) * static_cast<float>(used);
    const float knobSize = static_cast<float>(vertical != 0 ? knobHeight : knobWidth);
    const float offset = count > used ? (w - knobSize) / static_cast<float>(count - used) * static_cast<float>(top) : 0.0f;
    const int32_t railMove = static_cast<int32_t>((w - length) * 0.5f);
    const int32_t knobMove = static_cast<int32_t>((w - length) * 0.5f - (w - knobSize) * 0.5f + offset);
    if (vertical != 0) {
        MovePaneBy(static_cast<uint32_t>(railPane), 0, railMove);
        MovePaneBy(static_cast<uint32_t>(knobPane), 0, knobMove);
    } else {
        MovePaneBy(static_cast<uint32_t>(railPane), railMove, 0);
        MovePaneBy(static_cast<uint32_t>(knobPane), knobMove, 0);
    }
}

int32_t CUIListCtrlBase::GetCurrentItemId() const {
    if (cursor < 0 || static_cast<uint32_t>(cursor) >= items.size()) return -1;
    return items[cursor].id;
}

void CUIListCtrlBase::OnOpen(bool flag) {
    (void)flag;
    if (!hasArrays || rows.empty()) CreateList(1, 1);
    for (int32_t row = 0; row < visibleRows && static_cast<uint32_t>(row) < rows.size(); ++row) {
        const SUIListRow& record = rows[row];
        CUILayoutInstance* instance = GetInstance();
        const bool offWasPlaying = record.offAnim > 0 && IsAnimationPlaying(instance, record.offAnim);
        for (int32_t animation : {record.onAnim, record.loopAnim, record.offAnim}) {
            if (animation > 0 && !IsAnimationPlaying(instance, animation)) StopAnimation(animation);
        }
        if (record.offAnim > 0 && !offWasPlaying) SetAnimationPaused(instance, record.offAnim, 1.0f);
    }
    RefreshRow(cursor, true);
    RefreshRows();
}

void CUIListCtrlBase::OnUpdate(float dt) {
    (void)dt;
    if (!HasState(kUIStateInput) || HasState(kUIStateClosing)) return;
    RefreshRows();
    UpdateScrollBar();
}

bool CUIListCtrlBase::CanAcceptInput() {
    if (!HasState(kUIStateOpen)) return false;
    if (IsAnimationPlaying(GetInstance(), blockAnimA) || IsAnimationPlaying(GetInstance(), blockAnimB)) return false;
    return !IsNetworkMessageWinPosted();
}

void CUIListCtrlBase::ReleaseList() {
    items.clear();
    items.shrink_to_fit();
    rows.clear();
    hasArrays = false;
    itemCapacity = 0;
    if (knobPane >= 0) MovePaneBy(static_cast<uint32_t>(knobPane), 0, 0);
    if (railPane >= 0) MovePaneBy(static_cast<uint32_t>(railPane), 0, 0);
}

void CUICommonListScrollBar::OnOpen(bool flag) {
    (void)flag;
    SetAnimationPaused(GetInstance(), kAnimAllOut, 0.0f);
    SetAnimationPaused(GetInstance(), kAnimAllIn, 1.0f);
}

void CUICommonListScrollBar::OnClose(bool flag) {
    (void)flag;
    SetAnimationPaused(GetInstance(), kAnimAllOut, 1.0f);
    SetAnimationPaused(GetInstance(), kAnimAllIn, 0.0f);
}

void CUICommonListScrollBar::UpdateBar(const int32_t position[2], int32_t first, int32_t visible, int32_t count,
                                       float availableLength) {
    CUILayoutInstance* instance = GetInstance();
    if (instance == nullptr) return;
    instance->SetPaneVisible(kPaneTop, visible < count);
    if (visible >= count || count <= 0) return;
    int32_t width = 0;
    int32_t height = 0;
    const jxgl::scl::CLayoutAnimation* sizeAnimation = instance->FindAnimation(kAnimCursorUp);
    if (!GetPaneSize(instance, kPaneTop, &width, &height) || sizeAnimation == nullptr) return;
    const float h = static_cast<float>(height);
    const float frames = sizeAnimation->endFrame - sizeAnimation->startFrame;
    // A bar of no height or a size animation without frames has nothing to scale by.
    if (h <= 0.0f || frames <= 0.0f) return;
    const float used = std::min(1.0f, availableLength / h);
    float knob = static_cast<float>(visible) / static_cast<float>(count) * used;
    if (knob < 1.0f) knob = std::max(knob, 4.0f / frames);
    SetAnimationPaused(instance, kAnimRailUp, used);
    SetAnimationPaused(instance, kAnimCursorUp, knob);
    placedX = position[0];
    placedY = position[1];
    MovePaneBy(kPaneCursor, 0, static_cast<int32_t>(h / static_cast<float>(count) * used * static_cast<float>(first)));
}
