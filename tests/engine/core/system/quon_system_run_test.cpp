// The main loop on a real task scheduler with a tiny frame graph whose one node builds a render
// job and runs the render side's frame boundary: turning, kicking and stopping (by the quit and
// by the graph's end), idle turns, the renderer rebuild with the graph paused, the phase
// refusals and the graph-creation failures.

#include "engine/core/system/quon_system_run.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/object/object_record.h"
#include "engine/core/task/task_graph.h"
#include "engine/core/task/task_scheduler.h"
#include "platform/os/system/fault_injection.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/core/render_job_fakes.h"
#include "tests/engine/core/task_test_arena.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace quon_system_run_test {

namespace {

using quon::CMainLoop;
using quon::CTaskGraphNode;
using quon::CTaskGraphObject;

// A task graph record as the scheduler sees it through the record operations.
struct SFakeTaskRecord {
    CTaskGraphObject graph;
    std::atomic<int> references{1};

    quon::CObjectRecord* AsRecord() { return reinterpret_cast<quon::CObjectRecord*>(this); }
    static SFakeTaskRecord* From(quon::CObjectRecord* record) { return reinterpret_cast<SFakeTaskRecord*>(record); }
};

const quon::STaskGraphRecordOps kTaskRecordOps{
    [](quon::CObjectRecord*, quon::CTaskContext*, quon::CQuonSystem*) { return true; },
    [](quon::CObjectRecord* record) -> CTaskGraphObject* { return &SFakeTaskRecord::From(record)->graph; },
    [](quon::CObjectRecord* record) { SFakeTaskRecord::From(record)->references.fetch_add(1); },
    [](quon::CObjectRecord* record, quon::CQuonSystem*) { SFakeTaskRecord::From(record)->references.fetch_sub(1); },
};

// What the loop's createTaskGraph answers, and how often it was asked.
SFakeTaskRecord* g_nextTaskGraph = nullptr;
std::atomic<int> g_taskGraphCreations{0};

quon::CObjectRecord* CreateFakeTaskGraph(quon::CQuonSystem*, std::uint32_t) {
    g_taskGraphCreations.fetch_add(1);
    return g_nextTaskGraph != nullptr ? g_nextTaskGraph->AsRecord() : nullptr;
}

// 1 ms sleeps of the loop's thread while the counted loop turns; every sleep still sleeps.
std::atomic<const CMainLoop*> g_countedLoop{nullptr};
std::atomic<int> g_loopSleeps{0};
std::thread::id g_loopThread;

void CountingSleep(std::uint32_t milliseconds) {
    const CMainLoop* loop = g_countedLoop.load();
    if (milliseconds == 1 && loop != nullptr && loop->IsTurning() && std::this_thread::get_id() == g_loopThread) {
        g_loopSleeps++;
    }
    if (milliseconds == 0) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The frame node: each frame builds a job of the render graph, then the render boundary.
class CRenderFrameNode final : public quon::ITaskNode {
public:
    CRenderFrameNode(CMainLoop& loop, quon::CObjectRecord* renderGraph) : m_loop(loop), m_renderGraph(renderGraph) {}
    void Run(quon::CTaskGraphTask* task) override {
        if (handsOver.load()) {
            m_loop.HandOver().SetBuildingFrame(task, m_renderGraph);
            m_loop.HandOver().SwitchRenderGraph(task, nullptr);
        }
        runs.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::microseconds(500));  // a frame's work
    }
    std::atomic<int> runs{0};
    std::atomic<bool> handsOver{true};  ///< false: a graph with no render boundary

private:
    CMainLoop& m_loop;
    quon::CObjectRecord* m_renderGraph;
};

// Calls a test's function at every frame step (on the loop's thread).
class CStepCallback final : public quon::IFrameCallback {
public:
    void OnFrameStep(quon::CQuonSystem*) override {
        steps.fetch_add(1);
        if (onStep) onStep();
    }
    std::function<void()> onStep;
    std::atomic<int> steps{0};
};

// An object type whose object rebuilds renderer resources; it notes whether the frame graph
// stood still meanwhile.
class COwnerType final : public test::TestType, public quon::IRendererResourceOwnerType {
public:
    COwnerType() : test::TestType("Owner", quon::TypePathHash("TypeInfo::Object::Owner"), {quon::kObjectTypeHash}) {}
    void RebuildRendererResources(quon::CObjectRecord*, quon::CQuonSystem* system) override {
        pauseRequested = (system->GetState() & quon::kStatePauseRequested) != 0;
        const int before = frameRuns != nullptr ? frameRuns->load() : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        graphStoodStill = frameRuns != nullptr && frameRuns->load() == before;
        runsAtRebuild = before;
        rebuilds.fetch_add(1);
    }
    std::atomic<int>* frameRuns = nullptr;
    std::atomic<int> rebuilds{0};
    std::atomic<int> runsAtRebuild{0};
    bool pauseRequested = false;
    bool graphStoodStill = false;
};

// Counts the calls the loop's end makes on the sound scene manager, and what the renderer
// had done by then.
class CCountingSoundScene final : public quon::CSoundSceneManagerBase {
public:
    explicit CCountingSoundScene(const test::FakeFrameRenderer& renderer) : m_renderer(renderer) {}
    void OnMainLoopEnded(quon::CQuonSystem* system) override {
        lastSystem = system;
        frameObjectReleasesBefore = m_renderer.frameObjectReleases.load();
        loopEnds.fetch_add(1);
    }
    std::atomic<int> loopEnds{0};
    quon::CQuonSystem* lastSystem = nullptr;
    int frameObjectReleasesBefore = -1;

private:
    const test::FakeFrameRenderer& m_renderer;
};

class QuonSystemRunThread : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousOps = quon::SetTaskGraphRecordOps(&kTaskRecordOps);
        m_previousSleep = quon::SetSleepFunction(&CountingSleep);
        g_nextTaskGraph = &taskGraph;
        g_taskGraphCreations = 0;
        g_loopSleeps = 0;
        test::FakeRenderGraphOps::next = &renderGraph;
        // begin -> frame node -> end, end -> begin.
        jxgl::IMemoryAllocator* heap = arena.Get();
        CTaskGraphNode* begin = taskGraph.graph.CreateNode(nullptr, 0, 0, heap);
        CTaskGraphNode* work = taskGraph.graph.CreateNode(&frameNode, 0x1000u, 0, heap);
        CTaskGraphNode* end = taskGraph.graph.CreateNode(nullptr, 0, 0, heap);
        taskGraph.graph.LinkNodes(begin, work, heap);
        taskGraph.graph.LinkNodes(work, end, heap);
        taskGraph.graph.LinkNodes(end, begin, heap);
        taskGraph.graph.SetEndNode(end);

