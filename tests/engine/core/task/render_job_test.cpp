// The render-job hand-over: building -> prepared -> kept with one kept job, re-kicks, the frame
// serial, graph switches and their references, job cycles, frame requests, the rebuild request
// at the frame boundary and the boundary's wait for a job still in use.

#include "engine/core/task/render_job.h"

#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/core/render_job_fakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace render_job_test {

namespace {

using quon::CRenderJobHandOver;
using test::FakeRenderGraph;
using test::FakeRenderJob;

template <typename Done>
bool WaitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class RenderJobHandOverTest : public ::testing::Test {
protected:
    // One frame of the frame graph: a job for the frame, then the boundary.
    FakeRenderJob* Frame() {
        auto* job = static_cast<FakeRenderJob*>(handOver.SetBuildingFrame(nullptr, graph.AsRecord()));
        handOver.SwitchRenderGraph(nullptr, nullptr);
        return job;
    }
    std::atomic<std::uint32_t>& State() { return fixture.system->StateWord(); }

    test::FakeRenderGraphOps ops;
    test::FakeFrameRenderer renderer;
    test::QuonSystemFixture fixture{0, &renderer};
    FakeRenderGraph graph;
    CRenderJobHandOver handOver{*fixture.system};
};

TEST_F(RenderJobHandOverTest, JobsGoBuildingPreparedKeptWithOneKeptAtATime) {
    handOver.SwitchRenderGraph(nullptr, graph.AsRecord());
    EXPECT_EQ(graph.references.load(), 2);
    EXPECT_EQ(graph.becameCurrent.load(), 1);
    EXPECT_EQ(renderer.switches.load(), 1);

    const std::uint8_t serial = fixture.system->GetFrameSerial();
    auto* first = static_cast<FakeRenderJob*>(handOver.SetBuildingFrame(nullptr, graph.AsRecord()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->serial, serial) << "the job is made for the current frame serial";
    EXPECT_EQ(handOver.GetBuildingJob(), first);
    handOver.SwitchRenderGraph(nullptr, nullptr);
    EXPECT_EQ(handOver.GetBuildingJob(), nullptr);
    EXPECT_EQ(handOver.GetPreparedJob(), first);
    EXPECT_EQ(handOver.GetBuiltSerial(), serial);

    ASSERT_TRUE(handOver.KickFrame(nullptr, true));
    EXPECT_EQ(handOver.GetKeptJob(), first);
    EXPECT_EQ(handOver.GetPreparedJob(), nullptr);
    EXPECT_EQ(first->taken.load(), 1);
    EXPECT_EQ(handOver.GetKickedSerial(), serial);
    ASSERT_EQ(renderer.KickCount(), 1u);
    EXPECT_EQ(renderer.Kicks()[0].source, &graph);
    EXPECT_EQ(renderer.Kicks()[0].serial, serial);
    EXPECT_EQ(renderer.Kicks()[0].job, first);

    FakeRenderJob* second = Frame();
    EXPECT_EQ(handOver.GetKeptJob(), first) << "a boundary leaves the kept job alone";
    ASSERT_TRUE(handOver.KickFrame(nullptr, true));
    EXPECT_EQ(handOver.GetKeptJob(), second);
    EXPECT_EQ(first->releases.load(), 1) << "the replaced kept job is released once";
    EXPECT_EQ(second->releases.load(), 0);

    handOver.ReleaseCurrentRenderGraph();
    EXPECT_EQ(graph.JobsNotReleasedOnce(), 0);
    EXPECT_EQ(graph.references.load(), 1);
}

TEST_F(RenderJobHandOverTest, KeptJobIsKickedAgainOnlyWhileBuiltForTheBuiltSerial) {
    handOver.SwitchRenderGraph(nullptr, graph.AsRecord());
    FakeRenderJob* job = Frame();
    ASSERT_TRUE(handOver.KickFrame(nullptr, true));

    renderer.busy = true;
    EXPECT_FALSE(handOver.KickFrame(nullptr, true)) << "nothing new and the renderer is busy";
    EXPECT_EQ(renderer.KickCount(), 1u);
    renderer.busy = false;
    ASSERT_TRUE(handOver.KickFrame(nullptr, true));
    ASSERT_EQ(renderer.KickCount(), 2u);
    EXPECT_EQ(renderer.Kicks()[1].job, job) << "the same job again";
    EXPECT_EQ(job->releases.load(), 0);
    EXPECT_EQ(job->taken.load(), 1);

    // A boundary with no job built moves the built serial on: the kept job is stale now.
    handOver.SwitchRenderGraph(nullptr, nullptr);
    renderer.busy = true;
    handOver.KickFrame(nullptr, true);
    ASSERT_EQ(renderer.KickCount(), 3u) << "a new (empty) kick ignores the busy renderer";
    EXPECT_EQ(renderer.Kicks().back().job, nullptr);
    EXPECT_EQ(job->releases.load(), 1);
    EXPECT_EQ(handOver.GetKeptJob(), nullptr);
}

TEST_F(RenderJobHandOverTest, KickWithoutGraphHandsNoJob) {
    // No current graph: nothing moves; not new, so a busy renderer refuses the kick.
    renderer.busy = true;
    EXPECT_FALSE(handOver.KickFrame(nullptr, true));
    EXPECT_EQ(renderer.KickCount(), 0u);
    renderer.busy = false;
    EXPECT_FALSE(handOver.KickFrame(&graph, false)) << "the renderer takes no empty job";
    ASSERT_EQ(renderer.KickCount(), 1u);
    EXPECT_EQ(renderer.Kicks()[0].source, &graph) << "the override goes to the renderer";
    EXPECT_EQ(renderer.Kicks()[0].job, nullptr);
}

TEST_F(RenderJobHandOverTest, FrameSerialWrapsFrom255ToOneAndIsNeverZero) {
    std::uint8_t previous = fixture.system->GetFrameSerial();
    int wraps = 0;
    for (int frame = 0; frame < 600; ++frame) {
        handOver.SwitchRenderGraph(nullptr, nullptr);
        const std::uint8_t serial = fixture.system->GetFrameSerial();
        ASSERT_NE(serial, 0);
        if (previous == 255) {
            EXPECT_EQ(serial, 1);
            ++wraps;
        } else {
            EXPECT_EQ(serial, previous + 1);
        }
        previous = serial;
    }
    EXPECT_EQ(wraps, 2);
}

TEST_F(RenderJobHandOverTest, CurrentGraphAgainAddsNoReferenceAndASwitchReleasesTheOld) {
    graph.pollsBeforeReady = 3;
    handOver.SwitchRenderGraph(nullptr, graph.AsRecord());
    EXPECT_EQ(graph.setupPolls.load(), 4) << "polled until ready";
    handOver.SwitchRenderGraph(nullptr, graph.AsRecord());
    EXPECT_EQ(graph.setupPolls.load(), 4);
    EXPECT_EQ(graph.references.load(), 2);
    EXPECT_EQ(graph.becameCurrent.load(), 1);
    EXPECT_EQ(renderer.switches.load(), 1);

    FakeRenderGraph other;
    handOver.SetConfigFlags(quon::kConfigRenderProfiling);
    handOver.SwitchRenderGraph(nullptr, other.AsRecord());
    EXPECT_EQ(other.references.load(), 2);
    EXPECT_EQ(graph.references.load(), 1) << "the old current graph is released";
    EXPECT_EQ(other.profilerRegistrations.load(), 1);

    quon::CObjectRecord* current = handOver.AcquireCurrentRenderGraph();
    EXPECT_EQ(current, other.AsRecord());
    EXPECT_EQ(other.references.load(), 3);
    other.references.fetch_sub(1);
    handOver.ReleaseCurrentRenderGraph();
    EXPECT_EQ(other.references.load(), 1);
    EXPECT_EQ(handOver.AcquireCurrentRenderGraph(), nullptr);
}

TEST_F(RenderJobHandOverTest, JobCycleOfTwoFramesReleasesTheJobsOfTheFramesBetween) {
    handOver.SetFramesPerJobCycle(2);
    handOver.SwitchRenderGraph(nullptr, graph.AsRecord());  // first frame of a cycle
    FakeRenderJob* a = Frame();                              // cycle end: prepared
    FakeRenderJob* b = Frame();                              // inside a cycle: released
    EXPECT_EQ(handOver.GetPreparedJob(), a);
    EXPECT_EQ(b->releases.load(), 1);
    FakeRenderJob* c = Frame();
    EXPECT_EQ(handOver.GetPreparedJob(), c);
    EXPECT_EQ(handOver.GetBuiltSerial(), c->serial);
    EXPECT_EQ(a->releases.load(), 1) << "an untaken prepared job is replaced and released";
    EXPECT_EQ(c->releases.load(), 0);
}

TEST_F(RenderJobHandOverTest, FrameRequestsResetTheJobAndReachTheRenderer) {
    handOver.SwitchRenderGraph(nullptr, graph.AsRecord());
    handOver.RequestFrame(CRenderJobHandOver::kFrameReset | CRenderJobHandOver::kFrameNotify);
    FakeRenderJob* job = Frame();
    EXPECT_EQ(job->resets.load(), 1);
    EXPECT_EQ(renderer.GetRequestFlags(), quon::CFrameRendererBase::kResetRequest);

    ASSERT_TRUE(handOver.KickFrame(nullptr, true));
    EXPECT_EQ(graph.prepareResets.load(), 1);
    EXPECT_EQ(renderer.fullFlushes.load(), 1) << "a reset flushes the whole fence ring";
    EXPECT_TRUE(renderer.TakeRebuildRequest()) << "a taken reset asks for a rebuild";
    EXPECT_FALSE(renderer.TakeRebuildRequest());

    Frame();
    EXPECT_EQ(job->resets.load(), 1) << "requests are taken once";
    ASSERT_TRUE(handOver.KickFrame(nullptr, true));
    EXPECT_EQ(renderer.flushes.load(), 1);
    EXPECT_EQ(graph.prepareResets.load(), 1);
}

TEST_F(RenderJobHandOverTest, RebuildRequestAtTheBoundaryTakesTheJobsBack) {
    struct Case {
        std::uint32_t bits;
        bool pause;
    };
    for (const Case& c : {Case{quon::kStateRebuildRequested | quon::kStateRebuildPause, true},
                          Case{quon::kStateRebuildRequested, false}}) {
        SCOPED_TRACE(c.pause);
        handOver.SwitchRenderGraph(nullptr, graph.AsRecord());
        Frame();
        ASSERT_TRUE(handOver.KickFrame(nullptr, true));
        State().fetch_or(c.bits);
        FakeRenderJob* job = Frame();
        EXPECT_EQ(handOver.GetPreparedJob(), nullptr);
        EXPECT_EQ(handOver.GetKeptJob(), nullptr);
        EXPECT_EQ(job->taken.load(), 1) << "moved as by a kick";
        EXPECT_EQ(job->releases.load(), 1);
        EXPECT_EQ(State().load() & (quon::kStateRebuildRequested | quon::kStateRebuildPause), 0u);
        EXPECT_EQ((State().load() & quon::kStatePauseRequested) != 0, c.pause);
        handOver.LiftFramePause();
        EXPECT_EQ(State().load() & quon::kStatePauseRequested, 0u);
    }
    handOver.ReleaseCurrentRenderGraph();
    EXPECT_EQ(graph.JobsNotReleasedOnce(), 0);
}

TEST_F(RenderJobHandOverTest, HandOverLocksAreFreeAfterEveryOperation) {
    handOver.SwitchRenderGraph(nullptr, graph.AsRecord());
    Frame();
    handOver.KickFrame(nullptr, true);
    handOver.RequestFramePause();
    handOver.IsFramePauseReached();
    handOver.LiftFramePause();
    handOver.ReleaseKeptFrame();
    constexpr std::uint32_t kLocks =
        quon::kStateFrameHandOverLock | quon::kStateKickLock | quon::kStatePauseLock | quon::kStateSchedulerLock;
    EXPECT_EQ(State().load() & kLocks, 0u);
}

using RenderJobHandOverThread = RenderJobHandOverTest;

TEST_F(RenderJobHandOverThread, BoundaryWaitsForAJobStillInUseUntilKickedOrRebuilt) {
    for (const bool byRebuild : {false, true}) {
        SCOPED_TRACE(byRebuild);
        handOver.SwitchRenderGraph(nullptr, graph.AsRecord());
        graph.jobsStayInUse = true;
        FakeRenderJob* inUse = Frame();
        ASSERT_EQ(handOver.GetPreparedJob(), inUse);
        FakeRenderJob* next = static_cast<FakeRenderJob*>(handOver.SetBuildingFrame(nullptr, graph.AsRecord()));

        std::atomic<bool> done{false};
        std::thread frameWorker([&] {
            handOver.SwitchRenderGraph(nullptr, nullptr);
            done = true;
        });
        ASSERT_TRUE(WaitFor([&] { return (handOver.GetHandOverWord() & CRenderJobHandOver::kWaitingForTake) != 0; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(done.load()) << "the boundary waits for the renderer to take the job";
        if (byRebuild) {
            State().fetch_or(quon::kStateRebuildRequested);
        } else {
            EXPECT_TRUE(handOver.KickFrame(nullptr, true));
        }
        frameWorker.join();
        EXPECT_EQ(handOver.GetHandOverWord(), 0u);
        if (!byRebuild) {
            EXPECT_EQ(inUse->taken.load(), 1);
            EXPECT_EQ(handOver.GetKeptJob(), inUse);
            EXPECT_EQ(handOver.GetPreparedJob(), next);
        } else {
            EXPECT_EQ(inUse->releases.load(), 1) << "replaced without being taken";
            EXPECT_EQ(next->taken.load(), 1);
            EXPECT_EQ(handOver.GetKeptJob(), nullptr) << "the rebuild took every job back";
            EXPECT_EQ(handOver.GetPreparedJob(), nullptr);
        }
        graph.jobsStayInUse = false;
        handOver.ReleaseCurrentRenderGraph();
    }
    EXPECT_EQ(graph.JobsNotReleasedOnce(), 0);
    EXPECT_EQ(graph.references.load(), 1);
}

} // namespace

}  // namespace render_job_test
