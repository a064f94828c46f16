// The loading screens of the common parts (ui_common_loading.h).

#include "game/ui/common/loading/ui_common_loading.h"

#include "engine/file/game/game_services.h"
#include "game/ui/common/base/ui_layout_anim.h"
#include "game/ui/common/loading/ui_loading_pictures.h"
#include "game/ui/common/layers/ui_pause_bg.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/ui_manager.h"
#include "game/ui/ui_object_cache.h"
#include "platform/base/log.h"

#include "game/shared/game_text.h"
#include "game/ui/common/base/ui_checked_format.h"
#include "game/ui/layout/ui_text.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace ui_common_loading {
SLoadingGaugeSettings g_settings;
} // namespace ui_common_loading

SLoadingGaugeSettings& LoadingGaugeSettings() { return ui_common_loading::g_settings; }

void SLoadingGauge::AddProgress(const SLoadingGaugeSettings& settings, float amount) {
    std::lock_guard<std::mutex> hold(lock);
    ++reports;
    target = std::min(target + amount, static_cast<float>(settings.gaugeMax));
}

void SLoadingGauge::Complete(const SLoadingGaugeSettings& settings, bool instant) {
    // Loaders complete from their own threads while the screen steps: the same lock.
    std::lock_guard<std::mutex> hold(lock);
    complete = 1;
    target = static_cast<float>(settings.gaugeMax);
    if (instant) shown = target;
}

uint32_t SLoadingGauge::Tier(const SLoadingGaugeSettings& settings, float distance, bool isComplete) {
    if (isComplete) return 4;
    const float gap = std::max(0.0f, distance);
    const int32_t thresholds[5] = {settings.threshold[0], settings.threshold[1], settings.threshold[2],
                                   settings.threshold[3], settings.gaugeMax};
    for (uint32_t tier = 4; tier > 0; --tier) {
        if (static_cast<float>(thresholds[tier]) < gap) return tier;
    }
    return 0;
}

float SLoadingGauge::Step(const SLoadingGaugeSettings& settings, float seconds, float factor) {
    std::lock_guard<std::mutex> hold(lock);
    float goal = target;
    if (complete == 0) goal = std::min(goal, static_cast<float>(settings.capUntilComplete));
    goal = std::min(goal, static_cast<float>(settings.gaugeMax));
    const uint32_t tier = Tier(settings, goal - shown, complete != 0);
    const float step = seconds * static_cast<float>(settings.rate[tier]) * factor;
    shown = std::min(shown + step, goal);
    return settings.gaugeMax > 0 ? std::clamp(shown / static_cast<float>(settings.gaugeMax), 0.0f, 1.0f) : 0.0f;
}

void SLoadingGauge::Open(const SLoadingGaugeSettings& settings) {
    std::lock_guard<std::mutex> hold(lock);
    shown = reports >= 2 ? static_cast<float>(settings.openPercent) / 100.0f * target : 0.0f;
}

float SLoadingGauge::Fraction(const SLoadingGaugeSettings& settings) {
    std::lock_guard<std::mutex> hold(lock);
    return settings.gaugeMax > 0 ? std::clamp(shown / static_cast<float>(settings.gaugeMax), 0.0f, 1.0f) : 0.0f;
}

bool SLoadingGauge::IsFull(const SLoadingGaugeSettings& settings) {
    std::lock_guard<std::mutex> hold(lock);
    return complete != 0 && shown >= static_cast<float>(settings.gaugeMax);
}

void SLoadingGauge::Clear() {
    std::lock_guard<std::mutex> hold(lock);
    shown = 0.0f;
    target = 0.0f;
    complete = 0;
    reports = 0;
}

void CUICommonLoading::OnClose(bool flag) {
    (void)flag;
    SetAnimationPaused(GetInstance(), kAnimOut, 1.0f);
    SetAnimationPaused(GetInstance(), kAnimOutSmall, 1.0f);
}

void CUICommonLoading::Show(bool small) {
    if (!HasState(kUIStateIdle | kUIStateClosed)) return;
    m_loopingIds.Clear();
    m_loopingIds.Append(small ? kAnimCircleInOutSmall : kAnimCircleInOut);
    m_loopingIds.Append(small ? kAnimCircleRotationSmall : kAnimCircleRotation);
    if (small && IsAltTextLanguage()) MovePaneBy(kPaneLoadingSmall, 32, 0);
    Open(false);
    SetAnimationPaused(GetInstance(), small ? kAnimInSmall : kAnimIn, 1.0f);
}

bool CUICommonLoadingGaugeScreen::OnCreate() {
    // The opening "all_IN" and looping "gauge_light" are the layout's registered defaults.
    return true;
}

