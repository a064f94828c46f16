// A frame task graph written by the data builder runs on the scheduler with 1 and 4 workers:
// begin, FrameSync, ApplicationCallback, light and primitive registration, CommitToNextRender,
// end. Frames are paced on a clock the test drives (never wall time): every frame lasts
// exactly 20 ms of that clock, and each object of the frame is handled once per frame, in the
// graph's order.

#include "engine/core/data/graph/render_graph_file.h"
#include "engine/core/data/graph/task_graph_types.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/scene/frame/jobs/frame_jobs.h"
#include "engine/scene/frame/jobs/frame_sync_task_node.h"
#include "engine/scene/frame/registration/view_registration_task_nodes.h"
#include "engine/scene/setting/standard_manager.h"
#include "tests/engine/core/task_test_arena.h"
#include "tests/engine/scene/frame/frame_objects.h"
#include "tools/base/task_graph_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace frame_graph_test {

constexpr std::uint32_t kInput = 0xFA000001u, kFrame = 0xFA000002u, kView = 0xFA000003u, kParallel = 0xFA000004u,
                        kLights = 0xFA000005u, kPlaceables = 0xFA000006u;

struct SBuiltRecord {
    quon::CTaskGraphObject graph;
};
const quon::STaskGraphRecordOps kBuiltOps{
    [](quon::CObjectRecord*, quon::CTaskContext*, quon::CQuonSystem*) { return true; },
    [](quon::CObjectRecord* record) { return &reinterpret_cast<SBuiltRecord*>(record)->graph; },
    [](quon::CObjectRecord*) {},
    [](quon::CObjectRecord*, quon::CQuonSystem*) {},
};

class TestLight final : public quon::IViewLight {
public:
    void PrepareForView(quon::CQuonSystem*, quon::CFrameView*) override {}
    void RegisterToView(quon::CQuonSystem*, quon::CFrameView*, std::uint32_t, std::uint32_t) override { ++registered; }
    std::atomic<int> registered{0};
};

std::vector<std::uint8_t> FrameGraphFile() {
    using tools::NamedU32;
    return tools::BuildTaskGraphFile(tools::FrameChainGraph({
        {0xB001u, quon::kFrameSyncTypeHash,
         {NamedU32("UserInterfaceManagerObjectNameHash", {kInput}), NamedU32("FrameParamObjectNameHash", {kFrame}),
          NamedU32("ViewObjectNameHash", {kView})}},
        {0xB002u, quon::kApplicationCallbackTypeHash, {NamedU32("Timing", {0})}},
        {0xB003u, quon::kBeginRegisterLightTypeHash,
         {NamedU32("ViewObjectNameHash", {kView}), NamedU32("TargetViewMask", {0x3})}},
        {0xB004u, quon::kRegisterLightByListContainerTypeHash,
         {NamedU32("ParallelParamObjectNameHash", {kParallel}), NamedU32("ViewObjectNameHash", {kView}),
          NamedU32("ListContainerObjectNameHash", {kLights})}},
        {0xB005u, quon::kEndRegisterLightAndBeginRegisterPrimitiveTypeHash, {NamedU32("ViewObjectNameHash", {kView})}},
        {0xB006u, quon::kRegisterScenePlaceableByListContainerTypeHash,
         {NamedU32("ParallelParamObjectNameHash", {kParallel}), NamedU32("ViewObjectNameHash", {kView}),
          NamedU32("ListContainerObjectNameHash", {kPlaceables})}},
        {0xB007u, quon::kEndRegisterPrimitiveTypeHash, {NamedU32("ViewObjectNameHash", {kView})}},
        {0xB008u, quon::kCommitToNextRenderTypeHash, {}},
    }));
}

class FrameGraph : public ::testing::Test {
protected:
    void SetUp() override {
        objects.Register({&taskNode, &util, &viewFolder, &view3D, quon::GetFrameSyncTypeInfo(),
                          quon::GetApplicationCallbackTypeInfo(), quon::GetBeginRegisterLightTypeInfo(),
                          quon::GetRegisterLightByListContainerTypeInfo(),
                          quon::GetEndRegisterLightAndBeginRegisterPrimitiveTypeInfo(),
                          quon::GetRegisterScenePlaceableByListContainerTypeInfo(), quon::GetEndRegisterPrimitiveTypeInfo(),
                          quon::GetCommitToNextRenderTypeInfo()});
        objects.Named(kInput, &manager);
        objects.Named(kFrame, &frameParam);
        objects.Named(kView, &view);
        objects.Named(kParallel, &parallel);
        std::vector<quon::CObjectRecord*> lightRecords, placeableRecords;
        for (TestLight& light : lights) lightRecords.push_back(objects.Named(0, &light));
        for (auto& placeable : placeables) placeableRecords.push_back(objects.Named(0, &placeable));
        objects.List(kLights, lightRecords);
        objects.List(kPlaceables, placeableRecords);
        objects.renderer.SetTaskCallbackHandler(&handler);
        quon::SetFrameCounterSource(&clock);
    }
    void TearDown() override {
        quon::SetFrameCounterSource(nullptr);
        objects.renderer.SetTaskCallbackHandler(nullptr);
    }

