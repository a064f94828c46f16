// The task graph on the scheduler: nodes run in order once per frame with 1 and 4 workers,
// parallel branches by depth, graph switches, parking the workers, set-up failure, the graph
// rules (typed cycles refused), per-node timing slots, and the quit that frees the graph.

#include "engine/core/task/task_graph.h"

#include "engine/core/services/frame_meter.h"
#include "engine/core/memory/locked_memory_allocator.h"
#include "engine/core/data/graph/task_graph_types.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/core/object/type_path_hash.h"
#include "platform/os/sync/critical_section.h"
#include "platform/os/system/fault_injection.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/core/task_test_arena.h"
#include "tests/engine/core/wait_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace task_graph_test {

namespace {

using quon::CTaskGraphNode;
using quon::CTaskGraphObject;
using quon::CTaskScheduler;

using test::WaitFor;

// A graph record as the scheduler sees it through the record operations.
struct SFakeRecord {
    CTaskGraphObject graph;
    std::atomic<int> references{1};
    std::atomic<int> setupPolls{0};
    int pollsBeforeReady = 0;
    bool setupFails = false;

    quon::CObjectRecord* AsRecord() { return reinterpret_cast<quon::CObjectRecord*>(this); }
    static SFakeRecord* From(quon::CObjectRecord* record) { return reinterpret_cast<SFakeRecord*>(record); }
};

const quon::STaskGraphRecordOps kFakeOps{
    [](quon::CObjectRecord* record, quon::CTaskContext*, quon::CQuonSystem*) {
        SFakeRecord* fake = SFakeRecord::From(record);
        return fake->setupPolls.fetch_add(1) >= fake->pollsBeforeReady;
    },
    [](quon::CObjectRecord* record) -> CTaskGraphObject* {
        SFakeRecord* fake = SFakeRecord::From(record);
        return fake->setupFails ? nullptr : &fake->graph;
    },
    [](quon::CObjectRecord* record) { SFakeRecord::From(record)->references.fetch_add(1); },
    [](quon::CObjectRecord* record, quon::CQuonSystem*) { SFakeRecord::From(record)->references.fetch_sub(1); },
};

// Records its runs in a shared log; can fork children through its graph task.
class CLogNode final : public quon::ITaskNode {
public:
    CLogNode(int id, std::vector<int>* log, std::mutex* lock) : m_id(id), m_log(log), m_lock(lock) {}
    void Run(quon::CTaskGraphTask* task) override {
        if (forks > 0) Fork(task);
        {
            std::lock_guard<std::mutex> guard(*m_lock);
            m_log->push_back(m_id);
        }
        runs.fetch_add(1);
    }
    std::atomic<int> runs{0};
    std::atomic<int> forkedRuns{0};
    int forks = 0;
    jxgl::IMemoryAllocator* allocator = nullptr;

private:
    class CChild final : public quon::CTask {
    public:
        explicit CChild(std::atomic<int>* count) : m_count(count) {}
        quon::CTask* Execute() override {
            m_count->fetch_add(1);
            return nullptr;
        }

    private:
        std::atomic<int>* m_count;
    };
    void Fork(quon::CTaskGraphTask* task) {
        // The graph task is the join: its counter is free while its node runs.
        task->counter.store(forks + 1);
        for (int i = 0; i < forks; ++i) {
            quon::CTask* child = quon::NewTaskNode<CChild>({task, allocator, quon::kTaskCreateChild}, &forkedRuns);
            quon::PushReadyTask(task->worker, child);
        }
        CTaskScheduler::WaitCounter(task->worker, task, false);
    }

