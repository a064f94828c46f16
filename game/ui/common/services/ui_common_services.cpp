// The services of the common parts (ui_common_services.h).

#include "game/ui/common/services/ui_common_services.h"

#include "game/shared/game_text.h"
#include "game/ui/common/layers/ui_common_fade.h"
#include "game/ui/common/loading/ui_common_loading.h"
#include "game/ui/common/parts/ui_common_parts.h"
#include "game/ui/common/base/ui_layout_anim.h"
#include "game/ui/common/parts/ui_msg_win.h"
#include "game/ui/common/layers/ui_pause_bg.h"
#include "game/ui/common/base/ui_sound_sink.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/layout/screen_layout_manager.h"
#include "game/ui/ui_manager.h"
#include "game/ui/ui_object_cache.h"
#include "game/ui/layout/ui_text.h"

#include <mutex>

namespace ui_common_services {

template <class T>
T* Part(uint32_t slot) {
    CUIManager* manager = GetUIManager();
    if (manager == nullptr || slot >= CUIManager::kCommonPartCount) return nullptr;
    return dynamic_cast<T*>(manager->commonParts[slot]);
}

/// The officer screen of the loading group in slot 8, or null.
CUICommonLoadingChara* LoadingChara() {
    auto* group = Part<CUICommonLoadingCharaGroup>(kCommonPartLoadingChara);
    return group != nullptr ? group->Chara() : nullptr;
}

bool IsClosedOrIdle(const CUIBase* part) { return part->HasState(kUIStateIdle | kUIStateClosed); }
bool IsOpeningOrOpen(const CUIBase* part) { return part->HasState(kUIStateOpening | kUIStateOpen); }

/// The creation order of the start-up: (slot, maker).
struct SPartMaker {
    uint32_t slot;
    CUIBase* (*make)();
};
template <class T>
CUIBase* Make() {
    return new T();
}
constexpr SPartMaker kMakers[] = {
    {kCommonPartFade, &Make<CUICommonFade>},
    {kCommonPartTutorial, &Make<CUITutorial>},
    {kCommonPartMsgWin, &Make<CUICommonMsgWin>},
    {kCommonPartNetworkMsgWin, &Make<CUINetworkMessageWin>},
    {kCommonPartBG, &Make<CUICommonBG>},
    {kCommonPartLoading, &Make<CUICommonLoading>},
    {kCommonPartLoadingChara, &Make<CUICommonLoadingCharaGroup>},
    {kCommonPartLoadingEvent, &Make<CUICommonLoadingEvent>},
    {kCommonPartKeyGuide, &Make<CUICommonKeyGuide>},
    {kCommonPartConnecting, &Make<CUICommonConnecting>},
    {kCommonPartSaving, &Make<CUICommonSaving>},
    {kCommonPartFrameCapture, &Make<CUIBackgroundFrameCapture>},
    {kCommonPartOffScreen, &Make<CUICommonOffScreen>},
    {kCommonPartAnimIn, &Make<CUIAnimIn>},
    {kCommonPartOnlineId, &Make<CUICommonOnlineIDDisp>},
};

void SetFadeTimes(CUICommonFade* fade, float seconds) {
    // Online play would make fades instant here; this program has no session state word yet.
    fade->SetTimes(seconds);
}

} // namespace ui_common_services

using ui_common_services::IsClosedOrIdle;
using ui_common_services::IsOpeningOrOpen;
using ui_common_services::Part;

void RegisterCommonPartCreators() {
    for (const ui_common_services::SPartMaker& maker : ui_common_services::kMakers) {
        SetUIObjectCreator(CUIManager::kCommonPartIds[maker.slot], maker.make);
    }
    // The children of the officer loading group.
    SetUIObjectCreator(CUICommonLoadingChara::kFactoryId, &ui_common_services::Make<CUICommonLoadingChara>);
    SetUIObjectCreator(CUIPauseBG::kFactoryId, &ui_common_services::Make<CUIPauseBG>);
}

