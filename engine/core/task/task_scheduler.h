#pragma once
// The task scheduler: the engine's work runs as tasks (engine/core/task/task.h) on a fixed set of
// worker threads "QUONTaskScheduler%d". Each worker owns 128 ready lists, one per priority
// level, and a 128-bit bitmap of the lists that may hold tasks. A worker runs its own
// highest-level task first; when it has none it steals the lowest eligible task of another
// worker. A task that waits (a join, a lock, a resource) never blocks its thread: it runs
// other ready tasks of at least its own priority until what it waits for has happened.
//
// The main loop owns the scheduler for one run of the frame task graph (engine/core/
// task_graph.h):
//
//   quon::CTaskScheduler scheduler;
//   quon::STaskSchedulerParams params;                       // default workers, 256 KiB stacks
//   if (scheduler.Start(system, allocator, graphRecord, params, 0)) {
//       while (quon::CTaskScheduler::IsLoopState(scheduler.GetState())) { ...turn... }
//       scheduler.Stop();
//   }
//
// Work can also be pushed from outside (PushReadyTask, then WakeTopWorker). The scheduler's
// memory (workers, thread records, the graph's root task and placeholder) comes from the
// allocator given to Start; tasks must come from the same arena (see task.h). Code running on
// a worker makes its tasks cheapest from the worker's pool (CTaskWorker::taskPool, over the
// same allocator), handed in the task request.
//
// Each worker also keeps a ring of the tasks it pushes onto itself at one level
// (STaskOwnerDeque): the owner works it from the newest end and thieves from the oldest, and
// it takes part in the level order like one more list of its level. A long fork reaches
// thieves in batches (all of it once the owner takes work itself), and a worker running
// several children of one parent lowers the parent's counter once for the run.
//
// Waking: a worker that takes the first task of a pass wakes one sleeping worker, which does
// the same when it finds work, so sleepers wake one after another while work lasts. A pass
// that never ends (a running graph) wakes one more sleeper per kTasksPerExtraWake tasks it
// runs while its own lists still hold work.
//
// State word: bit 31 finished (the graph has stopped for good), bit 30 running, bit 29
// paused, bit 28 pause requested, bits 0..19 graph tasks still attached. The main loop keeps
// turning while bits 31..30 read 01; the application's quit writes 0 into the word, after
// which the graph stops at its next frame boundary and Stop still returns (workers that left
// are counted).

#include "engine/core/task/task.h"
#include "engine/core/task/task_pool.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace jxgl {
class IMemoryAllocator;
}
namespace platform::os {
class Event;
class Thread;
}

namespace quon {

class CQuonSystem;
class CTaskScheduler;
class CTaskGraphNode;
class CTaskGraphTask;
class CTaskGraphObject;
struct CObjectRecord;

/// Scheduler state word bits.
inline constexpr std::uint32_t kSchedulerFinished = 0x80000000u;
inline constexpr std::uint32_t kSchedulerRunning = 0x40000000u;
inline constexpr std::uint32_t kSchedulerPaused = 0x20000000u;
inline constexpr std::uint32_t kSchedulerPauseRequested = 0x10000000u;
inline constexpr std::uint32_t kSchedulerAttachedMask = 0x000FFFFFu;

/// Longest a sleeping worker waits on its event before it looks for work again by itself.
/// Wakes normally come by signal; the bound only keeps every wait finite.
inline constexpr std::uint32_t kWorkerSleepTimeoutMs = 100;

/// Tasks a worker runs in one pass between two wakes beyond the pass's first.
inline constexpr std::uint32_t kTasksPerExtraWake = 32;

/// Looks (each after a processor pause) a waiter in WaitCounter that found nothing to do
/// spends watching its counter before it yields its processor.
inline constexpr std::uint32_t kWaitWatchChecks = 2048;

/// How Start makes the workers.
struct STaskSchedulerParams {
    std::uint32_t workerCount = 0;         ///< 0: DefaultTaskWorkerCount of the processors
    std::uint32_t stackSize = 256 * 1024;  ///< bytes per worker thread
    std::int32_t priorityIndex = 1;        ///< into {-15, -2, -1, 0, 1, 2, 15}
};

/// The default worker count: processors - 2, at least 1.
std::uint32_t DefaultTaskWorkerCount(std::uint32_t processors);
/// The application's worker count: max(1, min(processors - 1, 16)).
std::uint32_t ApplicationTaskWorkerCount(std::uint32_t processors);

/// One ready list: head (the first task, none when empty) and pop lock (0 free, 1 held).
/// Pushes never take the lock; pops never wait for it. A task may come from any memory.
struct STaskReadyList {
    std::atomic<CTask*> head{nullptr};
    std::atomic<std::int32_t> popLock{0};
};

/// A worker's own ready work: the tasks it pushes onto itself while it runs, all of one
/// level, in a ring. The owner pushes and pops at the bottom, which only it writes (only
/// the tasks within a thief's reach of the top are contended); thieves take the oldest
/// tasks from the top, several with one exchange, so the owner's common path writes no line
/// a thief writes. Tasks of another level, a full ring and pushes from other threads go to
/// the ready lists instead.
struct STaskOwnerDeque {
    static constexpr std::uint32_t kCapacity = 1024;
    static constexpr std::uint32_t kNoLevel = 0xFFFFFFFFu;
    /// Most tasks a thief takes at once; the owner claims a task this near the top by
    /// exchange, like a thief.
    static constexpr std::uint32_t kStealMost = 32;
    /// Pushes shown to thieves one by one after the owner last looked at the top, and the
    /// size of the batches in which later pushes are shown (see ownerBottom).
    static constexpr std::uint32_t kPublishEvery = 32;