    int m_id;
    std::vector<int>* m_log;
    std::mutex* m_lock;
};

// begin -> nodes[0] -> nodes[1] -> ... -> end, end -> begin.
class ChainGraph {
public:
    ChainGraph(test::TaskArena& arena, int length, int firstId = 1) : m_arena(arena) {
        jxgl::IMemoryAllocator* heap = arena.Get();
        CTaskGraphObject& graph = record.graph;
        CTaskGraphNode* begin = graph.CreateNode(nullptr, 0, 0, heap);
        CTaskGraphNode* previous = begin;
        for (int i = 0; i < length; ++i) {
            objects.push_back(std::make_unique<CLogNode>(firstId + i, &log, &lock));
            objects.back()->allocator = heap;
            CTaskGraphNode* node = graph.CreateNode(objects.back().get(), 0x1000u + static_cast<std::uint32_t>(i), 0, heap);
            graph.LinkNodes(previous, node, heap);
            previous = node;
        }
        CTaskGraphNode* end = graph.CreateNode(nullptr, 0, 0, heap);
        graph.LinkNodes(previous, end, heap);
        graph.LinkNodes(end, begin, heap);
        graph.SetEndNode(end);
    }
    ~ChainGraph() { record.graph.FreeNodes(m_arena.Get(), nullptr, nullptr); }

    std::vector<int> Log() {
        std::lock_guard<std::mutex> guard(lock);
        return log;
    }

    SFakeRecord record;
    std::vector<std::unique_ptr<CLogNode>> objects;
    std::vector<int> log;
    std::mutex lock;

private:
    test::TaskArena& m_arena;
};

class TaskGraphThread : public ::testing::Test {
protected:
    void SetUp() override { m_previous = quon::SetTaskGraphRecordOps(&kFakeOps); }
    void TearDown() override { quon::SetTaskGraphRecordOps(m_previous); }

    static quon::STaskSchedulerParams Workers(std::uint32_t count) {
        quon::STaskSchedulerParams params;
        params.workerCount = count;
        return params;
    }
    static bool Finished(CTaskScheduler& scheduler) {
        return (scheduler.GetState() & quon::kSchedulerFinished) != 0;
    }

private:
    const quon::STaskGraphRecordOps* m_previous = nullptr;
};

TEST_F(TaskGraphThread, ChainRunsInOrderOncePerFrameWithOneAndFourWorkers) {
    for (std::uint32_t workers : {1u, 4u}) {
        test::TaskArena arena;
        ChainGraph chain(arena, 3);
        chain.objects[1]->forks = 5;  // the middle node forks and joins every frame
        const std::uint64_t baseline = arena.Used();
        CTaskScheduler scheduler;
        ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), chain.record.AsRecord(), Workers(workers), 0));
        ASSERT_TRUE(WaitFor([&] { return chain.objects[2]->runs.load() >= 40; }));
        EXPECT_TRUE(CTaskScheduler::IsLoopState(scheduler.GetState()));
        scheduler.SetPendingGraph(nullptr);
        ASSERT_TRUE(WaitFor([&] { return Finished(scheduler); }));
        EXPECT_FALSE(CTaskScheduler::IsLoopState(scheduler.GetState()));
        scheduler.Stop();

        const std::vector<int> log = chain.Log();
        ASSERT_GE(log.size(), 120u);
        ASSERT_EQ(log.size() % 3, 0u) << "the graph stops at a frame boundary";
        for (std::size_t i = 0; i < log.size(); ++i) ASSERT_EQ(log[i], static_cast<int>(i % 3) + 1) << i;
        EXPECT_EQ(chain.objects[1]->forkedRuns.load(), 5 * chain.objects[1]->runs.load());
        EXPECT_EQ(chain.record.references.load(), 0) << "the scheduler let go of the graph";
        EXPECT_EQ(arena.Used(), baseline) << "graph tasks and the root were freed";
    }
}

TEST(TaskGraph, DepthFollowsTheLongestChainPlusBias) {
    test::TaskArena arena;
    std::vector<int> log;
    std::mutex lock;
    CLogNode a(1, &log, &lock), b(2, &log, &lock), c(3, &log, &lock);
    CTaskGraphObject graph;
    jxgl::IMemoryAllocator* heap = arena.Get();
    CTaskGraphNode* begin = graph.CreateNode(nullptr, 0, 0, heap);
    CTaskGraphNode* na = graph.CreateNode(&a, 1, 0, heap);
    CTaskGraphNode* nb = graph.CreateNode(&b, 2, 0, heap);
    CTaskGraphNode* nc = graph.CreateNode(&c, 3, 0, heap);
    CTaskGraphNode* end = graph.CreateNode(nullptr, 0, 0, heap);
    for (auto [from, to] : {std::pair{begin, na}, {begin, nb}, {nb, nc}, {na, end}, {nc, end}, {end, begin}}) {
        ASSERT_TRUE(graph.LinkNodes(from, to, heap));
    }
    ASSERT_TRUE(graph.SetEndNode(end));
    EXPECT_TRUE(graph.Validate());
    EXPECT_EQ(end->GetDepth(), 1);
    EXPECT_EQ(begin->GetDepth(), 1);
    EXPECT_EQ(nc->GetDepth(), 2);
    EXPECT_EQ(nb->GetDepth(), 3) << "the longer chain to the end comes first";
    EXPECT_EQ(na->GetDepth(), 2);
    na->bias = 5;
    EXPECT_EQ(na->GetDepth(), 7);
    EXPECT_FALSE(graph.SetEndNode(na)) << "the end node is untyped";
    EXPECT_EQ(graph.CreateNode(nullptr, 9, 0, heap), nullptr) << "a typed node needs an object";
    graph.FreeNodes(heap, nullptr, nullptr);
    EXPECT_EQ(arena.Used(), 0u);
}

