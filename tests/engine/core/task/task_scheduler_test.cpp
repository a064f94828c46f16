// The task scheduler: levels and worker counts, task creation modes, ready-list order and
// stealing order, completion modes, non-blocking waits, every task running exactly once
// under contention, Start and Stop (failures, restart, quit).

#include "engine/core/task/task_scheduler.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/base/processor_count.h"
#include "platform/os/system/fault_injection.h"
#include "platform/os/thread/thread.h"
#include "platform/os/system/time.h"
#include "tests/engine/core/task_test_arena.h"
#include "tests/engine/core/wait_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace task_scheduler_test {

namespace {

using quon::CTask;
using quon::CTaskScheduler;
using quon::CTaskWorker;
using quon::STaskNodeRequest;

using test::WaitFor;

// A task that notes its priority in a shared log when it runs.
class CLogTask final : public CTask {
public:
    explicit CLogTask(std::vector<int>* log) : m_log(log) {}
    CTask* Execute() override {
        m_log->push_back(priority);
        return nullptr;
    }

private:
    std::vector<int>* m_log;
};

// A worker with no threads behind it, in the arena, for single-threaded list tests.
class LoneWorker {
public:
    explicit LoneWorker(test::TaskArena& arena) : m_arena(arena) {
        m_memory = arena.Get()->AllocateAligned(sizeof(CTaskWorker), 64, SAllocTag{1, 0, nullptr});
        m_worker = ::new (m_memory) CTaskWorker(nullptr, nullptr, 0);
    }
    ~LoneWorker() {
        m_worker->~CTaskWorker();
        m_arena.Get()->Free(m_memory);
    }
    CTaskWorker* operator->() { return m_worker; }
    CTaskWorker* Get() { return m_worker; }

