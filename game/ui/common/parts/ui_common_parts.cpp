// The smaller common parts (ui_common_parts.h).

#include "game/ui/common/parts/ui_common_parts.h"

#include "engine/scl/model/pane/pane.h"
#include "game/shared/game_text.h"
#include "game/ui/common/services/ui_common_services.h"
#include "game/ui/common/base/ui_layout_anim.h"
#include "game/ui/common/base/ui_pad.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/layout/ui_text.h"
#include "game/ui/resource/screen_layout_resource_loader.h"
#include "game/ui/ui_manager.h"
#include "game/ui/ui_object_cache.h"
#include "platform/base/log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

bool CUICommonSimplePart::OnCreate() {
    if (m_lists[0] >= 0) m_openingIds.Append(m_lists[0]);
    if (m_lists[1] >= 0) m_loopingIds.Append(m_lists[1]);
    if (m_lists[2] >= 0) m_closingIds.Append(m_lists[2]);
    return true;
}

float& OffScreenAspectRatio() {
    static float ratio = 1.0f;
    return ratio;
}

bool CUICommonOffScreen::PrepareExtraPanes() {
    if (m_object != nullptr) return true;
    CUIManager* ui = GetUIManager();
    CScreenLayoutManager* manager = ui != nullptr ? ui->LayoutManager() : nullptr;
    m_loader = manager != nullptr ? dynamic_cast<CScreenLayoutResourceLoader*>(manager->LayoutFileSource()) : nullptr;
    if (m_loader == nullptr) return true;  // no object system behind the layouts
    m_object = m_loader->CreateDatabaseObject(kObjectHash);
    if (m_object == nullptr) platform::Log(platform::LogLevel::Warning, "ui: the off-screen layer has no off-screen object");
    return true;
}

void CUICommonOffScreen::OnRelease() {
    if (m_loader != nullptr) m_loader->ReleaseDatabaseObject(m_object);
    m_object = nullptr;
    m_loader = nullptr;
}

void CUICommonOffScreen::OnOpen(bool flag) {
    (void)flag;
    int32_t width = 0;
    int32_t height = 0;
    // A pane without height keeps the last ratio rather than dividing by zero.
    if (GetPaneSize(GetInstance(), kPanePicture, &width, &height) && height != 0) {
        OffScreenAspectRatio() = float(width) / float(height);
    }
}

void CUIBackgroundFrameCapture::OnOpen(bool flag) {
    (void)flag;
    CUILayoutInstance* instance = GetInstance();
    if (instance == nullptr) return;
    for (uint32_t pane = 0; pane < instance->RegistryPaneCount(); ++pane) {
        instance->SetPaneAlpha(pane, 255);
        instance->SetPaneVertexColors(pane, 0xff808080u);
    }
}

void CUICommonKeyGuide::OnOpened() {
    FitWindow(kPaneMainText, kAnimWindowWidth);
    FitWindow(kPaneSubText, kAnimWindowWidthSub);
}

void CUICommonKeyGuide::ApplyGuideText() {
    if (mainTextId < 0 && mainPlatformId < 0) return;
    CUILayoutInstance* instance = GetInstance();
    if (instance != nullptr) {
        const char* text = mainPlatformId >= 0 ? GetTableText(93, 149, &mainPlatformId) : GetTableText(97, 999, &mainTextId);
        instance->SetPaneText(kPaneMainText, text, 1, false, -1.0f, -1, -1, false, 0);
    }
    if (HasState(kUIStateIdle | kUIStateClosed)) {
        Open(false);
        if (instance != nullptr) instance->SetPaneVisible(kPaneSubGroup, false);
    }
    FitWindow(kPaneMainText, kAnimWindowWidth);
    if (instance != nullptr) instance->SetPaneVisible(kPaneMainGroup, true);
}

void CUICommonKeyGuide::ApplySubText() {
    if (subTextId < 0 && subPlatformTextId < 0) return;
    CUILayoutInstance* instance = GetInstance();
    if (HasState(kUIStateIdle | kUIStateClosed)) {
        Open(false);
        if (instance != nullptr) instance->SetPaneVisible(kPaneMainGroup, false);
    }
    FitWindow(kPaneSubText, kAnimWindowWidthSub);
    if (instance != nullptr) instance->SetPaneVisible(kPaneSubGroup, true);
}

