#pragma once
// Job queues: an owner fills a list of items each frame, has one job function run on every
// item by up to twelve worker threads and waits until the batch is over. The workers are not
// woken by their owners: the one kicker thread "KickJobQueue" wakes the workers of whichever
// queue it is handed.
//
//   auto* queue = new CJobQueueTmpl<CActor>();            // heap 0; null when it is full
//   queue->StartWorkers("Upd-Act PostCol DopeSh PreFr");
//   queue->AttachList(CreateJobList(2544));
//   // each frame:
//   queue->WaitAll();                                     // closes an open batch
//   queue->ClearList(); queue->Append(actor) ...;
//   queue->SetJobFunction(&UpdateActor);
//   g_jobKicker->Kick(queue, true);                       // runs the batch and waits for it
//   ...
//   delete queue;                                         // stops the twelve workers
//
// Items are handed out one by one by an atomic increment, so each item runs exactly once per
// batch on whichever worker asks first. A worker whose thread could not be made is left out
// of kicks and waits; when no worker has a thread the kicker runs the batch itself.

#include "engine/core/thread/worker_slot.h"
#include "game/memory/app_memory_allocator.h"

#include <atomic>
#include <cstdint>

namespace jxgl {
class CLockObject;
}

/// Workers per job queue.
inline constexpr uint32_t kJobQueueWorkers = 12;
/// Stack of a job-queue worker and priority index of the workers and of the kicker.
inline constexpr uint32_t kJobQueueWorkerStack = 0x10000;
inline constexpr int32_t kJobQueueWorkerPriority = 4;
inline constexpr uint32_t kJobKickerStack = 0x10000;
inline constexpr int32_t kJobKickerPriority = 6;

/// SJobList::flags bit 0: the item array is not owned (not freed with the list).
inline constexpr uint32_t kJobListBorrowedItems = 1;

/// The items of a batch (heap 0).
struct SJobList {
    void** items = nullptr;
    uint64_t count = 0;
    uint64_t capacity = 0;
    uint32_t flags = 0;
};

/// A list with room for `capacity` items from heap 0; null when the heap cannot serve it.
SJobList* CreateJobList(uint64_t capacity);
/// Frees a list and (unless borrowed) its array to heap 0. Null is ignored.
void DestroyJobList(SJobList* list);

/// The queue's side shared by every item type.
class IJobQueue {
public:
    IJobQueue();
    /// Stops the twelve workers, from the last to the first.
    virtual ~IJobQueue();
    IJobQueue(const IJobQueue&) = delete;
    IJobQueue& operator=(const IJobQueue&) = delete;

    /// Whether a job list is attached.
    virtual bool IsReady() = 0;
    /// Empties the list (count 0) when ready.
    virtual void EndBatch() = 0;
    /// Runs item `index`; true when there was no such item (the worker's batch is over).
    virtual bool RunJob(uint32_t index) = 0;
    /// Ready and the list holds items.
    virtual bool HasJobs() = 0;

    /// Makes the twelve workers (all named `name`, 64 KiB stacks, priority index 4), each
    /// with its own lock object. Answers how many threads could be made.
    uint32_t StartWorkers(const char* name);
    /// Waits until every worker with a thread is idle, then ends the batch. At once when the
    /// queue is not ready or no batch is open.
    void WaitAll();
    /// Stops the workers (idempotent); the destructor does it too.
    void StopWorkers();

    SWorkerSlot slots[kJobQueueWorkers];
    std::atomic<uint32_t> nextJob{0};       ///< next item to hand out
    std::atomic<uint32_t> workerCount{kJobQueueWorkers};  ///< workers a kick wakes (1..12)
    std::atomic<uint8_t> batchFinished{1};  ///< 1 while no batch is open
};

/// A job queue over items of type T.
template <typename T>
class CJobQueueTmpl final : public IJobQueue, public CMemoryBase<0> {
public:
    using JobFunction = void (*)(T* item);
    using CMemoryBase<0>::operator new;
    using CMemoryBase<0>::operator delete;

    CJobQueueTmpl() = default;
    /// Stops the workers first (no worker may still read the list), then frees the list.
    ~CJobQueueTmpl() override {
        StopWorkers();
        DestroyJobList(m_list);
        m_list = nullptr;
    }

    bool IsReady() override { return m_list != nullptr; }
    void EndBatch() override {
        if (m_list != nullptr) m_list->count = 0;
    }
    bool RunJob(uint32_t index) override {
        if (m_list == nullptr || index >= m_list->count) return true;
        T* item = static_cast<T*>(m_list->items[index]);
        if (item != nullptr && m_function != nullptr) m_function(item);
        return false;
    }
    bool HasJobs() override { return m_list != nullptr && m_list->count != 0; }

    /// Attaches a list the queue then owns (freed with the queue); the previous one is freed.
    void AttachList(SJobList* list) {
        if (list == m_list) return;
        DestroyJobList(m_list);
        m_list = list;
    }
    /// Sets the function run on each item.
    void SetJobFunction(JobFunction function) { m_function = function; }
    /// Empties the list without ending a batch (between batches only).
    void ClearList() {
        if (m_list != nullptr) m_list->count = 0;
    }
    /// Appends an item while the list has room; false when full or not ready.
    bool Append(T* item) {
        if (m_list == nullptr || m_list->count >= m_list->capacity) return false;
        m_list->items[m_list->count++] = item;
        return true;
    }
    SJobList* GetList() const { return m_list; }

private:
    JobFunction m_function = nullptr;
    SJobList* m_list = nullptr;
};

/// The body of the job-queue workers: takes items until the queue answers the batch is over.
void RunQueuedJobs(void* queue);

/// The kicker: one thread that wakes the workers of the queue it is handed.
struct SJobQueueKicker : CMemoryBase<0> {
    SWorkerSlot slot;                          ///< body KickQueueWorkers, argument &queue
    std::atomic<IJobQueue*> queue{nullptr};    ///< the queue to kick
    jxgl::CLockObject* outerLock = nullptr;    ///< serialises Kick; null: the global lock

    /// Hands `queue` to the kicker thread and waits until it has woken the workers; with
    /// `wait`, then waits for the batch (WaitAll). Callers run one after another.
    void Kick(IJobQueue* queue, bool wait);
};

/// The kicker body: wakes the first min(worker count, 12) workers of the handed queue, unless
/// it is not ready, has no items, or its earlier batch is still running.
void KickQueueWorkers(void* queueField);

/// Makes the kicker on heap 0 with its thread ("KickJobQueue", 64 KiB, priority index 6) and
/// its outer lock; null when the heap cannot serve it. A kicker whose thread could not be
/// made kicks on the caller's thread.
SJobQueueKicker* CreateJobQueueKicker();
/// Stops the kicker's thread, releases its lock and frees it. Null is ignored.
void DestroyJobQueueKicker(SJobQueueKicker* kicker);