    CLogTask* Push(int priority, std::vector<int>* log) {
        CLogTask* task = quon::NewTaskNode<CLogTask>(STaskNodeRequest{nullptr, m_arena.Get(), 0}, log);
        task->priority = priority;
        quon::PushReadyTask(m_worker, task);
        return task;
    }

private:
    test::TaskArena& m_arena;
    void* m_memory = nullptr;
    CTaskWorker* m_worker = nullptr;
};

TEST(TaskScheduler, LevelsAndWorkerCounts) {
    const struct {
        int priority;
        std::uint32_t level;
    } levels[] = {{-3, 0}, {1, 0}, {2, 1}, {90, 89}, {128, 127}, {129, 127}, {200, 127}};
    for (const auto& c : levels) EXPECT_EQ(quon::TaskLevelOfPriority(c.priority), c.level) << c.priority;

    const struct {
        std::uint32_t processors, byDefault, byApplication;
    } counts[] = {{1, 1, 1}, {2, 1, 1}, {3, 1, 2}, {4, 2, 3}, {8, 6, 7}, {32, 30, 16}};
    for (const auto& c : counts) {
        EXPECT_EQ(quon::DefaultTaskWorkerCount(c.processors), c.byDefault) << c.processors;
        EXPECT_EQ(quon::ApplicationTaskWorkerCount(c.processors), c.byApplication) << c.processors;
    }
}

TEST(TaskScheduler, CreationModesSetParentPriorityAndFlags) {
    test::TaskArena arena;
    CTask grandparent;
    CTask reference;
    reference.priority = 7;
    reference.parent = &grandparent;

    CTask* detached = quon::AllocateTaskNode(sizeof(CTask), {&reference, arena.Get(), quon::kTaskCreateDetached});
    CTask* child = quon::AllocateTaskNode(sizeof(CTask), {&reference, arena.Get(), quon::kTaskCreateChild});
    ASSERT_NE(detached, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(detached->parent, nullptr);
    EXPECT_EQ(detached->priority, 8);
    EXPECT_EQ(child->parent, &reference);
    EXPECT_EQ(child->priority, 8);
    EXPECT_EQ(child->flags, quon::kTaskCreateChild << 4);
    EXPECT_EQ(child->allocator, arena.Get());

    CTask* continuation = quon::AllocateTaskNode(sizeof(CTask), {&reference, arena.Get(), quon::kTaskCreateContinuation});
    ASSERT_NE(continuation, nullptr);
    EXPECT_EQ(continuation->parent, &grandparent) << "completes in the reference's place";
    EXPECT_EQ(continuation->priority, 7);
    EXPECT_EQ(reference.parent, nullptr);

    const std::uint64_t used = arena.Used();
    for (CTask* task : {detached, child, continuation}) quon::FreeTaskNode(task);
    EXPECT_LT(arena.Used(), used);
    EXPECT_EQ(quon::AllocateTaskNode(sizeof(CTask), {&reference, nullptr, 0}), nullptr) << "no allocator";
}

// A task far from its worker's lists (static storage against the arena's heap block, many
// GiB apart) is linked and taken like any other.
TEST(TaskScheduler, ListsLinkTasksFromAnyMemory) {
    test::TaskArena arena;
    LoneWorker worker(arena);
    std::vector<int> log;
    alignas(64) static std::byte s_far[sizeof(CLogTask)];
    auto* far = ::new (s_far) CLogTask(&log);
    quon::InitTaskNode(far, STaskNodeRequest{nullptr, nullptr, quon::kTaskCreateDetached});
    far->priority = 3;
    quon::PushReadyTask(worker.Get(), far);
    CLogTask* near = worker.Push(3, &log);
    EXPECT_EQ(worker->TakeOwnTask(0), near);
    EXPECT_EQ(worker->TakeOwnTask(0), far);
    EXPECT_EQ(worker->TakeOwnTask(0), nullptr);
    quon::FreeTaskNode(near);
    far->~CLogTask();
}

TEST(TaskScheduler, OwnerRunsHighestLevelFirstAndPriorityAbove128SharesTheTopLevel) {
    test::TaskArena arena;
    LoneWorker worker(arena);
    std::vector<int> log;
    for (int priority : {5, 90, 3, 200, 128}) worker.Push(priority, &log);
    EXPECT_EQ(worker->bitmap[3].load(), 1u << 31) << "200 and 128 share level 127";
    while (worker->RunOwnTask(0, nullptr)) {
    }
    ASSERT_EQ(log.size(), 5u);
    EXPECT_TRUE((log[0] == 200 && log[1] == 128) || (log[0] == 128 && log[1] == 200));
    EXPECT_EQ((std::vector<int>{log[2], log[3], log[4]}), (std::vector<int>{90, 5, 3}));
    for (const auto& word : worker->bitmap) EXPECT_EQ(word.load(), 0u) << "empty lists clear their bits";
}

TEST(TaskScheduler, MinimumLevelLimitsOwnerAndThief) {
    test::TaskArena arena;
    LoneWorker worker(arena);
    std::vector<int> log;
    worker.Push(4, &log);   // level 3
    worker.Push(91, &log);  // level 90

    std::vector<int> thiefLog;
    CTask* stolen = worker->TakeLowestTask(10);
    ASSERT_NE(stolen, nullptr);
    EXPECT_EQ(stolen->priority, 91) << "level 3 is below the minimum";
    worker->RunTask(stolen);

    worker.Push(91, &log);
    stolen = worker->TakeLowestTask(0);
    ASSERT_NE(stolen, nullptr);
    EXPECT_EQ(stolen->priority, 4) << "a thief takes the lowest eligible level";
    worker->RunTask(stolen);

    worker.Push(4, &log);
    EXPECT_EQ(worker->TakeLowestTask(128), nullptr) << "levels above 127 search level 127 only";
    EXPECT_FALSE(worker->RunOwnTask(100, nullptr));
    EXPECT_TRUE(worker->RunOwnTask(10, nullptr));
    EXPECT_EQ(log.back(), 91) << "the owner takes its highest level";
    EXPECT_FALSE(worker->RunOwnTask(10, nullptr));
    EXPECT_TRUE(worker->RunOwnTask(0, nullptr));
}

TEST(TaskScheduler, ThiefTakesTheLowestLevelWithinOneBitmapWord) {
    test::TaskArena arena;
    LoneWorker worker(arena);
    std::vector<int> log;
    // Levels 20, 4, 31 and 9 share the first bitmap word; 40 lies in the next one.
    for (int priority : {21, 5, 41, 32, 10}) worker.Push(priority, &log);
    const struct {
        std::uint32_t minimumLevel;
        int priority;  // of the task a thief takes, 0 for none
    } steals[] = {{6, 10}, {0, 5}, {21, 32}, {0, 21}, {0, 41}, {0, 0}};
    for (const auto& c : steals) {
        CTask* stolen = worker->TakeLowestTask(c.minimumLevel);
        if (c.priority == 0) {
            EXPECT_EQ(stolen, nullptr);
            continue;
        }
        ASSERT_NE(stolen, nullptr) << c.minimumLevel;
        EXPECT_EQ(stolen->priority, c.priority) << "from level " << c.minimumLevel;
        worker->RunTask(stolen);
    }
}

// Pushes made on the worker's own thread go to its ring while the ring holds their level;
// the ring takes part in the level order and thieves take its oldest task.
TEST(TaskScheduler, OwnRingKeepsTheLevelOrderAndThievesTakeItsOldestTasks) {
    test::TaskArena arena;
    LoneWorker worker(arena);
    LoneWorker thief(arena);
    std::vector<int> log;
    quon::CTaskPool::SetCurrent(&worker->taskPool);  // the test thread acts as the owner
    std::vector<CTask*> ring;
    for (std::uint32_t i = 0; i < quon::STaskOwnerDeque::kStealMost + 3; ++i) ring.push_back(worker.Push(10, &log));
    worker.Push(5, &log);   // another level: a list
    worker.Push(20, &log);  // likewise
    EXPECT_EQ(worker->OwnDequeLevel(), 9u);
    EXPECT_EQ(worker->bitmap[0].load(), (1u << 4) | (1u << 19)) << "the ring's level has no list bit";

    CTask* stolen = worker->TakeLowestTask(0);
    ASSERT_NE(stolen, nullptr);
    EXPECT_EQ(stolen->priority, 5) << "the lowest level first, ring or list";
    worker->RunTask(stolen);
    EXPECT_EQ(worker->TakeLowestTask(0), ring[0]) << "a thief takes the ring's oldest task";
    worker->RunTask(ring[0]);
    EXPECT_EQ(worker->TakeLowestTask(15)->priority, 20) << "the ring's level is below the minimum";
    EXPECT_EQ(worker->TakeOwnTask(0), ring.back()) << "the owner takes the newest task out of a thief's reach";
    worker->RunTask(ring.back());

    // kStealMost + 1 left: a thief with a worker of its own takes half, one answered and
    // the rest pushed onto it.
    const std::size_t half = (quon::STaskOwnerDeque::kStealMost + 1) / 2;
    EXPECT_EQ(worker->TakeLowestTask(0, thief.Get()), ring[1]);
    worker->RunTask(ring[1]);
    std::vector<CTask*> moved;
    while (CTask* task = thief->TakeOwnTask(0)) moved.push_back(task);
    std::sort(moved.begin(), moved.end());
    std::vector<CTask*> expected(ring.begin() + 2, ring.begin() + 1 + static_cast<std::ptrdiff_t>(half));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(moved, expected);
    for (CTask* task : moved) worker->RunTask(task);
    // The rest lie within a thief's reach: the owner claims the oldest by exchange.
    EXPECT_EQ(worker->TakeOwnTask(0), ring[1 + half]);
    worker->RunTask(ring[1 + half]);
    while (worker->RunOwnTask(0, nullptr)) {
    }
    EXPECT_EQ(worker->OwnDequeLevel(), quon::STaskOwnerDeque::kNoLevel);
    EXPECT_FALSE(worker->HasOwnWork());

    // A full ring sends the next task of its level to the list.
    std::vector<CTask*> filled;
    for (std::uint32_t i = 0; i <= quon::STaskOwnerDeque::kCapacity; ++i) filled.push_back(worker.Push(3, &log));
    EXPECT_EQ(worker->bitmap[0].load(), 1u << 2) << "the task past the ring's room";
    while (worker->RunOwnTask(0, nullptr)) {
    }
    EXPECT_FALSE(worker->HasOwnWork());

    // A thief whose look at the ring's level went stale (the owner refilled the ring with
    // a lower level meanwhile) leaves the task it took below its minimum to the owner.
    CTask* low = worker.Push(10, &log);
    worker->ownDeque.level.store(50);
    quon::CTaskPool::SetCurrent(nullptr);  // the thief's thread
    EXPECT_EQ(worker->TakeLowestTask(30), nullptr) << "never handed a task below the minimum";
    EXPECT_EQ(worker->bitmap[0].load(), 1u << 9) << "the task went to the owner's list";
    EXPECT_EQ(worker->TakeOwnTask(0), low);
    worker->RunTask(low);
}

// Thieves see the first pushes since the owner's last look at once, later ones in batches,
// and all of them once the owner takes work itself; a thief never reaches a hidden task.
TEST(TaskScheduler, OwnRingShowsALongForkToThievesInBatches) {
    test::TaskArena arena;
    LoneWorker worker(arena);
    std::vector<int> log;
    quon::CTaskPool::SetCurrent(&worker->taskPool);  // the test thread acts as the owner
    constexpr std::int64_t kEvery = quon::STaskOwnerDeque::kPublishEvery;
    const std::atomic<std::int64_t>& shown = worker->ownDeque.bottom;
    std::vector<CTask*> ring;
    for (std::int64_t i = 1; i <= kEvery; ++i) {
        ring.push_back(worker.Push(10, &log));
        ASSERT_EQ(shown.load(), i) << "the first pushes are shown one by one";
    }
    for (std::int64_t i = 1; i < kEvery; ++i) ring.push_back(worker.Push(10, &log));
    EXPECT_EQ(shown.load(), kEvery) << "later pushes wait for their batch";
    ring.push_back(worker.Push(10, &log));
    EXPECT_EQ(shown.load(), 2 * kEvery) << "a whole batch is shown at once";
    for (int i = 0; i < 3; ++i) ring.push_back(worker.Push(10, &log));
    EXPECT_EQ(shown.load(), 2 * kEvery);

    // A thief takes from what is shown only, however much it may take.
    quon::CTaskPool::SetCurrent(nullptr);
    std::vector<CTask*> taken(quon::STaskOwnerDeque::kStealMost);
    std::uint32_t count = 0;
    while (std::uint32_t got = worker->StealOwnDeque(taken.data() + 0, quon::STaskOwnerDeque::kStealMost)) {
        for (std::uint32_t i = 0; i < got; ++i) {
            ASSERT_EQ(taken[i], ring[count + i]) << "oldest first";
            worker->RunTask(taken[i]);
        }
        count += got;
    }
    EXPECT_EQ(count, 2 * kEvery) << "the three hidden tasks stay the owner's";

    // The owner takes work (here a task of a higher level, from its lists): the hidden
    // pushes are shown.
    CTask* urgent = worker.Push(20, &log);  // from another thread: a list
    quon::CTaskPool::SetCurrent(&worker->taskPool);
    EXPECT_EQ(worker->TakeOwnTask(0), urgent);
    worker->RunTask(urgent);
    EXPECT_EQ(shown.load(), 2 * kEvery + 3);
    quon::CTaskPool::SetCurrent(nullptr);
    EXPECT_EQ(worker->TakeLowestTask(0), ring[ring.size() - 3]) << "a thief reaches them now";
    worker->RunTask(ring[ring.size() - 3]);
    quon::CTaskPool::SetCurrent(&worker->taskPool);
    while (worker->RunOwnTask(0, nullptr)) {
    }
    quon::CTaskPool::SetCurrent(nullptr);
    EXPECT_EQ(log.size(), ring.size() + 1);
    EXPECT_FALSE(worker->HasOwnWork());
}

// A task that notes its parent's counter, and a watched task's, when it runs.
class CCounterWatchTask final : public CTask {
public:
    CCounterWatchTask(const CTask* watched, std::vector<int>* seen) : m_watched(watched), m_seen(seen) {}
    CTask* Execute() override {
        m_seen->push_back(m_watched->counter.load());
        return nullptr;
    }

private:
    const CTask* m_watched;
    std::vector<int>* m_seen;
};

// In a helping pass a run of children of one parent lowers its counter once, before a task
// of another parent runs and when the pass ends.
TEST(TaskScheduler, AHelpingPassLowersAParentOncePerRunOfItsChildren) {
    test::TaskArena arena;
    LoneWorker worker(arena);
    CTask waiter;
    CTask first;
    CTask second;
    first.counter.store(3);   // two children and the waiter's own 1
    second.counter.store(2);  // one child and the waiter's own 1
    std::vector<int> seen;    // the first parent's counter as each child finds it
    auto push = [&](CTask* parent) {
        auto* child = quon::NewTaskNode<CCounterWatchTask>({parent, arena.Get(), quon::kTaskCreateChild}, &first, &seen);
        child->priority = 1;
        quon::PushReadyTask(worker.Get(), child);
    };
    // Newest first: the first parent's two children, then the second parent's child.
    push(&second);
    push(&first);
    push(&first);
    std::uint8_t noWake = 0;
    CTaskScheduler::HelpWhileWaiting(worker.Get(), &waiter, &noWake, false);
    EXPECT_EQ(seen, (std::vector<int>{3, 3, 1})) << "one lower for the run, made before the other parent's child";
    EXPECT_EQ(first.counter.load(), 1);
    EXPECT_EQ(second.counter.load(), 1) << "the pass's last lower is made when it ends";
    EXPECT_EQ(worker->pendingParent, nullptr);
}

// A task whose completion mode is chosen by the test; counts its runs.
class CModeTask final : public CTask {
public:
    explicit CModeTask(std::uint32_t mode) : m_mode(mode) {}
    CTask* Execute() override {
        ++runs;
        SetCompletionMode(m_mode);
        return nullptr;
    }
    int runs = 0;

private:
    std::uint32_t m_mode;
};

TEST(TaskScheduler, CompletionModesFreeRearmOrHandBack) {
    test::TaskArena arena;
    LoneWorker worker(arena);
    CTask* parent = quon::AllocateTaskNode(sizeof(CTask), {nullptr, arena.Get(), 0});
    parent->counter.store(3);
    parent->priority = 1;

    // Mode 0: freed, parent lowered.
    const std::uint64_t before = arena.Used();
    CModeTask* once = quon::NewTaskNode<CModeTask>({parent, arena.Get(), quon::kTaskCreateChild}, quon::kTaskCompleteOneShot);
    quon::PushReadyTask(worker.Get(), once);
    EXPECT_TRUE(worker->RunOwnTask(0, nullptr));
    EXPECT_EQ(arena.Used(), before) << "the one-shot task's memory went back";
    EXPECT_EQ(parent->counter.load(), 2);

    // Mode 2: parent lowered to 1, task kept.
    CModeTask* handBack = quon::NewTaskNode<CModeTask>({parent, arena.Get(), quon::kTaskCreateChild}, quon::kTaskCompleteHandBack);
    quon::PushReadyTask(worker.Get(), handBack);
    EXPECT_TRUE(worker->RunOwnTask(0, nullptr));
    EXPECT_EQ(handBack->runs, 1);
    EXPECT_EQ(handBack->CompletionMode(), 0u) << "mode bits cleared";
    EXPECT_EQ(parent->counter.load(), 1);

    // Mode 1: re-armed and pushed again when its own counter reaches 0.
    CModeTask* rearm = quon::NewTaskNode<CModeTask>({nullptr, arena.Get(), 0}, quon::kTaskCompleteRearm);
    rearm->counter.store(2);
    quon::PushReadyTask(worker.Get(), rearm);
    EXPECT_TRUE(worker->RunOwnTask(0, nullptr));
    EXPECT_EQ(rearm->counter.load(), 1);
    EXPECT_FALSE(worker->RunOwnTask(0, nullptr)) << "not ready while its counter is above 0";
    rearm->counter.store(1);
    quon::PushReadyTask(worker.Get(), rearm);
    EXPECT_TRUE(worker->RunOwnTask(0, nullptr));
    EXPECT_TRUE(worker->RunOwnTask(0, nullptr)) << "counter reached 0: pushed again";
    EXPECT_EQ(rearm->runs, 3);

    // The parent reaching 0 is pushed by the last child.
    CModeTask* last = quon::NewTaskNode<CModeTask>({parent, arena.Get(), quon::kTaskCreateChild}, quon::kTaskCompleteOneShot);
    quon::PushReadyTask(worker.Get(), last);
    EXPECT_TRUE(worker->RunOwnTask(0, nullptr));
    EXPECT_EQ(parent->counter.load(), 0);
    EXPECT_TRUE(worker->RunOwnTask(0, nullptr)) << "the parent ran";
    EXPECT_FALSE(worker->RunOwnTask(0, nullptr));

    for (CTask* task : {static_cast<CTask*>(handBack), static_cast<CTask*>(rearm)}) quon::FreeTaskNode(task);
}

// --- with worker threads ------------------------------------------------------------------

quon::STaskSchedulerParams Workers(std::uint32_t count) {
    quon::STaskSchedulerParams params;
    params.workerCount = count;
    params.stackSize = 256 * 1024;
    return params;
}

// Runs `body` inside a task on worker 0 of a one-worker scheduler and waits for it.
class CBodyTask final : public CTask {
public:
    explicit CBodyTask(std::function<void(CTask*)> body, std::atomic<bool>* done) : m_body(std::move(body)), m_done(done) {}
    CTask* Execute() override {
        m_body(this);
        m_done->store(true);
        return nullptr;
    }

private:
    std::function<void(CTask*)> m_body;
    std::atomic<bool>* m_done;
};

void RunOnWorker(CTaskScheduler& scheduler, test::TaskArena& arena, int priority, std::function<void(CTask*)> body) {
    std::atomic<bool> done{false};
    CBodyTask* task = quon::NewTaskNode<CBodyTask>({nullptr, arena.Get(), 0}, std::move(body), &done);
    task->priority = priority;
    quon::PushReadyTask(scheduler.GetWorker(0), task);
    scheduler.WakeTopWorker();
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
}

TEST(TaskSchedulerThread, WaitingTaskRunsOnlyWorkOfAtLeastItsPriority) {
    test::TaskArena arena;
    CTaskScheduler scheduler;
    ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), nullptr, Workers(1), 0));
    std::vector<int> strictLog;
    std::vector<int> sameLog;
    RunOnWorker(scheduler, arena, 5, [&](CTask* self) {
        auto push = [&](int priority, std::vector<int>* log) {
            CLogTask* task = quon::NewTaskNode<CLogTask>({nullptr, arena.Get(), 0}, log);
            task->priority = priority;
            quon::PushReadyTask(self->worker, task);
        };
        push(4, &strictLog);
        push(5, &strictLog);
        push(6, &strictLog);
        std::uint8_t wake = 1;
        CTaskScheduler::HelpWhileWaiting(self->worker, self, &wake, true);
        EXPECT_EQ(strictLog, std::vector<int>{6}) << "strictly higher: only priority 6";
        CTaskScheduler::HelpWhileWaiting(self->worker, self, &wake, false);
        EXPECT_EQ(strictLog, (std::vector<int>{6, 5})) << "same priority admitted, lower never";
        sameLog = strictLog;
    });
    // The priority-4 task runs once the waiter is gone.
    ASSERT_TRUE(WaitFor([&] { return scheduler.GetIdleCount() == 1; }));
    scheduler.Stop();
    EXPECT_EQ(strictLog, (std::vector<int>{6, 5, 4}));
}

