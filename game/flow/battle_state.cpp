// The battle game state: its life, its station-module lists, the transition map and the phase
// change (battle_state.h).

#include "game/flow/battle_state.h"

#include "game/act/act_system.h"
#include "game/battle/battle_mode_flags.h"
#include "game/flow/battle_start.h"
#include "game/flow/station_modules.h"

#include <cstring>
#include <thread>

namespace battle_state {

// Background-read phase and capacity of each module list, in list order.
constexpr uint32_t kListPhase[CGameStateBattle::kListCount] = {1, 2, 3, 4, 7, 8, 9};
constexpr uint32_t kListCapacity[CGameStateBattle::kListCount] = {1, 8, 1, 4, 1, 1, 1};

// The modules, in creation order: lists of phases 1, 2, 3, 4, 7, 8, 9.
struct SModuleRow {
    uint32_t listIndex;
    uint32_t moduleId;
};
constexpr SModuleRow kModules[kStationModuleCount] = {
    {0, kStationBriefing},    {1, kStationStage},          {1, kStationActionStation},
    {1, kStationBattle},      {1, kStationEffect},         {1, kStationAction},
    {1, kStationSound},       {2, kStationBattleEnter},    {3, kStationRestore},
    {3, kStationRetryBattle}, {3, kStationRetryStage},     {4, kStationCharaSelectStory},
    {5, kStationCharaSelectSubMode}, {6, kStationResult},
};

// Lists in the order their modules leave: restart, battle enter, battle, briefing, story
// select, sub-mode select, result.
constexpr uint32_t kLeaveOrder[CGameStateBattle::kListCount] = {3, 2, 1, 0, 4, 5, 6};

// Set while the background-read thread runs a phase's modules.
std::atomic<uint8_t> g_backgroundLoading{0};

} // namespace battle_state

IGameState* CreateBattleState() {
    auto* state = new CGameStateBattle();
    if (state == nullptr) return nullptr;
    bool complete = state->ShiftFuncs().Capacity() == CGameStateBattle::kShiftFuncCapacity;
    for (uint32_t i = 0; i < CGameStateBattle::kListCount && complete; ++i) {
        complete = state->ModuleCount(i) == 0 && state->ModuleCapacity(i) == battle_state::kListCapacity[i];
    }
    if (!complete) {
        delete state;
        return nullptr;
    }
    return state;
}

bool IsBackgroundLoading() { return battle_state::g_backgroundLoading.load(std::memory_order_acquire) != 0; }

CGameStateBattle::CGameStateBattle() {
    for (uint32_t i = 0; i < kListCount; ++i) {
        const uint32_t capacity = battle_state::kListCapacity[i];
        m_lists[i].modules = static_cast<IInitModule**>(
            GetAppHeap(7).AllocateZeroed(sizeof(IInitModule*) * capacity, SAllocTag{kGameRequester, 0, nullptr}));
        m_lists[i].capacity = m_lists[i].modules != nullptr ? capacity : 0;
    }
    m_shiftFuncs.Init(kShiftFuncCapacity);
    if (const CGameStateManager* manager = GetGameStateManager()) {
        if (const void* record = manager->GetParameter(kGameStateBattle)) std::memcpy(&m_entry, record, sizeof(m_entry));
    }
}

CGameStateBattle::~CGameStateBattle() {
    // A state destroyed without its Exit (a refused push) still gives back its modules.
    WithdrawBackRead();
    ReleaseModulesAndFunctors();
    for (SModuleList& list : m_lists) GetAppHeap(7).Free(list.modules);
    m_threads.StopAll();
    if (GetCurrentBattleState() == this) SetCurrentBattleState(nullptr);
}

int32_t CGameStateBattle::ListIndexOfPhase(uint32_t phase) {
    for (uint32_t i = 0; i < kListCount; ++i) {
        if (battle_state::kListPhase[i] == phase) return static_cast<int32_t>(i);
    }
    return -1;
}

void CGameStateBattle::AddModule(uint32_t listIndex, uint32_t moduleId) {
    SModuleList& list = m_lists[listIndex];
    if (list.count >= list.capacity) return;
    if (IInitModule* module = CreateStationModule(moduleId, this)) list.modules[list.count++] = module;
}

bool CGameStateBattle::Enter() {
    for (const battle_state::SModuleRow& row : battle_state::kModules) AddModule(row.listIndex, row.moduleId);
    RegisterBattleShiftFuncs(m_shiftFuncs);
    m_currentPhase = kPhaseStart;
    m_requestedPhase = kPhaseStart;
    return true;
}