bool CreateCommonParts() {
    CUIManager* manager = GetUIManager();
    if (manager == nullptr) return false;
    RegisterCommonPartCreators();
    CUIObjectCache* cache = manager->objectCache;
    for (const ui_common_services::SPartMaker& maker : ui_common_services::kMakers) {
        if (manager->commonParts[maker.slot] != nullptr) continue;
        CUIBase* part = nullptr;
        if (cache != nullptr) {
            part = cache->CreateById(CUIManager::kCommonPartIds[maker.slot], manager->LayoutManager());
        } else {
            part = maker.make();
            if (part != nullptr && !part->Init(manager->LayoutManager())) {
                part->Release(false);
                delete part;
                part = nullptr;
            }
            // Binds at once when the layout is loaded; the frame retries otherwise.
            if (part != nullptr) part->IsReady();
        }
        if (part == nullptr) {
            ReleaseCommonParts();
            return false;
        }
        manager->commonParts[maker.slot] = part;
    }
    return true;
}

void ReleaseCommonParts() {
    CUIManager* manager = GetUIManager();
    if (manager == nullptr) return;
    CUIObjectCache* cache = manager->objectCache;
    for (CUIBase*& part : manager->commonParts) {
        if (part == nullptr) continue;
        if (cache != nullptr && cache->Contains(part)) {
            cache->Release(part);
        } else {
            part->Release(false);
            delete part;
        }
        part = nullptr;
    }
}

void UpdateCommonParts(float dt) {
    CUIManager* manager = GetUIManager();
    if (manager == nullptr) return;
    CUIObjectCache* cache = manager->objectCache;
    for (CUIBase* part : manager->commonParts) {
        if (part == nullptr) continue;
        // The cache polls the readiness of what it holds; parts made without it bind here.
        if (cache == nullptr || !cache->Contains(part)) part->IsReady();
        part->Update(dt);
    }
}

CUIBase* GetCommonPart(uint32_t slot) { return Part<CUIBase>(slot); }

void StartCommonFadeOut(float seconds) {
    if (auto* fade = Part<CUICommonFade>(kCommonPartFade)) {
        ui_common_services::SetFadeTimes(fade, seconds);
        if (!IsOpeningOrOpen(fade)) fade->Open(false);
    }
}

void StartCommonFadeIn(float seconds) {
    if (auto* fade = Part<CUICommonFade>(kCommonPartFade)) {
        ui_common_services::SetFadeTimes(fade, seconds);
        if (!fade->HasState(kUIStateIdle | kUIStateClosed | kUIStateClosing)) fade->Close(false);
    }
}

bool IsCommonFadeOpen() {
    auto* fade = Part<CUIBase>(kCommonPartFade);
    return fade != nullptr && fade->HasState(kUIStateOpen);
}

bool IsCommonFadeClosed() {
    auto* fade = Part<CUIBase>(kCommonPartFade);
    return fade != nullptr && fade->HasState(kUIStateClosed);
}

bool IsCommonFadeCovering() {
    auto* fade = Part<CUIBase>(kCommonPartFade);
    return fade != nullptr && fade->IsActive() && fade->HasState(kUIStateInput);
}

bool ShowNextPendingTutorial(int32_t* pending, uint32_t count) {
    auto* window = Part<CUITutorial>(kCommonPartTutorial);
    if (window == nullptr || pending == nullptr || count == 0) return false;
    if (pending[0] < 0 || pending[0] > 149 || window->IsActive()) return false;
    const int32_t tutorial = pending[0];
    for (uint32_t i = 1; i < count; ++i) pending[i - 1] = pending[i];
    pending[count - 1] = -1;
    if (window->Setup(tutorial)) window->Open(false);
    return true;
}

bool IsTutorialClosed() {
    auto* window = Part<CUIBase>(kCommonPartTutorial);
    return window != nullptr && IsClosedOrIdle(window);
}

void OpenBackgroundFrameCapture() {
    if (auto* capture = Part<CUIBase>(kCommonPartFrameCapture)) capture->Open(false);
}

void CloseBackgroundFrameCapture() {
    if (auto* capture = Part<CUIBase>(kCommonPartFrameCapture)) capture->Close(false);
}

bool IsBackgroundFrameCaptureOpen() {
    auto* capture = Part<CUIBase>(kCommonPartFrameCapture);
    return capture != nullptr && capture->HasState(kUIStateOpen);
}

void OpenCommonOffScreen() {
    if (auto* layer = Part<CUIBase>(kCommonPartOffScreen)) layer->Open(false);
}

