// The transition functors of the battle and title flows: one functor per registered (from, to)
// step pair, made in registration order. What a change does is its action; a pair without
// action is registered all the same (it marks a known change that does nothing).

#include "game/battle/battle_mode_flags.h"
#include "game/battle/battle_services.h"
#include "game/flow/battle_start.h"
#include "game/flow/battle_state.h"
#include "game/ui/ui_manager.h"

namespace flow_shift_funcs {

using Action = void (*)(CGameStateBattle& state);

class CFunc final : public IShiftFunc {
public:
    explicit CFunc(Action action) : m_action(action) {}
    void Execute(IGameState* owner) override {
        if (m_action != nullptr && owner != nullptr) m_action(*static_cast<CGameStateBattle*>(owner));
    }

private:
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

// The music: a stop (the fade is the sound manager's) and a start of music `id`.
void StopBgm() {
    if (SGameSoundManagers* sound = GetGameSoundManagers()) sound->StopBgmNow();
}
void PlayBgm(int32_t id) {
    if (SGameSoundManagers* sound = GetGameSoundManagers()) {
        sound->bgmIds[sound->voiceVariant & 1] = id;
        sound->bgmPlaying = 1;
    }
}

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
void RestartLoaded(CGameStateBattle&) {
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
    Action action;
};

// The registered pairs, in registration order.
constexpr SRow kRows[] = {
    {1, 2, nullptr},           {1, 9, Phase1StopBgm},   {1, 3, Phase7},          {1, 6, Phase8},
    {1, 32, SceneOffCancel},   {2, 3, Phase7StopBgm},   {2, 5, nullptr},         {2, 6, Phase8StopBgm},
    {2, 8, nullptr},           {3, 4, SelectMusic},     {4, 5, ReleaseStory},    {4, 32, ReleaseStoryLeave},
    {5, 9, Phase1},            {6, 7, SelectMusic},     {7, 8, ReleaseSubMode},  {7, 32, ReleaseSubModeLeave},
    {8, 9, Phase1},            {9, 10, Phase2},         {9, 11, ReleaseBriefingPhase2}, {9, 24, ReleaseBriefingPhase9},
    {10, 11, ReleaseBriefing}, {10, 13, ReleaseBriefing}, {10, 32, SceneOffCancel}, {11, 12, Phase3},
    {12, 15, EntryRun},        {12, 14, EntryHold},     {14, 15, SceneOnOnly},   {12, 22, EntryEvent},
    {13, 26, nullptr},         {13, 32, nullptr},       {15, 18, PauseOpen},     {15, 19, nullptr},
    {15, 20, nullptr},         {15, 21, nullptr},       {15, 22, nullptr},       {15, 32, SceneOffCancel},
    {15, 17, RestartQuestion}, {15, 23, EndEvent},      {15, 24, Phase9},        {15, 31, nullptr},
    {16, 15, RestartLoaded},   {17, 16, Restart},       {17, 24, Phase9},        {18, 15, PauseResume},
    {18, 32, PauseQuit},       {19, 15, OverlayBack},   {20, 15, HudScreenBack}, {21, 15, HudMenuBack},
    {22, 15, nullptr},         {22, 14, nullptr},       {22, 23, nullptr},       {23, 24, Phase9},
    {23, 26, nullptr},         {24, 25, ResultMusic},       {25, 26, ReleaseResult}, {26, 27, ProgressEvents},
    {26, 32, nullptr},         {27, 28, nullptr},       {27, 32, nullptr},       {28, 32, nullptr},
    {28, 29, nullptr},         {29, 32, nullptr},       {29, 30, nullptr},       {30, 32, nullptr},
    {30, 28, nullptr},         {31, 32, nullptr},       {32, 33, nullptr},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 67, "the battle flow registers 67 changes");

// The title flow's changes act on the owning state only through IGameState.
using TitleAction = void (*)(IGameState& state);

class CTitleFunc final : public IShiftFunc {
public:
    explicit CTitleFunc(TitleAction action) : m_action(action) {}
    void Execute(IGameState* owner) override {
        if (m_action != nullptr && owner != nullptr) m_action(*owner);
    }

private:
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
    TitleAction action;
};

// The registered pairs of the title flow, in registration order. Fades and screens opened
// are the title state's own (its screens live in the UI).
constexpr STitleRow kTitleRows[] = {
    {1, 2, TitlePhase6}, {2, 3, nullptr}, {2, 5, nullptr},          {2, 6, nullptr},          {3, 4, nullptr},
    {4, 5, nullptr},     {4, 8, TitleStopBgm}, {4, 6, nullptr},     {4, 9, nullptr},          {8, 5, nullptr},
    {5, 7, TitleCastleMusic}, {6, 7, TitleCastleMusic}, {7, 9, TitleStopBgm}, {7, 3, TitleStopBgm},
};
static_assert(sizeof(kTitleRows) / sizeof(kTitleRows[0]) == 14, "the title flow registers 14 changes");

} // namespace flow_shift_funcs

void RegisterTitleShiftFuncs(CShiftFuncMap& map) {
    for (const flow_shift_funcs::STitleRow& row : flow_shift_funcs::kTitleRows) {
        map.Register(MakeShiftKey(row.from, row.to), new flow_shift_funcs::CTitleFunc(row.action));
    }
}

void RegisterBattleShiftFuncs(CShiftFuncMap& map) {
    for (const flow_shift_funcs::SRow& row : flow_shift_funcs::kRows) {
        map.Register(MakeShiftKey(row.from, row.to), new flow_shift_funcs::CFunc(row.action));
    }
}