    /// One past the newest task the owner pushed; the owner's own. Thieves see the tasks up
    /// to `bottom`: the owner moves it up to here at each push while it has shown fewer
    /// than kPublishEvery tasks since its last look at the top, then once per kPublishEvery
    /// pushes, and whenever it takes work itself (TakeOwnTask: a pop, a wait, the end of
    /// the running task). A long fork thus reaches thieves in batches, and the line they
    /// read changes once per batch.
    alignas(64) std::int64_t ownerBottom = 0;
    /// The owner's last read of the top (never past the real one, which only grows), so
    /// the owner's push and its look for work need not read the line thieves write.
    std::int64_t ownerTop = 0;
    /// One past the newest task thieves may take; written by the owner only.
    alignas(64) std::atomic<std::int64_t> bottom{0};
    /// The level of every task in the ring; set by the owner when it pushes into an empty
    /// ring (thieves read it as a hint and check the task they take).
    std::atomic<std::uint32_t> level{kNoLevel};
    /// The oldest task; advanced by whoever takes it.
    alignas(64) std::atomic<std::int64_t> top{0};
    alignas(64) std::atomic<CTask*> slots[kCapacity] = {};
};

/// A worker's thread: OS thread, auto-reset wake event and the wait word (bit 0: about to
/// sleep or sleeping on the event).
class CTaskThread {
public:
    CTaskThread();
    ~CTaskThread();
    CTaskThread(const CTaskThread&) = delete;
    CTaskThread& operator=(const CTaskThread&) = delete;

    /// Makes the event and the suspended thread; false when either cannot be had.
    bool Create(CTaskWorker* worker, std::uint32_t stackSize, std::int32_t priorityIndex);
    /// Clears wait bit 0; only when it was set, signals the event and answers true.
    bool Wake();
    /// Lets the suspended thread run.
    void Resume();
    /// Clears the wait bit (signalling when it was set), waits for the thread to end and
    /// closes the thread and event.
    std::uint32_t Join();

    std::unique_ptr<platform::os::Thread> thread;
    std::unique_ptr<platform::os::Event> wakeEvent;
    std::atomic<std::uint32_t> waitWord{0};
};

/// One worker: its thread, ready lists and bitmap.
class CTaskWorker {
public:
    CTaskWorker(CTaskScheduler* scheduler, CQuonSystem* system, std::uint32_t index);
    CTaskWorker(const CTaskWorker&) = delete;
    CTaskWorker& operator=(const CTaskWorker&) = delete;

