// The task scheduler: ready lists, push and pop, running, stealing, waking, waiting, the
// worker threads, Start and Stop. The frame-boundary steps live in task_graph.cpp.

#include "engine/core/task/task_scheduler.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/base/bit_lock.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/base/processor_count.h"
#include "engine/core/task/task_graph.h"
#include "platform/base/log.h"
#include "platform/os/sync/event.h"
#include "platform/os/thread/thread.h"
#include "platform/os/thread/waitable.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace quon {

namespace {

constexpr SAllocTag kSchedulerTag{kTaskAllocRequester, 0, nullptr};

// Looks for work this many times, yielding in between, before a worker goes to sleep.
constexpr std::uint32_t kWorkerSpinChecks = 64;
// Looks (each after a processor pause) an idle worker spends watching for work before it
// starts yielding.
constexpr std::uint32_t kWorkerWatchChecks = 256;
// Most extra yields between two looks of a worker whose passes keep finding nothing.
constexpr std::uint32_t kWorkerBackOffLimit = 16;

// Lowers a task's counter; the caller whose decrement reaches 0 makes it ready.
void LowerAndPush(CTaskWorker* worker, CTask* task) {
    if (task->counter.fetch_sub(1, std::memory_order_acq_rel) == 1) PushReadyTask(worker, task);
}

// Pause between two looks of a watching waiter.
inline void WaitPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// One helping pass without its closing yield: own eligible tasks while there are any, else
// one stolen task. False when the waiter found nothing to do (its own eligible work that a
// thief's pop held up this pass counts as something: the next pass takes it).
bool WaitHelpPass(CTaskWorker* worker, std::uint32_t minimumLevel, std::uint8_t* wakeFlag) {
    bool found = false;
    const bool batching = worker->batchLowers;
    worker->batchLowers = true;
    while (worker->RunOwnTask(minimumLevel, wakeFlag)) found = true;
    worker->batchLowers = batching;
    if (worker->FlushLowers()) found = true;
    if (found) return true;
    if (worker->scheduler->StealFor(worker, minimumLevel)) return true;
    return worker->HasOwnWorkFrom(minimumLevel);
}

std::uint32_t WaitMinimumLevel(const CTask* task, bool strictlyHigher) {
    const std::int32_t priority = task->priority < 1 ? 1 : task->priority;
    return static_cast<std::uint32_t>(strictlyHigher ? priority : priority - 1);
}


} // namespace

struct CTaskScheduler::SPlaceholder {
    CTaskGraphNode node;
    CTaskGraphNodeLink successor;
    CTaskGraphNodeLink predecessor;
};

std::uint32_t DefaultTaskWorkerCount(std::uint32_t processors) {
    return processors > 3 ? processors - 2 : 1;
}

std::uint32_t ApplicationTaskWorkerCount(std::uint32_t processors) {
    std::uint32_t count = processors > 1 ? processors - 1 : 1;
    return count > 16 ? 16 : count;
}

// --- ready lists -------------------------------------------------------------------------

void PushReadyTask(CTaskWorker* worker, CTask* task) {
    const std::uint32_t level = TaskLevelOfPriority(task->priority);
    // A worker's own pushes go to its ring while the ring holds their level.
    if (worker->IsCurrentThread() && worker->PushOwnDeque(task, level)) return;
    STaskReadyList& list = worker->lists[level];
    CTask* head = list.head.load(std::memory_order_relaxed);
    do {
        task->link.store(head, std::memory_order_relaxed);
        // The task's fields and link are visible to whoever pops it (acquire). Sequentially
        // consistent so that the bit read below is ordered after the push (see there).
    } while (!list.head.compare_exchange_weak(head, task, std::memory_order_seq_cst,
                                              std::memory_order_relaxed));
    // Sequentially consistent, paired with the sleeping worker's wait bit and recheck: either
    // the worker sees this bit or the waker sees its wait bit. A bit already set is left
    // alone (most pushes find it so): a pop clears it only after finding the list empty and
    // then reads the head again, which comes after this push in the single order.
    std::atomic<std::uint32_t>& word = worker->bitmap[level / 32];
    const std::uint32_t bit = 1u << (level % 32);
    if ((word.load(std::memory_order_seq_cst) & bit) == 0) word.fetch_or(bit, std::memory_order_seq_cst);
}

CTaskWorker::CTaskWorker(CTaskScheduler* owner, CQuonSystem* quonSystem, std::uint32_t workerIndex)
    : system(quonSystem), scheduler(owner), index(workerIndex) {}

