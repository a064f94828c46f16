// The title state (title_state.h).

#include "game/flow/states/title_state.h"

#include "game/flow/states/flow_services.h"
#include "game/flow/states/movie_states.h"
#include "game/flow/states/startup_state.h"
#include "game/online/network_app_state.h"
#include "game/ui/castle/ui_home_castle.h"
#include "game/ui/common/services/ui_common_services.h"
#include "game/ui/common/screen/ui_scripted_screen.h"
#include "game/ui/gallery/ui_gallery_menu.h"
#include "game/ui/option/ui_option_screens.h"
#include "game/ui/save/ui_save_screens.h"
#include "game/ui/title/ui_title.h"
#include "game/ui/ui_manager.h"

namespace title_state {
constexpr float kFade = 0.25f;
constexpr float kFirstWait = 0.5f;

uint32_t ProgressUnlockWord(uint32_t word) { return word < 64 ? FlowProgress().unlockWords[word] : 0; }
void ProgressClearNew(uint32_t word) {
    if (word < 64) FlowProgress().unlockWords[word] &= ~0x8u;
}
bool ProgressHasSnapshot() { return FlowProgress().snapshot.valid != 0; }
int32_t ProgressSnapshotMode() { return FlowProgress().snapshot.mode; }
uint64_t ProgressSnapshotFrames() { return FlowProgress().snapshot.framesPlayed; }
int32_t ProgressSnapshotScenario() { return FlowProgress().snapshot.scenarioId; }
int32_t ProgressSnapshotDifficulty() { return FlowProgress().snapshot.difficulty; }
bool ProgressSnapshotOfficers(int32_t out[4]) {
    const SFlowProgress::SSnapshot& snapshot = FlowProgress().snapshot;
    if (snapshot.valid == 0 || snapshot.officers[0] < 0) return false;
    out[0] = snapshot.officers[0];
    out[1] = snapshot.officers[1];
    out[2] = snapshot.costumes[0];
    out[3] = snapshot.costumes[1];
    return true;
}
void ProgressDiscardSnapshot() { FlowProgress().snapshot.valid = 0; }
bool ProgressDiscardOnMenu() { return FlowProgress().discardSnapshotOnMenu != 0; }
uint32_t NetworkFlags() { return g_networkAppState.flags.load(std::memory_order_acquire); }
void ProgressQueueNotice(int32_t id) {
    for (int32_t& entry : FlowProgress().pendingTutorials) {
        if (entry == id) return;
        if (entry < 0) {
            entry = id;
            return;
        }
    }
}
} // namespace title_state

IGameState* CreateTitleState() { return new CGameStateTitle(); }

void RegisterFlowStateFactories() {
    if (GameStateFactory[kGameStateStartup] == nullptr) GameStateFactory[kGameStateStartup] = &CreateStartupState;
    if (GameStateFactory[kGameStateCompanyLogo] == nullptr) GameStateFactory[kGameStateCompanyLogo] = &CreateCompanyLogoState;
    if (GameStateFactory[kGameStateTitle] == nullptr) GameStateFactory[kGameStateTitle] = &CreateTitleState;
    if (GameStateFactory[kGameStateMovie] == nullptr) GameStateFactory[kGameStateMovie] = &CreateMovieState;
    RegisterCommonPartCreators();
    RegisterTitleScreens();
    RegisterCastleScreens();
    RegisterGalleryScreens();
    RegisterOptionScreens();
    RegisterSaveScreens();
    SMainMenuSources& sources = MainMenuSources();
    sources.unlockWord = &title_state::ProgressUnlockWord;
    sources.clearUnlockNew = &title_state::ProgressClearNew;
    sources.hasSnapshot = &title_state::ProgressHasSnapshot;
    sources.snapshotMode = &title_state::ProgressSnapshotMode;
    sources.snapshotFrames = &title_state::ProgressSnapshotFrames;
    sources.snapshotScenario = &title_state::ProgressSnapshotScenario;
    sources.snapshotDifficulty = &title_state::ProgressSnapshotDifficulty;
    sources.snapshotOfficers = &title_state::ProgressSnapshotOfficers;
    sources.discardSnapshot = &title_state::ProgressDiscardSnapshot;
    sources.discardOnMenu = &title_state::ProgressDiscardOnMenu;
    sources.queueNotice = &title_state::ProgressQueueNotice;
    sources.networkFlags = &title_state::NetworkFlags;
}

CGameStateTitle::~CGameStateTitle() {
    DropFlowBackgroundPart(&m_request);
    ReleaseFlowScreen(m_titleScreen);
    ReleaseFlowScreen(m_castleMenu);
}

