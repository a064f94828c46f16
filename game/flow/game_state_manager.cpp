// The game-state stack and its request queue (game_state_manager.h).

#include "game/flow/game_state_manager.h"

#include <cstring>
#include <new>

namespace game_state_manager {

CGameStateManager* g_manager = nullptr;

void* AllocateFromStateHeap(uint64_t size) {
    return GetAppHeap(7).AllocateZeroed(size, SAllocTag{kGameRequester, 0, nullptr});
}

bool IsStateKind(uint32_t kind) { return kind >= kGameStateStartup && kind <= kGameStateMovie; }

} // namespace game_state_manager

GameStateFactoryFunction GameStateFactory[6] = {};

CGameStateManager* GetGameStateManager() { return game_state_manager::g_manager; }

bool IsLeavingBattle() {
    const CGameStateManager* manager = game_state_manager::g_manager;
    if (manager == nullptr) return false;
    const IGameState* top = manager->Top();
    return top != nullptr && top->IsBattleState() && top->IsLeaveRequested();
}

bool CGameStateManager::Create() {
    using namespace game_state_manager;
    if (g_manager != nullptr) return true;
    CGameStateManager* manager = new CGameStateManager();
    if (manager == nullptr) return false;
    manager->m_states = static_cast<IGameState**>(AllocateFromStateHeap(sizeof(IGameState*) * kStackCapacity));
    manager->m_requests = static_cast<uint64_t*>(AllocateFromStateHeap(sizeof(uint64_t) * kQueueCapacity));
    manager->m_parameters = static_cast<void**>(AllocateFromStateHeap(sizeof(void*) * 6));
    manager->m_parameterBlock = AllocateFromStateHeap(kParameterBlockSize);
    if (manager->m_states == nullptr || manager->m_requests == nullptr || manager->m_parameters == nullptr ||
        manager->m_parameterBlock == nullptr ||
        !manager->m_parameterHeap.Initialize(manager->m_parameterBlock, kParameterBlockSize, 4, 4, 16)) {
        delete manager;
        return false;
    }
    RegisterStateFactories();
    g_manager = manager;
    manager->RequestPush(kGameStateStartup);
    return true;
}

void CGameStateManager::Destroy() {
    CGameStateManager* manager = game_state_manager::g_manager;
    if (manager == nullptr) return;
    delete manager;
    game_state_manager::g_manager = nullptr;
}

CGameStateManager::~CGameStateManager() {
    if (m_states != nullptr) {
        while (m_count > 0) PopState();
    }
    m_requestCount = 0;
    if (m_parameters != nullptr) {
        for (uint32_t kind = 0; kind < 6; ++kind) m_parameters[kind] = nullptr;
    }
    if (m_parameterHeap.IsInitialized()) {
        m_parameterHeap.Reset();
        m_parameterHeap.Detach();
    }
    GetAppHeap(7).Free(m_parameterBlock);
    GetAppHeap(7).Free(m_parameters);
    GetAppHeap(7).Free(m_requests);
    GetAppHeap(7).Free(m_states);
}

bool CGameStateManager::Request(uint32_t operation, uint32_t kind) {
    if (m_requestCount >= kQueueCapacity) return false;
    m_requests[m_requestCount++] = static_cast<uint64_t>(operation) | (static_cast<uint64_t>(kind) << 32);
    return true;
}

bool CGameStateManager::RequestWithParameter(uint32_t operation, uint32_t kind, const void* record,
                                             uint32_t size) {
    if (m_requestCount >= kQueueCapacity) return false;
    if (!game_state_manager::IsStateKind(kind) || m_parameters[kind] != nullptr) return false;
    if (operation != kGameStateRequestPush && operation != kGameStateRequestReplace) return false;
    if (record == nullptr || size == 0) return false;
    void* copy = m_parameterHeap.Allocate(size, SAllocTag{kGameRequester, 0, nullptr});
    if (copy == nullptr) return false;
    std::memcpy(copy, record, size);
    m_parameters[kind] = copy;
    return Request(operation, kind);
}

void CGameStateManager::ApplyRequests() {
    // Only the requests present now are applied; whatever the states post while this runs
    // lands behind them and is dropped with the count reset below.
    const uint32_t count = m_requestCount;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t word = m_requests[i];
        const uint32_t operation = static_cast<uint32_t>(word);
        const uint32_t kind = static_cast<uint32_t>(word >> 32);
        switch (operation) {
        case kGameStateRequestPush:
            PushState(kind);
            break;
        case kGameStateRequestPop:
            PopState();
            break;
        case kGameStateRequestReplace:
            PopState();
            PushState(kind);
            break;
        case kGameStateRequestRestart:
            while (m_count > 0) PopState();
            PushState(kGameStateStartup);
            break;
        default:
            break;
        }
    }
    m_requestCount = 0;
    if (m_count == 0) PushState(kGameStateStartup);
}

bool CGameStateManager::HoldsKind(uint32_t kind) const {
    for (uint32_t i = 0; i < m_count; ++i) {
        if (m_states[i]->GetStateId() == kind) return true;
    }
    return false;
}

void CGameStateManager::FreeParameter(uint32_t kind) {
    if (!game_state_manager::IsStateKind(kind) || m_parameters[kind] == nullptr) return;
    m_parameterHeap.Free(m_parameters[kind]);
    m_parameters[kind] = nullptr;
}

void CGameStateManager::RefusePush(uint32_t kind, IGameState* state, bool entered, bool suspendedTop) {
    // A refused push gives back everything it took: the state (torn down when it had
    // entered), the record posted for it (unless a living state of the kind owns it, so the
    // kind stays usable) and the top it suspended.
    if (state != nullptr) {
        if (entered) {
            state->Suspend();
            state->Exit();
        }
        delete state;
    }
    if (!HoldsKind(kind)) FreeParameter(kind);
    if (suspendedTop) {
        if (IGameState* top = Top()) top->Resume();
    }
}

void CGameStateManager::PushState(uint32_t kind) {
    if (!game_state_manager::IsStateKind(kind)) return;
    if (m_count >= kStackCapacity) {
        // Checked before the factory so the refused state never enters.
        RefusePush(kind, nullptr, false, false);
        return;
    }
    GameStateFactoryFunction factory = GameStateFactory[kind];
    IGameState* state = factory != nullptr ? factory() : nullptr;
    if (state == nullptr) {
        RefusePush(kind, nullptr, false, false);
        return;
    }
    IGameState* previous = Top();
    if (previous != nullptr) previous->Suspend();
    if (!state->Enter()) {
        RefusePush(kind, state, false, previous != nullptr);
        return;
    }
    state->Resume();
    m_states[m_count++] = state;
}

void CGameStateManager::PopState() {
    if (m_count == 0) return;
    IGameState* state = m_states[m_count - 1];
    const uint32_t kind = state->GetStateId();
    state->Suspend();
    state->Exit();
    delete state;
    m_states[--m_count] = nullptr;
    // A record of a kind still living lower on the stack belongs to that state.
    if (!HoldsKind(kind)) FreeParameter(kind);
    if (IGameState* top = Top()) top->Resume();
}