// The waiter of WaitWatchesThenYields: its counter drops at its first yield.
std::atomic<CTask*> g_yieldingWaiter{nullptr};
std::atomic<int> g_waiterYields{0};
void LowerWaiterOnYield(std::uint32_t milliseconds) {
    if (milliseconds != 0) return;
    g_waiterYields.fetch_add(1);
    if (CTask* waiter = g_yieldingWaiter.load()) waiter->counter.fetch_sub(1);
}

TEST(TaskSchedulerThread, AWaiterWithNothingToRunWatchesItsCounterThenYieldsOnce) {
    test::TaskArena arena;
    CTaskScheduler scheduler;
    ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), nullptr, Workers(1), 0));
    std::int32_t lastRead = 0;
    std::int32_t after = -1;
    RunOnWorker(scheduler, arena, 5, [&](CTask* self) {
        // One outstanding child that no list holds: the waiter has nothing to run or steal.
        self->counter.store(2);
        g_waiterYields.store(0);
        g_yieldingWaiter.store(self);
        const quon::SleepFunction previous = quon::SetSleepFunction(&LowerWaiterOnYield);
        lastRead = CTaskScheduler::WaitCounter(self->worker, self, false);
        quon::SetSleepFunction(previous);
        g_yieldingWaiter.store(nullptr);
        after = self->counter.load();
    });
    scheduler.Stop();
    EXPECT_EQ(g_waiterYields.load(), 1) << "the watch ends in one yield, which lets the child finish";
    EXPECT_EQ(lastRead, 1);
    EXPECT_EQ(after, 0) << "the waiter's own 1 is removed";
}

