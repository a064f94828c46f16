// ApplicationCallback (no handler, the view looked up every frame until it exists, timed
// calls), SimpleCameraManipulate (the stick moves the camera, button 6 switches it off and on
// once per press, without a pad the rotation is rebuilt from its own forward, the angle
// reduction ends for huge and infinite angles), UpdateLevelEvent (fewer than eight arguments run nothing, eight pass the event as
// the fifth, two removals in one frame visit every other event once) and UpdatePlaceable
// (playing effects advance into the register list, finished ones leave their slot, the list
// is compacted).

#include "engine/scene/frame/jobs/frame_jobs.h"

#include "engine/core/object/object_setup_wait.h"
#include "engine/input/input_pad.h"
#include "engine/scene/setting/standard_manager.h"
#include "platform/input/headless_input.h"
#include "engine/scene/frame/jobs/frame_steps.h"
#include "tests/engine/scene/frame/frame_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace frame_jobs_test {

using frame_objects::U32;

class FrameJobs : public ::testing::Test {
protected:
    void SetUp() override { objects.Register({&worldPQ}); }
    quon::ITaskNode* Make(quon::CTaskNodeTypeInfo* type, std::vector<quon::PropertyValue> values) {
        return keeper.Make(type, std::move(values));
    }

    test::TestType worldPQ{"WorldPQ", quon::kEffectWorldPQTypeHash, {quon::kObjectTypeHash}};
    frame_objects::FrameObjects objects;
    frame_objects::NodeKeeper keeper{objects};  // after the objects: goes first
};

TEST_F(FrameJobs, ApplicationCallbackLooksTheViewUpUntilItExists) {
    const std::uint32_t zero = 0, five = 5;
    quon::ITaskNode* untimed = Make(quon::GetApplicationCallbackTypeInfo(), {U32("Timing", &zero)});
    quon::ITaskNode* timed = Make(quon::GetApplicationCallbackTypeInfo(), {U32("Timing", &five)});
    ASSERT_NE(untimed, nullptr);
    ASSERT_NE(timed, nullptr);
    std::uint8_t missing = 0;
    EXPECT_TRUE(untimed->SetupStep(nullptr, objects.System(), &missing)) << "no reference: ready at once";

    untimed->Run(nullptr);  // no handler: nothing
    frame_objects::RecordingHandler handler;
    objects.renderer.SetTaskCallbackHandler(&handler);
    untimed->Run(nullptr);
    untimed->Run(nullptr);
    quon::CObjectRecord* view = objects.Named(quon::kApplicationCallbackViewNameHash, nullptr);
    const std::uint32_t before = view->counts.load();
    untimed->Run(nullptr);
    untimed->Run(nullptr);
    timed->Run(nullptr);
    EXPECT_EQ(handler.views, (std::vector<quon::CObjectRecord*>{nullptr, nullptr, view, view}));
    EXPECT_NE(view->counts.load(), before) << "the node keeps its reference";
    EXPECT_EQ(handler.timings, std::vector<std::uint32_t>{5});
    // With task profiling on, the untimed hook is a profiling scope; the timed one is not.
    frame_objects::ProfileRecorder::Install(objects.System());
    objects.System()->SetConfigFlags(quon::kConfigTaskProfiling);
    untimed->Run(nullptr);
    timed->Run(nullptr);
    EXPECT_EQ(frame_objects::ProfileRecorder::Labels(), std::vector<std::string>{"ExecuteOnPreBeginRegisterLight"});
    EXPECT_TRUE(frame_objects::ProfileRecorder::Open().empty());
    objects.System()->SetConfigFlags(0);
    objects.System()->SetProfilingHooks(nullptr);
    objects.renderer.SetTaskCallbackHandler(nullptr);
}

// An event placeable whose fields live in its instance.
struct EventObjects {
    std::vector<std::unique_ptr<frame_objects::TestPlaceable>> placeables;
    std::vector<quon::CObjectRecord*> records;
};

EventObjects MakeEvents(frame_objects::FrameObjects& objects, std::uint32_t timelineHash, int count) {
    EventObjects events;
    for (int i = 0; i < count; ++i) {
        auto placeable = std::make_unique<frame_objects::TestPlaceable>();
        placeable->SetWorldPosition({float(i), 2.0f, 3.0f, 0.0f});
        events.records.push_back(objects.DataObject(0, {{quon::kLevelEventStateField, {std::uint32_t(10 * i), 0, 0, 0, 0}},
                                                        {quon::kLevelEventTimelineField, {timelineHash}},
                                                        {quon::kLevelEventTransformField, std::vector<std::uint32_t>(12)}},
                                                    placeable.get(), placeable->fields));
        events.placeables.push_back(std::move(placeable));
    }
    return events;
}