void CUICommonLoadingGaugeScreen::OnUpdateOpen(float dt) {
    if (HasState(kUIStateInput)) UpdateGauge(dt);
}

void CUICommonLoadingGaugeScreen::UpdateGauge(float seconds) {
    const SLoadingGaugeSettings& settings = LoadingGaugeSettings();
    const float fraction = gauge.Step(settings, seconds, SpeedFactor());
    SetAnimationPaused(GetInstance(), kAnimGauge, fraction);
    if (CUILayoutInstance* instance = GetInstance()) {
        instance->SetPaneVisible(static_cast<uint32_t>(m_gaugePane), !(gauge.IsFull(settings) && fraction >= 1.0f));
    }
}

void CUICommonLoadingGaugeScreen::OnClose(bool flag) {
    (void)flag;
    SetAnimationPaused(GetInstance(), kAnimAllOut, 1.0f);
}

namespace ui_common_loading {

constexpr int32_t kJapanese = 0, kTraditionalChinese = 6;
constexpr float kDetailScale = 0.58f, kFullNameScale = 0.66f;
constexpr uint32_t kDetailLines = 17;

int32_t Language() { return GameServices().language; }

/// Requests (or releases) picture layout `id` for the screen of layout `requester`; nothing for -1.
void RequestPicture(int32_t id, uint32_t requester, bool load) {
    CUIManager* manager = GetUIManager();
    if (manager == nullptr || id < 0) return;
    if (load) {
        manager->layoutResources.RequestLoad(uint32_t(id), requester);
    } else {
        manager->layoutResources.RequestRelease(uint32_t(id), requester, false);
    }
}

/// Shows picture layout `id`'s first texture in pane n. True once shown, and also when it
/// never can be: no picture, no UI system, or the layout was tried and refuses (logged).
bool BindPicture(CUILayoutInstance* instance, uint32_t pane, int32_t id) {
    if (id < 0 || instance == nullptr) return true;
    if (BindLayoutTextureToPane(instance, pane, uint32_t(id), 0)) return true;
    CUIManager* manager = GetUIManager();
    if (manager == nullptr) return true;
    if (!manager->layoutResources.IsSettled(uint32_t(id))) return false;  // still loading
    platform::Log(platform::LogLevel::Warning, "ui: loading picture layout " + std::to_string(id) + " has no picture to show");
    return true;
}

/// A picture layout of a loading screen and the pane it shows in.
struct SPicture {
    int32_t id;
    int32_t pane;
};

/// Each set picture's pane goes back to the layout's own first image ("blank") and the
/// picture layout is released.
void ReleasePictures(CUILayoutInstance* instance, std::initializer_list<SPicture> pictures, uint32_t requester) {
    for (const SPicture& picture : pictures) {
        if (picture.id < 0) continue;
        if (instance != nullptr) instance->SetPaneLayoutTexture(static_cast<uint32_t>(picture.pane), 0);
        RequestPicture(picture.id, requester, false);
    }
}

/// The full name pane: hidden in Japanese; in Traditional Chinese as it stands at the pane's
/// scale, otherwise full width at 0.66.
void SetFullName(CUILayoutInstance* instance, int32_t pane, int32_t nameId) {
    if (instance == nullptr) return;
    const int32_t language = Language();
    if (language == kJapanese || nameId < 0) {
        instance->SetPaneVisible(uint32_t(pane), false);
        return;
    }
    char name[256];
    FormatCharacterFullName(&nameId, language, name, sizeof name);
    const bool wide = language != kTraditionalChinese;
    instance->SetPaneText(uint32_t(pane), name, wide ? 1 : 0, false, wide ? kFullNameScale : -1.0f, -1, -1, false, 0);
    instance->SetPaneVisible(uint32_t(pane), true);
}

} // namespace ui_common_loading

void CUICommonLoadingChara::OnOpen(bool flag) {
    (void)flag;
    if (officer < 0 || officer > 1699) PickOfficer();
    RefreshTexts();
    const SLoadingGaugeSettings& settings = LoadingGaugeSettings();
    gauge.Open(settings);
    SetAnimationPaused(GetInstance(), kAnimGauge, gauge.Fraction(settings));
    if (CUILayoutInstance* instance = GetInstance()) instance->SetPaneVisible(kPaneScreen, false);
}

bool CUICommonLoadingChara::PrepareExtraPanes() {
    if (CUILayoutInstance* instance = GetInstance()) {
        CUILayoutTextPane detail(instance->GetPane(kPaneDetail));
        if (detail.IsTextPane()) textScale = detail.FitSettings().scaleX;
    }
    return true;
}

