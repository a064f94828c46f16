// The start-up state (startup_state.h).

#include "game/flow/states/startup_state.h"

#include "game/flow/states/flow_services.h"
#include "game/ui/common/services/ui_common_services.h"
#include "game/ui/common/parts/ui_msg_win.h"
#include "game/ui/common/screen/ui_scripted_screen.h"
#include "game/ui/ui_manager.h"
#include "game/ui/layout/ui_text.h"

#include <atomic>

namespace startup_state {

/// Background phases that already ran in this process.
std::atomic<uint32_t> g_phasesRun{0};

constexpr uint32_t kSaveSelectionFinished = 7;
constexpr uint32_t kSetupOptionsFinished = 2;
constexpr int32_t kOptionMessage = 346;
constexpr uint32_t kCommonLayoutFlag = 19;
constexpr uint32_t kCommonLayouts[36] = {253,  254,  255,  256,  257,  581,  675,  579,  580,  676,  948,  770,
                                         1023, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035,
                                         1036, 1037, 1038, 1039, 1064, 1067, 1068, 1069, 1070, 1071, 1072, 947};

/// Claims phase `phase` for this process; false when it already ran.
bool ClaimPhase(uint32_t phase) {
    const uint32_t bit = 1u << phase;
    return (g_phasesRun.fetch_or(bit, std::memory_order_acq_rel) & bit) == 0;
}

/// T`table` r`row` used as a format with T`argTable` r`argRow` as its one text argument; a
/// format with other conversions is shown as it stands.
const char* FormatRow(int32_t table, int32_t row, int32_t argTable, int32_t argRow) {
    static char buffer[1024];
    const char* format = FlowText(table, row);
    const char* args[1] = {FlowText(argTable, argRow)};
    if (!FormatTextArguments(buffer, sizeof buffer, format, args, 1)) return format;
    return buffer;
}

} // namespace startup_state

void ResetStartupBackgroundMarks() { startup_state::g_phasesRun.store(0); }

IGameState* CreateStartupState() { return new CGameStateStartup(); }

const CGameStateStartup::StepFunction CGameStateStartup::kSteps[kStepCount] = {
    &RunStep<&CGameStateStartup::Step0>,       &RunStep<&CGameStateStartup::Step1>,  &RunStep<&CGameStateStartup::Step2>,
    &RunStep<&CGameStateStartup::Step3>,       &RunStep<&CGameStateStartup::StepNothing>, &RunStep<&CGameStateStartup::Step5>,
    &RunStep<&CGameStateStartup::Step6>,       &RunStep<&CGameStateStartup::StepNothing>, &RunStep<&CGameStateStartup::StepNothing>,
    &RunStep<&CGameStateStartup::Step9>,       &RunStep<&CGameStateStartup::Step10>, &RunStep<&CGameStateStartup::StepNothing>,
    &RunStep<&CGameStateStartup::Step12>,      &RunStep<&CGameStateStartup::Step13>, &RunStep<&CGameStateStartup::Step14>,
    &RunStep<&CGameStateStartup::Step15>,      &RunStep<&CGameStateStartup::Step16>, &RunStep<&CGameStateStartup::Step17>,
    &RunStep<&CGameStateStartup::Step18>,      &RunStep<&CGameStateStartup::Step19>, &RunStep<&CGameStateStartup::Step20>,
    &RunStep<&CGameStateStartup::Step21>,      &RunStep<&CGameStateStartup::Step22>, &RunStep<&CGameStateStartup::Step23>,
    &RunStep<&CGameStateStartup::Step24>,      &RunStep<&CGameStateStartup::Step25>, &RunStep<&CGameStateStartup::Step26>,
    &RunStep<&CGameStateStartup::Step27>,      &RunStep<&CGameStateStartup::Step28>, &RunStep<&CGameStateStartup::Step29>,
    &RunStep<&CGameStateStartup::Step30>,      &RunStep<&CGameStateStartup::Step31>, &RunStep<&CGameStateStartup::Step32>,
    &RunStep<&CGameStateStartup::Step33>,      &RunStep<&CGameStateStartup::Step34>, &RunStep<&CGameStateStartup::Step35>,
    &RunStep<&CGameStateStartup::Step36>,      &RunStep<&CGameStateStartup::Step37>, &RunStep<&CGameStateStartup::Step38>,
    &RunStep<&CGameStateStartup::Step39>,      &RunStep<&CGameStateStartup::Step40>, &RunStep<&CGameStateStartup::Step41>,
    &RunStep<&CGameStateStartup::Step42>,      &RunStep<&CGameStateStartup::Step43>, &RunStep<&CGameStateStartup::Step44>,
    &RunStep<&CGameStateStartup::Step45>,      &RunStep<&CGameStateStartup::Step46>, &RunStep<&CGameStateStartup::Step47>,
    &RunStep<&CGameStateStartup::Step48>,      &RunStep<&CGameStateStartup::Step49>, &RunStep<&CGameStateStartup::Step50>,
    &RunStep<&CGameStateStartup::Step51>,      &RunStep<&CGameStateStartup::Step52>, &RunStep<&CGameStateStartup::Step53>,
    &RunStep<&CGameStateStartup::StepNothing>, &RunStep<&CGameStateStartup::Step55>, &RunStep<&CGameStateStartup::Step56>,
    &RunStep<&CGameStateStartup::Step57>,      &RunStep<&CGameStateStartup::Step58>, &RunStep<&CGameStateStartup::Step59>,
    &RunStep<&CGameStateStartup::Step60>,      &RunStep<&CGameStateStartup::StepNothing>, &RunStep<&CGameStateStartup::Step62>,
};