        params.createTaskGraph = &CreateFakeTaskGraph;
        params.schedulerAllocator = arena.Get();
        params.scheduler.workerCount = 2;
        params.frameCallback = &callback;
    }
    void TearDown() override {
        g_countedLoop = nullptr;
        g_nextTaskGraph = nullptr;
        taskGraph.graph.FreeNodes(arena.Get(), nullptr, nullptr);
        quon::SetSleepFunction(m_previousSleep);
        quon::SetTaskGraphRecordOps(m_previousOps);
    }

    // Runs the loop on this thread with a watchdog that quits it after 30 s.
    void RunLoop() {
        g_loopThread = std::this_thread::get_id();
        std::atomic<bool> returned{false};
        std::thread watchdog([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!returned.load() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (!returned.load()) {
                timedOut = true;
                loop.Quit();
            }
        });
        fixture.system->Run(params);
        returned = true;
        watchdog.join();
    }
    std::uint32_t State() { return fixture.system->GetState(); }

    test::FakeRenderGraphOps renderOps;
    test::TaskArena arena;
    test::FakeFrameRenderer renderer;
    CCountingSoundScene soundScene{renderer};
    COwnerType ownerType;  // outlives the fixture's shutdown
    test::QuonSystemFixture fixture{0, &renderer, &soundScene};
    test::FakeRenderGraph renderGraph;
    SFakeTaskRecord taskGraph;
    CMainLoop& loop = fixture.system->MainLoop();  // the system's own loop: Run goes through it
    CRenderFrameNode frameNode{loop, renderGraph.AsRecord()};
    CStepCallback callback;
    quon::SMainLoopParams params;
    bool timedOut = false;