// Fork and join: each task forks `fanOut` children down to `depth`, waits on its counter,
// and every leaf bumps its own slot.
class CForkTask final : public CTask {
public:
    CForkTask(std::atomic<int>* slots, int index, int depth, int fanOut, test::TaskArena* arena, CTaskScheduler* scheduler,
              bool pooled)
        : m_slots(slots), m_index(index), m_depth(depth), m_fanOut(fanOut), m_arena(arena), m_scheduler(scheduler),
          m_pooled(pooled) {}
    CTask* Execute() override {
        if (m_depth == 0) {
            m_slots[m_index].fetch_add(1);
            return nullptr;
        }
        counter.store(m_fanOut + 1);
        // Pooled: the children come from this worker's pool and are freed on whichever
        // worker runs them.
        jxgl::IMemoryAllocator* memory = m_pooled ? &worker->taskPool : m_arena->Get();
        for (int i = 0; i < m_fanOut; ++i) {
            CForkTask* child = quon::NewTaskNode<CForkTask>({this, memory, quon::kTaskCreateChild}, m_slots,
                                                            m_index * m_fanOut + i, m_depth - 1, m_fanOut, m_arena,
                                                            m_scheduler, m_pooled);
            EXPECT_NE(child, nullptr);
            // Spread the children over the workers; thieves and wakes do the rest.
            quon::PushReadyTask(m_scheduler->GetWorker(static_cast<std::uint32_t>(i) % m_scheduler->GetWorkerCount()), child);
        }
        m_scheduler->WakeTopWorker();
        CTaskScheduler::WaitCounter(worker, this, false);
        EXPECT_EQ(counter.load(), 0);
        return nullptr;
    }

private:
    std::atomic<int>* m_slots;
    int m_index, m_depth, m_fanOut;
    test::TaskArena* m_arena;
    CTaskScheduler* m_scheduler;
    bool m_pooled;
};