CGameStateStartup::~CGameStateStartup() {
    DropFlowBackgroundPart(&m_request);  // first: a running part may be making the screens
    ReleaseFlowScreen(m_saveScreen);
    ReleaseFlowScreen(m_setupScreen);
}

bool CGameStateStartup::Enter() {
    m_step = 0;
    return true;
}

void CGameStateStartup::Exit() { StartupExited() = 1; }

void CGameStateStartup::Update(float step) {
    if (m_step < 0 || m_step >= kStepCount) return;
    if ((m_traceCount == 0 || m_trace[m_traceCount - 1] != m_step) && m_traceCount < 512) {
        m_trace[m_traceCount++] = m_step;
    }
    kSteps[m_step](*this, step);
}

void CGameStateStartup::StartBackgroundRead(uint32_t phase) {
    m_phase = phase;
    StartFlowBackgroundPart(&m_request, this);
}

void CGameStateStartup::ExecuteBackRead() {
    CUIManager* manager = GetUIManager();
    if (!startup_state::ClaimPhase(m_phase)) return;
    switch (m_phase) {
    case 5:
        if (FlowHooks().startGameSystems2 != nullptr) FlowHooks().startGameSystems2();
        break;
    case 10:
    case 11: {
        if (manager != nullptr) manager->SetLayoutRequestsDeferred(true);
        const bool setup = m_phase == 10;
        CUIBase*& screen = setup ? m_setupScreen : m_saveScreen;
        if (screen == nullptr) {
            screen = CreateFlowScreen(setup ? CUIManager::kScreenSetupOption : CUIManager::kScreenSaveStartupLoad);
        }
        if (manager != nullptr) manager->SetLayoutRequestsDeferred(false);
        break;
    }
    case 12:
        if (manager != nullptr) {
            manager->SetLayoutRequestsDeferred(true);
            for (uint32_t id : startup_state::kCommonLayouts) {
                manager->layoutResources.RequestLoadWithFlag(id, startup_state::kCommonLayoutFlag);
            }
            manager->SetLayoutRequestsDeferred(false);
        }
        break;
    default:
        break;
    }
}

void CGameStateStartup::StartPhase(uint32_t phase) {
    // Phases 10 and 11 make a screen each time they are asked for it.
    if (phase == 10 || phase == 11) startup_state::g_phasesRun.fetch_and(~(1u << phase));
    StartBackgroundRead(phase);
}

bool CGameStateStartup::PollPhase() { return PollFlowBackgroundPart(&m_request); }

bool CGameStateStartup::WaitSaves() {
    CFlowSaveManager& saves = FlowSaveManager();
    saves.Update();
    return !saves.IsBusy();
}

void CGameStateStartup::ShowMessage(const char* text, int32_t mode, int32_t windowType, int32_t optionId) {
    OpenCommonMsgWin(text, mode, windowType, optionId);
}

bool CGameStateStartup::WaitMessage() {
    CUICommonMsgWin* window = GetCommonMsgWin();
    if (window == nullptr || !window->IsPosted() || !window->HasState(kUIStateClosed)) return false;
    window->Reset();
    return true;
}