TEST(TaskGraph, GraphsThatBreakTheRulesAreRefused) {
    test::TaskArena arena;
    jxgl::IMemoryAllocator* heap = arena.Get();
    std::vector<int> log;
    std::mutex lock;
    CLogNode x(1, &log, &lock), y(2, &log, &lock);
    enum Shape { kValid, kTypedCycle, kUntypedInTheMiddle, kTypedWithoutPredecessor, kNotReachingEnd, kNoEnd };
    for (Shape shape : {kValid, kTypedCycle, kUntypedInTheMiddle, kTypedWithoutPredecessor, kNotReachingEnd, kNoEnd}) {
        CTaskGraphObject graph;
        CTaskGraphNode* begin = graph.CreateNode(nullptr, 0, 0, heap);
        CTaskGraphNode* a = graph.CreateNode(&x, 1, 0, heap);
        CTaskGraphNode* b = graph.CreateNode(&y, 2, 0, heap);
        CTaskGraphNode* end = graph.CreateNode(nullptr, 0, 0, heap);
        graph.LinkNodes(end, begin, heap);
        if (shape != kTypedWithoutPredecessor) graph.LinkNodes(begin, a, heap);
        graph.LinkNodes(a, b, heap);
        if (shape != kNotReachingEnd) graph.LinkNodes(b, end, heap);
        if (shape == kTypedCycle) graph.LinkNodes(b, a, heap);
        if (shape == kUntypedInTheMiddle) {
            CTaskGraphNode* middle = graph.CreateNode(nullptr, 0, 0, heap);
            graph.LinkNodes(a, middle, heap);
            graph.LinkNodes(middle, end, heap);
        }
        if (shape == kTypedWithoutPredecessor) graph.LinkNodes(a, end, heap);
        if (shape != kNoEnd) graph.SetEndNode(end);
        EXPECT_EQ(graph.Validate(), shape == kValid) << "shape " << shape;
        graph.FreeNodes(heap, nullptr, nullptr);
    }
}

TEST_F(TaskGraphThread, RefusedOrFailedGraphFinishesTheSchedulerAndIsReleased) {
    for (bool cycle : {false, true}) {
        test::TaskArena arena;
        ChainGraph chain(arena, 2);
        if (cycle) {
            // A typed cycle: the second node leads back to the first.
            CTaskGraphNode* second = chain.record.graph.GetFirstNode()->next;
            CTaskGraphNode* first = second->next;
            ASSERT_TRUE(chain.record.graph.LinkNodes(second, first, arena.Get()));
        } else {
            chain.record.setupFails = true;
        }
        chain.record.pollsBeforeReady = 3;
        CTaskScheduler scheduler;
        ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), chain.record.AsRecord(), Workers(2), 0));
        ASSERT_TRUE(WaitFor([&] { return Finished(scheduler); }));
        EXPECT_GE(chain.record.setupPolls.load(), 4) << "set-up is polled until ready";
        scheduler.Stop();
        EXPECT_TRUE(chain.Log().empty());
        EXPECT_EQ(chain.record.references.load(), 0);
    }
}

