#pragma once
// SWorkerSlot: one game worker thread and its hand-off flags. The thread runs WorkerSlotLoop:
// it runs its step, sets the ready flag and sleeps on its wake event until the next hand-off.
// Whoever hands it work clears the ready flag and wakes it; whoever waits for the result
// watches the ready flag for a short while, then sleeps until the worker sets it. Both flags
// are read and written under the slot's lock (or the core services' global lock when the slot
// has none).
//
//   SWorkerSlot slot;
//   slot.step = &MyStep; slot.stepArgument = &context; slot.ready = 1;
//   slot.lock = jxgl::CreateLockObject(services);
//   slot.thread = jxgl::CreateNamedThread(services, &jxgl::WorkerSlotLoop, &slot, 32768, 2, 0, "jxFileReader");
//   jxgl::StartWorkerSlotStep(slot);          // clear ready, wake: the step runs once
//   jxgl::WaitWorkerSlotReady(slot);          // until it has finished
//   jxgl::StopWorkerThread(slot);             // at shutdown
//
// The thread starts parked at its start gate; the first hand-off opens it, so no step runs
// before there is work.

#include <atomic>
#include <cstdint>

namespace jxgl {

class CLockObject;
class CThread;

/// A step of a worker: runs on the worker thread after each wake.
using WorkerStepFunction = void (*)(void* argument);

/// The game's worker record.
struct SWorkerSlot {
    CThread* thread = nullptr;            ///< the worker thread (its user data is this record)
    CLockObject* lock = nullptr;          ///< guards `ready`; null: the global lock
    void* stepArgument = nullptr;         ///< handed to `step`
    WorkerStepFunction step = nullptr;    ///< run once per wake (may be null)
    uint8_t ready = 1;                    ///< set by the worker when its step has finished
    std::atomic<uint8_t> stop{0};         ///< set once, read by the worker without the lock
    /// Counts the settings of the ready flag; a waiter past its spin sleeps on it.
    std::atomic<uint32_t> readySignal{0};
    /// Waiters asleep (or about to be) on readySignal; a setter with none wakes nobody.
    std::atomic<uint32_t> readyWaiters{0};
};

/// Looks at the ready flag a waiter takes (each after a processor pause) before it sleeps.
inline constexpr uint32_t kWorkerSlotSpinChecks = 256;

/// The worker threads' entry (a ThreadEntryFunction over an SWorkerSlot): until the stop flag
/// is set, run the step, set the ready flag, wait on the wake event. Answers 0.
uint32_t WorkerSlotLoop(CThread* thread, void* slot);
/// Writes the ready flag under the slot's lock.
void SetWorkerSlotFlag(SWorkerSlot& slot, bool value);
/// Reads the ready flag under the slot's lock.
bool GetWorkerSlotFlag(SWorkerSlot& slot);
/// Hands the worker its next step: clears the ready flag and wakes the thread. A slot with
/// no thread runs the step on the caller's thread and sets the flag again.
void StartWorkerSlotStep(SWorkerSlot& slot);
/// Waits until the ready flag is set: a short watch, then asleep until the worker sets it.
void WaitWorkerSlotReady(SWorkerSlot& slot);
/// Waits until the worker is ready, sets the stop flag, wakes and joins the thread and
/// releases the thread and lock objects, clearing both fields. Nothing for a slot with no thread.
void StopWorkerThread(SWorkerSlot& slot);

} // namespace jxgl

using jxgl::SWorkerSlot;
