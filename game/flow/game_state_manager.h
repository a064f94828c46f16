#pragma once
// The game flow: IGameState, the base of every game state, and CGameStateManager, the stack
// of states the game runs. Requests to push, pop or replace states are queued and carried out
// by ApplyRequests at the start of the frame's flow step, so a state never disappears while
// its own update runs. The top state is updated once per frame and late-updated after the UI.
//
//   CGameStateManager::Create();                        // the global systems start-up
//   GetGameStateManager()->RequestPush(new CTitleState);
//   ... every frame: manager->ApplyRequests(); manager->UpdateTop(step); manager->LateUpdateTop();
//   CGameStateManager::Destroy();                       // pops every state
//
// Main thread only. States come from application heap 7 and are freed there when popped.

#include "game/memory/app_memory_allocator.h"

#include <cstdint>

class CGameStateManager;

/// The base of the game states.
class IGameState : public CMemoryBase<7> {
public:
    virtual ~IGameState() = default;
    /// The state became the top state (pushed, or uncovered by a pop).
    virtual void OnEnter() {}
    /// The state leaves the stack (it is destroyed next).
    virtual void OnExit() {}
    /// One frame of the top state.
    virtual void Update(float step) { (void)step; }
    /// The frame's late step of the top state, after the UI.
    virtual void LateUpdate(CGameStateManager* manager) { (void)manager; }
};

/// The stack of game states (see the file comment).
class CGameStateManager : public CMemoryBase<0> {
public:
    /// States the stack holds, and requests one frame may queue.
    static constexpr uint32_t kCapacity = 8;

    /// Makes the process-wide manager; false when it cannot be allocated. Nothing when one exists.
    static bool Create();
    /// Pops every state and frees the manager.
    static void Destroy();

    /// Queues a push (the manager takes the state; a full queue deletes it and answers false).
    bool RequestPush(IGameState* state);
    /// Queues a pop of the top state.
    bool RequestPop();
    /// Queues a replacement of the top state.
    bool RequestReplace(IGameState* state);
    /// Carries out the queued requests in order.
    void ApplyRequests();
    /// Pops the top state: its exit and destruction; the new top state is entered again.
    void PopState();
    /// The top state's update and late update (nothing without a state).
    void UpdateTop(float step);
    void LateUpdateTop();

    IGameState* Top() const { return m_count > 0 ? m_states[m_count - 1] : nullptr; }
    uint32_t Depth() const { return m_count; }

private:
    enum class ERequest : uint8_t { Push, Pop, Replace };
    struct SRequest {
        ERequest kind;
        IGameState* state;
    };
    ~CGameStateManager();
    bool Queue(ERequest kind, IGameState* state);
    void Push(IGameState* state);

    IGameState* m_states[kCapacity] = {};
    uint32_t m_count = 0;
    SRequest m_requests[kCapacity] = {};
    uint32_t m_requestCount = 0;
};

/// The process-wide manager, or null.
CGameStateManager* GetGameStateManager();