void CGameStateStartup::RunScreen(CUIBase*& screen, uint32_t finished, float dt, int32_t next, int32_t missing) {
    if (screen == nullptr || GetUIManager() == nullptr) {
        Go(missing);
        return;
    }
    screen->Update(dt);
    if (screen->GetStepWord() != finished) return;
    if (!IsCommonFadeOpen()) {
        if (!IsCommonFadeCovering()) StartCommonFadeOut(0.25f);
        return;
    }
    if (screen->HasState(kUIStateClosed | kUIStateIdle)) {
        ReleaseFlowScreen(screen);
        screen = nullptr;
        Go(next);
    } else {
        screen->Close(false);
    }
}

void CGameStateStartup::StepNothing(float) { Go(m_step + 1); }

void CGameStateStartup::Step0(float) {
    StartPhase(12);
    Go(1);
}

void CGameStateStartup::Step1(float) {
    if (PollPhase()) Go(2);
}

void CGameStateStartup::Step2(float) {
    FlowSaveManager().StartRequest(CFlowSaveManager::kLoadKeyBindings, 0);
    Go(3);
}

void CGameStateStartup::Step3(float) {
    if (WaitSaves()) Go(4);
}

void CGameStateStartup::Step5(float) {
    if (FlowHooks().requestUserStats != nullptr) FlowHooks().requestUserStats();
    m_statsFrames = 0;
    Go(6);
}

void CGameStateStartup::Step6(float) {
    const SFlowHooks& hooks = FlowHooks();
    // Without a store there is nothing to wait for.
    const bool received = hooks.userStatsReceived == nullptr || hooks.userStatsReceived();
    const uint32_t limit = static_cast<uint32_t>(60.0f * (hooks.frameRate > 0.0f ? hooks.frameRate : 60.0f));
    if (!received && ++m_statsFrames < limit) return;
    m_statsFrames = 0;
    Go(7);
}

void CGameStateStartup::Step9(float) { Go(10); }

void CGameStateStartup::Step10(float) {
    // The content reader: without one no content is installed and there is nothing to wait for.
    for (uint8_t& pack : FlowHooks().contentPacks) pack = 0;
    DeriveContentPacks(FlowHooks().contentPacks);
    Go(11);
}

void CGameStateStartup::Step12(float) {
    StartPhase(13);
    Go(13);
}

void CGameStateStartup::Step13(float) {
    if (PollPhase()) Go(14);
}

void CGameStateStartup::Step14(float) {
    CloseCommonLoadingDisplay();
    ShowMessage(FlowText(93, 22), 0, 1);
    Go(15);
}

void CGameStateStartup::Step15(float) {
    if (WaitMessage()) Go(16);
}

void CGameStateStartup::Step16(float) {
    ShowSavingIndicator(false);
    Go(17);
}

void CGameStateStartup::Step17(float) {
    CFlowSaveManager& saves = FlowSaveManager();
    if (m_slotCounter >= 0 && m_slotCounter <= 4) {
        saves.StartRequest(CFlowSaveManager::kReadHeader, m_slotCounter);
        Go(18);
        return;
    }
    bool anyExists = false;
    bool anyDamaged = false;
    for (const SFlowSlotSummary& summary : saves.summaries) {
        anyExists |= summary.exists != 0;
        anyDamaged |= summary.damaged != 0;
    }
    if (!anyExists) {
        Go(anyDamaged ? 37 : 19);
        return;
    }
    // The newest valid slot; equal stamps keep the lower slot. The search starts from the first
    // valid slot, so a slot that does not exist is never chosen.
    int32_t best = -1;
    for (int32_t slot = 0; slot < 5; ++slot) {
        const SFlowSlotSummary& summary = saves.summaries[slot];
        if (summary.exists == 0 || summary.damaged != 0) continue;
        if (best < 0 || summary.stamp > saves.summaries[best].stamp) best = slot;
    }
    if (best >= 0) saves.currentSlot = best;
    if (anyDamaged || best < 0) {
        Go(39);
        return;
    }
    Go(saves.summaries[best].loadMode == 1 ? 33 : 43);
}

void CGameStateStartup::Step18(float) {
    if (!WaitSaves()) return;
    ++m_slotCounter;
    Go(17);
}

void CGameStateStartup::Step19(float) {
    FlowSaveManager().StartRequest(CFlowSaveManager::kReadCarryOverHeader, 0);
    Go(20);
}

void CGameStateStartup::Step20(float) {
    if (!WaitSaves()) return;
    HideSavingIndicator();
    if (FlowSaveManager().summaries[0].exists != 0) {
        Go(21);
    } else {
        m_route = 0;
        Go(35);
    }
}