bool CTaskWorker::IsCurrentThread() const { return CTaskPool::Current() == &taskPool; }

// The ring follows the work-stealing deque pattern: the owner's pop lowers the bottom and
// then reads the top, a thief reads the top and then the bottom, all sequentially
// consistent. A thief takes at most kStealMost tasks from the top, so only a task that near
// the top can be wanted by both; the owner takes such a task by the same exchange on the
// top, which decides between them.
bool CTaskWorker::PushOwnDeque(CTask* task, std::uint32_t taskLevel) {
    STaskOwnerDeque& ring = ownDeque;
    const std::int64_t b = ring.ownerBottom;
    // The owner's last look at the top answers most pushes; only a ring that looks full or
    // of another level needs the real one.
    std::int64_t t = ring.ownerTop;
    const bool sameLevel = ring.level.load(std::memory_order_relaxed) == taskLevel;
    if (b - t >= static_cast<std::int64_t>(STaskOwnerDeque::kCapacity) || (b > t && !sameLevel)) {
        t = ring.top.load(std::memory_order_acquire);
        ring.ownerTop = t;
        if (b - t >= static_cast<std::int64_t>(STaskOwnerDeque::kCapacity)) return false;
    }
    if (b <= t) {
        if (!sameLevel) ring.level.store(taskLevel, std::memory_order_relaxed);
    } else if (!sameLevel) {
        return false;
    }
    ring.slots[static_cast<std::uint64_t>(b) % STaskOwnerDeque::kCapacity].store(task, std::memory_order_relaxed);
    ring.ownerBottom = b + 1;
    // Thieves see the first kPublishEvery tasks pushed since the owner last looked at the
    // top at once (a few tasks never wait for company), and the ones after that in batches
    // of kPublishEvery, so thieves racing a long fork take several tasks per look and the
    // lines they read change once per batch instead of once per push. Release: whoever sees
    // the new bottom sees the tasks, their slots and the level. A sleeper still sees them:
    // its wait bit and the waker's clear of that bit are read-modify-writes of one word,
    // ordered after this store on the waker's side.
    const std::int64_t published = ring.bottom.load(std::memory_order_relaxed);
    constexpr std::int64_t kEvery = STaskOwnerDeque::kPublishEvery;
    if (published - ring.ownerTop < kEvery || b + 1 - published >= kEvery) {
        ring.bottom.store(b + 1, std::memory_order_release);
    }
    return true;
}

CTask* CTaskWorker::PopOwnDeque() {
    STaskOwnerDeque& ring = ownDeque;
    const std::int64_t published = ring.bottom.load(std::memory_order_relaxed);
    if (ring.ownerBottom > published) {
        // The newest task was never shown to thieves: it is the owner's alone. The rest of
        // the batch is shown now, since the owner is busy with this one.
        CTask* task = ring.slots[static_cast<std::uint64_t>(ring.ownerBottom - 1) % STaskOwnerDeque::kCapacity].load(std::memory_order_relaxed);
        --ring.ownerBottom;
        if (ring.ownerBottom != published) ring.bottom.store(ring.ownerBottom, std::memory_order_release);
        return task;
    }
    const std::int64_t b = published - 1;
    if (b < ring.ownerTop) return nullptr;  // empty: nothing to claim
    ring.bottom.exchange(b, std::memory_order_seq_cst);
    std::int64_t t = ring.top.load(std::memory_order_seq_cst);
    for (;;) {
        ring.ownerTop = t;
        if (t > b) {
            ring.bottom.store(b + 1, std::memory_order_relaxed);
            return nullptr;
        }
        // A thief takes at most kStealMost tasks from the top, so a task that far from it is
        // the owner's alone.
        if (b - t >= static_cast<std::int64_t>(STaskOwnerDeque::kStealMost)) {
            ring.ownerBottom = b;
            return ring.slots[static_cast<std::uint64_t>(b) % STaskOwnerDeque::kCapacity].load(std::memory_order_relaxed);
        }
        // Within a thief's reach: the owner claims the oldest task the way thieves do, and
        // the newest stays in the ring.
        CTask* task = ring.slots[static_cast<std::uint64_t>(t) % STaskOwnerDeque::kCapacity].load(std::memory_order_relaxed);
        if (ring.top.compare_exchange_strong(t, t + 1, std::memory_order_seq_cst, std::memory_order_seq_cst)) {
            ring.ownerTop = t + 1;
            ring.bottom.store(b + 1, std::memory_order_relaxed);
            return task;
        }
    }
}