// Every way Start can fail leaves the caller's reference to the graph with the caller (so its
// release is the caller's, exactly once), and a scheduler that already runs keeps its own graph.
TEST_F(TaskGraphThread, FailedStartLeavesTheGraphReferenceWithTheCaller) {
    enum class Failure { Thread, Event, NoMemory, AlreadyRunning };
    for (Failure failure : {Failure::Thread, Failure::Event, Failure::NoMemory, Failure::AlreadyRunning}) {
        SCOPED_TRACE(static_cast<int>(failure));
        test::TaskArena arena;
        ChainGraph chain(arena, 1);
        ChainGraph running(arena, 1, 2);
        alignas(16) static std::byte tiny[4096];
        platform::os::CriticalSection lock;
        jxgl::CLockedMemoryAllocator heap(lock);
        ASSERT_TRUE(heap.Initialize(tiny, sizeof(tiny), 4, 4, 16));
        jxgl::IMemoryAllocator* allocator = failure == Failure::NoMemory ? &heap : arena.Get();

        CTaskScheduler scheduler;
        if (failure == Failure::AlreadyRunning) {
            ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), running.record.AsRecord(), Workers(2), 0));
            ASSERT_TRUE(WaitFor([&] { return running.objects[0]->runs.load() >= 2; }));
        }
        if (failure == Failure::Thread) platform::os::InjectCreationFailures(platform::os::OsObjectKind::Thread, 1);
        if (failure == Failure::Event) platform::os::InjectCreationFailures(platform::os::OsObjectKind::Event, 1);
        EXPECT_FALSE(scheduler.Start(nullptr, allocator, chain.record.AsRecord(), Workers(8), 0));
        platform::os::InjectCreationFailures(platform::os::OsObjectKind::Thread, 0);
        platform::os::InjectCreationFailures(platform::os::OsObjectKind::Event, 0);
        EXPECT_EQ(chain.record.references.load(), 1) << "the caller still holds its reference";
        EXPECT_EQ(heap.GetUsedSize(), 0u);

        if (failure == Failure::AlreadyRunning) {
            EXPECT_EQ(scheduler.GetCurrentGraph(), running.record.AsRecord()) << "the running graph is untouched";
            scheduler.SetPendingGraph(nullptr);
            ASSERT_TRUE(WaitFor([&] { return Finished(scheduler); }));
            scheduler.Stop();
            EXPECT_EQ(running.record.references.load(), 0);
        } else {
            EXPECT_EQ(scheduler.GetWorkerCount(), 0u);
            // The reference can still be handed over: a later Start takes it and releases it.
            ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), chain.record.AsRecord(), Workers(2), 0));
            ASSERT_TRUE(WaitFor([&] { return chain.objects[0]->runs.load() >= 2; }));
            scheduler.SetPendingGraph(nullptr);
            ASSERT_TRUE(WaitFor([&] { return Finished(scheduler); }));
            scheduler.Stop();
            EXPECT_EQ(chain.record.references.load(), 0);
        }
        heap.Detach();
    }
}

TEST_F(TaskGraphThread, PendingGraphTakesOverAtTheNextBoundary) {
    test::TaskArena arena;
    ChainGraph first(arena, 1, 1);
    ChainGraph second(arena, 1, 2);
    CTaskScheduler scheduler;
    ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), first.record.AsRecord(), Workers(4), 0));
    ASSERT_TRUE(WaitFor([&] { return first.objects[0]->runs.load() >= 5; }));

    first.record.references.fetch_add(1);  // setting the running graph again changes nothing
    scheduler.SetPendingGraph(first.record.AsRecord());
    const int before = first.objects[0]->runs.load();
    ASSERT_TRUE(WaitFor([&] { return first.objects[0]->runs.load() >= before + 5; }));
    EXPECT_EQ(first.record.references.load(), 2) << "current and pending each hold one";

    scheduler.SetPendingGraph(second.record.AsRecord());  // the record's own reference passes
    ASSERT_TRUE(WaitFor([&] { return second.objects[0]->runs.load() >= 5; }));
    const int firstRuns = first.objects[0]->runs.load();
    ASSERT_TRUE(WaitFor([&] { return second.objects[0]->runs.load() >= 15; }));
    EXPECT_EQ(first.objects[0]->runs.load(), firstRuns) << "the old graph no longer runs";
    EXPECT_EQ(first.record.references.load(), 0) << "the old graph was released";
    EXPECT_EQ(scheduler.GetCurrentGraph(), second.record.AsRecord());

    scheduler.SetPendingGraph(nullptr);
    ASSERT_TRUE(WaitFor([&] { return Finished(scheduler); }));
    scheduler.Stop();
    EXPECT_EQ(second.record.references.load(), 0);
}