void CGameStateBattle::Exit() {
    WithdrawBackRead();
    ResetBattleActs();
    LeaveStationModules();
    StopBattleThreads();
    TearDownBattle();
    if (GetCurrentBattleState() == this) SetCurrentBattleState(nullptr);
    ReleaseModulesAndFunctors();
}

void CGameStateBattle::ReleaseModulesAndFunctors() {
    m_shiftFuncs.DestroyAll();
    for (SModuleList& list : m_lists) {
        for (uint32_t i = 0; i < list.count; ++i) delete list.modules[i];
        list.count = 0;
    }
}

void CGameStateBattle::LeaveStationModules() {
    for (uint32_t listIndex : battle_state::kLeaveOrder) {
        const SModuleList& list = m_lists[listIndex];
        for (uint32_t i = list.count; i > 0; --i) list.modules[i - 1]->Exit();
    }
}

void CGameStateBattle::StartBackgroundRead(uint32_t phase) {
    m_backReadPhase.store(phase, std::memory_order_release);
    if (CBackReadQueue* queue = BackReadQueue()) {
        m_backReadInline = false;
        queue->AddRequest(&m_backRead, nullptr, this, nullptr);
        return;
    }
    // Without a background-read queue the phase loads at once and counts as finished.
    RunBackgroundRead();
    m_backReadInline = true;
}

void CGameStateBattle::RunBackgroundRead() {
    battle_state::g_backgroundLoading.store(1, std::memory_order_release);
    const int32_t listIndex = ListIndexOfPhase(m_backReadPhase.load(std::memory_order_acquire));
    if (listIndex >= 0) {
        const SModuleList& list = m_lists[listIndex];
        for (uint32_t i = 0; i < list.count; ++i) list.modules[i]->Enter();
    }
    battle_state::g_backgroundLoading.store(0, std::memory_order_release);
}

bool CGameStateBattle::IsBackReadRegistered() {
    if (m_backReadInline) return true;
    if (m_backRead.function == nullptr && m_backRead.object == nullptr) return false;
    // A request the queue dropped (cancelled with everything else) is no longer registered,
    // so the loading phase ends instead of waiting for it.
    CBackReadQueue* queue = BackReadQueue();
    return queue != nullptr && queue->IsRequestPending(&m_backRead);
}

bool CGameStateBattle::IsBackReadDone() {
    if (m_backReadInline) return true;
    CBackReadQueue* queue = BackReadQueue();
    return queue != nullptr && IsBackReadRegistered() && queue->IsRequestDone(&m_backRead);
}

void CGameStateBattle::WithdrawBackRead() {
    CBackReadQueue* queue = BackReadQueue();
    if (queue != nullptr && (m_backRead.function != nullptr || m_backRead.object != nullptr)) {
        SBackReadHandle copy = m_backRead;
        queue->CancelRequest(&copy);  // frees a queued or finished request
        // A running request keeps its slot: its modules must finish before the state goes.
        while (queue->IsRequestPending(&m_backRead) && !queue->IsRequestDone(&m_backRead)) {
            queue->Update();
            std::this_thread::yield();
        }
        queue->CancelRequest(&m_backRead);
    }
    m_backRead = SBackReadHandle{};
    m_backReadInline = false;
}

void CGameStateBattle::CancelBackRead() {
    m_backReadInline = false;
    if (CBackReadQueue* queue = BackReadQueue()) queue->CancelRequest(&m_backRead);
    m_backRead = SBackReadHandle{};
}

void CGameStateBattle::Update(float step) {
    SetBattleFrameStep(step);
    if ((m_flags & kBattlePhaseApplied) == 0) ApplyPhaseChange();
    m_flags &= ~kBattlePhaseApplied;
    RunPhase(step);
}

void CGameStateBattle::ApplyPhaseChange() {
    if (m_currentPhase != kPhaseStart) {
        if (BattleModeFlags* battle = GetBattleModeFlags()) battle->FoldRequests();
    }
    if (m_requestedPhase == m_currentPhase) return;
    if (IShiftFunc* functor = m_shiftFuncs.Find(MakeShiftKey(m_currentPhase, m_requestedPhase))) functor->Execute(this);
    m_currentPhase = m_requestedPhase;
}

void CGameStateBattle::Suspend() {
    if (m_currentPhase != kPhaseLeaving) return;
    const BattleModeFlags* battle = GetBattleModeFlags();
    SetBattleSceneActive(battle != nullptr ? battle->stageValue.load() : -1, false);
}

void CGameStateBattle::PostUpdate() {
    if ((m_flags & kBattleKickTick) == 0) return;
    m_threads.Kick(kBattleSlotDrawIndependent, GetBattleFrameStep());
    m_flags = (m_flags & ~kBattleKickTick) | kBattleTickPending;
}