std::uint32_t CTaskWorker::StealOwnDeque(CTask** taken, std::uint32_t most) {
    STaskOwnerDeque& ring = ownDeque;
    if (most > STaskOwnerDeque::kStealMost) most = STaskOwnerDeque::kStealMost;
    if (most == 0) return 0;
    std::int64_t t = ring.top.load(std::memory_order_seq_cst);
    for (;;) {
        const std::int64_t b = ring.bottom.load(std::memory_order_seq_cst);
        if (t >= b) return 0;
        // Half of what is there, at most `most`: the owner keeps work of its own, and one
        // exchange pays for several tasks.
        std::int64_t count = (b - t) / 2;
        if (count < 1) count = 1;
        if (count > static_cast<std::int64_t>(most)) count = most;
        // The owner never reuses these slots before the top has moved past them (a full
        // ring refuses pushes), so reads that lose the exchange below are simply dropped.
        for (std::int64_t i = 0; i < count; ++i) {
            taken[i] = ring.slots[static_cast<std::uint64_t>(t + i) % STaskOwnerDeque::kCapacity].load(std::memory_order_relaxed);
        }
        if (ring.top.compare_exchange_strong(t, t + count, std::memory_order_seq_cst, std::memory_order_seq_cst)) {
            return static_cast<std::uint32_t>(count);
        }
        // Another thread took from the ring (so it moved on): look again, as a thief that
        // gave up here would go to sleep while work is left.
    }
}

std::uint32_t CTaskWorker::OwnDequeLevel() const {
    const std::int64_t t = ownDeque.top.load(std::memory_order_seq_cst);
    const std::int64_t b = ownDeque.bottom.load(std::memory_order_seq_cst);
    return b > t ? ownDeque.level.load(std::memory_order_relaxed) : STaskOwnerDeque::kNoLevel;
}

CTask* CTaskWorker::PopReadyList(STaskReadyList& list, std::atomic<std::uint32_t>& word, std::uint32_t bit) {
    std::int32_t free = 0;
    // The head task's line is fetched before the lock is taken, so the lock is held for
    // the exchange alone and not across a miss (a holder preempted inside its pop keeps
    // every other pop of the list waiting, the owner's included).
    if (CTask* seen = list.head.load(std::memory_order_relaxed)) __builtin_prefetch(seen);
    // A held lock is seen by a read first, so workers that give up do not write its line.
    if (list.popLock.load(std::memory_order_relaxed) != 0 ||
        !list.popLock.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        return nullptr;  // another pop holds the list: give it up for this pass
    }
    CTask* task = nullptr;
    CTask* head = list.head.load(std::memory_order_acquire);
    while (head != nullptr) {
        // Only the lock holder unlinks, so the candidate stays in the list until the exchange.
        CTask* next = head->link.load(std::memory_order_relaxed);
        if (list.head.compare_exchange_weak(head, next, std::memory_order_acquire, std::memory_order_acquire)) {
            task = head;
            break;
        }
    }
    if (task == nullptr) {
        word.fetch_and(~bit, std::memory_order_seq_cst);
        // A push that came in meanwhile must not be left behind a clear bit.
        if (list.head.load(std::memory_order_seq_cst) != nullptr) word.fetch_or(bit, std::memory_order_seq_cst);
    }
    list.popLock.store(0, std::memory_order_release);
    if (task != nullptr) task->link.store(nullptr, std::memory_order_relaxed);
    return task;
}

CTask* CTaskWorker::TakeOwnTask(std::uint32_t minimumLevel) {
    CTask* task = TakeOwnTaskUnpublished(minimumLevel);
    // The owner turns to a task (or finds none): the ring's hidden pushes are shown now.
    PublishOwnDeque();
    return task;
}