void CloseCommonOffScreen() {
    if (auto* layer = Part<CUIBase>(kCommonPartOffScreen)) {
        layer->SetInputEnabled(true);
        layer->Close(false);
    }
}

bool IsCommonOffScreenActive() {
    auto* layer = Part<CUIBase>(kCommonPartOffScreen);
    return layer != nullptr && layer->IsActive();
}

void ResetLayoutDrawAnchor() {
    CUIManager* manager = GetUIManager();
    CScreenLayoutManager* layouts = manager != nullptr ? manager->LayoutManager() : nullptr;
    if (layouts != nullptr) layouts->SetGroup9DrawPosition(2);
}

CUICommonMsgWin* GetCommonMsgWin() { return Part<CUICommonMsgWin>(kCommonPartMsgWin); }

void OpenCommonMsgWinText(const char* text, bool openSound) {
    if (CUICommonMsgWin* window = GetCommonMsgWin()) window->OpenWithHead(0, text, "", 1, -1, openSound, -1);
}

void OpenCommonMsgWinYesNoText(const char* text, uint32_t messageId, uint32_t initialChoice, bool openSound,
                               int32_t decideSound) {
    if (CUICommonMsgWin* window = GetCommonMsgWin()) {
        const int32_t choice = initialChoice >= 3 ? 1 : static_cast<int32_t>(initialChoice);
        window->OpenWithHead(1, text, "", choice, static_cast<int32_t>(messageId), openSound, decideSound);
    }
}

void OpenCommonMsgWinYesNo(uint32_t messageId, uint32_t initialChoice, bool openSound, int32_t decideSound) {
    const int32_t row = messageId < 400 ? static_cast<int32_t>(messageId) : -1;
    OpenCommonMsgWinYesNoText(GetGameStringById(&row), messageId, initialChoice, openSound, decideSound);
}

void OpenCommonMsgWin(const char* text, int32_t type, int32_t choice, int32_t messageId) {
    if (CUICommonMsgWin* window = GetCommonMsgWin()) window->OpenWithHead(type, text, "", choice, messageId, true, -1);
}

void OpenCommonMsgWinWithHead(const char* text, const char* head) {
    if (CUICommonMsgWin* window = GetCommonMsgWin()) {
        window->OpenWithHead(0, text, head, 1, -1, false, -1);
        PlayUISe(535);
    }
}

void CloseCommonMsgWin() {
    if (CUICommonMsgWin* window = GetCommonMsgWin()) {
        if (window->IsActive()) window->Close(false);
        window->Reset();
    }
}

void SetCommonMsgWinPlayer(uint8_t playerSlot) {
    if (CUICommonMsgWin* window = GetCommonMsgWin()) window->SetPlayerSlot(playerSlot);
}

namespace ui_common_services {
bool CheckAnswer(int32_t type, int32_t choice) {
    CUICommonMsgWin* window = GetCommonMsgWin();
    if (window == nullptr || !window->IsPosted() || window->type != type || !window->HasState(kUIStateClosed)) {
        return false;
    }
    if (choice != 0 && window->choice != choice) return false;
    window->Reset();
    return true;
}
} // namespace ui_common_services

bool CheckCommonMsgWinOk() { return ui_common_services::CheckAnswer(0, 0); }
bool CheckCommonMsgWinYes() { return ui_common_services::CheckAnswer(1, 2); }
bool CheckCommonMsgWinNo() { return ui_common_services::CheckAnswer(1, 1); }

bool IsCommonMsgWinPosted(int32_t messageId) {
    CUICommonMsgWin* window = GetCommonMsgWin();
    if (window == nullptr || !window->IsPosted()) return false;
    return messageId == -1 || window->messageId == messageId;
}

bool IsCommonMsgWinClosed() {
    CUICommonMsgWin* window = GetCommonMsgWin();
    return window != nullptr && window->HasState(kUIStateClosed);
}

void CloseNetworkMessageWin() {
    if (auto* window = Part<CUINetworkMessageWin>(kCommonPartNetworkMsgWin)) {
        if (window->IsActive()) window->Close(false);
        window->Reset();
    }
}