bool CGameStateTitle::Enter() {
    int32_t entryMode = 0;
    if (CGameStateManager* manager = GetGameStateManager()) {
        if (const void* record = manager->GetParameter(kGameStateTitle)) entryMode = *static_cast<const int32_t*>(record);
    }
    if (!m_shifts.Init(kTitleShiftFuncCapacity)) return false;
    RegisterTitleShiftFuncs(m_shifts);
    m_shiftSuppressed = false;
    m_step = 1;
    m_previous = 1;
    m_next = 0;
    m_selection = -1;
    m_record = SBattleEntryRecord{};
    m_recordBuilt = 0;
    const SFlowProgress& progress = FlowProgress();
    switch (entryMode) {
    case 1:
        m_next = progress.modeUnlockMarks[0] != 0 && progress.snapshot.valid == 0 ? 5 : 3;
        m_record.battleType = 0;
        break;
    case 2:
        m_next = progress.snapshot.valid == 0 ? 6 : 3;
        m_record.battleType = 2;
        m_uiMode = 2;
        break;
    case 3:
    case 4:
        m_step = 9;
        m_record.eventBattle = 1;
        break;
    default:
        m_next = 3;
        break;
    }
    return true;
}

void CGameStateTitle::Exit() {
    ReleaseFlowScreen(m_titleScreen);
    m_titleScreen = nullptr;
    ReleaseFlowScreen(m_castleMenu);
    m_castleMenu = nullptr;
    if (CUIManager* manager = GetUIManager()) manager->layoutResources.ReleaseTitleLayouts();
}

void CGameStateTitle::StartBackgroundRead(uint32_t phase) {
    m_phase = phase;
    m_requested = 1;
    StartFlowBackgroundPart(&m_request, this);
}

void CGameStateTitle::ExecuteBackRead() {
    if (m_phase != 6) return;
    CUIManager* manager = GetUIManager();
    // The title layouts go through the UI frame's queue; the screens are made at once.
    if (manager != nullptr) manager->layoutResources.RequestTitleLayouts();
    if (manager != nullptr) manager->SetLayoutRequestsDeferred(true);
    // What the title's station module makes: the title screen and the home-castle menu.
    if (m_titleScreen == nullptr) m_titleScreen = CreateFlowScreen(CUIManager::kScreenTitle);
    if (m_castleMenu == nullptr) m_castleMenu = CreateFlowScreen(CUIManager::kScreenCastle);
    if (manager != nullptr) manager->SetLayoutRequestsDeferred(false);
}

void CGameStateTitle::QueueTutorialNotices() {
    const int32_t first = FlowProgress().pendingTutorials[0];
    if (first < 0 || first > 149) return;
    m_return = m_step;
    Go(10);
}

void CGameStateTitle::Go(int32_t next) { m_step = next; }

bool CGameStateTitle::Covered() {
    if (!IsCommonFadeOpen()) {
        if (!IsCommonFadeCovering()) StartCommonFadeOut(title_state::kFade);
        return false;
    }
    return true;
}

void CGameStateTitle::PostBattle() {
    CGameStateManager* manager = GetGameStateManager();
    if (manager == nullptr) return;
    if (manager->RequestWithParameter(kGameStateRequestReplace, kGameStateBattle, &m_record, sizeof m_record)) Go(-1);
}

void CGameStateTitle::Update(float step) {
    // The functors of the change a step asked for run first, on the frame after it, and the
    // step they lead to after them.
    uint32_t previous = static_cast<uint32_t>(m_previous);
    uint32_t current = static_cast<uint32_t>(m_step);
    RunStepChange(m_shifts, previous, current, m_shiftSuppressed, this);
    m_previous = static_cast<int32_t>(previous);
    m_step = static_cast<int32_t>(current);
    Step(step);
}

