#pragma once
// CGameStateBattle, game-state kind 3: one instance carries one battle from its entry record
// (battle_entry_record.h) to the moment it leaves. The battle runs as a machine of 33 numbered
// phases: each frame Update runs the handler of the current phase; a handler asks for another
// phase by storing it as the requested phase, and the change takes effect in ApplyPhaseChange,
// where the transition functor registered for the (from, to) pair runs first. Loading is done
// by station modules (station_modules.h) that the background-read thread runs per
// background-read phase; while the battle runs (phase 15) the battle frame drives the twelve
// battle processing threads (battle_threads.h).
//
//   GetGameStateManager()->RequestWithParameter(kGameStateRequestReplace, kGameStateBattle,
//                                               &entryRecord, sizeof(entryRecord));
//   ... the manager makes the state through CreateBattleState (factory 3) ...
//
// Screens of the battle (selection, briefing, pause, results, the common messages) are reached
// through CBattleScreens: until the UI builds them they answer at once with a scripted result.
// Main thread only, except RunBackgroundRead (background-read thread) and the stage bodies.

#include "engine/file/game/back_read_queue.h"
#include "game/flow/battle_entry_record.h"
#include "game/flow/battle_threads.h"
#include "game/flow/game_state_manager.h"
#include "game/flow/shift_func.h"

#include <atomic>
#include <cstdint>

class IInitModule;

/// Flag bits of the battle state.
enum EBattleStateFlag : uint32_t {
    kBattleEndStarted = 0x01,
    kBattleEndTimeOver = 0x02,
    kBattleEndRestart = 0x04,
    kBattleTickPending = 0x08,
    kBattlePhaseApplied = 0x10,
    kBattleFrameCapture = 0x20,
    kBattleKickTick = 0x40,
    kBattleEntered = 0x80,
    kBattleFlaggedStage = 0x100,
    kBattleSecondLeave = 0x200,
    kBattleTitleRecordZero = 0x400,
};

/// Battle phases named by the flow (the rest are used by number).
enum EBattlePhase : uint32_t {
    kPhaseStart = 1,
    kPhaseBriefingLoading = 9,
    kPhaseBriefing = 10,
    kPhaseBattleLoading = 11,
    kPhaseBattleEnterLoading = 12,
    kPhaseLeaveAfterLoading = 13,
    kPhaseRunning = 15,
    kPhaseRestartLoading = 16,
    kPhaseRestartQuestion = 17,
    kPhasePause = 18,
    kPhaseResultLoading = 24,
    kPhaseLeave = 32,
    kPhaseLeaving = 33,
    kPhaseCount = 33,
};

/// Answers of a screen or a message window.
enum EScreenAnswer : int32_t {
    kScreenNoAnswer = 0,
    kScreenFirstChoice = 1,  ///< message windows: no / cancel; briefing: first leave choice
    kScreenChosen = 2,       ///< screens: decided; message windows: yes
    kScreenBack = 3,         ///< screens: back; briefing: second leave choice
};

/// The battle's screens as the phases see them: whether a screen has loaded and what it
/// answered. Until the UI's screens exist every screen loads at once and answers its scripted
/// answer on its first update (tests and demo runs set them).
struct CBattleScreens {
    /// Scripted answers by UI manager slot (4 HUD, 5 pause menu, 6 briefing, 7 result,
    /// 8 story select, 9 sub-mode select); the default decides.
    int32_t answers[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    /// The common message window's scripted answer (1 no / cancel, 2 yes).
    int32_t messageAnswer = kScreenFirstChoice;
    /// The save's scripted outcome.
    bool saveSucceeds = true;
    /// The last common message shown (0 none).
    int32_t lastMessage = 0;
};

/// The battle game state (see the file comment).
class CGameStateBattle final : public IGameState, public IBackReadBase {
public:
    /// Capacity of the transition map.
    static constexpr uint32_t kShiftFuncCapacity = 578;
    /// Background-read phases that have a module list: 1, 2, 3, 4, 7, 8, 9.
    static constexpr uint32_t kListCount = 7;

    CGameStateBattle();
    ~CGameStateBattle() override;

    // IGameState.
    bool Enter() override;
    void Exit() override;
    void Update(float step) override;
    void Suspend() override;
    void StartBackgroundRead(uint32_t phase) override;
    void PostUpdate() override;
    bool IsBattleState() const override { return true; }
    bool IsFlaggedStage() const override { return (m_flags & kBattleFlaggedStage) != 0; }
    uint32_t GetStateId() const override { return kGameStateBattle; }
    /// Runs Exit of every station module, lists restart, battle enter, battle, briefing, story
    /// select, sub-mode select, result, each from its last module to its first.
    void LeaveStationModules();

    // IBackReadBase: the background-read part.
    void ExecuteBackRead() override { RunBackgroundRead(); }
    void OnBackReadStatus(uint32_t, uint32_t) override {}
    /// Enter of every module of the stored background-read phase's list, first to last.
    void RunBackgroundRead();

