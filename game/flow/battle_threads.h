#pragma once
// The twelve battle processing threads of a running battle. Each slot runs one stage body on
// its own named thread: the main thread kicks a stage (done byte cleared under the slot's
// lock, start event signalled), does other work, and waits for the done byte (Sleep(0)
// polls) before anything that depends on the stage. A slot whose thread could not be made
// runs its body inline at the kick, so no wait is endless.
//
//   CBattleThreads threads;
//   threads.SetBody(kBattleSlotStage, &StageBody, context);
//   threads.Start(services);                   // battle start: creation order 0, 1, 2, 8, 4, ...
//   threads.Kick(kBattleSlotStage, dt);        // the stage reads its frame step from its slot
//   threads.Wait(kBattleSlotStage);
//   threads.StopAll();                         // every slot, 11 down to 0
//
// The frame step travels with the kick: a stage (the tick above all, which runs across the
// frame boundary) reads the step of the frame that kicked it, never a value the next frame
// is writing.

#include "engine/core/thread/worker_slot.h"

#include <atomic>
#include <cstdint>

namespace jxgl {
class CCoreServices;
}

/// The slots, in the order of the slot array.
enum EBattleSlot : uint32_t {
    kBattleSlotDrawIndependent = 0,  ///< the battle-world tick
    kBattleSlotViewUpdate = 1,
    kBattleSlotUnitCtrlSystem = 2,  ///< made and stopped, never kicked
    kBattleSlotBattleUISound = 3,
    kBattleSlotActPreCollision = 4,
    kBattleSlotActEffect = 5,
    kBattleSlotActUpdateFrame = 6,
    kBattleSlotActRegister = 7,
    kBattleSlotStage = 8,
    kBattleSlotEffectUpdate = 9,
    kBattleSlotEffectRegister = 10,
    kBattleSlotPhysicsFrame = 11,  ///< made and stopped, never kicked
    kBattleSlotCount = 12,
};

/// The thread name of each slot.
extern const char* const kBattleThreadNames[kBattleSlotCount];

/// The process-wide battle frame step: stored at the start of every battle-state update.
void SetBattleFrameStep(float seconds);
float GetBattleFrameStep();

/// A stage body: runs with its context and the frame step of the kick.
using BattleStageFunction = void (*)(void* context, float frameStep);

/// The twelve slots (see the file comment).
class CBattleThreads {
public:
    CBattleThreads();
    ~CBattleThreads() { StopAll(); }
    CBattleThreads(const CBattleThreads&) = delete;
    CBattleThreads& operator=(const CBattleThreads&) = delete;

    /// The body of `slot` (none: the stage does nothing). Set before Start.
    void SetBody(uint32_t slot, BattleStageFunction body, void* context);
    /// Makes each slot's lock and thread (128 KiB stack, priority index 4) in the order
    /// 0, 1, 2, 8, 4, 3, 5, 9, 10, 6, 7, 11. A slot whose thread cannot be made runs inline.
    /// Nothing for slots that have their thread.
    void Start(jxgl::CCoreServices* services);
    /// Hands `slot` its stage with the frame step `frameStep`.
    void Kick(uint32_t slot, float frameStep);
    /// Waits (Sleep(0) polls) until `slot` is idle.
    void Wait(uint32_t slot);
    /// Whether `slot` is idle.
    bool IsIdle(uint32_t slot);
    /// Stops every slot, from 11 down to 0 (stopping a stopped slot does nothing).
    void StopAll();
    /// The worker record of `slot`.
    SWorkerSlot& Slot(uint32_t slot) { return m_slots[slot].worker; }
    /// Stages run so far by `slot` (for checks).
    uint32_t RunCount(uint32_t slot) const { return m_slots[slot].runs.load(std::memory_order_acquire); }

private:
    struct SStage {
        SWorkerSlot worker;
        BattleStageFunction body = nullptr;
        void* context = nullptr;
        std::atomic<float> frameStep{0.0f};
        std::atomic<uint32_t> runs{0};
    };
    static void RunStage(void* stage);

    SStage m_slots[kBattleSlotCount];
};
