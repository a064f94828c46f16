// The worker variant of the resource service (see resource_scheduler_service.h).

#include "engine/core/resource/resource_scheduler_service.h"

#include "engine/core/system/quon_system.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/core/resource/resource_scheduler.h"
#include "engine/core/task/task_scheduler.h"
#include "platform/base/log.h"
#include "platform/os/system/time.h"

namespace quon {

namespace {

constexpr std::uint32_t kPending = CResourceManager::kRequestPending | CResourceManager::kReleasePending;
// The service task's counter while parked and while queued or running.
constexpr std::int32_t kParkedCount = 1;
constexpr std::int32_t kQueuedCount = 2;

} // namespace

CResourceServiceTask::CResourceServiceTask(CQuonSystem* system, CTaskScheduler* scheduler, std::uint32_t workerIndex)
    : m_system(system), m_scheduler(scheduler), m_workerIndex(workerIndex) {
    counter.store(kParkedCount, std::memory_order_relaxed);
}

bool CResourceServiceTask::Claim() {
    std::int32_t count = counter.load(std::memory_order_acquire);
    while (count <= kParkedCount) {
        if (counter.compare_exchange_weak(count, kQueuedCount, std::memory_order_acq_rel)) return true;
    }
    return false;
}

CTaskWorker* CResourceServiceTask::TargetWorker() const {
    const std::uint32_t workers = m_scheduler->GetWorkerCount();
    return workers != 0 ? m_scheduler->GetWorker(m_workerIndex % workers) : nullptr;
}

bool CResourceServiceTask::TryQueue() {
    if ((m_state.load(std::memory_order_acquire) & kStopping) != 0) return false;
    CTaskWorker* worker = TargetWorker();
    if (worker == nullptr || !Claim()) return false;
    m_state.fetch_and(~kParked, std::memory_order_acq_rel);
    PushReadyTask(worker, this);
    return true;
}

CTask* CResourceServiceTask::Execute() {
    // Re-arm: after this run the scheduler lowers the counter (2 -> 1, parked) as its last
    // touch of the task; a kick can queue it again from then on.
    SetCompletionMode(kTaskCompleteRearm);
    m_runs.fetch_add(1, std::memory_order_acq_rel);
    if ((m_state.load(std::memory_order_acquire) & kStopping) == 0) {
        const bool served = RunResourceServiceTask(this, m_system);
        // Work that came after the service's last look would wait for the next turn's kick:
        // run again at once instead. The counter goes to 3 so the completion leaves it at 2
        // (queued) and no kick pushes the task while the worker pushes it as its next task.
        // (A served turn implies a system, so the flags are read only then.)
        if (served && (m_system->GetResourceManager().GetFlags() & kPending) != 0 &&
            (m_state.load(std::memory_order_acquire) & kStopping) == 0) {
            counter.store(kQueuedCount + 1, std::memory_order_release);
            m_state.fetch_and(~kParked, std::memory_order_acq_rel);
            return this;
        }
    }
    m_state.fetch_or(kParked, std::memory_order_acq_rel);
    return nullptr;
}

CResourceServiceTask* CreateResourceServiceTask(CQuonSystem* system, CTaskScheduler* scheduler,
                                                jxgl::IMemoryAllocator* allocator, std::uint32_t workerIndex) {
    if (system == nullptr || scheduler == nullptr || allocator == nullptr) return nullptr;
    CResourceServiceTask* task = NewTaskNode<CResourceServiceTask>({nullptr, allocator, kTaskCreateDetached}, system,
                                                                   scheduler, workerIndex);
    if (task == nullptr) platform::Log(platform::LogLevel::Error, "resource service: no memory for its task");
    return task;
}

bool KickResourceService(CQuonSystem* system, CTaskScheduler* scheduler, CResourceServiceTask* service) {
    if (system == nullptr) return false;
    CResourceManager& manager = system->GetResourceManager();
    // Stopping: the running bit is cleared by Stop and by the application's quit (the graph
    // having finished leaves the workers serving tasks).
    if (service == nullptr || scheduler == nullptr || scheduler->GetWorkerCount() == 0 ||
        (scheduler->GetState() & kSchedulerRunning) == 0) {
        return manager.KickScheduler();
    }
    bool queued = false;
    if ((manager.GetFlags() & kPending) == 0) {
        service->Park();
        // Asynchronous creates still need a worker awake to run them.
        if (manager.GetAsyncLoads() == 0) return false;
    } else {
        queued = service->TryQueue();
    }
    const bool woken = scheduler->WakeTopWorker();
    return queued || woken;
}

bool DestroyResourceServiceTask(CResourceServiceTask* service, CTaskScheduler* scheduler, std::uint32_t timeoutMs) {
    if (service == nullptr) return true;
    service->m_state.fetch_or(CResourceServiceTask::kStopping | CResourceServiceTask::kParked,
                              std::memory_order_acq_rel);
    // A stopped scheduler has no workers and no lists left: nothing can run the task again.
    const bool schedulerGone = scheduler == nullptr || scheduler->GetWorkerCount() == 0;
    for (std::uint32_t waited = 0; !schedulerGone && service->counter.load(std::memory_order_acquire) > kParkedCount;
         ++waited) {
        if (waited >= timeoutMs) {
            platform::Log(platform::LogLevel::Error, "resource service: its task never finished; left in place");
            return false;
        }
        platform::os::Sleep(1);
    }
    FreeTaskNode(service);
    return true;
}

} // namespace quon