bool CUICommonLoadingChara::OnOpening() {
    CUILayoutInstance* instance = GetInstance();
    if (portraitBound == 0 && ui_common_loading::BindPicture(instance, kPanePortrait, portraitLayout)) portraitBound = 1;
    if (namePictureBound == 0 && ui_common_loading::BindPicture(instance, kPaneNamePicture, namePictureLayout)) {
        namePictureBound = 1;
    }
    if (portraitBound == 0 || namePictureBound == 0) return false;
    if (switchedIn == 0) {
        PlayAnimationWatched(instance, m_watchedIds, kAnimSwitchIn);
        switchedIn = 1;
    }
    return true;
}

void CUICommonLoadingChara::OnClose(bool flag) {
    if (switchedIn != 0) {
        SetAnimationPaused(GetInstance(), kAnimSwitchOut, 1.0f);
        switchedIn = 0;
    }
    CUICommonLoadingGaugeScreen::OnClose(flag);
    portraitBound = 0;
    namePictureBound = 0;
}

void CUICommonLoadingChara::PickOfficer() {
    ReleasePictures();
    officer = PickRandomLoadingOfficer();
    RequestPictures();
}

void CUICommonLoadingChara::ReleasePictures() {
    ui_common_loading::ReleasePictures(GetInstance(), {{portraitLayout, kPanePortrait}, {namePictureLayout, kPaneNamePicture}},
                                       kLayoutId);
    portraitLayout = namePictureLayout = -1;
    portraitBound = namePictureBound = 0;
}

void CUICommonLoadingChara::RequestPictures() {
    const SLoadingOfficer shown = LoadingCharaOfficer(officer);
    portraitLayout = shown.portrait;
    namePictureLayout = shown.namePicture;
    profileRow = shown.profileRow;
    ui_common_loading::RequestPicture(portraitLayout, kLayoutId, true);
    ui_common_loading::RequestPicture(namePictureLayout, kLayoutId, true);
}

void CUICommonLoadingChara::RefreshTexts() {
    CUILayoutInstance* instance = GetInstance();
    if (instance == nullptr || officer < 0) return;
    const int32_t language = ui_common_loading::Language();
    SLoadingOfficer shown = LoadingCharaOfficer(officer);
    SLoadingCharaTexts texts;
    FormatLoadingCharaTexts(shown, language, &texts);
    instance->SetPaneText(kPaneName, texts.name, 0, false, -1.0f, -1, -1, false, 0);
    instance->SetPaneText(kPaneYears, texts.years, 0, false, -1.0f, -1, -1, false, 0);
    // The profile keeps its half-width characters and wraps by the language's rules; the
    // languages read left to right get a smaller text.
    const bool western = IsLanguageNotJapaneseOrTraditionalChinese(language);
    instance->SetPaneText(kPaneDetail, texts.profile, 0, true, western ? ui_common_loading::kDetailScale : -1.0f,
                          western ? 1 : -1, -1, false, 0);
    if (western) {
        CUILayoutTextPane detail(instance->GetPane(kPaneDetail));
        if (detail.IsTextPane() && !ShrinkTextToLineCount(detail, ui_common_loading::kDetailLines, textScale)) {
            FitTextScaleToWidth(texts.profile, detail, int32_t(ui_common_loading::kDetailLines), textScale);
        }
    }
    ui_common_loading::SetFullName(instance, kPaneFullName, shown.nameId);
}

void CUICommonLoadingEvent::OnOpen(bool flag) {
    (void)flag;
    const SLoadingGaugeSettings& settings = LoadingGaugeSettings();
    CUILayoutInstance* instance = GetInstance();
    if (picturesSet == 0) {
        if (instance != nullptr) {
            instance->SetPaneVisible(kPaneScreen, false);
            instance->SetPaneVisible(kPaneStill, false);
        }
    } else {
        if (instance != nullptr) {
            instance->SetPaneVisible(kPaneStill, true);
            const ui_common_loading::SPicture pictures[] = {{portraitLayout, kPanePortrait},
                                                            {namePictureLayout, kPaneNamePicture},
                                                            {crestLayout, kPaneCrest},
                                                            {int32_t(kBackgroundLayout), kPaneScreen}};
            for (const ui_common_loading::SPicture& picture : pictures) {
                const uint32_t pane = static_cast<uint32_t>(picture.pane);
                instance->SetPaneVisible(pane, picture.id >= 0 && BindLayoutTextureToPane(instance, pane, uint32_t(picture.id), 0));
            }
        }
        ui_common_loading::SetFullName(instance, kPaneFullName, nameId);
        PlayAnimationWatched(instance, m_watchedIds, kAnimSwitchIn);
    }
    gauge.Open(settings);
    SetAnimationPaused(instance, kAnimGauge, gauge.Fraction(settings));
    fast = 0;
}