TEST_F(TaskGraphThread, PauseParksTheWorkersAndEndRequestStopsTheGraph) {
    test::TaskArena arena;
    ChainGraph chain(arena, 2);
    std::atomic<std::uint32_t> system{0};
    CTaskScheduler scheduler;
    scheduler.SetSystemStateWord(&system);
    ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), chain.record.AsRecord(), Workers(4), 0));
    ASSERT_TRUE(WaitFor([&] { return chain.objects[1]->runs.load() >= 3; }));

    for (int round = 0; round < 2; ++round) {
        system.fetch_or(quon::kSystemStateFramePause);
        ASSERT_TRUE(WaitFor([&] { return (scheduler.GetState() & quon::kSchedulerPaused) != 0; }));
        EXPECT_GE(scheduler.GetIdleCount(), 3) << "every worker but the root's is parked";
        const int parked = chain.objects[1]->runs.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(chain.objects[1]->runs.load(), parked) << "no frame runs while paused";
        EXPECT_EQ(chain.objects[0]->runs.load(), parked) << "paused at a frame boundary";
        if (round == 0) {
            system.fetch_and(~quon::kSystemStateFramePause);
            ASSERT_TRUE(WaitFor([&] { return chain.objects[1]->runs.load() >= parked + 3; }));
            EXPECT_EQ(scheduler.GetState() & (quon::kSchedulerPaused | quon::kSchedulerPauseRequested), 0u);
        } else {
            system.fetch_or(quon::kSystemStateEndGraph);  // during the pause: ends the graph
            ASSERT_TRUE(WaitFor([&] { return Finished(scheduler); }));
        }
    }
    scheduler.Stop();
    EXPECT_EQ(chain.record.references.load(), 0);
}

// Notes the priority of the graph task that runs it.
class CPriorityNode final : public quon::ITaskNode {
public:
    void Run(quon::CTaskGraphTask* task) override { seen.store(task->priority); }
    std::atomic<int> seen{0};
};

TEST_F(TaskGraphThread, GraphTaskPriorityIsTheBasePlusTheDepthValidateComputesWithTheBias) {
    test::TaskArena arena;
    SFakeRecord record;
    CPriorityNode a, b;
    jxgl::IMemoryAllocator* heap = arena.Get();
    CTaskGraphObject& graph = record.graph;
    // begin -> a -> b -> end; b's depth is max(2, 1 + 1) + 3 = 5, a's max(2, 1 + 5) + 2 = 8.
    CTaskGraphNode* begin = graph.CreateNode(nullptr, 0, 0, heap);
    CTaskGraphNode* na = graph.CreateNode(&a, 1, 2, heap);
    CTaskGraphNode* nb = graph.CreateNode(&b, 2, 3, heap);
    CTaskGraphNode* end = graph.CreateNode(nullptr, 0, 0, heap);
    for (auto [from, to] : {std::pair{begin, na}, {na, nb}, {nb, end}, {end, begin}}) {
        ASSERT_TRUE(graph.LinkNodes(from, to, heap));
    }
    ASSERT_TRUE(graph.SetEndNode(end));
    ASSERT_TRUE(graph.Validate());
    EXPECT_EQ(nb->depth, 5);
    EXPECT_EQ(na->depth, 8);

    CTaskScheduler scheduler;
    ASSERT_TRUE(scheduler.Start(nullptr, heap, record.AsRecord(), Workers(2), 7));
    ASSERT_TRUE(WaitFor([&] { return a.seen.load() != 0 && b.seen.load() != 0; }));
    EXPECT_EQ(b.seen.load(), 7 + 5);
    EXPECT_EQ(a.seen.load(), 7 + 8) << "a node earlier in the frame runs first";
    scheduler.SetPendingGraph(nullptr);
    ASSERT_TRUE(WaitFor([&] { return Finished(scheduler); }));
    scheduler.Stop();
    graph.FreeNodes(heap, nullptr, nullptr);
}