    test::TestType taskNode{"TaskNode", quon::TypePathHash("TypeInfo::TaskNode"), {quon::kRootTypeHash}};
    test::TestType util{"Util", 0x4AE68451u, {quon::TypePathHash("TypeInfo::TaskNode")}};
    test::TestType viewFolder{"View", quon::kViewTaskNodeFolderTypeHash, {quon::TypePathHash("TypeInfo::TaskNode")}};
    test::TestType view3D{"3D", quon::kView3DTaskNodeFolderTypeHash, {quon::kViewTaskNodeFolderTypeHash}};
    frame_objects::SteppingClock clock{1000000u, 1000000u};  // 1 ms per read
    frame_objects::FrameObjects objects;
    frame_objects::RecordingHandler handler;
    quon::CStandardManager manager;
    quon::FrameParam frameParam{};
    frame_objects::TestView view;
    quon::ParallelParam parallel{1, 1};  // sorted, split to single entries
    TestLight lights[3];
    frame_objects::TestPlaceable placeables[6];
};

TEST_F(FrameGraph, BuilderMadeGraphRunsFramesOnTheDrivenClock) {
    const std::vector<std::uint8_t> bytes = FrameGraphFile();
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
    quon::CRenderGraphFile* file =
        quon::CRenderGraphFile::Load(stream, objects.System()->GetMainAllocator(), 0, quon::kTaskGraphFileMagic);
    ASSERT_NE(file, nullptr);
    const quon::STaskGraphRecordOps* previous = quon::SetTaskGraphRecordOps(&kBuiltOps);
    constexpr int kFrames = 12;
    for (std::uint32_t workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        frameParam = {};
        frameParam.FramePerSecond = 50;
        view.events.clear();
        handler.views.clear();
        objects.sound.updates = 0;
        for (TestLight& light : lights) light.registered = 0;
        for (auto& placeable : placeables) placeable.draws = 0;
        test::TaskArena arena;
        SBuiltRecord record;
        ASSERT_TRUE(quon::BuildTaskGraphFromFile(record.graph, *file, nullptr, objects.System(), arena.Get(), 1));
        std::uint8_t error = 0;
        ASSERT_TRUE(quon::ProceedTaskGraphNodes(record.graph, nullptr, objects.System(), &error));
        ASSERT_EQ(error, 0);

        quon::CTaskScheduler scheduler;
        quon::STaskSchedulerParams params;
        params.workerCount = workers;
        ASSERT_TRUE(scheduler.Start(objects.System(), arena.Get(), reinterpret_cast<quon::CObjectRecord*>(&record),
                                    params, 0));
        // Bounded waits only: the frames themselves are paced on the test's clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (placeables[5].draws.load() < kFrames && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        scheduler.SetPendingGraph(nullptr);
        while ((scheduler.GetState() & quon::kSchedulerFinished) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        scheduler.Stop();

        const int frames = objects.sound.updates;
        ASSERT_GE(frames, kFrames);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(frameParam.DeltaTime[i], 0.02f) << i;
        EXPECT_EQ(frameParam.ClockCount[0] - frameParam.ClockCount[1], 20000000u);
        EXPECT_EQ(frameParam.ClockCount[1] - frameParam.ClockCount[2], 20000000u);
        EXPECT_EQ(handler.views.size(), std::size_t(frames));
        for (const TestLight& light : lights) EXPECT_EQ(light.registered.load(), frames);
        for (const auto& placeable : placeables) EXPECT_EQ(placeable.draws.load(), frames);
        ASSERT_EQ(view.events.size(), std::size_t(3 * frames));
        for (int f = 0; f < frames; ++f) {
            EXPECT_EQ(view.events[3 * f], "begin-light");
            EXPECT_EQ(view.events[3 * f + 1], "end-light");
            EXPECT_EQ(view.events[3 * f + 2], "end-primitive");
        }
        EXPECT_EQ(view.lightMask, 0x3u);

        quon::FreeTaskGraph(record.graph, nullptr, objects.System(), arena.Get());
        EXPECT_EQ(arena.Used(), 0u);
    }
    quon::SetTaskGraphRecordOps(previous);
    quon::CRenderGraphFile::Release(file, objects.System()->GetMainAllocator());
}

} // namespace frame_graph_test