CTask* CTaskWorker::TakeOwnTaskUnpublished(std::uint32_t minimumLevel) {
    // The ring counts as one more list of its level, taken before a list of the same level.
    std::uint32_t ringLevel = OwnerRingLevel();
    if (ringLevel != STaskOwnerDeque::kNoLevel && ringLevel < minimumLevel) ringLevel = STaskOwnerDeque::kNoLevel;
    if (ringLevel != STaskOwnerDeque::kNoLevel) {
        // The common case: no list above the ring's level, so no walk over the bitmap.
        const std::uint32_t word = ringLevel / 32;
        const std::uint32_t above = ringLevel % 32 == 31 ? 0u : ~0u << (ringLevel % 32 + 1);
        bool listAbove = (bitmap[word].load(std::memory_order_acquire) & above) != 0;
        for (std::uint32_t w = word + 1; w < 4 && !listAbove; ++w) listAbove = bitmap[w].load(std::memory_order_acquire) != 0;
        if (!listAbove) {
            if (CTask* task = PopOwnDeque()) return task;
            ringLevel = STaskOwnerDeque::kNoLevel;
        }
    }
    const std::uint32_t lowestWord = minimumLevel / 32 < 3 ? minimumLevel / 32 : 3;
    for (std::int32_t w = 3; w >= static_cast<std::int32_t>(lowestWord); --w) {
        std::uint32_t busy = 0;  // lists whose pop lock was held in this pass
        for (;;) {
            const std::uint32_t bits = bitmap[w].load(std::memory_order_acquire) & ~busy;
            if (bits == 0) break;
            const std::uint32_t bit = 31u - static_cast<std::uint32_t>(std::countl_zero(bits));
            const std::uint32_t level = 32u * static_cast<std::uint32_t>(w) + bit;
            if (ringLevel != STaskOwnerDeque::kNoLevel && ringLevel >= level) {
                if (CTask* task = PopOwnDeque()) return task;
                ringLevel = STaskOwnerDeque::kNoLevel;
            }
            if (level < minimumLevel) return nullptr;
            STaskReadyList& list = lists[level];
            const bool locked = list.popLock.load(std::memory_order_relaxed) != 0;
            if (CTask* task = PopReadyList(list, bitmap[w], 1u << bit)) return task;
            if (locked) busy |= 1u << bit;
        }
    }
    return ringLevel != STaskOwnerDeque::kNoLevel ? PopOwnDeque() : nullptr;
}

bool CTaskWorker::RunOwnTask(std::uint32_t minimumLevel, std::uint8_t* wakeFlag) {
    CTask* task = TakeOwnTask(minimumLevel);
    if (task == nullptr) return false;
    // Lowers held back for another parent are made before a task that may run for long.
    if (pendingParent != nullptr && task->parent != pendingParent) FlushLowers();
    if (wakeFlag != nullptr && *wakeFlag != 0) {
        scheduler->WakeOtherWorker(this);
        *wakeFlag = 0;
        tasksSinceWake = 0;
    } else if (++tasksSinceWake >= kTasksPerExtraWake && scheduler != nullptr &&
               scheduler->m_idleCount.load(std::memory_order_relaxed) > 0 && HasOwnWork()) {
        // More ready work stays behind while others sleep: share it (a pass that never
        // ends, as under a running graph, would otherwise wake nobody). Bounded, so a
        // worker running many short tasks does not pay a wake for each.
        scheduler->WakeOtherWorker(this);
        tasksSinceWake = 0;
    }
    RunTask(task);
    return true;
}

CTask* CTaskWorker::StealRingTask(std::uint32_t minimumLevel, CTaskWorker* thief) {
    CTask* taken[STaskOwnerDeque::kStealMost];
    const std::uint32_t count = StealOwnDeque(taken, thief != nullptr ? STaskOwnerDeque::kStealMost : 1);
    CTask* first = nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        CTask* task = taken[i];
        if (TaskLevelOfPriority(task->priority) < minimumLevel) {
            // The ring changed level since the thief looked: the task stays this worker's work.
            PushReadyTask(this, task);
        } else if (first == nullptr) {
            first = task;
        } else {
            PushReadyTask(thief, task);
        }
    }
    return first;
}

CTask* CTaskWorker::TakeLowestTask(std::uint32_t minimumLevel, CTaskWorker* thief) {
    if (minimumLevel >= kTaskLevelCount) minimumLevel = kTaskLevelCount - 1;
    std::uint32_t ringLevel = OwnDequeLevel();
    if (ringLevel != STaskOwnerDeque::kNoLevel && ringLevel < minimumLevel) ringLevel = STaskOwnerDeque::kNoLevel;
    std::uint32_t b = minimumLevel % 32;
    for (std::uint32_t w = minimumLevel / 32; w < 4; ++w, b = 0) {
        std::uint32_t tried = 0;
        for (;;) {
            const std::uint32_t bits = bitmap[w].load(std::memory_order_acquire) & ~tried & (~0u << b);
            if (bits == 0) break;
            const std::uint32_t bit = static_cast<std::uint32_t>(std::countr_zero(bits));
            if (ringLevel <= 32 * w + bit) {
                if (CTask* task = StealRingTask(minimumLevel, thief)) return task;
                ringLevel = STaskOwnerDeque::kNoLevel;
            }
            if (CTask* task = PopReadyList(lists[32 * w + bit], bitmap[w], 1u << bit)) return task;
            tried |= 1u << bit;
        }
    }
    return ringLevel != STaskOwnerDeque::kNoLevel ? StealRingTask(minimumLevel, thief) : nullptr;
}

