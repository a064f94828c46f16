#pragma once
// The hook through which a waiting scheduler task keeps its worker busy. A task must never
// block its worker thread: when it has to wait (for a bit lock, a reader/writer word, a
// counter) it hands its worker back to the scheduler for one helping turn at a time and
// then looks at what it waits for again. The task scheduler implements this interface for
// the task that runs on each worker; plain threads have no context and pass null.
//
//   void Wait(quon::CTaskContext* context, std::atomic<uint32_t>& word) {
//       if (context != nullptr) quon::AcquireBitLockHelping(word, 0x80000000u, context);
//       else quon::AcquireBitLock(word, 0x80000000u);
//   }

#include <cstdint>

namespace quon {

/// The descriptor of the task running on a scheduler worker, as far as waiting code needs it.
class CTaskContext {
public:
    /// One helping turn for the waiting task: runs the worker's own ready tasks of sufficient
    /// priority while it finds one, else takes one from another worker, and yields the thread
    /// (Sleep(0)) only when it found nothing at all.
    /// `wakeOtherWorker` is set to 1 by the caller just before every call; the scheduler clears
    /// it once the first task it runs in this turn has woken another idle worker.
    /// `strictlyHigher` false admits ready tasks down to one priority level below the waiting
    /// task's own; every lock wait passes false.
    virtual void HelpWhileWaiting(std::uint8_t* wakeOtherWorker, bool strictlyHigher) = 0;

protected:
    // Contexts are owned by the scheduler, never deleted through this interface.
    ~CTaskContext() = default;
};

} // namespace quon