// Runs on a worker until released, standing for a long task outside the graph.
class CBusyTask final : public quon::CTask {
public:
    CBusyTask(std::atomic<bool>* started, std::atomic<bool>* release) : m_started(started), m_release(release) {}
    quon::CTask* Execute() override {
        m_started->store(true);
        while (!m_release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return nullptr;
    }

private:
    std::atomic<bool>* m_started;
    std::atomic<bool>* m_release;
};

TEST_F(TaskGraphThread, PauseWaitsForABusyWorkerToPark) {
    test::TaskArena arena;
    ChainGraph chain(arena, 2);
    std::atomic<std::uint32_t> system{0};
    CTaskScheduler scheduler;
    scheduler.SetSystemStateWord(&system);
    // Graph tasks run at 5 and up; the busy task's priority 1 keeps the root's helping off it.
    ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), chain.record.AsRecord(), Workers(4), 5));
    ASSERT_TRUE(WaitFor([&] { return chain.objects[1]->runs.load() >= 3; }));

    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    quon::PushReadyTask(scheduler.GetWorker(1), quon::NewTaskNode<CBusyTask>({nullptr, arena.Get(), 0}, &started, &release));
    scheduler.WakeTopWorker();
    ASSERT_TRUE(WaitFor([&] { return started.load(); }));

    system.fetch_or(quon::kSystemStateFramePause);
    ASSERT_TRUE(WaitFor([&] { return (scheduler.GetState() & quon::kSchedulerPauseRequested) != 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(scheduler.GetState() & quon::kSchedulerPaused, 0u) << "a worker is still busy";
    release = true;
    ASSERT_TRUE(WaitFor([&] { return (scheduler.GetState() & quon::kSchedulerPaused) != 0; }));
    EXPECT_GE(scheduler.GetIdleCount(), 3);

    system.fetch_or(quon::kSystemStateEndGraph);
    ASSERT_TRUE(WaitFor([&] { return Finished(scheduler); }));
    scheduler.Stop();
    EXPECT_EQ(chain.record.references.load(), 0);
}

TEST_F(TaskGraphThread, QuitWritingZeroStopsTheGraphAndFreesItsTasks) {
    test::TaskArena arena;
    ChainGraph chain(arena, 4);
    const std::uint64_t baseline = arena.Used();
    CTaskScheduler scheduler;
    ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), chain.record.AsRecord(), Workers(4), 0));
    ASSERT_TRUE(WaitFor([&] { return chain.objects[3]->runs.load() >= 3; }));
    scheduler.StateWord().store(0);  // the application's quit
    EXPECT_FALSE(CTaskScheduler::IsLoopState(scheduler.GetState()));
    scheduler.Stop();  // must return although workers leave instead of going idle
    EXPECT_EQ(chain.record.references.load(), 0);
    EXPECT_EQ(arena.Used(), baseline);
    const std::vector<int> log = chain.Log();
    EXPECT_EQ(log.size() % 4, 0u) << "the graph stopped at a frame boundary";
}

TEST_F(TaskGraphThread, ProfileSlotsTimeTheirNodes) {
    test::TaskArena arena;
    ChainGraph chain(arena, 3);
    quon::CFrameMeter meters[2];
    EXPECT_EQ(chain.record.graph.AssignProfileSlots(meters, 2, 1000), 2u);
    EXPECT_STREQ(meters[0].GetName(), "UnknownTaskNode");
    EXPECT_EQ(meters[1].GetUnit(), 1000u);
    CTaskScheduler scheduler;
    ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), chain.record.AsRecord(), Workers(2), 0));
    ASSERT_TRUE(WaitFor([&] { return chain.objects[2]->runs.load() >= 5; }));
    scheduler.SetPendingGraph(nullptr);
    ASSERT_TRUE(WaitFor([&] { return Finished(scheduler); }));
    scheduler.Stop();
    // The list is newest first: the end node and the last typed node got the two slots.
    EXPECT_EQ(meters[0].GetCount(), 0u) << "the end node has no object to time";
    EXPECT_EQ(meters[1].GetCount(), static_cast<std::uint64_t>(chain.objects[2]->runs.load()));
}