private:
    const quon::STaskGraphRecordOps* m_previousOps = nullptr;
    quon::SleepFunction m_previousSleep = nullptr;
};

// State bits that must all be clear once Run has returned.
constexpr std::uint32_t kRunBits = quon::kStateMainLoopEntered | quon::kStateRunning | quon::kStateStopping |
                                   quon::kStatePauseRequested | quon::kStateRebuildRequested |
                                   quon::kStateRebuildPause | quon::kSystemStateEndGraph | quon::kStateFrameHandOverLock |
                                   quon::kStateKickLock | quon::kStatePauseLock | quon::kStateSchedulerLock;

TEST_F(QuonSystemRunThread, LoopTurnsKicksJobsAndStopsWhenTheSchedulerLeavesRunning) {
    for (const bool byQuit : {true, false}) {
        SCOPED_TRACE(byQuit ? "quit writes 0" : "graph end request");
        renderGraph.references = 1;
        taskGraph.references = 1;
        const std::size_t kicksBefore = renderer.KickCount();
        callback.onStep = [&] {
            int jobKicks = 0;
            for (const test::SKick& kick : renderer.Kicks()) jobKicks += kick.job != nullptr ? 1 : 0;
            if (jobKicks < 5 * (byQuit ? 1 : 2)) return;
            if (byQuit) loop.Quit();
            else fixture.system->StateWord().fetch_or(quon::kSystemStateEndGraph);
        };
        RunLoop();
        ASSERT_FALSE(timedOut);
        EXPECT_FALSE(loop.IsTurning());

        const std::vector<test::SKick> kicks = renderer.Kicks();
        int withJob = 0;
        for (std::size_t i = kicksBefore; i < kicks.size(); ++i) {
            EXPECT_EQ(kicks[i].source, &renderGraph);
            if (kicks[i].job == nullptr) continue;
            ++withJob;
            EXPECT_EQ(kicks[i].job->GetSerial(), kicks[i].serial) << "a job goes out for the frame it was built for";
        }
        EXPECT_GE(withJob, 5);
        EXPECT_GE(loop.FrameKick().GetFrameSteps(), static_cast<std::uint64_t>(withJob)) << "every kick runs a frame step";
        EXPECT_EQ(State() & kRunBits, 0u);
        EXPECT_EQ(renderGraph.references.load(), 0) << "the run's render graph is released";
        EXPECT_EQ(taskGraph.references.load(), 0) << "the scheduler let the task graph go";
        EXPECT_EQ(renderGraph.JobsNotReleasedOnce(), 0) << "every job released exactly once";
        EXPECT_EQ(soundScene.frameObjectReleasesBefore, renderer.frameObjectReleases.load())
            << "the sound scene hears of the end after the renderer let its frame objects go";
    }
    EXPECT_EQ(renderer.frameObjectReleases.load(), 2);
    EXPECT_EQ(soundScene.loopEnds.load(), 2) << "once per run";
    EXPECT_EQ(soundScene.lastSystem, fixture.system.get());
}

TEST_F(QuonSystemRunThread, ProfilingFlagsAreTheSystemsForTheRunOnly) {
    const std::uint32_t before = quon::kConfigAcceptForeignRecords;
    fixture.system->SetConfigFlags(before);
    params.taskProfiling = true;
    params.renderProfiling = true;
    std::uint32_t during = 0;
    callback.onStep = [&] {
        during = fixture.system->GetConfigFlags();
        loop.Quit();
    };
    RunLoop();
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(during, before | quon::kConfigTaskProfiling | quon::kConfigRenderProfiling);
    EXPECT_EQ(loop.HandOver().GetConfigFlags(), fixture.system->GetConfigFlags()) << "one set of flags";
    EXPECT_EQ(fixture.system->GetConfigFlags(), before) << "restored when the run ends";
    EXPECT_EQ(renderGraph.profilerRegistrations.load(), 1) << "render profiling reached the hand-over";
}