bool IsNetworkMessageWinPosted() {
    auto* window = Part<CUINetworkMessageWin>(kCommonPartNetworkMsgWin);
    return window != nullptr && window->IsPosted();
}

bool IsNetworkMessageWinClosedAnswered() {
    auto* window = Part<CUINetworkMessageWin>(kCommonPartNetworkMsgWin);
    return window != nullptr && window->IsPosted() && window->HasState(kUIStateClosed);
}

void HideCommonBG() {
    if (auto* background = Part<CUIBase>(kCommonPartBG)) {
        if (background->HasState(kUIStateOpen)) background->Close(false);
    }
}

bool IsCommonBGActive() {
    auto* background = Part<CUIBase>(kCommonPartBG);
    return background != nullptr && background->IsActive();
}

void ShowCommonLoading(bool small) {
    if (auto* loading = Part<CUICommonLoading>(kCommonPartLoading)) loading->Show(small);
}

void HideCommonLoading() {
    if (auto* loading = Part<CUIBase>(kCommonPartLoading)) {
        if (IsOpeningOrOpen(loading)) loading->Close(false);
    }
}

bool IsCommonLoadingShown() {
    auto* loading = Part<CUIBase>(kCommonPartLoading);
    return loading != nullptr && loading->IsActive();
}

void OpenCommonLoadingChara() {
    if (auto* screen = Part<CUIBase>(kCommonPartLoadingChara)) {
        if (IsClosedOrIdle(screen)) screen->Open(false);
    }
}

void HideCommonLoadingChara() {
    if (auto* screen = Part<CUIBase>(kCommonPartLoadingChara)) {
        if (IsOpeningOrOpen(screen)) screen->Close(false);
    }
}

bool IsCommonLoadingCharaShown() {
    auto* screen = Part<CUIBase>(kCommonPartLoadingChara);
    return screen != nullptr && screen->IsActive();
}

void AddCommonLoadingCharaProgress(float amount) {
    if (auto* screen = ui_common_services::LoadingChara()) {
        screen->gauge.AddProgress(LoadingGaugeSettings(), amount);
    }
}

void CompleteCommonLoadingCharaProgress(bool instant) {
    if (auto* screen = ui_common_services::LoadingChara()) {
        screen->gauge.Complete(LoadingGaugeSettings(), instant);
        if (instant) SetAnimationPaused(screen->GetInstance(), CUICommonLoadingGaugeScreen::kAnimGauge, 1.0f);
    }
}

void PickCommonLoadingCharaOfficer() {
    if (auto* screen = ui_common_services::LoadingChara()) screen->PickOfficer();
}

void SetUpCommonLoadingEventPictures(int32_t event) {
    if (auto* screen = Part<CUICommonLoadingEvent>(kCommonPartLoadingEvent)) screen->SetUpPictures(event);
}

void ReleaseCommonLoadingEventPictures() {
    if (auto* screen = Part<CUICommonLoadingEvent>(kCommonPartLoadingEvent)) screen->ReleasePictures();
}

void ShowCommonLoadingEvent(bool fast, float start) {
    auto* screen = Part<CUICommonLoadingEvent>(kCommonPartLoadingEvent);
    if (screen == nullptr || !IsClosedOrIdle(screen)) return;
    screen->Open(false);
    constexpr uint32_t kGaugePane = CUICommonLoadingEvent::kPaneGauge;
    if (fast) {
        screen->SetPaneScale(kGaugePane, 0.1f, 0.5f);
        screen->MovePaneBy(kGaugePane, IsAltTextLanguage() ? 882 : 850, 42);
        const SLoadingGaugeSettings& settings = LoadingGaugeSettings();
        const float factor = screen->eventNumber >= 0 ? EventLoadingSpeedFactor(screen->eventNumber, false) : 1.0f;
        std::lock_guard<std::mutex> hold(screen->gauge.lock);
        screen->gauge.shown = 2.0f * start * static_cast<float>(settings.rate[3]) * factor;
    } else if (screen->picturesSet == 0) {
        screen->SetPaneScale(kGaugePane, 0.2f, 0.5f);
        screen->MovePaneBy(kGaugePane, 816, 80);
    } else {
        screen->SetPaneScale(kGaugePane, 1.0f, 1.0f);
        screen->MovePaneBy(kGaugePane, 0, 0);
    }
    screen->fast = fast ? 1 : 0;
}

