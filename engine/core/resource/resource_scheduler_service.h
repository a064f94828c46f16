#pragma once
// The worker variant of the resource service: a task pair on the task scheduler that serves
// the resource manager's rings on a worker instead of waking the "QUONResourceScheduler"
// thread. Only there may loads hand their object creation to asynchronous create tasks.
//
//   quon::CResourceServiceTask* service =
//       quon::CreateResourceServiceTask(system, &scheduler, allocator, 0);   // after Start
//   ...                                                         // once per main-loop turn:
//   quon::KickResourceService(system, &scheduler, service);     // null service: wakes the thread
//   ...
//   quon::DestroyResourceServiceTask(service, &scheduler);      // before or after Stop
//
// The service task's counter is the whole of its queueing state: 1 while it is parked (in no
// list), 2 while it is queued or running. Only whoever moves it from 1 to 2 pushes it, so it is
// never in two lists at once; the scheduler lowers it back to 1 (re-arm completion) as its
// last touch of the task after a run, which is also what teardown waits for.

#include "engine/core/task/task.h"

#include <atomic>
#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

class CQuonSystem;
class CTaskScheduler;
class CTaskWorker;

/// The service task proper (made by CreateResourceServiceTask).
class CResourceServiceTask final : public CTask {
public:
    /// State bits.
    static constexpr std::uint32_t kParked = 0x1u;    ///< in no list; a kick with work queues it
    static constexpr std::uint32_t kStopping = 0x2u;  ///< being torn down: never queued again

    CResourceServiceTask(CQuonSystem* system, CTaskScheduler* scheduler, std::uint32_t workerIndex);
    /// Serves the rings (RunResourceServiceTask), parks itself, and queues itself again at
    /// once when work arrived after the service ended.
    CTask* Execute() override;

    /// Queues the task on its worker when it is parked; false when it was queued or running
    /// already, or is being torn down.
    bool TryQueue();
    /// Marks it parked (a queued or running task parks when its run ends).
    void Park() { m_state.fetch_or(kParked, std::memory_order_acq_rel); }
    bool IsParked() const { return (m_state.load(std::memory_order_acquire) & kParked) != 0; }
    /// Runs of Execute so far.
    std::uint64_t GetRuns() const { return m_runs.load(std::memory_order_acquire); }
    CQuonSystem* GetSystem() const { return m_system; }
    CTaskScheduler* GetScheduler() const { return m_scheduler; }

private:
    friend bool DestroyResourceServiceTask(CResourceServiceTask*, CTaskScheduler*, std::uint32_t);
    // Claims the move from parked (counter at most 1) to queued (2); true when this caller won.
    bool Claim();
    CTaskWorker* TargetWorker() const;

    CQuonSystem* m_system;
    CTaskScheduler* m_scheduler;
    std::uint32_t m_workerIndex;
    // Acquire/release: the bits only order the task's own queueing, whose memory is ordered
    // by the counter's compare-and-swap and the ready list push.
    std::atomic<std::uint32_t> m_state{kParked};
    std::atomic<std::uint64_t> m_runs{0};
};

/// Makes the pair from `allocator` (the scheduler's arena); the service task is pushed onto
/// worker `workerIndex` (wrapped to the worker count). Null when memory is short or an
/// argument is missing.
CResourceServiceTask* CreateResourceServiceTask(CQuonSystem* system, CTaskScheduler* scheduler,
                                                jxgl::IMemoryAllocator* allocator, std::uint32_t workerIndex);

/// Once per main-loop turn. With a service task and a running scheduler: no work pending
/// parks the task and, unless asynchronous creates are in flight, ends here; work pending
/// queues a parked task; then one sleeping worker is woken. Without a service task, or while
/// the scheduler is stopping, the resource scheduler thread is woken instead. Answers whether
/// anything was queued or woken.
bool KickResourceService(CQuonSystem* system, CTaskScheduler* scheduler, CResourceServiceTask* service);

/// Tears the pair down: marks it stopping and parked, waits (1 ms steps, at most `timeoutMs`)
/// until no run is queued or under way, then frees both tasks. A scheduler that has stopped
/// (no workers) runs nothing more, so the pair is freed at once. When the wait runs out the
/// pair is left alone (leaked rather than freed under a worker) and false is answered.
bool DestroyResourceServiceTask(CResourceServiceTask* service, CTaskScheduler* scheduler,
                                std::uint32_t timeoutMs = 5000);

} // namespace quon