void CUICommonKeyGuide::FitWindow(int32_t textPane, int32_t widthAnimation) {
    CUILayoutInstance* instance = GetInstance();
    if (instance == nullptr || instance->GetPaneTextSettings(static_cast<uint32_t>(textPane)) == nullptr) return;
    jxgl::scl::CPane* pane = instance->GetPane(static_cast<uint32_t>(textPane));
    SUITextMeasure measure;
    {
        CUILayoutTextPane text(pane);
        if (!MeasurePaneText(&measure, &text)) return;
    }
    // A pane of no width has no window to stretch.
    if (pane->width <= 0) return;
    const float fraction = std::clamp(std::max(1.0f, measure.width) / static_cast<float>(pane->width), 0.0f, 1.0f);
    instance->SetAnimationNormalizedTime(static_cast<uint32_t>(widthAnimation), fraction, true);
}

bool CUINetworkMessageWin::CanAcceptInput() {
    if (IsCommonFadeCovering()) return false;
    return HasState(kUIStateOpen) && HasState(kUIStateInput);
}

bool CUITutorial::OnCreate() {
    CUICommonSimplePart::OnCreate();
    m_loopingIds.Append(kAnimCursorLeft);
    m_loopingIds.Append(kAnimCursorRight);
    return true;
}

SOnlineIdSources& OnlineIdSources() {
    static SOnlineIdSources sources;
    return sources;
}

namespace ui_common_parts {
bool InTwoPlayerSession() {
    const SOnlineIdSources& sources = OnlineIdSources();
    return sources.twoPlayerSession != nullptr && sources.twoPlayerSession();
}
} // namespace ui_common_parts

void CUICommonOnlineIDDisp::SetPosition(int32_t where) {
    if (HasState(kUIStateOpening | kUIStateClosing)) return;
    if ((where == kPositionBottom || where == kPositionTop) && ui_common_parts::InTwoPlayerSession()) {
        const bool changed = where != position;
        if (changed) {
            m_openingIds.Clear();
            m_openingIds.Append(where == kPositionBottom ? kAnimInBottom : kAnimInTop);
            m_closingIds.Clear();
            m_closingIds.Append(where == kPositionBottom ? kAnimOutBottom : kAnimOutTop);
            position = where;
        }
        if (HasState(kUIStateOpen)) {
            // The label jumps to its new corner.
            if (changed) {
                for (uint32_t i = 0; i < m_openingIds.count; ++i) SetAnimationPaused(GetInstance(), m_openingIds.ids[i], 1.0f);
            }
        } else if (HasState(kUIStateIdle | kUIStateClosed)) {
            Open(false);
        }
        return;
    }
    if (HasState(kUIStateOpen)) Close(false);
}

void CUICommonOnlineIDDisp::OnUpdate(float dt) {
    (void)dt;
    char text[sizeof(m_text)] = {};
    if (ui_common_parts::InTwoPlayerSession()) {
        static constexpr int32_t kLabelRow = 29;
        const char* partner = OnlineIdSources().partnerId != nullptr ? OnlineIdSources().partnerId() : nullptr;
        std::snprintf(text, sizeof(text), "%s:%s", GetTableText(93, 149, &kLabelRow), partner != nullptr ? partner : "");
    }
    CUILayoutInstance* instance = GetInstance();
    if (instance == nullptr || !IsBound() || (m_textWritten && std::strcmp(text, m_text) == 0)) return;
    m_textWritten = instance->SetPaneText(kPaneText, text, 0, false, -1.0f, -1, -1, false, 0);
    std::memcpy(m_text, text, sizeof(m_text));
}

void CUICommonOnlineIDDisp::OnUpdateOpen(float dt) {
    (void)dt;
    if (!ui_common_parts::InTwoPlayerSession()) Close(false);
}

bool CUITutorial::Setup(int32_t id) {
    if (id < 0 || id > 149) return false;
    tutorial = id;
    return true;
}

void CUITutorial::OnUpdateOpen(float dt) {
    (void)dt;
    if (!CanAcceptInput()) return;
    if (CPadAccessor(GetPadMask()).Pressed(UIPadInput().decide)) {
        Close(false);
        SetStepWord(2);
    }
}

CUIBase* CUIAnimIn::MakeChild(int32_t id) {
    CUIObjectCache* cache = GetUIObjectCache();
    // The cache logs an id it cannot make.
    CUIBase* child = cache != nullptr ? cache->CreateById(id, Manager()) : nullptr;
    if (child == nullptr) return nullptr;
    if (!AddChild(child, false)) {
        cache->Release(child);
        return nullptr;
    }
    return child;
}

bool CUIAnimIn::OnCreate() {
    m_wipeIn = MakeChild(kWipeInId);
    m_cutInEnd = MakeChild(kCutInEndId);
    return true;
}

void CUIAnimIn::OnRelease() {
    if (m_cutInEnd != nullptr) RemoveChild(m_cutInEnd);
    if (m_wipeIn != nullptr) RemoveChild(m_wipeIn);
    m_cutInEnd = nullptr;
    m_wipeIn = nullptr;
}
