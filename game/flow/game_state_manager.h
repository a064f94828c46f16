#pragma once
// The game flow: IGameState, the base of every game state, and CGameStateManager, the stack
// of states the game runs. Nobody changes the stack directly: requests (push a kind, pop,
// replace, restart) are queued and applied by ApplyRequests once per frame, before the top
// state's update, so a state never disappears while its own update runs.
//
//   CGameStateManager::Create();                       // game-systems start-up; posts push kind 1
//   GetGameStateManager()->RequestWithParameter(kGameStateTitle, &titleRecord);  // 4-byte record
//   ... every frame: manager->ApplyRequests(); top->Update(step); ...; top->PostUpdate();
//   CGameStateManager::Destroy();                      // pops every state
//
// States are made by kind through the factory table GameStateFactory (index = kind 1..5).
// A request may carry an entry parameter record for the kind it creates; the manager keeps
// one record per kind, from the post until the state of that kind is popped (or its push is
// refused). Main thread only; the manager has no lock.

#include "engine/core/memory/memory_allocator.h"
#include "game/memory/app_memory_allocator.h"

#include <cstdint>

/// State kinds; each is also the factory index and what GetStateId answers.
enum EGameStateKind : uint32_t {
    kGameStateNone = 0,
    kGameStateStartup = 1,
    kGameStateCompanyLogo = 2,
    kGameStateBattle = 3,
    kGameStateTitle = 4,
    kGameStateMovie = 5,
};

/// The base of every game state (operations in the order the flow calls them).
class IGameState : public CMemoryBase<7> {
public:
    virtual ~IGameState() = default;
    /// Sets the state up when it is pushed; false refuses the push.
    virtual bool Enter() = 0;
    /// Tears the state down before it is destroyed by a pop.
    virtual void Exit() = 0;
    /// The per-frame work of the top state, with the frame step in seconds.
    virtual void Update(float step) = 0;
    /// Called on the top state each time the application's message pump runs.
    virtual void OnAppTurn(uint64_t argument) { (void)argument; }
    /// The state has become the top.
    virtual void Resume() {}
    /// The state stops being the top (a state is pushed on it, or it is popped).
    virtual void Suspend() {}
    /// Stores the phase and queues the state's background-read part.
    virtual void StartBackgroundRead(uint32_t phase) { (void)phase; }
    /// Late hook of the top state, after the frame's network and UI updates.
    virtual void PostUpdate() {}
    /// Stores the leave-requested byte.
    virtual void SetLeaveRequested(bool value) { m_leaveRequested = value ? 1 : 0; }
    /// The leave-requested byte.
    virtual bool IsLeaveRequested() const { return m_leaveRequested != 0; }
    /// True only for the battle state.
    virtual bool IsBattleState() const { return false; }
    /// The battle state's flagged-stage bit; false elsewhere.
    virtual bool IsFlaggedStage() const { return false; }
    /// The state kind 1..5.
    virtual uint32_t GetStateId() const = 0;

protected:
    uint8_t m_leaveRequested = 0;
};

/// A state factory: allocates and initialises a state from application heap 7, or none.
using GameStateFactoryFunction = IGameState* (*)();
/// The factory table by state kind (entry 0 stays empty). Filled by RegisterStateFactories
/// with the states this program has; tests may put their own factories in.
extern GameStateFactoryFunction GameStateFactory[6];
/// Fills GameStateFactory with the built-in states (entry 3 first, then 1, 2, 4 and 5).
void RegisterStateFactories();

/// Operation codes of a GameStateRequest word (low 32 bits; the kind is in the high 32).
enum EGameStateRequest : uint32_t {
    kGameStateRequestPush = 1,
    kGameStateRequestPop = 2,
    kGameStateRequestReplace = 3,
    kGameStateRequestRestart = 4,
};