void CTaskWorker::RunTask(CTask* task) {
    ++tasksRun;
    task->worker = this;
    CTask* next = task->Execute();
    task->worker = nullptr;
    switch (task->CompletionMode()) {
    case kTaskCompleteOneShot: {
        CTask* parent = task->parent;
        FreeTaskNode(task);
        if (parent != nullptr) LowerParent(parent);
        break;
    }
    case kTaskCompleteRearm:
        task->SetCompletionMode(kTaskCompleteOneShot);
        LowerAndPush(this, task);  // the task may run elsewhere from here on: not touched again
        break;
    case kTaskCompleteHandBack: {
        CTask* parent = task->parent;
        task->SetCompletionMode(kTaskCompleteOneShot);
        if (parent != nullptr) LowerParent(parent);
        break;
    }
    default:
        break;
    }
    if (!batchLowers) FlushLowers();
    if (next != nullptr) PushReadyTask(this, next);
}

void CTaskWorker::LowerParent(CTask* parent) {
    if (parent != pendingParent) {
        FlushLowers();
        pendingParent = parent;
    }
    ++pendingLowers;
}

bool CTaskWorker::FlushLowers() {
    CTask* parent = pendingParent;
    if (parent == nullptr) return false;
    const std::int32_t lowers = pendingLowers;
    pendingParent = nullptr;
    pendingLowers = 0;
    if (parent->counter.fetch_sub(lowers, std::memory_order_acq_rel) != lowers) return false;
    PushReadyTask(this, parent);
    return true;
}

bool CTaskWorker::WorkUntilIdle() {
    std::uint8_t wake = 1;
    scheduler->StealFor(this, 0);
    batchLowers = true;
    for (;;) {
        if (RunOwnTask(0, &wake)) continue;
        if (FlushLowers()) continue;
        if (scheduler->StealFor(this, 0)) continue;
        break;
    }
    batchLowers = false;
    return scheduler->CheckRunning();
}

bool CTaskWorker::HasOwnWork() const {
    if (OwnDequeLevel() != STaskOwnerDeque::kNoLevel) return true;
    for (const auto& word : bitmap) {
        if (word.load(std::memory_order_relaxed) != 0) return true;
    }
    return false;
}

bool CTaskWorker::HasOwnWorkFrom(std::uint32_t minimumLevel) const {
    if (minimumLevel >= kTaskLevelCount) minimumLevel = kTaskLevelCount - 1;
    const std::uint32_t ringLevel = OwnDequeLevel();
    if (ringLevel != STaskOwnerDeque::kNoLevel && ringLevel >= minimumLevel) return true;
    for (std::uint32_t w = minimumLevel / 32; w < 4; ++w) {
        std::uint32_t bits = bitmap[w].load(std::memory_order_relaxed);
        if (w == minimumLevel / 32) bits &= ~0u << (minimumLevel % 32);
        if (bits != 0) return true;
    }
    return false;
}

bool CTaskWorker::SeesReadyWork() const {
    for (std::uint32_t i = 0; i < scheduler->m_workerCount; ++i) {
        const CTaskWorker& other = scheduler->m_workers[i];
        if (other.OwnDequeLevel() != STaskOwnerDeque::kNoLevel) return true;
        for (const auto& word : other.bitmap) {
            if (word.load(std::memory_order_seq_cst) != 0) return true;
        }
    }
    return false;
}

// --- threads -----------------------------------------------------------------------------

CTaskThread::CTaskThread() = default;
CTaskThread::~CTaskThread() = default;

bool CTaskThread::Create(CTaskWorker* worker, std::uint32_t stackSize, std::int32_t priorityIndex) {
    wakeEvent = platform::os::Event::Create(platform::os::EventReset::Auto, false);
    if (wakeEvent == nullptr) return false;
    platform::os::ThreadDef def;
    def.entry = [worker] { return TaskWorkerThreadMain(worker); };
    def.stackSize = stackSize;
    def.priorityIndex = priorityIndex < 0 ? 0 : (priorityIndex > 6 ? 6 : priorityIndex);
    char name[32];
    std::snprintf(name, sizeof(name), "QUONTaskScheduler%u", worker->index);
    def.name = name;
    thread = platform::os::Thread::Create(std::move(def));
    return thread != nullptr;
}

