// The transition functors of the battle and title flows: one functor per registered (from, to)
// step pair, made in registration order. What a change does is its action; a pair without
// action is registered all the same (it marks a known change that does nothing).

#include "game/battle/battle_mode_flags.h"
#include "game/flow/battle_start.h"
#include "game/flow/battle_state.h"
#include "game/ui/common/services/ui_common_services.h"
#include "game/ui/ui_manager.h"

namespace flow_shift_funcs {

using Action = void (*)(CGameStateBattle& state);

// The common fade a change starts before its action.
enum EFade : uint8_t {
    kNoFade,
    kFadeOut,        // 0.25 s, unless the fade layer already covers
    kFadeIn,         // 0.25 s, when the fade layer covers
    kFadeInWhenOpen, // 0.25 s, when the fade layer is open
    kFadeOutNow,     // 0.25 s in any case
    kFadeOutEvent,   // 0.8 s, unless the fade layer already covers
};

void RunFade(uint8_t fade) {
    switch (fade) {
    case kFadeOut:
        if (!IsCommonFadeCovering()) StartCommonFadeOut(0.25f);
        break;
    case kFadeIn:
        if (IsCommonFadeCovering()) StartCommonFadeIn(0.25f);
        break;
    case kFadeInWhenOpen:
        if (IsCommonFadeOpen()) StartCommonFadeIn(0.25f);
        break;
    case kFadeOutNow:
        StartCommonFadeOut(0.25f);
        break;
    case kFadeOutEvent:
        if (!IsCommonFadeCovering()) StartCommonFadeOut(0.8f);
        break;
    default:
        break;
    }
}

class CFunc final : public IShiftFunc {
public:
    CFunc(uint8_t fade, Action action) : m_fade(fade), m_action(action) {}
    void Execute(IGameState* owner) override {
        RunFade(m_fade);
        if (m_action != nullptr && owner != nullptr) m_action(*static_cast<CGameStateBattle*>(owner));
    }

private:
    uint8_t m_fade;
    Action m_action;
};

constexpr uint64_t Bit(uint32_t bit) { return 1ull << bit; }

void SetPending(uint64_t bits) {
    if (BattleModeFlags* battle = GetBattleModeFlags()) battle->pending.fetch_or(bits);
}
void ClearMode(uint64_t bits) {
    if (BattleModeFlags* battle = GetBattleModeFlags()) battle->mode.fetch_and(~bits);
}
int32_t StageValue() {
    const BattleModeFlags* battle = GetBattleModeFlags();
    return battle != nullptr ? battle->stageValue.load() : -1;
}
void SceneOff() { SetBattleSceneActive(StageValue(), false); }
void SceneOn() { SetBattleSceneActive(StageValue(), true); }
void CancelLoads() {
    if (CBackReadQueue* queue = BackReadQueue(); queue != nullptr && !queue->IsAborted()) queue->CancelAll();
}
void ReleaseSlot(uint32_t slot) {
    if (CUIManager* ui = GetUIManager(); ui != nullptr && slot < CUIManager::kSlotCount && ui->slots[slot] != 0)
        ui->ReleaseObject(slot);
}

void StopBgm() { StopFlowMusic(); }
void PlayBgm(int32_t id) { PlayFlowMusic(id); }

void Phase1(CGameStateBattle& s) { s.StartBackgroundRead(1); }
void Phase1StopBgm(CGameStateBattle& s) {
    s.StartBackgroundRead(1);
    StopBgm();
}
void Phase7StopBgm(CGameStateBattle& s) {
    s.StartBackgroundRead(7);
    StopBgm();
}
void Phase8StopBgm(CGameStateBattle& s) {
    s.StartBackgroundRead(8);
    StopBgm();
}
void SelectMusic(CGameStateBattle&) { PlayBgm(64); }
void ResultMusic(CGameStateBattle&) {
    const BattleModeFlags* battle = GetBattleModeFlags();
    PlayBgm(battle != nullptr && battle->endKind.load() == 2 ? 69 : 70);
}
void Phase2(CGameStateBattle& s) { s.StartBackgroundRead(2); }
void Phase3(CGameStateBattle& s) { s.StartBackgroundRead(3); }
void Phase7(CGameStateBattle& s) { s.StartBackgroundRead(7); }
void Phase8(CGameStateBattle& s) { s.StartBackgroundRead(8); }
void Phase9(CGameStateBattle& s) { s.StartBackgroundRead(9); }
void SceneOffCancel(CGameStateBattle&) {
    SceneOff();
    CancelLoads();
}
void ReleaseStory(CGameStateBattle&) { ReleaseSlot(8); }
void ReleaseStoryLeave(CGameStateBattle& s) {
    ReleaseSlot(8);
    SceneOffCancel(s);
}
void ReleaseSubMode(CGameStateBattle&) { ReleaseSlot(9); }
void ReleaseSubModeLeave(CGameStateBattle& s) {
    ReleaseSlot(9);
    SceneOffCancel(s);
}
void ReleaseBriefingPhase2(CGameStateBattle& s) {
    ReleaseSlot(6);
    s.StartBackgroundRead(2);
}
void ReleaseBriefingPhase9(CGameStateBattle& s) {
    ReleaseSlot(6);
    s.StartBackgroundRead(9);
}
void ReleaseBriefing(CGameStateBattle&) { ReleaseSlot(6); }
void EntryRun(CGameStateBattle&) {
    SceneOn();
    EnterBattleScene();
}
void EntryHold(CGameStateBattle&) {
    EnterBattleScene();
    SetPending(Bit(32));
}
void EntryEvent(CGameStateBattle&) { EnterBattleScene(); }
void SceneOnOnly(CGameStateBattle&) { SceneOn(); }
void PauseOpen(CGameStateBattle&) {
    SceneOff();
    SetPending(Bit(5) | Bit(6));
}
void RestartQuestion(CGameStateBattle&) { SetPending(Bit(15)); }
void EndEvent(CGameStateBattle&) {
    SceneOff();
    StopBgm();
}
void CloseLoading(CGameStateBattle&) { CloseCommonLoadingDisplay(); }
void RestartLoaded(CGameStateBattle&) {
    CloseCommonLoadingDisplay();
    ClearMode(Bit(16));
    ClearMode(Bit(8) | Bit(14) | Bit(21));
}
void Restart(CGameStateBattle& s) { RestartBattle(&s); }
void PauseResume(CGameStateBattle&) {
    SceneOn();
    ClearMode(Bit(5) | Bit(6));
}
void PauseQuit(CGameStateBattle&) { ClearMode(Bit(5) | Bit(6)); }
void OverlayBack(CGameStateBattle&) { ClearMode(Bit(55)); }
void HudScreenBack(CGameStateBattle&) { ClearMode(Bit(56)); }
void HudMenuBack(CGameStateBattle&) { ClearMode(Bit(57)); }
void ReleaseResult(CGameStateBattle&) { ReleaseSlot(7); }
void ProgressEvents(CGameStateBattle&) { SceneOff(); }

struct SRow {
    uint8_t from;
    uint8_t to;
    uint8_t fade;
    Action action;
};

// The registered pairs, in registration order.
constexpr SRow kRows[] = {
    {1, 2, kNoFade, nullptr},           {1, 9, kFadeOut, Phase1StopBgm},     {1, 3, kFadeOut, Phase7},
    {1, 6, kFadeOut, Phase8},           {1, 32, kNoFade, SceneOffCancel},    {2, 3, kFadeOut, Phase7StopBgm},
    {2, 5, kNoFade, nullptr},           {2, 6, kFadeOut, Phase8StopBgm},     {2, 8, kNoFade, nullptr},
    {3, 4, kFadeIn, SelectMusic},       {4, 5, kNoFade, ReleaseStory},       {4, 32, kNoFade, ReleaseStoryLeave},
    {5, 9, kNoFade, Phase1},            {6, 7, kFadeIn, SelectMusic},        {7, 8, kNoFade, ReleaseSubMode},
    {7, 32, kNoFade, ReleaseSubModeLeave}, {8, 9, kNoFade, Phase1},          {9, 10, kFadeIn, Phase2},
    {9, 11, kNoFade, ReleaseBriefingPhase2}, {9, 24, kFadeOutNow, ReleaseBriefingPhase9},
    {10, 11, kNoFade, ReleaseBriefing}, {10, 13, kNoFade, ReleaseBriefing},  {10, 32, kNoFade, SceneOffCancel},
    {11, 12, kNoFade, Phase3},          {12, 15, kFadeIn, EntryRun},         {12, 14, kNoFade, EntryHold},
    {14, 15, kFadeIn, SceneOnOnly},     {12, 22, kNoFade, EntryEvent},       {13, 26, kNoFade, CloseLoading},
    {13, 32, kNoFade, CloseLoading},         {15, 18, kNoFade, PauseOpen},        {15, 19, kNoFade, nullptr},
    {15, 20, kNoFade, nullptr},         {15, 21, kNoFade, nullptr},          {15, 22, kFadeOutEvent, nullptr},
    {15, 32, kNoFade, SceneOffCancel},  {15, 17, kNoFade, RestartQuestion},  {15, 23, kNoFade, EndEvent},
    {15, 24, kFadeOutNow, Phase9},      {15, 31, kNoFade, nullptr},          {16, 15, kFadeIn, RestartLoaded},
    {17, 16, kNoFade, Restart},         {17, 24, kFadeOutNow, Phase9},       {18, 15, kNoFade, PauseResume},
    {18, 32, kNoFade, PauseQuit},       {19, 15, kNoFade, OverlayBack},      {20, 15, kNoFade, HudScreenBack},
    {21, 15, kNoFade, HudMenuBack},     {22, 15, kFadeInWhenOpen, nullptr},  {22, 14, kNoFade, nullptr},
    {22, 23, kFadeInWhenOpen, nullptr}, {23, 24, kFadeOutNow, Phase9},       {23, 26, kNoFade, nullptr},
    {24, 25, kFadeInWhenOpen, ResultMusic}, {25, 26, kNoFade, ReleaseResult}, {26, 27, kNoFade, ProgressEvents},
    {26, 32, kNoFade, nullptr},         {27, 28, kNoFade, nullptr},          {27, 32, kNoFade, nullptr},
    {28, 32, kNoFade, nullptr},         {28, 29, kNoFade, nullptr},          {29, 32, kNoFade, nullptr},
    {29, 30, kNoFade, nullptr},         {30, 32, kNoFade, nullptr},          {30, 28, kNoFade, nullptr},
    {31, 32, kNoFade, nullptr},         {32, 33, kNoFade, nullptr},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 67, "the battle flow registers 67 changes");

// The title flow's changes act on the owning state only through IGameState.
using TitleAction = void (*)(IGameState& state);

class CTitleFunc final : public IShiftFunc {
public:
    CTitleFunc(uint8_t fade, TitleAction action) : m_fade(fade), m_action(action) {}
    void Execute(IGameState* owner) override {
        RunFade(m_fade);
        if (m_action != nullptr && owner != nullptr) m_action(*owner);
    }

private:
    uint8_t m_fade;
    TitleAction m_action;
};

void TitlePhase6(IGameState& s) { s.StartBackgroundRead(6); }
void TitleStopBgm(IGameState&) { StopBgm(); }
void TitleCastleMusic(IGameState&) {
    StopBgm();
    PlayBgm(63);
}

struct STitleRow {
    uint8_t from;
    uint8_t to;
    uint8_t fade;
    TitleAction action;
};

// The registered pairs of the title flow, in registration order. The screens opened are the
// title state's own (its screens live in the UI).
constexpr STitleRow kTitleRows[] = {
    {1, 2, kFadeOut, TitlePhase6},      {2, 3, kFadeOut, nullptr},          {2, 5, kFadeOut, nullptr},
    {2, 6, kFadeOut, nullptr},          {3, 4, kFadeIn, nullptr},           {4, 5, kFadeOut, nullptr},
    {4, 8, kFadeOut, TitleStopBgm},     {4, 6, kFadeOut, nullptr},          {4, 9, kNoFade, nullptr},
    {8, 5, kFadeOut, nullptr},          {5, 7, kFadeIn, TitleCastleMusic},  {6, 7, kFadeIn, TitleCastleMusic},
    {7, 9, kNoFade, TitleStopBgm},      {7, 3, kFadeOut, TitleStopBgm},
};
static_assert(sizeof(kTitleRows) / sizeof(kTitleRows[0]) == 14, "the title flow registers 14 changes");

} // namespace flow_shift_funcs

void RegisterTitleShiftFuncs(CShiftFuncMap& map) {
    for (const flow_shift_funcs::STitleRow& row : flow_shift_funcs::kTitleRows) {
        map.Register(MakeShiftKey(row.from, row.to), new flow_shift_funcs::CTitleFunc(row.fade, row.action));
    }
}

void RegisterBattleShiftFuncs(CShiftFuncMap& map) {
    for (const flow_shift_funcs::SRow& row : flow_shift_funcs::kRows) {
        map.Register(MakeShiftKey(row.from, row.to), new flow_shift_funcs::CFunc(row.fade, row.action));
    }
}