    /// Runs this worker's highest-level task at or above `minimumLevel`; false when none.
    /// With *wakeFlag set, the first task taken wakes one other worker and clears the flag;
    /// later tasks wake one per kTasksPerExtraWake when workers sleep while this worker's
    /// lists still hold work.
    bool RunOwnTask(std::uint32_t minimumLevel, std::uint8_t* wakeFlag);
    /// Takes this worker's highest-level task at or above `minimumLevel` (owner only), and
    /// shows thieves every task of the ring.
    CTask* TakeOwnTask(std::uint32_t minimumLevel);
    /// Takes this worker's lowest-level task at or above `minimumLevel` (for a thief).
    /// With `thief` given (called on the thief's thread), a take from the ring may bring
    /// several tasks: the others go onto the thief.
    CTask* TakeLowestTask(std::uint32_t minimumLevel, CTaskWorker* thief = nullptr);
    /// StealOwnDeque for a thief whose minimum is `minimumLevel`: one task is answered, the
    /// rest of a batch go onto `thief` (none: a batch of one), and a task below the minimum
    /// goes back to this worker's lists.
    CTask* StealRingTask(std::uint32_t minimumLevel, CTaskWorker* thief);
    /// Pops one task from `list` (level bit `bit` of `word`); none when empty or when
    /// another pop holds the list.
    CTask* PopReadyList(STaskReadyList& list, std::atomic<std::uint32_t>& word, std::uint32_t bit);
    /// Pushes `task` (of `level`) onto the owner's ring; false when the ring is full or holds
    /// another level. Only the worker's own thread calls it.
    bool PushOwnDeque(CTask* task, std::uint32_t level);
    /// The newest task of the owner's ring; none when empty. Owner only.
    CTask* PopOwnDeque();
    /// Lets thieves see every task the owner has pushed onto its ring. Owner only.
    void PublishOwnDeque() {
        if (ownDeque.ownerBottom != ownDeque.bottom.load(std::memory_order_relaxed)) {
            ownDeque.bottom.store(ownDeque.ownerBottom, std::memory_order_release);
        }
    }
    /// Takes the oldest tasks of the ring for a thief: half of them, at least one and at
    /// most `most` (and kStealMost), into `taken`; answers how many (0: empty).
    std::uint32_t StealOwnDeque(CTask** taken, std::uint32_t most);
    /// The ring's level while it holds tasks, else kNoLevel (a hint for other threads).
    std::uint32_t OwnDequeLevel() const;
    /// The owner's view of OwnDequeLevel: the level while the ring may hold tasks (thieves
    /// may have taken them since; the pop finds out).
    std::uint32_t OwnerRingLevel() const {
        return ownDeque.ownerBottom > ownDeque.ownerTop ? ownDeque.level.load(std::memory_order_relaxed)
                                                        : STaskOwnerDeque::kNoLevel;
    }
    /// Whether the calling thread is this worker's own.
    bool IsCurrentThread() const;
    /// Works own and stolen tasks until there are none; answers whether the scheduler still
    /// runs (CheckRunning).
    bool WorkUntilIdle();
    /// Whether any worker's bitmap shows a possibly ready task.
    bool SeesReadyWork() const;
    /// Whether this worker's own bitmap shows a possibly ready task.
    bool HasOwnWork() const;
    /// Whether this worker's own bitmap shows a possibly ready task at `minimumLevel` or above.
    bool HasOwnWorkFrom(std::uint32_t minimumLevel) const;
    /// Runs one task on this worker and completes it by its mode (the parent's lower is
    /// held back while batchLowers is set; see pendingParent).
    void RunTask(CTask* task);