bool CTaskThread::Wake() {
    // Clearing the bit first pairs each sleep with at most one signal of the auto-reset event.
    if ((waitWord.fetch_and(~1u, std::memory_order_seq_cst) & 1u) == 0) return false;
    wakeEvent->Set();
    return true;
}

void CTaskThread::Resume() {
    if (thread != nullptr) thread->Start();
}

std::uint32_t CTaskThread::Join() {
    if ((waitWord.fetch_and(~1u, std::memory_order_seq_cst) & 1u) != 0 && wakeEvent != nullptr) wakeEvent->Set();
    std::uint32_t code = 0;
    if (thread != nullptr) code = thread->Join();
    thread.reset();
    wakeEvent.reset();
    return code;
}

std::uint32_t TaskWorkerThreadMain(CTaskWorker* worker) {
    CTaskScheduler* scheduler = worker->scheduler;
    CTaskThread* thread = worker->thread;
    CTaskPool::SetCurrent(&worker->taskPool);
    std::uint32_t fruitless = 0;  // passes in a row that found work in sight but ran none
    for (;;) {
        const std::uint64_t ranBefore = worker->tasksRun;
        if (!worker->WorkUntilIdle()) break;
        fruitless = worker->tasksRun != ranBefore ? 0 : (fruitless < kWorkerBackOffLimit ? fruitless + 1 : fruitless);
        // Work often follows within microseconds (the next node of a frame): look a few
        // times before paying for a sleep and a wake.
        bool found = false;
        for (std::uint32_t spin = 0; spin < kWorkerSpinChecks && !found; ++spin) {
            // A short watch first: giving up the processor on a busy machine can cost a
            // whole time slice, while the next work of a fork/join comes within microseconds.
            for (std::uint32_t look = 0; spin == 0 && look < kWorkerWatchChecks && !found; ++look) {
                WaitPause();
                found = worker->SeesReadyWork();
            }
            if (found) break;
            YieldThread();
            found = worker->SeesReadyWork();
        }
        if (found) {
            // A worker whose last passes took nothing from the work it saw (its owner keeps
            // the lists busy) tries again less often, since every try moves the owner's list
            // line away from it; with nothing in sight it goes to sleep as soon as before.
            for (std::uint32_t pause = 0; pause < fruitless; ++pause) YieldThread();
            continue;
        }
        thread->waitWord.fetch_or(1u, std::memory_order_seq_cst);
        // A task pushed just before the wait bit was set found no sleeper to wake: look again.
        if (worker->SeesReadyWork() ||
            (scheduler->m_state.load(std::memory_order_seq_cst) & kSchedulerRunning) == 0) {
            thread->waitWord.fetch_and(~1u, std::memory_order_seq_cst);
            continue;
        }
        scheduler->m_idleCount.fetch_add(1, std::memory_order_seq_cst);
        thread->wakeEvent->Wait(kWorkerSleepTimeoutMs);
        scheduler->m_idleCount.fetch_sub(1, std::memory_order_seq_cst);
        thread->waitWord.fetch_and(~1u, std::memory_order_seq_cst);
    }
    // Counted so that Stop also ends when workers left without going idle (a quit).
    CTaskPool::SetCurrent(nullptr);
    scheduler->m_endedCount.fetch_add(1, std::memory_order_seq_cst);
    return 0;
}

// --- scheduler ---------------------------------------------------------------------------

CTaskScheduler::~CTaskScheduler() { Stop(); }

bool CTaskScheduler::StealFor(CTaskWorker* thief, std::uint32_t minimumLevel) {
    for (std::uint32_t k = 1; k < m_workerCount; ++k) {
        CTaskWorker& victim = m_workers[(thief->index + k) % m_workerCount];
        if (CTask* task = victim.TakeLowestTask(minimumLevel, thief)) {
            PushReadyTask(thief, task);
            return true;
        }
    }
    return false;
}

bool CTaskScheduler::WakeOtherWorker(CTaskWorker* worker) {
    for (std::uint32_t k = 1; k < m_workerCount; ++k) {
        CTaskWorker& other = m_workers[(worker->index + m_workerCount - k) % m_workerCount];
        if (other.thread != nullptr && other.thread->Wake()) return true;
    }
    return false;
}