void CGameStateStartup::Step21(float) {
    ShowMessage(startup_state::FormatRow(95, 21, 95, 1), 1, 2);
    Go(22);
}

void CGameStateStartup::Step22(float) {
    if (CheckCommonMsgWinYes()) {
        Go(25);
    } else if (CheckCommonMsgWinNo()) {
        Go(23);
    }
}

void CGameStateStartup::Step23(float) {
    ShowMessage(startup_state::FormatRow(95, 22, 95, 1), 1, 1);
    Go(24);
}

void CGameStateStartup::Step24(float) {
    if (CheckCommonMsgWinYes()) {
        m_route = 0;
        Go(35);
    } else if (CheckCommonMsgWinNo()) {
        Go(21);
    }
}

void CGameStateStartup::Step25(float) {
    ShowSavingIndicator(false);
    FlowSaveManager().StartRequest(CFlowSaveManager::kLoadCarryOver, 0);
    Go(26);
}

void CGameStateStartup::Step26(float) {
    if (!WaitSaves()) return;
    HideSavingIndicator();
    Go(FlowSaveManager().succeeded != 0 ? 27 : 29);
}

void CGameStateStartup::Step27(float) {
    ShowSavingIndicator(true);
    FlowSaveManager().StartRequest(CFlowSaveManager::kSave, 0);
    Go(28);
}

void CGameStateStartup::Step28(float) {
    if (!WaitSaves()) return;
    HideSavingIndicator();
    Go(FlowSaveManager().succeeded != 0 ? 48 : 31);
}

void CGameStateStartup::Step29(float) {
    HideSavingIndicator();
    const CFlowSaveManager& saves = FlowSaveManager();
    ShowMessage(saves.summaries[saves.currentSlot].damaged != 0 ? FlowText(95, 23) : FlowText(96, 193), 0, 1);
    Go(30);
}

void CGameStateStartup::Step30(float) {
    if (WaitMessage()) Go(23);
}

void CGameStateStartup::Step31(float) {
    HideSavingIndicator();
    ShowMessage(FlowText(96, 189), 0, 1);
    Go(32);
}

void CGameStateStartup::Step32(float) {
    if (WaitMessage()) Go(21);
}

void CGameStateStartup::Step33(float) {
    CFlowSaveManager& saves = FlowSaveManager();
    if (saves.summaries[saves.currentSlot].version > static_cast<uint32_t>(kNewestVersion)) {
        Go(41);
        return;
    }
    saves.StartRequest(CFlowSaveManager::kLoad, saves.currentSlot);
    Go(34);
}

void CGameStateStartup::Step34(float) {
    if (!WaitSaves()) return;
    HideSavingIndicator();
    if (FlowProgress().live != 0) {
        Go(48);
    } else {
        m_route = 0;
        Go(35);
    }
}

void CGameStateStartup::Step35(float) {
    HideSavingIndicator();
    ShowMessage(startup_state::FormatRow(95, 0, 95, 1), 0, 1);
    Go(36);
}

void CGameStateStartup::Step36(float) {
    if (WaitMessage()) Go(46);
}

void CGameStateStartup::Step37(float) {
    HideSavingIndicator();
    ShowMessage(FlowText(95, 2), 0, 1);
    Go(38);
}

void CGameStateStartup::Step38(float) {
    if (!WaitMessage()) return;
    m_route = 0;
    Go(35);
}

void CGameStateStartup::Step39(float) {
    HideSavingIndicator();
    ShowMessage(FlowText(95, 11), 0, 1);
    Go(40);
}

void CGameStateStartup::Step40(float) {
    if (WaitMessage()) Go(43);
}

void CGameStateStartup::Step41(float) {
    HideSavingIndicator();
    ShowMessage(FlowText(95, 13), 0, 1);
    Go(42);
}

void CGameStateStartup::Step42(float) {
    if (WaitMessage()) Go(43);
}

void CGameStateStartup::Step43(float) {
    StartPhase(11);
    Go(44);
}

void CGameStateStartup::Step44(float) {
    if (!PollPhase() || m_saveScreen == nullptr || !m_saveScreen->IsReady()) {
        if (!IsFlowBackgroundPartRegistered(m_request) && m_saveScreen == nullptr) Go(45);  // no screen: step 45 decides
        return;
    }
    CloseCommonLoadingDisplay();
    HideSavingIndicator();
    m_saveScreen->Open(false);
    Go(45);
}