struct LevelTimeline {
    static std::int32_t Run(quon::CObjectRecord*, quon::CTask*, quon::CQuonSystem*, std::int32_t frame,
                            quon::CObjectRecord** objects, std::uint32_t count, bool, float) {
        seen.push_back(objects[4]);
        EXPECT_EQ(count, 8u);
        return std::find(ending.begin(), ending.end(), objects[4]) != ending.end() ? frame - 1 : frame;
    }
    static inline std::vector<quon::CObjectRecord*> seen, ending;
};

TEST_F(FrameJobs, LevelEventsRunWithEightArgumentsAndLeaveWhenTheyEnd) {
    const quon::TimelineListRunner previous = quon::SetTimelineListRunner(&LevelTimeline::Run);
    const std::uint32_t timelineHash = 0xF7000001u, listHash = 0xF7000002u, parallelHash = 0xF7000003u,
                        viewHash = 0xF7000004u;
    objects.Named(timelineHash, nullptr);
    quon::ParallelParam parallel{};
    objects.Named(parallelHash, &parallel);
    objects.Named(viewHash, nullptr);
    EventObjects events = MakeEvents(objects, timelineHash, 4);
    quon::CArrayListContainerObject* list = objects.List(listHash, events.records);
    std::vector<std::uint32_t> argumentHashes;
    for (std::uint32_t a = 0; a < 8; ++a) {
        argumentHashes.push_back(0xF7000100u + a);
        objects.Named(argumentHashes.back(), nullptr);
    }
    auto make = [&](std::uint32_t arguments) {
        return Make(quon::GetUpdateLevelEventTypeInfo(),
                    {U32("ParallelParamObjectNameHash", &parallelHash), U32("ViewObjectNameHash", &viewHash),
                     U32("ListContainerObjectNameHash", &listHash),
                     U32("ArgumentObjectNameHashArray", argumentHashes.data(), arguments)});
    };
    quon::ITaskNode* seven = make(7);
    quon::ITaskNode* eight = make(8);
    ASSERT_NE(seven, nullptr);
    ASSERT_NE(eight, nullptr);

    seven->Run(nullptr);
    EXPECT_TRUE(LevelTimeline::seen.empty());
    EXPECT_EQ(list->Count(), 4u);
    const std::uint32_t* transform = objects.Words(events.records[2], quon::kLevelEventTransformField);
    float position[4];
    std::memcpy(position, transform + 8, sizeof(position));
    EXPECT_EQ(position[0], 2.0f);
    EXPECT_EQ(position[3], 1.0f) << "w of the position is 1";

    // Events 0 and 2 end this frame: 1 and 3 move down and are each visited once.
    LevelTimeline::ending = {events.records[0], events.records[2]};
    eight->Run(nullptr);
    EXPECT_EQ(LevelTimeline::seen, events.records);
    ASSERT_EQ(list->Count(), 2u);
    EXPECT_EQ(list->AtLocked(0), events.records[1]);
    EXPECT_EQ(list->AtLocked(1), events.records[3]);
    EXPECT_EQ(objects.Words(events.records[0], quon::kLevelEventStateField)[0], 0u);
    EXPECT_EQ(objects.Words(events.records[1], quon::kLevelEventStateField)[0], 11u);
    EXPECT_EQ(objects.Words(events.records[3], quon::kLevelEventStateField)[0], 31u);
    quon::SetTimelineListRunner(previous);
    LevelTimeline::seen.clear();
    LevelTimeline::ending.clear();
}

class TestEffect final : public quon::IEffectPlayback {
public:
    bool HasLiveEmitter() override { return live; }
    bool IsPlaying() override { return playing; }
    void GetPlayState(std::int32_t* f, float* t) override { *f = frame, *t = time; }
    void Advance(quon::CQuonSystem*, std::uint32_t rate, std::int32_t f, float t, quon::CObjectRecord*) override {
        advancedRate = rate, frame = f, time = t;
    }
    bool live = true, playing = true;
    std::int32_t frame = 4;
    float time = 1.0f;
    std::uint32_t advancedRate = 0;
};