// A resource worker index of 0 or more gives the run a resource service task on the kick worker
// (the last one), made from the scheduler's arena and freed before the scheduler stops; -1 runs
// without one.
TEST_F(QuonSystemRunThread, FrameKickHoldsAServiceTaskOnlyWhenAResourceWorkerIsAskedFor) {
    for (const std::int32_t resourceWorker : {0, -1}) {
        SCOPED_TRACE(resourceWorker);
        renderGraph.references = 1;
        taskGraph.references = 1;
        params.resourceWorkerIndex = resourceWorker;
        const std::uint64_t baseline = arena.Used();
        bool during = false;
        int steps = 0;
        callback.onStep = [&] {
            during = loop.FrameKick().HasServiceTask();
            if (++steps == 3) loop.Quit();
        };
        RunLoop();
        ASSERT_FALSE(timedOut);
        EXPECT_EQ(during, resourceWorker >= 0);
        EXPECT_FALSE(loop.FrameKick().HasServiceTask()) << "the task went with the run";
        EXPECT_EQ(loop.FrameKick().GetKickWorker(), params.scheduler.workerCount - 1);
        EXPECT_EQ(arena.Used(), baseline) << "its memory went back to the scheduler's arena";
        EXPECT_EQ(State() & kRunBits, 0u);
    }
}

TEST_F(QuonSystemRunThread, IdleTurnsSleepAndEverySixteenthRunsAFrameStep) {
    renderer.lockFree = false;  // the render lock is never had: nothing is ever kicked
    callback.onStep = [&] {
        if (callback.steps.load() == 3) loop.Quit();
    };
    g_countedLoop = &loop;
    RunLoop();
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(renderer.KickCount(), 0u);
    EXPECT_EQ(callback.steps.load(), 3);
    EXPECT_EQ(renderer.polls.load(), 3 * 16 + 1) << "steps on turns 17, 33 and 49";
    EXPECT_EQ(g_loopSleeps.load(), renderer.polls.load()) << "every idle turn sleeps 1 ms";
    EXPECT_GT(frameNode.runs.load(), 0) << "the frame graph ran without the loop";
    EXPECT_EQ(State() & kRunBits, 0u);
}

TEST_F(QuonSystemRunThread, RebuildPausesTheGraphAtAFrameBoundaryAndResumesIt) {
    fixture.Register({&fixture.root, &fixture.object, &ownerType});
    quon::CObjectRecord* owner = fixture.system->CreateObject(nullptr, &ownerType, nullptr, 0);
    ASSERT_NE(owner, nullptr);
    quon::CObjectHandle handle;
    handle.target = owner;
    ASSERT_TRUE(quon::RegisterObjectName(fixture.system.get(), nullptr, quon::kRendererResourceOwnerName, &handle));
    ownerType.frameRuns = &frameNode.runs;

    std::size_t kicksAtRebuild = 0;
    callback.onStep = [&] {
        if (ownerType.rebuilds.load() == 0) {
            if (renderer.KickCount() >= 3 && renderer.GetRequestFlags() == 0) renderer.RequestRebuild();
            kicksAtRebuild = renderer.KickCount();
        } else if (renderer.KickCount() >= kicksAtRebuild + 3 && frameNode.runs.load() >= ownerType.runsAtRebuild + 3) {
            loop.Quit();
        }
    };
    RunLoop();
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(ownerType.rebuilds.load(), 1);
    EXPECT_TRUE(ownerType.pauseRequested);
    EXPECT_TRUE(ownerType.graphStoodStill) << "no frame ran while the resources were rebuilt";
    EXPECT_GE(frameNode.runs.load(), ownerType.runsAtRebuild.load() + 3) << "the graph resumed";
    EXPECT_EQ(State() & (kRunBits | quon::kStateDisplayResetPending), 0u);
    EXPECT_EQ(renderGraph.JobsNotReleasedOnce(), 0);
    owner->Release(nullptr, fixture.system.get());
}