TEST(TaskGraphTypes, EmptyNodeTypesAnswerTheirPathsAndMakeNodesThatDoNothing) {
    test::QuonSystemFixture fixture;
    const struct {
        quon::CEmptyTaskNodeTypeInfo* type;
        const char* path;
        const char* name;
        std::uint32_t hash;
    } cases[] = {
        {quon::GetEmptyTaskNodeTypeInfo(), "TypeInfo::TaskNode::System::Empty", "Empty", 0x4CA4C271u},
        {quon::GetBeginEmptyTaskNodeTypeInfo(), "TypeInfo::TaskNode::System::BeginEmpty", "BeginEmpty", 0xBCAACB02u},
        {quon::GetEndEmptyTaskNodeTypeInfo(), "TypeInfo::TaskNode::System::EndEmpty", "EndEmpty", 0xFCFE3E10u},
    };
    EXPECT_EQ(quon::TypePathHash("TypeInfo::TaskNode::System"), quon::kTaskNodeSystemTypeHash);
    jxgl::IMemoryAllocator* heap = fixture.system->GetMainAllocator();
    for (const auto& c : cases) {
        EXPECT_EQ(c.type->GetHash(), c.hash) << c.path;
        EXPECT_EQ(quon::TypePathHash(c.path), c.hash) << c.path;
        const char* name = nullptr;
        EXPECT_STREQ(*c.type->GetName(&name), c.name);
        EXPECT_EQ(c.type->GetParentCount(), 1u);
        EXPECT_EQ(c.type->GetParentHash(0), quon::kTaskNodeSystemTypeHash);
        quon::PropertyDescriptor descriptor;
        EXPECT_EQ(c.type->GetDescriptors(&descriptor, 1, 0), 0u);

        const std::uint64_t used = heap->GetUsedSize();
        quon::ITaskNode* node = c.type->CreateNode(nullptr, fixture.system.get(), nullptr, 1);
        ASSERT_NE(node, nullptr);
        std::uint8_t error = 0;
        EXPECT_TRUE(node->SetupStep(nullptr, fixture.system.get(), &error));
        node->Run(nullptr);
        c.type->DestroyNode(nullptr, fixture.system.get(), node);
        EXPECT_EQ(heap->GetUsedSize(), used);
        EXPECT_EQ(c.type->CreateNode(nullptr, fixture.system.get(), nullptr, 2), nullptr) << "kind 2 has no heap here";
    }
}

// A graph object type whose instance is a code-built chain: begin -> counting node -> end.
class CCodeGraphType final : public test::TestType {
public:
    CCodeGraphType() : TestType("CodeGraph", quon::TypePathHash("TypeInfo::Object::CodeGraph"), {quon::kObjectTypeHash}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem* system, quon::CObjectRecord* record,
                const quon::PropertyValueList*) override {
        ++creates;
        jxgl::IMemoryAllocator* heap = system->GetMainAllocator();
        auto* graph = new CTaskGraphObject();
        CTaskGraphNode* begin = graph->CreateNode(nullptr, 0, 0, heap);
        CTaskGraphNode* work = graph->CreateNode(&counter, 0x77u, 0, heap);
        CTaskGraphNode* end = graph->CreateNode(nullptr, 0, 0, heap);
        graph->LinkNodes(begin, work, heap);
        graph->LinkNodes(work, end, heap);
        graph->LinkNodes(end, begin, heap);
        graph->SetEndNode(end);
        record->instance = graph;
        m_heap = heap;
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord* record) override {
        ++destroys;
        auto* graph = static_cast<CTaskGraphObject*>(record->instance);
        graph->FreeNodes(m_heap, nullptr, nullptr);
        delete graph;
        record->instance = nullptr;
    }

    class CCounter final : public quon::ITaskNode {
    public:
        void Run(quon::CTaskGraphTask* task) override {
            const int run = runs.fetch_add(1) + 1;
            if (onRun) onRun(task, run);
        }
        std::atomic<int> runs{0};
        std::function<void(quon::CTaskGraphTask*, int)> onRun;
    } counter;

private:
    jxgl::IMemoryAllocator* m_heap = nullptr;
};

