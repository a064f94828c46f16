// The full-screen layers of the common parts (ui_common_fade.h).

#include "game/ui/common/ui_common_fade.h"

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
    TUILayoutObject::Update(dt);
}

bool CUICommonFade::Advance(int32_t animation) {
    const float progress = totalTime <= 0.0f ? 1.0f : std::clamp((totalTime - remainingTime) / totalTime, 0.0f, 1.0f);
    m_view.SetNormalizedTime(animation, progress);
    if (progress < 1.0f) return false;
    totalTime = 0.0f;
    remainingTime = 0.0f;
    return true;
}

void CUICommonBG::OnOpen(bool flag) {
    (void)flag;
    m_view.SetNormalizedTime(CUICommonFade::kAnimIn, 1.0f);
}

void CUICommonBG::OnClose(bool flag) {
    (void)flag;
    m_view.SetNormalizedTime(CUICommonFade::kAnimOut, 1.0f);
}

void CUICommonBG::OnUpdateOpen(float dt) {
    (void)dt;
    m_view.SetNormalizedTime(CUICommonFade::kAnimIn, 1.0f);
}

bool CUIMovieCapture::OnCreate() {
    restTextBoxHeight = m_view.Pane(kPaneTextBox)->height;
    return true;
}

void CUIMovieCapture::OnOpen(bool flag) {
    (void)flag;
    subtitleCleared = 0;
    SUILayoutView::SPane* box = m_view.Pane(kPaneTextBox);
    box->height = static_cast<uint16_t>(std::min<uint32_t>(restTextBoxHeight * 5u / 4u, 0xFFFFu));
    textScale = box->textScale;
}

void CUIMovieCapture::OnUpdate(float dt) {
    (void)dt;
    if (subtitleCleared == 0) {
        m_view.SetPaneText(kPaneTextBox, "");
        subtitleCleared = 1;
    }
}

void CUIMovieCapture::SetSubtitle(const char* text) {
    for (int32_t id : {kAnimInText, kAnimOutText}) {
        if (m_view.IsPlaying(id)) m_view.Stop(id);
    }
    const bool hidden = m_view.Pane(kPaneText)->alpha < 128;
    if (text != nullptr && text[0] != '\0') {
        m_view.SetPaneText(kPaneTextBox, text);
        if (!hidden && m_view.IsPaneShown(kPaneText)) {
            m_view.Pane(kPaneText)->alpha = 255;
            return;
        }
        m_view.Pane(kPaneTextBox)->alpha = 0;
        m_view.PlayOnce(kAnimInText);
        // "IN_text" ends with the text group opaque.
        m_view.Pane(kPaneText)->alpha = 255;
        return;
    }
    if (hidden) {
        m_view.Pane(kPaneTextBox)->alpha = 0;
        return;
    }
    m_view.Pane(kPaneText)->alpha = 255;
    m_view.PlayOnce(kAnimOutText);
    // "OUT_text" ends with the text group transparent.
    m_view.Pane(kPaneText)->alpha = 0;
}