TEST(TaskSchedulerConcurrency, NestedForkJoinRunsEveryLeafOnce) {
    for (auto [workers, pooled] : {std::pair{1u, false}, {4u, false}, {1u, true}, {4u, true}}) {
        test::TaskArena arena;
        CTaskScheduler scheduler;
        ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), nullptr, Workers(workers), 0));
        const std::uint64_t baseline = arena.Used();
        constexpr int kFanOut = 6, kDepth = 4, kLeaves = 6 * 6 * 6 * 6;
        std::vector<std::atomic<int>> slots(kLeaves);
        RunOnWorker(scheduler, arena, 1, [&](CTask* self) {
            CForkTask* top = quon::NewTaskNode<CForkTask>({self, arena.Get(), quon::kTaskCreateChild}, slots.data(), 0,
                                                          kDepth, kFanOut, &arena, &scheduler, pooled);
            self->counter.store(2);
            quon::PushReadyTask(self->worker, top);
            CTaskScheduler::WaitCounter(self->worker, self, false);
        });
        for (int i = 0; i < kLeaves; ++i) ASSERT_EQ(slots[i].load(), 1) << "leaf " << i << " with " << workers;
        // Pools keep freed task memory for the next fork; Stop hands it all back. The body
        // task raises its done flag before its worker frees it, so its memory may come back a
        // moment after RunOnWorker returns.
        if (!pooled) {
            EXPECT_TRUE(WaitFor([&] { return arena.Used() <= baseline; })) << "every one-shot task was freed";
        }
        scheduler.Stop();
        EXPECT_EQ(arena.Used(), 0u) << "with " << workers << (pooled ? " pooled" : "");
    }
}