    /// Applies the requested phase: folds the mode word's requests (not in phase 1), runs the
    /// functor of (current, requested), makes the requested phase current.
    void ApplyPhaseChange();
    /// Stores `phase` as the requested phase.
    void RequestPhase(uint32_t phase) { m_requestedPhase = phase; }
    uint32_t CurrentPhase() const { return m_currentPhase; }
    uint32_t RequestedPhase() const { return m_requestedPhase; }
    uint32_t ResumePhase() const { return m_resumePhase; }
    uint32_t Flags() const { return m_flags; }
    void SetFlags(uint32_t bits) { m_flags |= bits; }
    void ClearFlags(uint32_t bits) { m_flags &= ~bits; }
    uint32_t BackgroundReadPhase() const { return m_backReadPhase; }

    /// The entry record (from the manager; a zero record when none was posted).
    const SBattleEntryRecord& Entry() const { return m_entry; }
    /// The battle's screens.
    CBattleScreens& Screens() { return m_screens; }

    // The battle start, the frame and the tick (battle_frame.cpp).
    /// The battle start of phase 1: flagged stage, set-up, the battle built, the threads made.
    void StartBattleThreads();
    /// One running battle frame with the frame step `dt`.
    void RunBattleFrame(float dt);
    /// The first part of the frame: the view update beside the main thread's begin phases.
    void RunFramePrologue(float dt);
    /// The battle processing threads.
    CBattleThreads& Threads() { return m_threads; }
    /// Stops the slots in the order of the state's Exit, then every slot.
    void StopBattleThreads();
    /// Inline ticks and ticks run by the tick thread.
    uint32_t InlineTicks() const { return m_inlineTicks; }
    uint32_t ThreadTicks() const { return m_threads.RunCount(kBattleSlotDrawIndependent); }

    // The phase machine (battle_phases.cpp).
    void RunPhase(float dt);
    void DecideNextPhase();
    void UpdateBattleEnd(float dt);
    void LeaveBattle(float dt);
    /// The end bookkeeping: requests 23 or 24; false offline.
    bool FinishBattleResults();

    /// Whether the background-read request is registered (started and not cancelled).
    bool IsBackReadRegistered();
    /// Whether the registered request has finished.
    bool IsBackReadDone();
    /// Cancels the request and clears the handle.
    void CancelBackRead();
    /// Takes the request back from the queue for good, after its running modules finished
    /// (the state is going away; the queue must not call it again).
    void WithdrawBackRead();

    /// Number of modules in list `index` (0..6: phases 1, 2, 3, 4, 7, 8, 9).
    uint32_t ModuleCount(uint32_t index) const { return index < kListCount ? m_lists[index].count : 0; }
    uint32_t ModuleCapacity(uint32_t index) const { return index < kListCount ? m_lists[index].capacity : 0; }
    IInitModule* Module(uint32_t index, uint32_t position) const { return m_lists[index].modules[position]; }
    /// The transition map.
    const CShiftFuncMap& ShiftFuncs() const { return m_shiftFuncs; }

    // Timers of the phases.
    float phaseTimer = 0.0f;
    float leaveTimer = 0.0f;
    float endTime = 0.0f;
    float endLimit = 10.0f;
    /// The briefing's music has started (once per battle).
    bool briefingPrepared = false;

private:
    struct SModuleList {
        IInitModule** modules = nullptr;
        uint32_t count = 0;
        uint32_t capacity = 0;
    };
    static int32_t ListIndexOfPhase(uint32_t phase);
    void AddModule(uint32_t listIndex, uint32_t moduleId);
    void RegisterShiftFuncs();
    void ReleaseModulesAndFunctors();
    void BattleTickInline(float dt);

    CBattleThreads m_threads;
    uint32_t m_requestedPhase = 1;
    uint32_t m_currentPhase = 1;
    uint32_t m_resumePhase = 15;
    std::atomic<uint32_t> m_backReadPhase{0};
    SBackReadHandle m_backRead;
    bool m_backReadInline = false;  // no queue: the phase ran at its start and counts as done
    SModuleList m_lists[kListCount];
    CShiftFuncMap m_shiftFuncs;
    uint32_t m_flags = 0;
    uint32_t m_inlineTicks = 0;
    SBattleEntryRecord m_entry;
    CBattleScreens m_screens;
};

/// Factory 3: a battle state from application heap 7, or none.
IGameState* CreateBattleState();
/// The battle state in whose battle the process is (set by the battle start), or none.
CGameStateBattle* GetCurrentBattleState();
void SetCurrentBattleState(CGameStateBattle* state);
/// Whether the background-read thread runs a phase's station modules.
bool IsBackgroundLoading();
/// The battle-world tick of one running frame (the tick thread's body).
void BattleTick(void* state, float dt);
/// Registers the 67 transition functors of the battle flow into `map`.
void RegisterBattleShiftFuncs(CShiftFuncMap& map);