void HideCommonLoadingEvent() {
    if (auto* screen = Part<CUICommonLoadingEvent>(kCommonPartLoadingEvent)) {
        if (IsOpeningOrOpen(screen)) {
            screen->Close(false);
            // The event's pictures go back to the resource list (nothing was asked without them).
            if (screen->picturesSet != 0) screen->ReleasePictures();
        }
    }
}

bool IsCommonLoadingEventShown() {
    auto* screen = Part<CUIBase>(kCommonPartLoadingEvent);
    return screen != nullptr && screen->IsActive();
}

void AddCommonLoadingEventProgress(float amount) {
    if (auto* screen = Part<CUICommonLoadingEvent>(kCommonPartLoadingEvent)) {
        screen->gauge.AddProgress(LoadingGaugeSettings(), amount);
    }
}

void CompleteCommonLoadingEventProgress() {
    if (auto* screen = Part<CUICommonLoadingEvent>(kCommonPartLoadingEvent)) {
        screen->gauge.Complete(LoadingGaugeSettings(), false);
    }
}

bool IsCommonLoadingEventGaugeFull() {
    auto* screen = Part<CUICommonLoadingEvent>(kCommonPartLoadingEvent);
    return screen != nullptr && screen->gauge.IsFull(LoadingGaugeSettings());
}

void ShowCommonKeyGuide(const int32_t* textId) {
    auto* guide = Part<CUICommonKeyGuide>(kCommonPartKeyGuide);
    if (guide == nullptr || textId == nullptr) return;
    guide->mainTextId = *textId;
    guide->mainPlatformId = -1;
    guide->mainShown = 1;
    guide->ApplyGuideText();
}

void HideCommonKeyGuide(bool forget) {
    auto* guide = Part<CUICommonKeyGuide>(kCommonPartKeyGuide);
    if (guide == nullptr) return;
    if (guide->subShown != 0) {
        guide->mainShown = 0;
        if (CUILayoutInstance* instance = guide->GetInstance()) {
            instance->SetPaneVisible(CUICommonKeyGuide::kPaneMainGroup, false);
        }
    } else {
        guide->mainShown = 0;
        guide->Close(false);
    }
    if (forget) guide->mainTextId = -1;
}

bool IsCommonKeyGuideShown(const int32_t* textId) {
    auto* guide = Part<CUICommonKeyGuide>(kCommonPartKeyGuide);
    return guide != nullptr && textId != nullptr && guide->HasState(kUIStateOpen) && guide->mainShown != 0 &&
           guide->mainTextId == *textId;
}

int32_t GetCommonKeyGuideValue() {
    auto* guide = Part<CUICommonKeyGuide>(kCommonPartKeyGuide);
    if (guide == nullptr || !guide->HasState(kUIStateOpen) || guide->mainShown == 0) return -1;
    return guide->mainTextId;
}

void SetCommonKeyGuideMainVisible(bool visible) {
    auto* guide = Part<CUICommonKeyGuide>(kCommonPartKeyGuide);
    if (guide == nullptr) return;
    guide->mainVisible = visible ? 1 : 0;
    if (CUILayoutInstance* instance = guide->GetInstance()) {
        instance->SetPaneVisible(CUICommonKeyGuide::kPaneMainText, visible);
        instance->SetPaneVisible(CUICommonKeyGuide::kPaneMainWindow, visible);
    }
}

namespace ui_common_services {
/// Shows the key guide's second line with `text`, its group moved down by `offsetY`.
void ShowKeyGuideSubText(CUICommonKeyGuide* guide, const char* text, int32_t offsetY) {
    guide->MovePaneBy(CUICommonKeyGuide::kPaneSubGroup, 0, offsetY);
    if (CUILayoutInstance* instance = guide->GetInstance()) {
        instance->SetPaneText(CUICommonKeyGuide::kPaneSubText, text, 0, IsAltTextLanguage(), -1.0f, -1, -1, false, 0);
    }
    guide->subShown = 1;
    guide->ApplySubText();
}
} // namespace ui_common_services