    CTaskThread* thread = nullptr;
    CQuonSystem* system = nullptr;
    CTaskScheduler* scheduler = nullptr;
    std::uint32_t index = 0;
    // The lists, the bitmap and the worker's own fields each start a cache line: other
    // workers read the bitmap on every look for work, and a line shared with the pool,
    // which the owner writes for every task, would move between them at each look.
    alignas(64) STaskReadyList lists[kTaskLevelCount];
    /// Bit b of word w: list 32w + b may hold tasks (a hint, repaired by pops).
    alignas(64) std::atomic<std::uint32_t> bitmap[4] = {};
    /// Task memory for code running on this worker (see task_pool.h).
    alignas(64) CTaskPool taskPool;
    /// The owner's own ready work (see STaskOwnerDeque).
    STaskOwnerDeque ownDeque;
    /// Tasks run since this worker last woke another beyond its pass's first wake; only the
    /// worker's thread touches it.
    std::uint32_t tasksSinceWake = 0;
    /// Tasks this worker has run; only the worker's thread touches it.
    std::uint64_t tasksRun = 0;
    /// The parent whose counter this worker still owes `pendingLowers` lowers: while
    /// `batchLowers` is set (inside the worker's work loop and a wait's helping pass), a run
    /// of tasks of one parent lowers its counter once, when the run ends, and not once per
    /// task on a line every worker running those tasks writes. A run ends before a task of
    /// another parent starts and when the loop finds no own task. Thread only.
    CTask* pendingParent = nullptr;
    std::int32_t pendingLowers = 0;
    bool batchLowers = false;
    /// Lowers the pending parent's counter, pushing the parent when it reaches 0; true
    /// when it pushed.
    bool FlushLowers();

private:
    CTask* TakeOwnTaskUnpublished(std::uint32_t minimumLevel);
    // Owes `parent` one lower (made at once unless batchLowers is set).
    void LowerParent(CTask* parent);
};

/// Makes `task` ready on `worker`, lock-free. The task must not be in any list.
void PushReadyTask(CTaskWorker* worker, CTask* task);

/// The scheduler (see the file comment).
class CTaskScheduler {
public:
    CTaskScheduler() = default;
    ~CTaskScheduler();
    CTaskScheduler(const CTaskScheduler&) = delete;
    CTaskScheduler& operator=(const CTaskScheduler&) = delete;

    /// Makes the workers and threads, takes `graph` (null for none) as the pending graph,
    /// pushes the root task onto worker 0 and lets the threads run. On success the caller's
    /// reference to `graph` passes to the scheduler. False, with nothing left behind and the
    /// caller's reference untouched (it stays the caller's to release), when memory or a
    /// thread cannot be had or the scheduler already runs.
    bool Start(CQuonSystem* system, jxgl::IMemoryAllocator* allocator, CObjectRecord* graph,
               const STaskSchedulerParams& params, std::int32_t basePriority);
    /// Ends the threads once every worker is idle or gone, and frees what Start made.
    void Stop();

    /// One pass of useful work for `task`, which waits: own tasks of level >= priority - 1
    /// (>= priority when `strictlyHigher`) while there are any, else one stolen task, else
    /// a yield. Never runs lower-priority work.
    static void HelpWhileWaiting(CTaskWorker* worker, CTask* task, std::uint8_t* wakeFlag, bool strictlyHigher);
    /// Works until the task's counter is at most 1, then lowers it by 1; answers the counter
    /// value last read. A pass that finds nothing to do watches the counter for up to
    /// kWaitWatchChecks looks before it yields.
    static std::int32_t WaitCounter(CTaskWorker* worker, CTask* task, bool strictlyHigher);

    /// Steals the lowest eligible task of another worker (thief + 1, + 2, ... wrapping) onto
    /// the thief's lists; false when none.
    bool StealFor(CTaskWorker* thief, std::uint32_t minimumLevel);
    /// Wakes one sleeping worker, visiting worker - 1, - 2, ... wrapping; false when none slept.
    bool WakeOtherWorker(CTaskWorker* worker);
    /// Wakes the first sleeping worker from the last one down; false when none slept.
    bool WakeTopWorker();
    /// Parks the calling worker while a pause is requested; answers the running bit.
    bool CheckRunning();

    /// Stores `graph` (the caller's reference passes to the scheduler) as the graph for the
    /// next frame boundary; the reference of a pending graph it replaces is released.
    /// Null stops the graph at the next boundary.
    void SetPendingGraph(CObjectRecord* graph);

    /// Whether a state word means "keep the main loop turning" (bits 31..30 read 01).
    static bool IsLoopState(std::uint32_t state) {
        return (state & (kSchedulerFinished | kSchedulerRunning)) == kSchedulerRunning;
    }