TEST_F(QuonSystemRunThread, QuitEndsTheLoopWhileTheGraphOrTheRebuildWaits) {
    struct Case {
        const char* name;
        bool rebuild;
    };
    for (const Case& c : {Case{"boundary waits for a job the renderer never takes", false},
                          Case{"rebuild waits for a pause the graph never reaches", true}}) {
        SCOPED_TRACE(c.name);
        renderGraph.references = 1;
        taskGraph.references = 1;
        renderGraph.jobsStayInUse = !c.rebuild;
        renderer.lockFree = c.rebuild;  // without a kick the in-use job is never taken
        frameNode.handsOver = !c.rebuild;
        if (c.rebuild) renderer.RequestRebuild();
        std::thread quitter([&] {
            const auto waiting = [&] {
                return c.rebuild ? (State() & quon::kStateRebuildRequested) != 0
                                 : (loop.HandOver().GetHandOverWord() & quon::CRenderJobHandOver::kWaitingForTake) != 0;
            };
            while (!waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            loop.Quit();
        });
        RunLoop();
        quitter.join();
        ASSERT_FALSE(timedOut);
        EXPECT_EQ(State() & kRunBits, 0u);
        EXPECT_EQ(renderGraph.references.load(), 0);
        EXPECT_EQ(taskGraph.references.load(), 0);
        EXPECT_EQ(renderGraph.JobsNotReleasedOnce(), 0);
    }
}

using QuonSystemRun = QuonSystemRunThread;

TEST_F(QuonSystemRun, RunRefusesOutsideItsPhase) {
    // Already running: bit 19 stays as the running loop set it.
    fixture.system->StateWord().fetch_or(quon::kStateMainLoopEntered | quon::kStateRunning);
    loop.Run(params);
    EXPECT_EQ(State() & (quon::kStateMainLoopEntered | quon::kStateRunning),
              quon::kStateMainLoopEntered | quon::kStateRunning);
    fixture.system->StateWord().fetch_and(~(quon::kStateMainLoopEntered | quon::kStateRunning));

    // Registry open: bit 19 set and cleared, nothing else.
    ASSERT_TRUE(fixture.system->BeginTypeRegistration(8));
    const std::uint32_t before = State();
    loop.Run(params);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(g_taskGraphCreations.load(), 0);
    EXPECT_EQ(renderer.polls.load(), 0);
}

TEST_F(QuonSystemRun, GraphFailuresEndRunBeforeTheLoopAndReleaseTheRecords) {
    struct Case {
        const char* name;
        bool taskGraph;
        bool renderGraph;
        bool renderSetupFails;
        bool schedulerFails = false;
    };
    for (const Case& c : {Case{"no task graph", false, true, false}, Case{"no render graph", true, false, false},
                          Case{"render set-up fails", true, true, true},
                          Case{"scheduler cannot start", true, true, false, true}}) {
        SCOPED_TRACE(c.name);
        platform::os::InjectCreationFailures(platform::os::OsObjectKind::Thread, c.schedulerFails ? 1 : 0);
        taskGraph.references = 1;
        renderGraph.references = 1;
        renderGraph.setupFails = c.renderSetupFails;
        g_nextTaskGraph = c.taskGraph ? &taskGraph : nullptr;
        test::FakeRenderGraphOps::next = c.renderGraph ? &renderGraph : nullptr;
        fixture.system->Run(params);
        platform::os::InjectCreationFailures(platform::os::OsObjectKind::Thread, 0);
        EXPECT_EQ(State() & kRunBits, 0u);
        EXPECT_EQ(renderer.polls.load(), 0) << "the loop never turned";
        EXPECT_EQ(taskGraph.references.load(), c.taskGraph ? 0 : 1);
        EXPECT_EQ(renderGraph.references.load(), c.taskGraph && c.renderGraph ? 0 : 1)
            << "a render graph made is released; one never made is untouched";
    }
}

} // namespace

}  // namespace quon_system_run_test