void CGameStateStartup::Step45(float dt) { RunScreen(m_saveScreen, startup_state::kSaveSelectionFinished, dt, 48, 33); }

void CGameStateStartup::Step46(float) {
    if (m_route < 0 || m_route > 2) m_route = 0;
    PrepareStartupSave(true);
    ShowSavingIndicator(true);
    FlowSaveManager().StartRequest(CFlowSaveManager::kSave, 0);
    Go(47);
}

void CGameStateStartup::Step47(float) {
    if (!WaitSaves()) return;
    HideSavingIndicator();
    if (FlowSaveManager().succeeded != 0) {
        Go(48);
        return;
    }
    const int32_t route = m_route;
    m_route = route == 0 ? 0 : -1;
    Go(route == 1 ? 37 : route == 2 ? 17 : 35);
}

void CGameStateStartup::Step48(float) {
    m_route = -1;
    if (CGameStateManager* manager = GetGameStateManager()) {
        if (!manager->RequestPush(kGameStateCompanyLogo)) return;  // a full queue: try again
    }
    Go(49);
}

void CGameStateStartup::Step49(float) {
    if (IsCommonFadeCovering()) StartCommonFadeIn(0.25f);
    uint8_t* options = FlowOptions();
    if (options != nullptr && options[kOptionSetupDone] != 0) {
        Go(59);
        return;
    }
    if (options != nullptr) options[kOptionSetupDone] = 1;
    Go(50);
}

void CGameStateStartup::Step50(float) {
    ShowMessage(FlowText(96, 319), 0, 1);
    CloseCommonLoadingDisplay();
    StartPhase(10);
    Go(51);
}

void CGameStateStartup::Step51(float) {
    if (WaitMessage()) Go(52);
}

void CGameStateStartup::Step52(float) {
    if (!PollPhase()) return;
    if (m_setupScreen == nullptr) {
        Go(54);  // no setup screen in this program: nothing to show
        return;
    }
    if (!m_setupScreen->IsReady()) return;
    CloseCommonLoadingDisplay();
    m_setupScreen->Open(false);
    Go(53);
}

void CGameStateStartup::Step53(float dt) { RunScreen(m_setupScreen, startup_state::kSetupOptionsFinished, dt, 54, 54); }

void CGameStateStartup::Step55(float) {
    if (IsCommonFadeCovering()) StartCommonFadeIn(0.25f);
    Go(56);
}

void CGameStateStartup::Step56(float) {
    if (IsCommonFadeCovering()) return;
    ShowMessage(FlowText(96, 346), 1, 1, startup_state::kOptionMessage);
    Go(57);
}

void CGameStateStartup::Step57(float) {
    if (IsCommonMsgWinPosted(startup_state::kOptionMessage)) {
        uint8_t* options = FlowOptions();
        uint8_t answer = 2;
        if (CheckCommonMsgWinYes()) {
            answer = 0;
        } else if (CheckCommonMsgWinNo()) {
            answer = 1;
        }
        if (answer != 2 && options != nullptr) options[kOptionNoticeDisplay] = answer;
        return;
    }
    if (!IsCommonFadeCovering()) StartCommonFadeOut(0.25f);
    PrepareStartupSave(false);
    FlowSaveManager().StartRequest(CFlowSaveManager::kSave, FlowSaveManager().currentSlot);
    Go(58);
}

void CGameStateStartup::Step58(float) {
    if (WaitSaves()) Go(59);
}

void CGameStateStartup::Step59(float) {
    if (FlowHooks().applyVolumes != nullptr) {
        FlowHooks().applyVolumes(FlowOptionVolume(kOptionSeVolume), FlowOptionVolume(kOptionBgmVolume),
                                 FlowOptionVolume(kOptionVoiceVolume));
    }
    OpenCommonLoadingDisplay(false);
    StartPhase(5);
    Go(60);
}

void CGameStateStartup::Step60(float) {
    if (PollPhase()) Go(61);
}

void CGameStateStartup::Step62(float) {
    CGameStateManager* manager = GetGameStateManager();
    if (manager == nullptr) return;
    // A full queue or a title record still alive: try again next frame.
    if (manager->GetParameter(kGameStateTitle) != nullptr) return;
    const int32_t entryMode = 0;
    if (!manager->RequestWithParameter(kGameStateRequestReplace, kGameStateTitle, &entryMode, sizeof entryMode)) return;
    Go(-1);
}