void CGameStateTitle::Step(float step) {
    const SFlowHooks& hooks = FlowHooks();
    SFlowProgress& progress = FlowProgress();
    switch (m_step) {
    case 1: {
        m_accumulator += step;
        const bool loading = hooks.objectSystemLoadState != nullptr && hooks.objectSystemLoadState() < 0;
        if (loading || m_accumulator < title_state::kFirstWait) return;
        m_accumulator = 0.0f;
        Go(2);  // its functor starts the background phase 6
        return;
    }
    case 2:
        if (m_requested == 0) {
            if (CGameStateManager* manager = GetGameStateManager()) manager->RequestPop();
            return;
        }
        if (!PollFlowBackgroundPart(&m_request)) {
            if (!IsCommonLoadingDisplayOpen()) OpenCommonLoadingDisplay(false);
            return;
        }
        if (m_titleScreen == nullptr || !m_titleScreen->IsReady() || m_castleMenu == nullptr || !m_castleMenu->IsReady()) {
            return;  // the screens could not be made: the title waits
        }
        if (CUIManager* manager = GetUIManager()) {
            if (!manager->layoutResources.AreTitleLayoutsSettled()) return;
            manager->SetLayoutRequestsHeld(false);
        }
        CloseCommonLoadingDisplay();
        Go(m_next);
        return;
    case 3:
        if (!Covered()) return;
        CloseCommonLoadingDisplay();
        m_titleScreen->Open(false);
        Go(4);  // fades in
        return;
    case 4: {
        m_titleScreen->Update(step);
        if (m_titleScreen->GetStepWord() != 2) {
            QueueTutorialNotices();
            return;
        }
        if (!Covered()) return;
        if (!m_titleScreen->HasState(kUIStateClosed | kUIStateIdle)) {
            m_titleScreen->Close(false);
            return;
        }
        auto* title = dynamic_cast<CUITitle*>(m_titleScreen);
        const int32_t choice = title != nullptr ? title->choice : 0;
        progress.scenarioMode = choice;
        if (title != nullptr && title->mainMenu != nullptr && title->mainMenu->resume != 0) {
            const SFlowProgress::SSnapshot& snapshot = progress.snapshot;
            m_record.scenarioId = snapshot.scenarioId;
            m_record.setupValueA = snapshot.setupValues[0];
            m_record.setupValueB = snapshot.setupValues[1];
            m_record.battleType = snapshot.mode >= 0 && snapshot.mode <= 2 ? snapshot.mode : -1;
            m_record.setupOption = 0;
            m_record.skipSelection = 1;
            m_record.eventBattle = 0;
            ReleaseFlowScreen(m_titleScreen);
            m_titleScreen = nullptr;
            m_recordBuilt = 1;  // post the record as it stands
            Go(9);
            return;
        }
        if (choice == 0 || choice == 1) {
            if (progress.modeUnlockMarks[0] != 0) {
                m_selection = -1;
                m_uiMode = 0;
                Go(5);
            } else {
                progress.selectedScenario = 0;
                Go(8);
            }
        } else {
            m_uiMode = 2;
            Go(6);
        }
        return;
    }
    case 5:
    case 6:
        if (m_castleMenu == nullptr || !m_castleMenu->IsReady() || !Covered()) return;
        CloseCommonLoadingDisplay();
        m_castleMenu->Open(false);
        Go(7);  // fades in and starts the home castle's music
        return;
    case 7: {
        m_castleMenu->Update(step);
        const uint32_t result = m_castleMenu->GetStepWord();
        if (result != 2 && result != 3) {
            QueueTutorialNotices();
            return;
        }
        if (!Covered()) return;
        if (!m_castleMenu->HasState(kUIStateClosed | kUIStateIdle)) {
            m_castleMenu->Close(false);
            return;
        }
        if (result == 2) {
            Go(9);
        } else {
            m_titleScreen->SetStepWord(0);
            Go(3);
        }
        return;
    }
    case 8:
        // The event player is not part of this program: the opening events end at once.
        m_selection = 9;
        Go(5);
        return;
    case 9:
        if (m_recordBuilt == 0) {
            m_record.battleType = m_uiMode >= 0 && m_uiMode <= 2 ? m_uiMode : 0;
            const int32_t scenario = progress.selectedScenario;
            int32_t difficulty = progress.selectedDifficulty;
            if (difficulty < 0 || difficulty > 3) {
                difficulty = 1;
                progress.selectedDifficulty = 1;
            }
            if (m_record.battleType == 2) {
                m_record.setupValueA = scenario >= 0 && scenario <= 255 ? scenario : -1;
                m_record.scenarioId = m_record.setupValueA;
                m_record.setupValueB = difficulty;
            } else {
                m_record.scenarioId = scenario >= 0 && scenario <= 299 ? scenario : -1;
                m_record.setupValueA = difficulty;
            }
        }
        m_recordBuilt = 1;  // a refused post is tried again next frame with the same record
        PostBattle();
        return;
    case 10:
        if (!IsTutorialClosed()) return;
        if (!ShowNextPendingTutorial(progress.pendingTutorials, 8)) Go(m_return);
        return;
    default:
        return;
    }
}
