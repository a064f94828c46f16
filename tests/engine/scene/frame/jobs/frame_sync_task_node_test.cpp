// FrameSync: pacing on a clock the test drives (rate 0, fixed step, render-context step, the
// first frame), the frame histories and busy-time samples, the view clock's wrap and pause,
// the clear lists and the frame-step target, the seven default stage arguments, refused
// creations leaving every count as it was, the wind callback that goes with the node, and
// the profiling scopes that follow the task profiling flag.

#include "engine/scene/frame/jobs/frame_sync_task_node.h"

#include "engine/scene/frame/wind/particle_wind_hook.h"
#include "engine/scene/setting/standard_manager.h"
#include "tests/engine/scene/frame/frame_objects.h"

#include <gtest/gtest.h>

#include <cmath>

namespace frame_sync_task_node_test {

using frame_objects::U32;

constexpr std::uint32_t kInputHash = 0xF5000001u, kFrameHash = 0xF5000002u, kViewHash = 0xF5000003u,
                        kClearHash = 0xF5000004u;
constexpr std::uint64_t kMillisecond = 1000000u;

class FrameSync : public ::testing::Test {
protected:
    void SetUp() override {
        objects.Register({});
        input = objects.Named(kInputHash, &manager);
        frame = objects.Named(kFrameHash, &frameParam);
        view = objects.Named(kViewHash, &testView);
        quon::SetFrameCounterSource(&clock);
    }
    void TearDown() override {
        quon::SetFrameCounterSource(nullptr);
        for (quon::ITaskNode* node : nodes) type->DestroyNode(nullptr, objects.System(), node);
    }
    quon::CFrameSyncTaskNode* Make(std::vector<quon::PropertyValue> extra = {}) {
        static const std::uint32_t hashes[3] = {kInputHash, kFrameHash, kViewHash};
        std::vector<quon::PropertyValue> values = {U32("UserInterfaceManagerObjectNameHash", &hashes[0]),
                                                   U32("FrameParamObjectNameHash", &hashes[1]),
                                                   U32("ViewObjectNameHash", &hashes[2])};
        values.insert(values.end(), extra.begin(), extra.end());
        quon::ITaskNode* node = frame_objects::Create(type, objects, values);
        if (node != nullptr) nodes.push_back(node);
        return static_cast<quon::CFrameSyncTaskNode*>(node);
    }