void CUICommonLoadingEvent::SetUpPictures(int32_t event) {
    CUIManager* manager = GetUIManager();
    if (manager != nullptr) manager->SetLayoutRequestsDeferred(true);
    const SLoadingOfficer shown = EventLoadingOfficer(event);
    portraitLayout = shown.portrait;
    namePictureLayout = shown.namePicture;
    crestLayout = shown.crest;
    nameId = shown.nameId;
    for (int32_t id : {portraitLayout, namePictureLayout, crestLayout, int32_t(kBackgroundLayout)}) {
        ui_common_loading::RequestPicture(id, kLayoutId, true);
    }
    if (manager != nullptr) {
        manager->WaitUntilAllReady();
        manager->SetLayoutRequestsDeferred(false);
    }
    picturesSet = 1;
}

void CUICommonLoadingEvent::ReleasePictures() {
    ui_common_loading::ReleasePictures(GetInstance(),
                                       {{portraitLayout, kPanePortrait}, {namePictureLayout, kPaneNamePicture},
                                        {crestLayout, kPaneCrest}, {int32_t(kBackgroundLayout), kPaneScreen}},
                                       kLayoutId);
    portraitLayout = namePictureLayout = crestLayout = nameId = -1;
    picturesSet = 0;
}

float EventLoadingSpeedFactor(int32_t event, bool fast) {
    if (event < 0) return 1.0f;
    const bool slow = event < 50 || event == 52 || event == 53 || event == 55;
    return (slow ? 1.1f : 1.5f) * (fast ? 2.0f : 1.0f);
}

float CUICommonLoadingEvent::SpeedFactor() { return EventLoadingSpeedFactor(eventNumber, fast != 0); }

const char* FormatLifeYears(int32_t birth, int32_t death, char* out, uint32_t capacity) {
    int32_t placeholderRow = 210;
    const char* placeholder = GetTableText(94, 399, &placeholderRow);
    char years[2][16];
    const int32_t values[2] = {birth, death};
    const char* args[2];
    for (uint32_t i = 0; i < 2; ++i) {
        if (values[i] >= 1) {
            std::snprintf(years[i], sizeof years[i], "%4d", values[i]);
            args[i] = years[i];
        } else {
            args[i] = placeholder;
        }
    }
    int32_t formatRow = 276;
    if (!FormatExactTexts(out, capacity, GetTableText(94, 399, &formatRow), args, 2)) {
        std::snprintf(out, capacity, "%s-%s", args[0], args[1]);
    }
    return out;
}

CUIBase* CUICommonLoadingCharaGroup::MakeChild(int32_t id) {
    if (CUIObjectCache* cache = GetUIObjectCache()) return cache->CreateById(id, Manager());
    CUIBase* child = nullptr;
    if (id == int32_t(CUICommonLoadingChara::kFactoryId)) child = new CUICommonLoadingChara();
    if (id == CUIPauseBG::kFactoryId) child = new CUIPauseBG();
    if (child != nullptr && !child->Init(Manager())) {
        child->Release(false);
        delete child;
        child = nullptr;
    }
    return child;
}

namespace ui_common_loading {
/// A child the group could not take goes back to where it came from.
void DropChild(CUIBase* child) {
    if (child == nullptr) return;
    CUIObjectCache* cache = GetUIObjectCache();
    if (cache != nullptr && cache->Contains(child)) {
        cache->Release(child);
        return;
    }
    child->Release(false);
    delete child;
}
} // namespace ui_common_loading

bool CUICommonLoadingCharaGroup::OnCreate() {
    CUIBase* chara = MakeChild(CUICommonLoadingChara::kFactoryId);
    if (dynamic_cast<CUICommonLoadingChara*>(chara) == nullptr || !AddChild(chara, true)) {
        ui_common_loading::DropChild(chara);
        return false;
    }
    m_chara = static_cast<CUICommonLoadingChara*>(chara);
    CUIBase* background = MakeChild(CUIPauseBG::kFactoryId);
    if (!AddChild(background, true)) {
        ui_common_loading::DropChild(background);
        return false;
    }
    m_background = background;
    return true;
}

void CUICommonLoadingCharaGroup::OnRelease() {
    if (m_background != nullptr) RemoveChild(m_background);
    if (m_chara != nullptr) RemoveChild(m_chara);
    m_background = nullptr;
    m_chara = nullptr;
}