class CCountTask final : public CTask {
public:
    explicit CCountTask(std::atomic<int>* slot) : m_slot(slot) {}
    CTask* Execute() override {
        m_slot->fetch_add(1);
        return nullptr;
    }

private:
    std::atomic<int>* m_slot;
};

// One worker forks wide rounds onto its own ring while three others steal from it: the
// owner's pops and the thieves' takes meet at the ring's last task every round.
TEST(TaskSchedulerConcurrency, OwnRingTasksRunExactlyOnceUnderStealing) {
    test::TaskArena arena;
    CTaskScheduler scheduler;
    ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), nullptr, Workers(4), 0));
    constexpr int kRounds = 40, kWidth = 700;
    std::vector<std::atomic<int>> slots(kRounds * kWidth);
    RunOnWorker(scheduler, arena, 1, [&](CTask* self) {
        for (int round = 0; round < kRounds; ++round) {
            self->counter.store(kWidth + 1);
            for (int i = 0; i < kWidth; ++i) {
                CCountTask* task = quon::NewTaskNode<CCountTask>({self, &self->worker->taskPool, quon::kTaskCreateChild},
                                                                 &slots[round * kWidth + i]);
                ASSERT_NE(task, nullptr);
                quon::PushReadyTask(self->worker, task);
            }
            scheduler.WakeTopWorker();
            CTaskScheduler::WaitCounter(self->worker, self, false);
        }
    });
    for (std::size_t i = 0; i < slots.size(); ++i) ASSERT_EQ(slots[i].load(), 1) << i;
    scheduler.Stop();
    EXPECT_EQ(arena.Used(), 0u);
}