    frame_objects::SteppingClock clock{kMillisecond, kMillisecond};  // 1 ms per read
    frame_objects::FrameObjects objects;
    quon::CStandardManager manager;
    quon::FrameParam frameParam{};
    frame_objects::TestView testView;
    quon::CObjectRecord* input = nullptr;
    quon::CObjectRecord* frame = nullptr;
    quon::CObjectRecord* view = nullptr;
    quon::CTaskNodeTypeInfo* type = quon::GetFrameSyncTypeInfo();
    std::vector<quon::ITaskNode*> nodes;
};

TEST_F(FrameSync, PacingAndTheStepOfEachMode) {
    struct Case {
        const char* name;
        std::uint32_t rate;
        std::uint8_t flag;
        bool renderContext;
        float step;  // of the second frame
    };
    for (const Case& c : {Case{"measured at 50", 50, 0, false, 0.02f}, Case{"rate 0 waits a second", 0, 0, false, 1.0f},
                          Case{"fixed step ignores the measured 34 ms", 30, 1, false, float(1.0 / 30.0)},
                          Case{"measured at 30", 30, 0, false, 0.034f},
                          Case{"the render context's step wins", 60, 1, true, 0.5f}}) {
        SCOPED_TRACE(c.name);
        frameParam = {};
        frameParam.FramePerSecond = c.rate;
        testView.hasRenderContext = c.renderContext;
        testView.renderContextStep = 0.5f;
        quon::CFrameSyncTaskNode* node = Make({{0x01000001u, quon::TypePathHash("Flag"), "Flag", 1, &c.flag}});
        ASSERT_NE(node, nullptr);
        const float soundBefore = objects.sound.total;

        // The first frame has no start counter yet: no wait and no busy sample.
        node->Run(nullptr);
        const std::uint64_t firstStart = frameParam.ClockCount[0];
        EXPECT_NE(firstStart, 0u);
        EXPECT_EQ(node->GetPerformanceCounter().count, 0u);
        const float firstStep = frameParam.DeltaTime[0];

        node->Run(nullptr);
        EXPECT_FLOAT_EQ(frameParam.DeltaTime[0], c.step);
        EXPECT_FLOAT_EQ(frameParam.DeltaTimeReal[0], 0.001f) << "one read between the frames";
        EXPECT_EQ(frameParam.ClockCount[1], firstStart);
        EXPECT_EQ(frameParam.DeltaTime[1], firstStep);
        EXPECT_GE(frameParam.ClockCount[0] - firstStart, 1000000000u / (c.rate == 0 ? 1 : c.rate));
        EXPECT_EQ(node->GetPerformanceCounter().count, 1u);
        EXPECT_EQ(node->GetPerformanceCounter().samples[0], kMillisecond);
        EXPECT_NEAR(objects.sound.total - soundBefore, firstStep + frameParam.DeltaTime[0], 1e-5f);
        EXPECT_FLOAT_EQ(testView.clock.step, frameParam.DeltaTime[0]);
    }
}

TEST_F(FrameSync, TheViewClockWrapsAndStandsStillWhilePaused) {
    frameParam.FramePerSecond = 50;
    const std::uint8_t fixed = 1;
    quon::CFrameSyncTaskNode* node = Make({{0x01000001u, quon::TypePathHash("Flag"), "Flag", 1, &fixed}});
    ASSERT_NE(node, nullptr);
    testView.clock.time = 3599.99f;
    node->Run(nullptr);
    EXPECT_NEAR(testView.clock.time, 0.01f, 1e-3f);
    EXPECT_FLOAT_EQ(testView.clock.previous, 3599.99f);
    EXPECT_FLOAT_EQ(testView.clock.rate, 1.0f);

    testView.hasCamera = true;
    testView.camera.flags = quon::CViewCamera::kPaused;
    const float before = testView.clock.time;
    node->Run(nullptr);
    EXPECT_EQ(frameParam.DeltaTime[0], 0.0f);
    EXPECT_EQ(testView.clock.time, before);
    EXPECT_EQ(testView.clock.step, 0.0f);
}

// A clear list named in the third slot is cleared although only one slot is named.
TEST_F(FrameSync, ClearListsEmptyAndTheStepTargetHearsTheStep) {
    quon::CObjectRecord* member = objects.Named(0, nullptr);
    quon::CArrayListContainerObject* list = objects.List(kClearHash, {member});
    std::uint32_t target[8] = {};
    objects.Named(quon::kFrameStepTargetNameHash, target);
    frameParam.FramePerSecond = 25;
    const std::uint8_t fixed = 1;
    const std::uint32_t clear[8] = {0, 0, kClearHash, 0, 0, 0, 0, 0};
    quon::CFrameSyncTaskNode* node = Make({{0x01000001u, quon::TypePathHash("Flag"), "Flag", 1, &fixed},
                                           U32("ClearListContainerObjectNameHashArray", clear, 8)});
    ASSERT_NE(node, nullptr);
    node->Run(nullptr);
    EXPECT_EQ(list->Count(), 0u);
    float heard = 0.0f;
    std::memcpy(&heard, &target[4], sizeof(heard));
    EXPECT_FLOAT_EQ(heard, 0.04f);
}

TEST_F(FrameSync, StageArgumentsDefaultToTheSevenFixedObjects) {
    // Five of the seven exist; the others leave empty entries.
    const std::uint32_t fixed[7] = {0xE65D70AEu, 0x175E5FDBu, 0x15FFF5Du, 0xC82DD3AAu, 0xD6369FA6u, 0x7A37D0Fu, 0x4F1FB99Bu};
    quon::CObjectRecord* present[7] = {};
    for (int i : {0, 1, 2, 4, 6}) present[i] = objects.Named(fixed[i], nullptr);
    quon::CFrameSyncTaskNode* node = Make();
    ASSERT_NE(node, nullptr);
    const quon::SFrameBlock& block = node->GetFrameBlock();
    ASSERT_EQ(block.stageArgumentCount, 7u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(block.stageArguments[i], present[i]) << i;
    EXPECT_EQ(block.sequencePlayCommandHash, 0xCF52B07Bu);
    EXPECT_EQ(block.stageContainerParamsHash, 0x7376A8BEu);
    std::uint8_t missing = 0;
    EXPECT_TRUE(node->SetupStep(nullptr, objects.System(), &missing));
    EXPECT_EQ(missing, 0);
}

TEST_F(FrameSync, RefusedCreationsLeaveEveryCountAsItWas) {
    test::TestType failing{"Failing", quon::TypePathHash("TypeInfo::Object::Failing"), {quon::kObjectTypeHash}};
    quon::CObjectRecord* member = objects.Named(0xF5000010u, nullptr);
    const std::uint32_t before[3] = {input->counts.load(), view->counts.load(), member->counts.load()};
    const std::uint32_t missingClear[8] = {0xF50000FFu};
    const std::uint32_t missingStack = 0xF50000FEu;
    const std::uint32_t goodArguments[2] = {0xF5000010u, 0xF50000FDu};
    quon::ITaskNode* made = nullptr;
    // No view; a clear list that names nothing; an object stack that names nothing.
    static const std::uint32_t hashes[2] = {kInputHash, kFrameHash};
    made = frame_objects::Create(type, objects,
                                 {U32("UserInterfaceManagerObjectNameHash", &hashes[0]),
                                  U32("FrameParamObjectNameHash", &hashes[1]),
                                  U32("EventArgumentObjectNameHashArray", goodArguments, 2)});
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(Make({U32("ClearListContainerObjectNameHashArray", missingClear, 8),
                    U32("EventArgumentObjectNameHashArray", goodArguments, 2)}),
              nullptr);
    EXPECT_EQ(Make({U32("ObjectStackObjectNameHash", &missingStack)}), nullptr);
    const std::uint32_t after[3] = {input->counts.load(), view->counts.load(), member->counts.load()};
    EXPECT_EQ(std::vector<std::uint32_t>(before, before + 3), std::vector<std::uint32_t>(after, after + 3));
}

TEST_F(FrameSync, ReleasingTheNodeTakesItsWindCallbackAway) {
    objects.renderer.windMember = true;
    frameParam.FramePerSecond = 60;
    testView.windRing[0][0] = 1.0f;
    testView.windRing[0][1] = 2.0f;
    testView.windRing[0][2] = 3.0f;
    testView.windScale = 2.0f;
    quon::CFrameSyncTaskNode* node = Make();
    ASSERT_NE(node, nullptr);
    node->Run(nullptr);
    EXPECT_EQ(quon::GetParticleWindContext(), node->GetWindContext());
    const float at[3] = {0, 0, 0};
    float wind[3];
    ASSERT_TRUE(quon::SampleParticleWind(objects.System(), at, wind));
    EXPECT_EQ(std::vector<float>(wind, wind + 3), (std::vector<float>{2.0f, 4.0f, 6.0f}));

    type->DestroyNode(nullptr, objects.System(), node);
    nodes.clear();
    EXPECT_EQ(quon::GetParticleWindContext(), nullptr);
    EXPECT_FALSE(quon::SampleParticleWind(objects.System(), at, wind));
}

TEST_F(FrameSync, ProfilingScopesFollowTheTaskProfilingFlag) {
    frameParam.FramePerSecond = 50;
    quon::CFrameSyncTaskNode* node = Make();
    ASSERT_NE(node, nullptr);
    frame_objects::ProfileRecorder::Install(objects.System());
    node->Run(nullptr);
    EXPECT_TRUE(frame_objects::ProfileRecorder::Labels().empty()) << "profiling off: no scope";

    objects.System()->SetConfigFlags(objects.System()->GetConfigFlags() | quon::kConfigTaskProfiling);
    node->Run(nullptr);
    EXPECT_EQ(frame_objects::ProfileRecorder::Labels(), (std::vector<std::string>{"Sync", "Field", "Event", "Sequence"}));
    EXPECT_TRUE(frame_objects::ProfileRecorder::Open().empty()) << "every scope closed";
    EXPECT_FALSE(frame_objects::ProfileRecorder::Mismatched());
    objects.System()->SetProfilingHooks(nullptr);
    node->Run(nullptr);  // profiling on without hooks: nothing to call
}

} // namespace frame_sync_task_node_test
