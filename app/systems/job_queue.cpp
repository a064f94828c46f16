// Job queues and the kicker thread (job_queue.h).

#include "app/systems/job_queue.h"

#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/core/thread/named_thread.h"
#include "platform/os/system/time.h"

#include <algorithm>

namespace job_queue {

const SAllocTag kJobTag{kGameRequester, 0, nullptr};

// Enters the lock object, or the services' global lock when there is none.
platform::os::CriticalSection* SectionOf(jxgl::CLockObject* lock) {
    if (lock != nullptr) return &lock->GetCriticalSection();
    jxgl::CCoreServices* services = jxgl::EngineServices();
    return services != nullptr ? &services->GetGlobalLock() : nullptr;
}

// Polls a worker's idle byte (Sleep(0) between polls). A slot without a thread never runs.
void WaitIdle(SWorkerSlot& slot) {
    if (slot.thread == nullptr) return;
    jxgl::WaitWorkerSlotReady(slot);
}

} // namespace job_queue

SJobList* CreateJobList(uint64_t capacity) {
    CAppMemoryAllocator& heap = GetAppHeap(0);
    auto* list = static_cast<SJobList*>(heap.AllocateZeroed(sizeof(SJobList), job_queue::kJobTag));
    if (list == nullptr) return nullptr;
    if (capacity != 0) {
        list->items = static_cast<void**>(heap.AllocateZeroed(capacity * sizeof(void*), job_queue::kJobTag));
        if (list->items == nullptr) {
            heap.Free(list);
            return nullptr;
        }
    }
    list->capacity = capacity;
    return list;
}

void DestroyJobList(SJobList* list) {
    if (list == nullptr) return;
    if ((list->flags & kJobListBorrowedItems) == 0 && list->items != nullptr) GetAppHeap(0).Free(list->items);
    GetAppHeap(0).Free(list);
}

IJobQueue::IJobQueue() = default;

IJobQueue::~IJobQueue() { StopWorkers(); }

void IJobQueue::StopWorkers() {
    for (uint32_t i = kJobQueueWorkers; i-- > 0;) {
        jxgl::StopWorkerThread(slots[i]);
        if (slots[i].lock != nullptr) {  // a slot whose thread was never made keeps its lock
            slots[i].lock->Release();
            slots[i].lock = nullptr;
        }
    }
}

uint32_t IJobQueue::StartWorkers(const char* name) {
    jxgl::CCoreServices* services = jxgl::EngineServices();
    uint32_t made = 0;
    for (SWorkerSlot& slot : slots) {
        if (slot.thread != nullptr) {
            ++made;
            continue;
        }
        slot.ready = 1;
        slot.stop.store(0, std::memory_order_relaxed);
        slot.step = &RunQueuedJobs;
        slot.stepArgument = this;
        slot.thread = jxgl::CreateNamedThread(services, &jxgl::WorkerSlotLoop, &slot, kJobQueueWorkerStack,
                                              kJobQueueWorkerPriority, 0, name);
        if (slot.lock == nullptr) slot.lock = jxgl::CreateLockObject(services);
        if (slot.thread != nullptr) ++made;
    }
    return made;
}

void IJobQueue::WaitAll() {
    if (!IsReady() || batchFinished.load(std::memory_order_acquire) != 0) return;
    for (SWorkerSlot& slot : slots) job_queue::WaitIdle(slot);
    EndBatch();
    workerCount.store(kJobQueueWorkers, std::memory_order_relaxed);
    batchFinished.store(1, std::memory_order_release);
}

void RunQueuedJobs(void* argument) {
    auto* queue = static_cast<IJobQueue*>(argument);
    for (;;) {
        const uint32_t index = queue->nextJob.fetch_add(1, std::memory_order_acq_rel);
        if (queue->RunJob(index)) return;
    }
}

void KickQueueWorkers(void* queueField) {
    auto* field = static_cast<std::atomic<IJobQueue*>*>(queueField);
    IJobQueue* queue = field->load(std::memory_order_acquire);
    if (queue == nullptr || !queue->IsReady()) return;
    if (queue->batchFinished.load(std::memory_order_acquire) == 0) {
        // An earlier batch was never waited for: leave it alone while it still runs.
        for (SWorkerSlot& slot : queue->slots) {
            if (slot.thread != nullptr && !jxgl::GetWorkerSlotFlag(slot)) return;
        }
    }
    if (!queue->HasJobs()) return;
    const uint32_t n = std::max(1u, std::min(queue->workerCount.load(std::memory_order_relaxed), kJobQueueWorkers));
    queue->batchFinished.store(0, std::memory_order_release);
    queue->nextJob.store(0, std::memory_order_release);
    uint32_t woken = 0;
    for (uint32_t i = 0; i < n; ++i) {
        SWorkerSlot& slot = queue->slots[i];
        if (slot.thread == nullptr) continue;
        jxgl::SetWorkerSlotFlag(slot, false);
        slot.thread->Wake();
        ++woken;
    }
    // No worker to wake: the batch runs here, so the owner's wait still sees it done.
    if (woken == 0) RunQueuedJobs(queue);
}

void SJobQueueKicker::Kick(IJobQueue* target, bool wait) {
    platform::os::CriticalSection* section = job_queue::SectionOf(outerLock);
    if (section != nullptr) section->Enter();
    job_queue::WaitIdle(slot);
    queue.store(target, std::memory_order_release);
    if (slot.thread != nullptr) {
        jxgl::SetWorkerSlotFlag(slot, false);
        slot.thread->Wake();
        job_queue::WaitIdle(slot);
    } else {
        KickQueueWorkers(&queue);
    }
    if (wait && target != nullptr) target->WaitAll();
    if (section != nullptr) section->Leave();
}

SJobQueueKicker* CreateJobQueueKicker() {
    auto* kicker = new SJobQueueKicker();
    if (kicker == nullptr) return nullptr;
    jxgl::CCoreServices* services = jxgl::EngineServices();
    kicker->slot.step = &KickQueueWorkers;
    kicker->slot.stepArgument = &kicker->queue;
    kicker->slot.ready = 1;
    kicker->slot.thread = jxgl::CreateNamedThread(services, &jxgl::WorkerSlotLoop, &kicker->slot, kJobKickerStack,
                                                  kJobKickerPriority, 0, "KickJobQueue");
    kicker->slot.lock = jxgl::CreateLockObject(services);
    kicker->outerLock = jxgl::CreateLockObject(services);
    return kicker;
}

void DestroyJobQueueKicker(SJobQueueKicker* kicker) {
    if (kicker == nullptr) return;
    jxgl::StopWorkerThread(kicker->slot);
    if (kicker->slot.lock != nullptr) {
        kicker->slot.lock->Release();
        kicker->slot.lock = nullptr;
    }
    if (kicker->outerLock != nullptr) {
        kicker->outerLock->Release();
        kicker->outerLock = nullptr;
    }
    delete kicker;
}