TEST(TaskSchedulerConcurrency, TasksPushedFromManyThreadsRunExactlyOnce) {
    test::TaskArena arena;
    CTaskScheduler scheduler;
    ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), nullptr, Workers(4), 0));
    constexpr int kPushers = 4, kPerPusher = 3000;
    std::vector<std::atomic<int>> slots(kPushers * kPerPusher);
    std::vector<std::thread> pushers;
    for (int p = 0; p < kPushers; ++p) {
        pushers.emplace_back([&, p] {
            for (int i = 0; i < kPerPusher; ++i) {
                const int id = p * kPerPusher + i;
                CCountTask* task = quon::NewTaskNode<CCountTask>({nullptr, arena.Get(), 0}, &slots[id]);
                task->priority = 1 + id % 40;
                quon::PushReadyTask(scheduler.GetWorker(static_cast<std::uint32_t>(id) % 4), task);
                if (i % 64 == 0) scheduler.WakeTopWorker();
            }
            scheduler.WakeTopWorker();
        });
    }
    for (auto& pusher : pushers) pusher.join();
    auto allRan = [&] {
        for (auto& slot : slots) {
            if (slot.load() == 0) return false;
        }
        return true;
    };
    ASSERT_TRUE(WaitFor(allRan));
    for (std::size_t i = 0; i < slots.size(); ++i) ASSERT_EQ(slots[i].load(), 1) << i;
    scheduler.Stop();
}