void ShowCommonKeyGuideSub(const int32_t* textId, int32_t offsetY) {
    auto* guide = Part<CUICommonKeyGuide>(kCommonPartKeyGuide);
    if (guide == nullptr || textId == nullptr) return;
    guide->subTextId = *textId;
    guide->subPlatformTextId = -1;
    ui_common_services::ShowKeyGuideSubText(guide, GetGameStringById(textId), offsetY);
}

void ShowCommonKeyGuideSubPlatform(const int32_t* textId) {
    auto* guide = Part<CUICommonKeyGuide>(kCommonPartKeyGuide);
    if (guide == nullptr || textId == nullptr) return;
    guide->subTextId = -1;
    guide->subPlatformTextId = *textId;
    ui_common_services::ShowKeyGuideSubText(guide, GetTableText(93, 149, textId), 0);
}

void HideCommonKeyGuideSub(bool forget) {
    auto* guide = Part<CUICommonKeyGuide>(kCommonPartKeyGuide);
    if (guide == nullptr) return;
    guide->MovePaneBy(CUICommonKeyGuide::kPaneSubGroup, 0, 0);
    guide->subShown = 0;
    if (guide->mainShown == 0) {
        guide->Close(false);
    } else if (CUILayoutInstance* instance = guide->GetInstance()) {
        instance->SetPaneVisible(CUICommonKeyGuide::kPaneSubGroup, false);
    }
    if (forget) guide->mainTextId = -1;
}

bool IsCommonKeyGuideSubShown(const int32_t* textId) {
    auto* guide = Part<CUICommonKeyGuide>(kCommonPartKeyGuide);
    return guide != nullptr && textId != nullptr && guide->HasState(kUIStateOpen) && guide->subShown != 0 &&
           guide->subTextId == *textId;
}

bool IsCommonKeyGuideSubPlatformShown(const int32_t* textId) {
    auto* guide = Part<CUICommonKeyGuide>(kCommonPartKeyGuide);
    return guide != nullptr && textId != nullptr && guide->HasState(kUIStateOpen) && guide->subShown != 0 &&
           guide->subPlatformTextId == *textId;
}

void ShowConnectingIndicator() {
    if (auto* indicator = Part<CUIBase>(kCommonPartConnecting)) {
        if (IsClosedOrIdle(indicator)) indicator->Open(false);
    }
}

void HideConnectingIndicator() {
    if (auto* indicator = Part<CUIBase>(kCommonPartConnecting)) {
        if (IsOpeningOrOpen(indicator)) indicator->Close(false);
    }
}

bool IsConnectingIndicatorShown() {
    auto* indicator = Part<CUIBase>(kCommonPartConnecting);
    return indicator != nullptr && indicator->IsActive();
}

void ShowSavingIndicator(bool first) {
    auto* indicator = Part<CUICommonSaving>(kCommonPartSaving);
    if (indicator == nullptr || !IsClosedOrIdle(indicator)) return;
    indicator->textRow = first ? 293 : 294;
    if (CUILayoutInstance* instance = indicator->GetInstance()) {
        instance->SetPaneText(CUICommonSaving::kPaneText, GetTableText(94, 399, &indicator->textRow), 0, false, -1.0f,
                              -1, -1, false, 0);
    }
    indicator->Open(false);
}

void HideSavingIndicator() {
    if (auto* indicator = Part<CUIBase>(kCommonPartSaving)) {
        if (IsOpeningOrOpen(indicator)) indicator->Close(false);
    }
}

bool IsSavingIndicatorShown() {
    auto* indicator = Part<CUIBase>(kCommonPartSaving);
    return indicator != nullptr && indicator->IsActive();
}

void OpenCommonAnimIn() {
    auto* group = Part<CUIAnimIn>(kCommonPartAnimIn);
    if (group == nullptr) return;
    if (IsClosedOrIdle(group)) group->Open(false);
    if (CUIBase* cutIn = group->CutInEnd()) cutIn->Open(false);
}

void OpenCommonLoadingDisplay(bool chara) {
    if (chara) {
        OpenCommonLoadingChara();
    } else {
        ShowCommonLoading(false);
    }
}

void CloseCommonLoadingDisplay() {
    HideCommonLoadingChara();
    HideCommonLoading();
}

bool IsCommonLoadingDisplayOpen() { return IsCommonLoadingCharaShown() || IsCommonLoadingShown(); }
