// The game-state stack (game_state_manager.h).

#include "game/flow/game_state_manager.h"

namespace game_state_manager {
CGameStateManager* g_manager = nullptr;
}

CGameStateManager* GetGameStateManager() { return game_state_manager::g_manager; }

bool CGameStateManager::Create() {
    if (game_state_manager::g_manager != nullptr) return true;
    game_state_manager::g_manager = new CGameStateManager();
    return game_state_manager::g_manager != nullptr;
}

void CGameStateManager::Destroy() {
    CGameStateManager* manager = game_state_manager::g_manager;
    if (manager == nullptr) return;
    game_state_manager::g_manager = nullptr;
    delete manager;
}

CGameStateManager::~CGameStateManager() {
    for (uint32_t i = 0; i < m_requestCount; ++i) delete m_requests[i].state;
    m_requestCount = 0;
    while (m_count > 0) PopState();
}

bool CGameStateManager::Queue(ERequest kind, IGameState* state) {
    if (m_requestCount >= kCapacity) {
        delete state;
        return false;
    }
    m_requests[m_requestCount++] = SRequest{kind, state};
    return true;
}

bool CGameStateManager::RequestPush(IGameState* state) { return state != nullptr && Queue(ERequest::Push, state); }
bool CGameStateManager::RequestPop() { return Queue(ERequest::Pop, nullptr); }
bool CGameStateManager::RequestReplace(IGameState* state) {
    return state != nullptr && Queue(ERequest::Replace, state);
}

void CGameStateManager::Push(IGameState* state) {
    if (m_count >= kCapacity) {
        delete state;  // a stack this deep is a flow fault; the state never runs
        return;
    }
    m_states[m_count++] = state;
    state->OnEnter();
}

void CGameStateManager::ApplyRequests() {
    const uint32_t count = m_requestCount;
    m_requestCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const SRequest request = m_requests[i];
        if (request.kind != ERequest::Push) PopState();
        if (request.kind != ERequest::Pop) Push(request.state);
    }
}

void CGameStateManager::PopState() {
    if (m_count == 0) return;
    IGameState* state = m_states[--m_count];
    m_states[m_count] = nullptr;
    state->OnExit();
    delete state;
    if (IGameState* top = Top()) top->OnEnter();
}

void CGameStateManager::UpdateTop(float step) {
    if (IGameState* top = Top()) top->Update(step);
}

void CGameStateManager::LateUpdateTop() {
    if (IGameState* top = Top()) top->LateUpdate(this);
}