TEST(TaskSchedulerThread, StartMakesDefaultWorkersAndStopEndsThem) {
    test::TaskArena arena;
    const std::uint64_t baseline = arena.Used();
    CTaskScheduler scheduler;
    ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), nullptr, quon::STaskSchedulerParams{}, 99));
    EXPECT_EQ(scheduler.GetWorkerCount(), quon::DefaultTaskWorkerCount(jxgl::GetProcessorCount()));
    EXPECT_EQ(scheduler.GetBasePriority(), 64) << "clamped to 0..64";
    EXPECT_EQ(scheduler.GetWorker(0)->thread->thread->Name(), "QUONTaskScheduler0");
    EXPECT_GE(scheduler.GetWorker(0)->thread->thread->StackSize(), std::size_t{256} * 1024);
    EXPECT_FALSE(scheduler.Start(nullptr, arena.Get(), nullptr, Workers(2), 0)) << "already running";
    ASSERT_TRUE(WaitFor([&] { return (scheduler.GetState() & quon::kSchedulerFinished) != 0; }))
        << "without a graph the first boundary finishes";
    EXPECT_TRUE(scheduler.GetState() & quon::kSchedulerRunning);
    scheduler.Stop();
    EXPECT_EQ(scheduler.GetState(), 0u);
    EXPECT_EQ(scheduler.GetWorkerCount(), 0u);
    EXPECT_EQ(arena.Used(), baseline) << "workers, threads and the root task went back";

    // A second Start begins with clean lists.
    ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), nullptr, Workers(2), 0));
    for (std::uint32_t w = 0; w < 2; ++w) {
        for (std::uint32_t level = 0; level < quon::kTaskLevelCount; ++level) {
            if (w == 0 && level == 0) continue;  // the root task's list
            ASSERT_EQ(scheduler.GetWorker(w)->lists[level].head.load(), nullptr);
        }
    }
    std::atomic<int> slot{0};
    quon::PushReadyTask(scheduler.GetWorker(1), quon::NewTaskNode<CCountTask>({nullptr, arena.Get(), 0}, &slot));
    scheduler.WakeTopWorker();
    ASSERT_TRUE(WaitFor([&] { return slot.load() == 1; }));
    scheduler.Stop();
    EXPECT_EQ(arena.Used(), baseline);
}

TEST(TaskSchedulerThread, StartUndoesEverythingWhenAThreadOrEventCannotBeMade) {
    for (platform::os::OsObjectKind kind : {platform::os::OsObjectKind::Thread, platform::os::OsObjectKind::Event}) {
        test::TaskArena arena;
        const std::uint64_t baseline = arena.Used();
        CTaskScheduler scheduler;
        platform::os::InjectCreationFailures(kind, 1);
        EXPECT_FALSE(scheduler.Start(nullptr, arena.Get(), nullptr, Workers(3), 0));
        platform::os::InjectCreationFailures(kind, 0);
        EXPECT_EQ(arena.Used(), baseline);
        EXPECT_EQ(scheduler.GetWorkerCount(), 0u);
        ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), nullptr, Workers(3), 0)) << "a later Start works";
        scheduler.Stop();
    }
}

TEST(TaskSchedulerThread, StartFailsWithoutMemoryForTheWorkers) {
    alignas(16) static std::byte tiny[4096];
    platform::os::CriticalSection lock;
    jxgl::CLockedMemoryAllocator heap(lock);
    ASSERT_TRUE(heap.Initialize(tiny, sizeof(tiny), 4, 4, 16));
    CTaskScheduler scheduler;
    EXPECT_FALSE(scheduler.Start(nullptr, &heap, nullptr, Workers(8), 0));
    EXPECT_EQ(heap.GetUsedSize(), 0u);
    heap.Detach();
}

TEST(TaskSchedulerThread, QuitWritingZeroStillLetsStopReturn) {
    test::TaskArena arena;
    const std::uint64_t baseline = arena.Used();
    CTaskScheduler scheduler;
    ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), nullptr, Workers(4), 0));
    // Keep the workers busy so some of them are mid-work when the quit lands.
    std::atomic<int> slot{0};
    for (int i = 0; i < 200; ++i) {
        quon::PushReadyTask(scheduler.GetWorker(static_cast<std::uint32_t>(i) % 4),
                            quon::NewTaskNode<CCountTask>({nullptr, arena.Get(), 0}, &slot));
    }
    scheduler.WakeTopWorker();
    scheduler.StateWord().store(0);  // the application's quit
    scheduler.Stop();                // returns: workers that left are counted
    EXPECT_EQ(scheduler.GetWorkerCount(), 0u);
    EXPECT_EQ(slot.load(), 200) << "queued tasks are drained before a worker leaves";
    EXPECT_EQ(arena.Used(), baseline);
}

} // namespace

}  // namespace task_scheduler_test