bool CTaskScheduler::WakeTopWorker() {
    for (std::uint32_t i = m_workerCount; i-- > 0;) {
        if (m_workers[i].thread != nullptr && m_workers[i].thread->Wake()) return true;
    }
    return false;
}

bool CTaskScheduler::CheckRunning() {
    constexpr std::uint32_t kParked = kSchedulerRunning | kSchedulerPauseRequested;
    std::uint32_t state = m_state.load(std::memory_order_seq_cst);
    if ((state & kParked) == kParked) {
        m_idleCount.fetch_add(1, std::memory_order_seq_cst);
        while (((state = m_state.load(std::memory_order_seq_cst)) & kParked) == kParked) {
            YieldThread();
            SleepMicroseconds(1000);
        }
        m_idleCount.fetch_sub(1, std::memory_order_seq_cst);
    }
    return (state & kSchedulerRunning) != 0;
}

void CTaskScheduler::HelpWhileWaiting(CTaskWorker* worker, CTask* task, std::uint8_t* wakeFlag, bool strictlyHigher) {
    if (!WaitHelpPass(worker, WaitMinimumLevel(task, strictlyHigher), wakeFlag)) YieldThread();
}

std::int32_t CTaskScheduler::WaitCounter(CTaskWorker* worker, CTask* task, bool strictlyHigher) {
    std::uint8_t wake = 1;
    const std::uint32_t minimumLevel = WaitMinimumLevel(task, strictlyHigher);
    std::int32_t value = task->counter.load(std::memory_order_acquire);
    while (value > 1) {
        if (!WaitHelpPass(worker, minimumLevel, &wake)) {
            // What is left runs on other workers and usually ends within microseconds:
            // watch the counter (and the own lists) for a bounded while before giving up
            // the processor, which on a busy machine can cost a whole time slice.
            std::uint32_t look = 0;
            while (look < kWaitWatchChecks && task->counter.load(std::memory_order_relaxed) == value &&
                   !worker->HasOwnWorkFrom(minimumLevel)) {
                WaitPause();
                ++look;
            }
            if (look == kWaitWatchChecks) YieldThread();
        }
        value = task->counter.load(std::memory_order_acquire);
    }
    task->counter.fetch_sub(1, std::memory_order_acq_rel);
    return value;
}

bool CTaskScheduler::WorkersParkedOrGone(std::int32_t others) const {
    if ((m_state.load(std::memory_order_seq_cst) & kSchedulerRunning) == 0) return true;
    return m_idleCount.load(std::memory_order_seq_cst) + m_endedCount.load(std::memory_order_seq_cst) >= others;
}

bool CTaskScheduler::Start(CQuonSystem* system, jxgl::IMemoryAllocator* allocator, CObjectRecord* graph,
                           const STaskSchedulerParams& params, std::int32_t basePriority) {
    if (m_block != nullptr || allocator == nullptr) return false;
    const std::uint32_t count =
        params.workerCount != 0 ? params.workerCount : DefaultTaskWorkerCount(jxgl::GetProcessorCount());

    // 1. One block: the workers, then the graph placeholder.
    const std::size_t workersSize = (sizeof(CTaskWorker) * count + 63) & ~std::size_t{63};
    void* block = allocator->AllocateAligned(workersSize + sizeof(SPlaceholder), 64, kSchedulerTag);
    if (block == nullptr) {
        platform::Log(platform::LogLevel::Error, "task scheduler: no memory for the workers");
        return false;
    }
    m_block = block;
    m_allocator = allocator;
    m_system = system;
    m_workers = static_cast<CTaskWorker*>(block);
    m_workerCount = count;
    m_idleCount.store(0);
    m_endedCount.store(0);
    m_state.store(0);
    m_currentGraph = nullptr;
    m_pendingGraph = graph;  // the caller's reference passes to the pending slot on success

    // 2. Workers and their suspended threads.
    for (std::uint32_t i = 0; i < count; ++i) {
        CTaskWorker* worker = ::new (&m_workers[i]) CTaskWorker(this, system, i);
        worker->taskPool.Attach(allocator, &m_taskDepot);
        void* threadMemory = allocator->Allocate(sizeof(CTaskThread), kSchedulerTag);
        CTaskThread* thread = threadMemory != nullptr ? ::new (threadMemory) CTaskThread() : nullptr;
        if (thread == nullptr || !thread->Create(worker, params.stackSize, params.priorityIndex)) {
            if (thread != nullptr) {
                thread->Join();
                thread->~CTaskThread();
                allocator->Free(thread);
            }
            platform::Log(platform::LogLevel::Error, "task scheduler: a worker thread cannot be made");
            DestroyThreads(i);
            m_pendingGraph = nullptr;  // the reference stays with the caller
            allocator->Free(m_block);
            m_block = nullptr;
            m_workers = nullptr;
            m_workerCount = 0;
            return false;
        }
        worker->thread = thread;
    }

    // 3. The placeholder and the root task, pushed onto worker 0.
    m_basePriority = basePriority < 0 ? 0 : (basePriority > 64 ? 64 : basePriority);
    m_placeholder = ::new (static_cast<char*>(block) + workersSize) SPlaceholder();
    if (!CreateRoot()) {
        platform::Log(platform::LogLevel::Error, "task scheduler: no memory for the root task");
        DestroyThreads(count);
        m_pendingGraph = nullptr;  // the reference stays with the caller
        allocator->Free(m_block);
        m_block = nullptr;
        m_workers = nullptr;
        m_placeholder = nullptr;
        m_workerCount = 0;
        return false;
    }
    PushReadyTask(&m_workers[0], m_rootTask);

    // 4. Running; let the threads go.
    m_state.fetch_or(kSchedulerRunning, std::memory_order_seq_cst);
    ResumeWorkers();
    return true;
}

