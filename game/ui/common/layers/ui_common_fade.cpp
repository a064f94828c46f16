// The full-screen layers of the common parts (ui_common_fade.h).

#include "game/ui/common/layers/ui_common_fade.h"

#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "game/ui/common/base/ui_layout_anim.h"
#include "game/ui/layout/layout_instance.h"

#include <algorithm>

bool CUICommonFade::OnCreate() {
    totalTime = 0.0f;
    remainingTime = 0.0f;
    return true;
}

void CUICommonFade::Update(float dt) {
    if (IsActive() && totalTime > 0.0f && remainingTime > 0.0f) {
        remainingTime -= dt;
        if (remainingTime <= 0.0f) {
            totalTime = 0.0f;
            remainingTime = 0.0f;
        }
    }
    CUIScreenLayoutBase::Update(dt);
}

bool CUICommonFade::Advance(int32_t animation) {
    const float progress = totalTime <= 0.0f ? 1.0f : std::clamp((totalTime - remainingTime) / totalTime, 0.0f, 1.0f);
    SetAnimationPaused(GetInstance(), animation, progress);
    if (progress < 1.0f) return false;
    totalTime = 0.0f;
    remainingTime = 0.0f;
    return true;
}

bool CUICommonFade::IsOpenFinished() {
    return m_openingIds.count == 0 ? OnOpening() : CUIScreenLayoutBase::IsOpenFinished();
}

bool CUICommonFade::IsCloseFinished() {
    if (m_closingIds.count != 0) return CUIScreenLayoutBase::IsCloseFinished();
    if (!OnClosing()) return false;
    SetInputEnabled(true);  // as the base leaves it at the end of a closing
    return true;
}

bool CUICommonBG::IsCloseFinished() {
    if (!OnClosing()) return false;
    SetInputEnabled(true);
    return true;
}

void CUICommonBG::OnOpen(bool flag) {
    (void)flag;
    SetAnimationPaused(GetInstance(), CUICommonFade::kAnimIn, 1.0f);
}

void CUICommonBG::OnClose(bool flag) {
    (void)flag;
    SetAnimationPaused(GetInstance(), CUICommonFade::kAnimOut, 1.0f);
}

void CUICommonBG::OnUpdateOpen(float dt) {
    (void)dt;
    SetAnimationPaused(GetInstance(), CUICommonFade::kAnimIn, 1.0f);
}

bool CUIMovieCapture::OnCreate() {
    if (CUILayoutInstance* instance = GetInstance()) instance->active = 0;
    return true;
}

void CUIMovieCapture::OnOpen(bool flag) {
    (void)flag;
    subtitleCleared = 0;
    CUILayoutInstance* instance = GetInstance();
    int32_t width = 0;
    int32_t height = 0;
    if (!GetPaneSize(instance, kPaneTextBox, &width, &height)) return;
    // The rest height is read once: growing the pane at every opening would compound.
    if (restTextBoxHeight < 0) restTextBoxHeight = height;
    SetPaneSize(kPaneTextBox, static_cast<int16_t>(width),
                static_cast<int16_t>(std::min<int32_t>(restTextBoxHeight * 5 / 4, 0x7FFF)));
    if (const jxgl::scl::SPaneTextData* settings = instance->GetPaneTextSettings(kPaneTextBox)) {
        textScale = settings->ScaleX();
    }
}

void CUIMovieCapture::OnUpdate(float dt) {
    (void)dt;
    if (subtitleCleared == 0) {
        if (CUILayoutInstance* instance = GetInstance()) {
            instance->SetPaneText(kPaneTextBox, "", 0, false, -1.0f, -1, -1, false, 0);
        }
        subtitleCleared = 1;
    }
}

void CUIMovieCapture::SetSubtitle(const char* text) {
    CUILayoutInstance* instance = GetInstance();
    if (instance == nullptr) return;
    for (int32_t id : {kAnimInText, kAnimOutText}) StopAnimationIfPlaying(instance, id);
    const bool hidden = instance->GetPaneAlpha(kPaneText) < 128;
    if (text != nullptr && text[0] != '\0') {
        instance->SetPaneText(kPaneTextBox, text, 0, false, -1.0f, -1, -1, false, 0);
        if (!hidden && instance->IsPaneShown(kPaneText)) {
            instance->SetPaneAlpha(kPaneText, 255);
            return;
        }
        instance->SetPaneAlpha(kPaneTextBox, 0);
        PlayAnimationFromStart(instance, kAnimInText, 0);
        return;
    }
    if (hidden) {
        instance->SetPaneAlpha(kPaneTextBox, 0);
        return;
    }
    instance->SetPaneAlpha(kPaneText, 255);
    PlayAnimationFromStart(instance, kAnimOutText, 0);
}