/// The stack of game states (see the file comment).
class CGameStateManager : public CMemoryBase<7> {
public:
    /// States the stack holds.
    static constexpr uint32_t kStackCapacity = 32;
    /// Requests one frame may queue.
    static constexpr uint32_t kQueueCapacity = 8;
    /// Bytes of the block the parameter records live in.
    static constexpr uint32_t kParameterBlockSize = 65536;

    /// Builds the process-wide manager and posts push kind 1. False when the manager or its
    /// parameter block cannot be allocated (nothing is left behind). True when one exists.
    static bool Create();
    /// Pops every state (top first), drops the queued requests and frees the manager.
    static void Destroy();

    /// Applies the queued requests in posting order; posts made meanwhile are dropped. An
    /// empty stack at the end gets the start-up state.
    void ApplyRequests();
    /// Pops the top state: Suspend, Exit, destruction, its kind's record freed, the state
    /// below resumed. Nothing on an empty stack.
    void PopState();

    /// Posts a request word without record; false when the queue is full.
    bool Request(uint32_t operation, uint32_t kind = 0);
    /// Posts push `kind` without record.
    bool RequestPush(uint32_t kind) { return Request(kGameStateRequestPush, kind); }
    /// Posts a pop.
    bool RequestPop() { return Request(kGameStateRequestPop); }
    /// Posts a replace of the top by `kind` without record.
    bool RequestReplace(uint32_t kind) { return Request(kGameStateRequestReplace, kind); }
    /// Posts a restart (every state popped, then the start-up state).
    bool RequestRestart() { return Request(kGameStateRequestRestart); }
    /// Posts `operation` (push or replace) of `kind` with a copy of the `size`-byte record.
    /// False with nothing queued when the queue is full, the kind is outside 1..5, its
    /// parameter slot holds a record, or the parameter heap is exhausted.
    bool RequestWithParameter(uint32_t operation, uint32_t kind, const void* record, uint32_t size);

    /// The entry parameter record of `kind` (none when there is none).
    const void* GetParameter(uint32_t kind) const { return kind < 6 ? m_parameters[kind] : nullptr; }
    /// The top state's Update (nothing on an empty stack).
    void UpdateTop(float step) {
        if (IGameState* top = Top()) top->Update(step);
    }
    /// The top state's PostUpdate (nothing on an empty stack).
    void PostUpdateTop() {
        if (IGameState* top = Top()) top->PostUpdate();
    }
    /// The top state's OnAppTurn (nothing on an empty stack).
    void OnAppTurnTop(uint64_t argument) {
        if (IGameState* top = Top()) top->OnAppTurn(argument);
    }
    /// The top state, or none on an empty stack.
    IGameState* Top() const { return m_count > 0 ? m_states[m_count - 1] : nullptr; }
    /// Number of states on the stack.
    uint32_t Depth() const { return m_count; }
    /// Number of queued requests.
    uint32_t QueuedRequests() const { return m_requestCount; }
    /// Bytes in use in the parameter heap.
    uint64_t ParameterBytesInUse() { return m_parameterHeap.GetUsedSize(); }

private:
    CGameStateManager() = default;
    ~CGameStateManager();
    void PushState(uint32_t kind);
    void RefusePush(uint32_t kind, IGameState* state, bool entered, bool suspendedTop);
    bool HoldsKind(uint32_t kind) const;
    void FreeParameter(uint32_t kind);

    IGameState** m_states = nullptr;
    uint32_t m_count = 0;
    uint64_t* m_requests = nullptr;
    uint32_t m_requestCount = 0;
    void** m_parameters = nullptr;
    void* m_parameterBlock = nullptr;
    jxgl::CMemoryAllocator m_parameterHeap;
};

/// The process-wide manager, or none before Create and after Destroy.
CGameStateManager* GetGameStateManager();

/// True when the manager exists, its stack is not empty and the top is a battle state that
/// was asked to leave (loading loops stop early then).
bool IsLeavingBattle();