bool CTaskScheduler::CreateRoot() {
    STaskNodeRequest request{nullptr, m_allocator, kTaskCreateDetached};
    CTaskGraphTask* root = NewTaskNode<CTaskGraphTask>(request);
    if (root == nullptr) return false;
    root->flags |= kTaskFlagGraphTask;
    root->scheduler = this;
    root->priority = m_basePriority + 1;
    // The placeholder: an untyped node that is its own successor and predecessor.
    CTaskGraphNode& node = m_placeholder->node;
    m_placeholder->successor = {&node, nullptr};
    m_placeholder->predecessor = {&node, nullptr};
    node.successors = &m_placeholder->successor;
    node.predecessors = &m_placeholder->predecessor;
    node.task = root;
    root->node = &node;
    root->state.store(1, std::memory_order_relaxed);
    m_state.fetch_and(~kSchedulerAttachedMask, std::memory_order_seq_cst);
    m_attachedTasks.store(0, std::memory_order_seq_cst);
    m_rootTask = root;
    return true;
}

void CTaskScheduler::DestroyRoot() {
    CTaskGraphTask* root = m_rootTask;
    if (root == nullptr) return;
    if (root->node != nullptr) root->node->task = nullptr;
    m_rootTask = nullptr;
    FreeTaskNode(root);
}

void CTaskScheduler::ResumeWorkers() {
    for (std::uint32_t i = 0; i < m_workerCount; ++i) m_workers[i].thread->Resume();
}

void CTaskScheduler::DestroyThreads(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        CTaskThread* thread = m_workers[i].thread;
        if (thread == nullptr) continue;
        thread->Join();
        thread->~CTaskThread();
        m_allocator->Free(thread);
        m_workers[i].thread = nullptr;
    }
}

void CTaskScheduler::Stop() {
    if (m_block == nullptr) return;
    // A graph that has not finished is asked to stop at its next boundary, as a quit does.
    if ((m_state.load(std::memory_order_seq_cst) & kSchedulerFinished) == 0) {
        m_state.fetch_and(~kSchedulerRunning, std::memory_order_seq_cst);
    }
    WakeTopWorker();
    // Workers that left (the running bit was cleared) count as well as the sleeping ones.
    while (m_idleCount.load(std::memory_order_seq_cst) + m_endedCount.load(std::memory_order_seq_cst) <
           static_cast<std::int32_t>(m_workerCount)) {
        SleepMicroseconds(1000);
    }
    m_state.fetch_and(~kSchedulerRunning, std::memory_order_seq_cst);
    DestroyThreads(m_workerCount);
    DestroyRoot();
    ReleaseGraphSlots();
    for (std::uint32_t i = 0; i < m_workerCount; ++i) m_workers[i].~CTaskWorker();  // pools give back their blocks
    CTaskPool::ReleaseDepot(m_taskDepot, m_allocator);
    m_placeholder->~SPlaceholder();
    m_allocator->Free(m_block);
    m_block = nullptr;
    m_workers = nullptr;
    m_placeholder = nullptr;
    m_workerCount = 0;
    m_basePriority = 0;
    m_state.fetch_and(~kSchedulerFinished, std::memory_order_seq_cst);
}

} // namespace quon