TEST_F(FrameJobs, UpdatePlaceableAdvancesPlayingEffectsAndDropsFinishedOnes) {
    const std::uint32_t parallelHash = 0xF7000201u, frameHash = 0xF7000202u, listHash = 0xF7000203u,
                        registerHash = 0xF7000204u;
    quon::ParallelParam parallel{};
    quon::FrameParam frame{};
    frame.FramePerSecond = 30;
    frame.DeltaTime[0] = 0.5f;
    objects.Named(parallelHash, &parallel);
    objects.Named(frameHash, &frame);
    TestEffect playing, finished;
    finished.playing = false;
    quon::CObjectRecord* playingRecord = objects.Named(0, &playing, &worldPQ);
    quon::CObjectRecord* finishedRecord = objects.Named(0, &finished, &worldPQ);
    quon::CObjectRecord* other = objects.Named(0, nullptr);
    finishedRecord->AddRef();  // the reference the finished effect gives up
    const std::uint32_t finishedBefore = finishedRecord->counts.load();
    quon::CArrayListContainerObject* list = objects.List(listHash, {playingRecord, finishedRecord, other});
    quon::CArrayListContainerObject* registered = objects.List(registerHash, {});
    quon::ITaskNode* node = Make(quon::GetUpdatePlaceableTypeInfo(),
                                 {U32("ParallelParamObjectNameHash", &parallelHash),
                                  U32("FrameParamObjectNameHash", &frameHash), U32("ListContainerObjectNameHash", &listHash),
                                  U32("RegisterListContainerObjectNameHash", &registerHash)});
    ASSERT_NE(node, nullptr);
    node->Run(nullptr);
    EXPECT_EQ(playing.frame, 5);
    EXPECT_FLOAT_EQ(playing.time, 1.0f + 30 * 0.5f);
    EXPECT_EQ(playing.advancedRate, 30u);
    ASSERT_EQ(registered->Count(), 1u);
    EXPECT_EQ(registered->AtLocked(0), playingRecord);
    ASSERT_EQ(list->Count(), 2u) << "compacted in order";
    EXPECT_EQ(list->AtLocked(0), playingRecord);
    EXPECT_EQ(list->AtLocked(1), other);
    EXPECT_NE(finishedRecord->counts.load(), finishedBefore);
    registered->Clear(nullptr, objects.System());
    // The node's release gives back one reference of every listed record with an instance.
    playingRecord->AddRef();
    other->AddRef();
}

TEST(FreeCameraAngle, ReductionEndsForHugeAndInfiniteAngles) {
    const float kTurn = 6.2831855f;
    struct Case {
        float angle, expected;
    };
    for (const Case& c : {Case{1.0f, 1.0f}, Case{-6.0f, -6.0f}, Case{7.0f, 7.0f - kTurn}, Case{-7.0f, -7.0f + kTurn},
                          Case{INFINITY, 0.0f}, Case{-INFINITY, 0.0f}, Case{NAN, 0.0f}}) {
        EXPECT_NEAR(quon::ReduceFreeCameraAngle(c.angle), c.expected, 1e-5f) << c.angle;
    }
    // Subtracting a turn leaves 1e30 unchanged: the reduction must still end, within a turn.
    for (float huge : {1e30f, -3e38f}) {
        const float reduced = quon::ReduceFreeCameraAngle(huge);
        EXPECT_LE(std::fabs(reduced), kTurn) << huge;
    }
}

TEST_F(FrameJobs, FreeCameraFollowsPadZeroAndButtonSixSwitchesItOffAndOn) {
    platform::input::HeadlessInput input;
    const jxgl::SInputContext context{nullptr, &input, 0, true};
    const std::uint64_t device =
        input.Plug(platform::input::MakeDeviceIdentity(platform::input::DeviceKind::Joystick, 1, 0x1234, 0x0001));
    jxgl::CInputPad* pad = jxgl::CreateInputPad(context);
    ASSERT_NE(pad, nullptr);
    quon::CStandardManager manager;
    manager.padCount = 1;
    manager.pads = &pad;
    frame_objects::TestCamera camera;
    const std::uint32_t inputHash = 0xF7000301u, cameraHash = 0xF7000302u;
    objects.Named(inputHash, &manager);
    objects.Named(cameraHash, &camera);
    quon::ITaskNode* node = Make(quon::GetSimpleCameraManipulateTypeInfo(),
                                 {U32("UserInterfaceManagerObjectNameHash", &inputHash), U32("CameraObjectNameHash", &cameraHash)});
    ASSERT_NE(node, nullptr);
    auto frame = [&](std::int32_t x, bool button) {
        platform::input::JoystickState state;
        state.x = x;
        state.buttons[6] = button ? 0x80 : 0;
        input.SetJoystickReport(device, state);
        manager.Update();
        node->Run(nullptr);
    };

    frame(100, false);  // the stick moves the camera sideways
    EXPECT_EQ(camera.sets, 1);
    EXPECT_EQ(camera.commits, 1);
    EXPECT_NEAR(camera.moved.x, -0.2f, 1e-4f);
    struct Step {
        bool button;
        int sets;  // after the frame
    };
    // Press: off. Held: stays off. Released: off. Pressed again: on.
    for (const Step& step : {Step{true, 1}, Step{true, 1}, Step{false, 1}, Step{true, 2}}) {
        frame(0, step.button);
        EXPECT_EQ(camera.sets, step.sets);
    }

    // Without the pad the rotation is rebuilt from the camera's own forward and nothing moves.
    camera.SetWorldRotation({0.0f, 0.25881904f, 0.0f, 0.9659258f});  // 30 degrees about y
    input.Unplug(device);
    manager.Update();
    node->Run(nullptr);
    EXPECT_NEAR(camera.m_rotation[1], 0.25881904f, 1e-3f);
    EXPECT_NEAR(camera.m_rotation[3], 0.9659258f, 1e-3f);
    EXPECT_EQ(camera.moved.x, 0.0f);
    EXPECT_EQ(camera.moved.z, 0.0f);
    pad->Release();
}

} // namespace frame_jobs_test