    std::uint32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    /// The state word itself (the application's quit stores 0 into it).
    std::atomic<std::uint32_t>& StateWord() { return m_state; }
    std::uint32_t GetWorkerCount() const { return m_workerCount; }
    CTaskWorker* GetWorker(std::uint32_t index) const { return index < m_workerCount ? &m_workers[index] : nullptr; }
    std::int32_t GetIdleCount() const { return m_idleCount.load(std::memory_order_acquire); }
    std::int32_t GetBasePriority() const { return m_basePriority; }
    CQuonSystem* GetSystem() const { return m_system; }
    jxgl::IMemoryAllocator* GetAllocator() const { return m_allocator; }
    /// The running graph's record, or none.
    CObjectRecord* GetCurrentGraph() const { return m_currentGraph; }

    // Frame-boundary steps of the task graph (task_graph.cpp).
    /// Runs the frame boundary on the root task; true when the graph has stopped for good.
    bool EndOfFrame(CTaskGraphTask* root);
    /// Creates and attaches the tasks of every node upstream of `node`; answers how many.
    std::uint32_t BuildTasksUpstream(CTaskGraphTask* root, CTaskGraphNode* node, bool* failed);
    /// The root task (stands for the end node of the running graph), or none.
    CTaskGraphTask* GetRootTask() const { return m_rootTask; }
    /// Called when the root task is freed.
    void ForgetRootTask() { m_rootTask = nullptr; }
    /// Lowers the attached-task count (a cancelled graph task detached itself).
    void OnGraphTaskDetached();
    /// The system state word the frame boundary reads (bit 20 end the graph, bit 24 pause);
    /// the main loop points it at the system's before Start. Null: the boundary never
    /// pauses or ends by request. Kept across Stop.
    void SetSystemStateWord(std::atomic<std::uint32_t>* word) { m_systemState = word; }

private:
    friend class CTaskWorker;
    friend std::uint32_t TaskWorkerThreadMain(CTaskWorker* worker);
    struct SPlaceholder;

    void DestroyThreads(std::uint32_t count);
    void ResumeWorkers();
    void ReleaseGraphSlots();
    bool CreateRoot();
    void DestroyRoot();
    // Helps on the root's worker until `done` answers true (frame-boundary waits).
    template <typename Done>
    void HelpUntil(CTaskGraphTask* root, Done done);
    bool WorkersParkedOrGone(std::int32_t others) const;
    bool AttachGraph(CTaskGraphTask* root, CTaskGraphObject* graph);
    void MirrorAttachedCount(std::int32_t count);
    void ReleaseRecord(CObjectRecord* record);

    CObjectRecord* m_currentGraph = nullptr;
    CObjectRecord* m_pendingGraph = nullptr;  // guarded by m_graphLock
    std::atomic<std::uint32_t> m_graphLock{0};
    CTaskWorker* m_workers = nullptr;
    void* m_block = nullptr;
    CTaskGraphTask* m_rootTask = nullptr;
    SPlaceholder* m_placeholder = nullptr;
    std::uint32_t m_workerCount = 0;
    // Idle and ended counts are read together by Stop and the pause; sequentially
    // consistent, like the state word, so those readers see one order of changes.
    std::atomic<std::int32_t> m_idleCount{0};
    std::atomic<std::int32_t> m_endedCount{0};
    std::atomic<std::uint32_t> m_state{0};
    // The attached-task count itself; state bits 0..19 mirror it. Kept apart because the
    // application's quit overwrites the state word with 0, and a count read back from it
    // would then run below zero into the flag bits.
    std::atomic<std::int32_t> m_attachedTasks{0};
    std::int32_t m_basePriority = 0;
    CQuonSystem* m_system = nullptr;
    std::atomic<std::uint32_t>* m_systemState = nullptr;
    jxgl::IMemoryAllocator* m_allocator = nullptr;
    // The blocks the workers' task pools pass between them.
    STaskPoolDepot m_taskDepot;
};

/// The body of every worker thread: work, sleep on the wake event, until the scheduler
/// stops running.
std::uint32_t TaskWorkerThreadMain(CTaskWorker* worker);

} // namespace quon