TEST(TaskGraphRecordThread, ObjectRecordGraphRunsAndIsDestroyedWhenTheSchedulerLetsGo) {
    CCodeGraphType graphType;  // outlives the fixture's shutdown
    test::QuonSystemFixture fixture;
    fixture.Register({&fixture.root, &fixture.object, &graphType});
    quon::CQuonSystem* system = fixture.system.get();
    quon::CObjectRecord* record = system->CreateObject(nullptr, &graphType, nullptr, 0);
    ASSERT_NE(record, nullptr);
    const std::uint64_t used = system->GetMainAllocator()->GetUsedSize();

    CTaskScheduler scheduler;
    quon::STaskSchedulerParams params;
    params.workerCount = 2;
    ASSERT_TRUE(scheduler.Start(system, system->GetMainAllocator(), record, params, 0));  // the reference passes
    ASSERT_TRUE(WaitFor([&] { return graphType.counter.runs.load() >= 10; }));
    EXPECT_EQ(record->GetUserCount(), 2u) << "pending and current slots";
    scheduler.SetPendingGraph(nullptr);
    ASSERT_TRUE(WaitFor([&] { return (scheduler.GetState() & quon::kSchedulerFinished) != 0; }));
    scheduler.Stop();
    EXPECT_EQ(graphType.destroys.load(), 1) << "the last release destroyed the graph";
    EXPECT_LT(system->GetMainAllocator()->GetUsedSize(), used) << "and freed its record";
}

// A node of the running graph names the next graph by its object name: an unknown name changes
// nothing, the registered one takes over at the boundary and the old graph is let go; outside
// a scheduler task the call is refused.
TEST(TaskGraphRecordThread, SetNextTaskGraphSwitchesToTheNamedObjectFromATask) {
    CCodeGraphType graphType;  // outlives the fixture's shutdown
    test::QuonSystemFixture fixture;
    fixture.Register({&fixture.root, &fixture.object, &graphType});
    quon::CQuonSystem* system = fixture.system.get();
    quon::CObjectRecord* first = system->CreateObject(nullptr, &graphType, nullptr, 0);
    quon::CObjectRecord* second = system->CreateObject(nullptr, &graphType, nullptr, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::uint32_t name = quon::TypePathHash("NextGraph");
    quon::CObjectHandle handle;
    handle.target = second;
    ASSERT_TRUE(quon::RegisterObjectName(system, nullptr, name, &handle));
    EXPECT_FALSE(quon::SetNextTaskGraph(nullptr, system, name)) << "not from a task";

    std::atomic<int> unknownAnswer{-1};
    std::atomic<int> namedAnswer{-1};
    std::atomic<bool> pendingKeptOnUnknown{false};
    CTaskScheduler* running = nullptr;
    graphType.counter.onRun = [&](quon::CTaskGraphTask* task, int run) {
        if (run != 5) return;
        unknownAnswer = quon::SetNextTaskGraph(task, system, quon::TypePathHash("NoSuchGraph")) ? 1 : 0;
        pendingKeptOnUnknown = running->GetCurrentGraph() == first;
        namedAnswer = quon::SetNextTaskGraph(task, system, name) ? 1 : 0;
    };
    CTaskScheduler scheduler;
    running = &scheduler;
    quon::STaskSchedulerParams params;
    params.workerCount = 2;
    ASSERT_TRUE(scheduler.Start(system, system->GetMainAllocator(), first, params, 0));
    ASSERT_TRUE(WaitFor([&] { return graphType.counter.runs.load() >= 10; }));
    EXPECT_EQ(unknownAnswer.load(), 1);
    EXPECT_TRUE(pendingKeptOnUnknown.load());
    EXPECT_EQ(namedAnswer.load(), 1);
    EXPECT_EQ(scheduler.GetCurrentGraph(), second);
    EXPECT_EQ(graphType.destroys.load(), 1) << "the first graph was let go and destroyed";
    EXPECT_EQ(second->GetUserCount(), 3u) << "our creation reference, the pending and the current slot";

    scheduler.SetPendingGraph(nullptr);
    ASSERT_TRUE(WaitFor([&] { return (scheduler.GetState() & quon::kSchedulerFinished) != 0; }));
    scheduler.Stop();
    EXPECT_EQ(second->GetUserCount(), 1u);
    second->Release(nullptr, system);
    EXPECT_EQ(graphType.destroys.load(), 2);
}

} // namespace

}  // namespace task_graph_test
