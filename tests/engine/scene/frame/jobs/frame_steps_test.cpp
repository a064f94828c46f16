// The frame's stage, event and sequence steps against data objects with fields: the event
// step's cases as one table (play without stepping, stepping inside the loop, the jump to the
// loop start, the loop start as the first frame, a positive time control value, an inactive
// command), the sequence's fallback field, and the stage step's visibility, timeline switch
// and per-stage arrays shorter than the stage count; the event cameras taking their camera
// data, the stage octrees' viewpoint and behaviour walk, and the screen-layout job context of
// the model-animation children.

#include "engine/scene/frame/jobs/frame_steps.h"

#include "engine/core/data/animation/animation_data_object.h"
#include "engine/core/object/object_setup_wait.h"
#include "engine/scene/camera/camera_object.h"
#include "engine/scene/object/octree_placeable.h"

#include "tests/engine/scene/frame/frame_objects.h"

#include <gtest/gtest.h>

#include <cstring>

namespace frame_steps_test {

constexpr std::uint32_t kCommandHash = 0xF6000001u, kTimelineHash = 0xF6000002u, kSequenceCommandHash = 0xF6000003u,
                        kSequenceHash = 0xF6000004u, kParamsHash = 0xF6000005u, kStageListHash = 0xF6000006u,
                        kExtraListHash = 0xF6000007u, kSwitchHash = 0xF6000008u, kTimelineCommandHash = 0xF6000009u;

std::uint32_t Bits(float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// The timeline the event step runs: records the frame, answers the scripted frame.
struct TimelineScript {
    static std::int32_t Run(quon::CObjectRecord*, quon::CTask*, quon::CQuonSystem*, std::int32_t frame,
                            quon::CObjectRecord** objects, std::uint32_t count, bool flag, float time) {
        calls.push_back({frame, flag, time, count, objects[4]});
        return answer;
    }
    struct Call {
        std::int32_t frame;
        bool flag;
        float time;
        std::uint32_t count;
        quon::CObjectRecord* fifth;
    };
    static inline std::vector<Call> calls;
    static inline std::int32_t answer = 0;
};

using frame_objects::TestCamera;

// An octree that records its viewpoints and behaviour walks.
class TestOctree final : public quon::CEmptyObject, public quon::IOctreePlaceable {
public:
    TestOctree() : CEmptyObject(kOrigin, kIdentity, kOne) {}
    void UpdateViewpoint(quon::CQuonSystem*, const quon::VectorSRT& viewpoint) override { viewpoints.push_back(viewpoint); }
    void BehaviourWalk(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord* parameters, float time) override {
        walks.push_back({parameters, time});
    }
    void UpdateBehavior(quon::CQuonSystem*, quon::CObjectRecord*, float) override { ++behaviours; }

    std::vector<quon::VectorSRT> viewpoints;
    std::vector<std::pair<quon::CObjectRecord*, float>> walks;
    int behaviours = 0;

private:
    static constexpr float kOrigin[3] = {0, 0, 0};
    static constexpr float kIdentity[4] = {0, 0, 0, 1};
    static constexpr float kOne[3] = {1, 1, 1};
};

class FrameSteps : public ::testing::Test {
protected:
    void SetUp() override {
        objects.Register({&cameraFolder, &perspective, &ortho, &reference, &cameraData, &octreeType});
        previous = quon::SetTimelineListRunner(&TimelineScript::Run);
        Prepare();
    }
    // The view, the frame parameters and the timeline (again after ReleaseAll).
    void Prepare() {
        TimelineScript::calls.clear();
        frame.view = objects.Named(0, &view);
        frame.frameParam = objects.Named(0, &frameParam);
        frame.eventPlayCommandHash = kCommandHash;
        frame.sequencePlayCommandHash = kSequenceCommandHash;
        frame.stageContainerParamsHash = kParamsHash;
        frame.stageTimelinePlayCommandHash = kTimelineCommandHash;
        objects.Named(kTimelineHash, nullptr);
    }
    void TearDown() override { quon::SetTimelineListRunner(previous); }

    // The types outlive the system, which detaches them when it shuts down.
    test::TestType cameraFolder{"Camera", quon::kCameraTypeHash, {quon::kObjectTypeHash}};
    test::TestType perspective{"Perspective", quon::kPerspectiveCameraTypeHash, {quon::kCameraTypeHash}};
    test::TestType ortho{"Ortho", quon::kOrthoCameraTypeHash, {quon::kCameraTypeHash}};
    test::TestType reference{"Reference", quon::kReferenceCameraTypeHash, {quon::kCameraTypeHash}};
    test::TestType cameraData{"G1A", 0x3B6F1DABu, {quon::kCameraAnimationDataTypeHash}};
    test::TestType octreeType{"Octree", quon::kOctreePlaceableTypeHash, {quon::kObjectTypeHash}};
    frame_objects::FrameObjects objects;
    frame_objects::TestView view;
    quon::FrameParam frameParam{};
    quon::SFrameBlock frame;
    quon::TimelineListRunner previous = nullptr;
};

TEST_F(FrameSteps, EventStepCases) {
    struct Case {
        const char* name;
        std::int32_t remaining, current, loopStart, loopEnd;
        float time;           // "Parameters"
        std::int32_t answer;  // the frame the timeline reaches
        // Expected afterwards:
        std::int32_t ranFrom, frameAfter, remainingAfter;
        float parametersAfter;
        bool clockRestored;
    };
    const Case cases[] = {
        {"one frame left plays without stepping", 1, 5, 0, 10, 0.0f, 9, 5, 5, 1, 0.0f, true},
        {"stepping inside the loop", 3, 2, 0, 10, 0.0f, 2, 2, 3, 2, 0.0f, false},
        {"a frame past the loop end jumps to its start", 3, 2, 1, 10, 0.0f, 10, 2, 1, 2147483647, 0.0f, true},
        {"the loop start is the first frame stepped", 3, 1, 4, 10, 0.0f, 4, 4, 5, 2, 0.0f, false},
        {"a positive time holds the clock and is written back negated", 2, 3, 0, 10, 0.5f, 3, 3, 3, 2, -0.5f, true},
        {"an inactive command runs nothing", 0, 3, 0, 10, 0.0f, 3, -1, 3, 0, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objects.ReleaseAll();
        Prepare();
        quon::CObjectRecord* command = objects.DataObject(
            kCommandHash, {{quon::kFieldStageCount,
                            {std::uint32_t(c.current), std::uint32_t(c.remaining), kTimelineHash, 0, 1,
                             std::uint32_t(c.loopStart), std::uint32_t(c.loopEnd), 0}},
                           {quon::kFieldParameters, {Bits(c.time)}}});
        view.clock = {100.0f, 99.0f, 1.0f, 1.0f};
        TimelineScript::answer = c.answer;
        quon::RunEventStep(nullptr, objects.System(), frame, nullptr);

        const std::uint32_t* state = objects.Words(command, quon::kFieldStageCount);
        if (c.ranFrom < 0) {
            EXPECT_TRUE(TimelineScript::calls.empty());
        } else {
            ASSERT_EQ(TimelineScript::calls.size(), 1u);
            EXPECT_EQ(TimelineScript::calls[0].frame, c.ranFrom);
            EXPECT_TRUE(TimelineScript::calls[0].flag);
            EXPECT_EQ(TimelineScript::calls[0].time, c.time);
            EXPECT_EQ(TimelineScript::calls[0].count, 10u);
            EXPECT_EQ(TimelineScript::calls[0].fifth, command) << "the command is the fifth object";
            EXPECT_EQ(state[4], 0u) << "the flag is reset after each run";
        }
        EXPECT_EQ(std::int32_t(state[0]), c.frameAfter);
        EXPECT_EQ(std::int32_t(state[1]), c.remainingAfter);
        float parameters;
        std::memcpy(&parameters, objects.Words(command, quon::kFieldParameters), sizeof(parameters));
        EXPECT_EQ(parameters, c.parametersAfter);
        if (c.clockRestored) {
            EXPECT_EQ(view.clock.time, 100.0f);
            EXPECT_EQ(view.clock.step, 1.0f);
        } else {
            EXPECT_EQ(view.clock.time, 100.0f) << "step + previous";
        }
    }
}

TEST_F(FrameSteps, EventOverrideAndTheListenerHandOver) {
    const std::uint32_t otherTimeline = 0xF6000010u;
    objects.Named(otherTimeline, nullptr);
    objects.DataObject(kCommandHash, {{quon::kFieldStageCount, {0, 3, kTimelineHash, 0, 0, 0, 10, 0}},
                                      {quon::kFieldEventOverride, {otherTimeline, 0, 0}}});
    TimelineScript::answer = 0;
    quon::RunEventStep(nullptr, objects.System(), frame, nullptr);
    EXPECT_EQ(TimelineScript::calls.size(), 1u);
    EXPECT_EQ(objects.sound.follows, 1);
    EXPECT_EQ(objects.sound.restores, 1);
    // A timeline that names nothing leaves the frame where it was: stepping goes on.
    objects.ReleaseAll();
    Prepare();
    quon::CObjectRecord* command =
        objects.DataObject(kCommandHash, {{quon::kFieldStageCount, {4, 3, 0xF60000FFu, 0, 0, 0, 10, 0}}});
    quon::RunEventStep(nullptr, objects.System(), frame, nullptr);
    EXPECT_TRUE(TimelineScript::calls.empty());
    EXPECT_EQ(objects.Words(command, quon::kFieldStageCount)[0], 5u);
}

TEST_F(FrameSteps, SequenceTakesItsFallbackFieldWhenTheFirstIsZero) {
    struct Sequence final : quon::ISequencePlayback {
        bool IsActive() override { return active; }
        void Advance(double seconds) override { advanced += seconds; }
        bool active = true;
        double advanced = 0.0;
    } sequence;
    objects.Named(kSequenceHash, &sequence);
    objects.DataObject(kSequenceCommandHash, {{quon::kFieldSequence, {0}}, {quon::kFieldSequenceFallback, {kSequenceHash}}});
    view.clock.step = 0.25f;
    quon::RunSequenceStep(nullptr, objects.System(), frame);
    EXPECT_DOUBLE_EQ(sequence.advanced, 0.25);
    sequence.active = false;
    quon::RunSequenceStep(nullptr, objects.System(), frame);
    EXPECT_DOUBLE_EQ(sequence.advanced, 0.25) << "an inactive sequence stays";
}

TEST_F(FrameSteps, StageStepHonoursVisibilityTheTimelineSwitchAndShortArrays) {
    frame_objects::TestPlaceable placeable;
    quon::CObjectRecord* member = objects.Named(0, &placeable);
    quon::CObjectRecord* extra = objects.Named(0, nullptr);
    objects.List(kStageListHash, {member});
    objects.List(kExtraListHash, {extra});
    objects.DataObject(kSwitchHash, {{quon::kFieldSwitchValue, {1}}});
    // Argument 0 receives the stage placeables, argument 1 the extra lists.
    quon::CArrayListContainerObject* placeables = objects.List(0xF6000020u, {});
    quon::CArrayListContainerObject* behaviour = objects.List(0xF6000021u, {});
    quon::CObjectRecord* arguments[2] = {quon::AcquireNamedObject(nullptr, objects.System(), 0xF6000020u),
                                         quon::AcquireNamedObject(nullptr, objects.System(), 0xF6000021u)};
    frame.stageArguments = arguments;
    frame.stageArgumentCount = 2;
    view.clock.time = 7.0f;
    // One entry per per-stage array: a stage count above 1 runs past them.
    quon::CObjectRecord* parameters =
        objects.DataObject(kParamsHash, {{quon::kFieldStageCount, {1}},
                                         {quon::kFieldVisibility, {1}},
                                         {quon::kFieldPlaceables, {kStageListHash}},
                                         {quon::kFieldStageExtraList, {kExtraListHash}},
                                         {quon::kFieldStageSwitch, {kSwitchHash}}});
    quon::CObjectRecord* timeline = objects.DataObject(kTimelineCommandHash, {{quon::kFieldTimelineSwitch, {1}}});

    struct Case {
        const char* name;
        std::uint32_t stageCount, visible, timelineSwitch;
        std::uint32_t placed, behaviours, extras;
    };
    for (const Case& c : {Case{"a hidden stage is skipped entirely", 1, 0, 1, 0, 0, 0},
                          Case{"switch off: placed, no behaviour", 1, 1, 0, 1, 0, 1},
                          Case{"switch on", 1, 1, 1, 1, 1, 1},
                          Case{"stages past the arrays stay hidden", 1000, 1, 1, 1, 1, 1}}) {
        SCOPED_TRACE(c.name);
        objects.Words(parameters, quon::kFieldStageCount)[0] = c.stageCount;
        objects.Words(parameters, quon::kFieldVisibility)[0] = c.visible;
        objects.Words(timeline, quon::kFieldTimelineSwitch)[0] = c.timelineSwitch;
        placeables->Clear(nullptr, objects.System());
        behaviour->Clear(nullptr, objects.System());
        placeable.behaviours = 0;
        quon::RunStageStep(nullptr, objects.System(), frame, nullptr);
        EXPECT_EQ(placeables->Count(), c.placed);
        EXPECT_EQ(std::uint32_t(placeable.behaviours), c.behaviours);
        EXPECT_EQ(behaviour->Count(), c.extras);
        if (c.behaviours != 0) {
            EXPECT_EQ(placeable.lastElapsed, 7.0f);
        }
    }
    for (quon::CObjectRecord* argument : arguments) quon::ReleaseNamedObject(argument, nullptr, objects.System());
}

TEST_F(FrameSteps, EventCamerasTakeTheirCameraData) {
    constexpr std::uint32_t kDataHash = 0xF6000030u, kTargetDataHash = 0xF6000031u;
    struct Case {
        const char* name;
        std::int32_t remaining;
        bool firstIsCamera, dataIsCameraData, modeOne;
        // Expected:
        bool firstTakesData, targetTakesData, told;
    };
    const Case cases[] = {
        {"both cameras take their data", 3, true, true, true, true, true, true},
        {"event argument 1 is no camera", 3, false, true, false, false, true, true},
        {"the data object is no camera data", 3, true, false, false, false, true, false},
        {"an inactive command hands nothing over", 0, true, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objects.ReleaseAll();
        Prepare();
        TestCamera first, target;
        quon::impl_jxgl::CG1ACameraAnimationDataObject data, targetData;
        quon::CObjectRecord* arguments[10] = {};
        arguments[1] = objects.Named(0, &first, c.firstIsCamera ? &perspective : nullptr);
        arguments[5] = objects.Named(0, &target, &ortho);
        frame.eventArguments = arguments;
        frame.eventArgumentCount = 10;
        objects.Named(kDataHash, &data, c.dataIsCameraData ? &cameraData : nullptr);
        objects.Named(kTargetDataHash, &targetData, &cameraData);
        objects.DataObject(kCommandHash, {{quon::kFieldStageCount,
                                           {0, std::uint32_t(c.remaining), kTimelineHash, kDataHash, 0, 0, 10,
                                            kTargetDataHash}}});
        view.camera.mode = c.modeOne ? 1u : 0u;
        view.camera.flags = quon::CViewCamera::kFlagBit9;
        view.hasCamera = true;
        quon::RunEventStep(nullptr, objects.System(), frame, view.GetCamera());

        EXPECT_EQ(first.applied.size(), c.firstTakesData ? 1u : 0u);
        EXPECT_EQ(first.active, c.firstTakesData);
        if (c.firstTakesData) {
            EXPECT_EQ(first.applied[0], &data);
        }
        ASSERT_EQ(target.applied.size(), c.targetTakesData ? 1u : 0u);
        if (c.targetTakesData) {
            EXPECT_EQ(target.applied[0], &targetData);
        }
        EXPECT_FALSE(target.active) << "only event argument 1 is switched on";
        EXPECT_EQ(data.IsViewModeOne(), c.told && c.modeOne);
    }
    frame.eventArguments = nullptr;
    frame.eventArgumentCount = 0;
}

TEST_F(FrameSteps, StageOctreesTakeTheViewpointAndWalkTheirObjects) {
    constexpr std::uint32_t kArgumentsHash = 0xF6000040u;
    const float cameraPosition[3] = {10.0f, 20.0f, 30.0f};
    struct Case {
        const char* name;
        int firstCamera;  // 0 none, 1 perspective, 2 a reference to it, 3 the abstract camera type,
                          // 4 a reference to itself
        bool viewpoint;
    };
    for (const Case& c : {Case{"no first camera", 0, false}, Case{"a perspective camera", 1, true},
                          Case{"a reference is followed", 2, true}, Case{"only ortho or perspective", 3, false},
                          Case{"a reference loop ends without a viewpoint", 4, false}}) {
        SCOPED_TRACE(c.name);
        objects.ReleaseAll();
        Prepare();
        objects.renderer.hasScreenLayout = true;
        objects.renderer.layoutContext.SetSystem(nullptr);
        TestCamera camera(cameraPosition), referenceCamera;
        quon::CObjectRecord* cameraRecord = objects.Named(0, &camera, c.firstCamera == 3 ? &cameraFolder : &perspective);
        quon::CObjectRecord* referenceRecord = objects.Named(0, &referenceCamera, &reference);
        referenceCamera.referenced = c.firstCamera == 4 ? referenceRecord : cameraRecord;
        view.firstCamera = c.firstCamera == 0 ? nullptr : c.firstCamera >= 2 && c.firstCamera != 3 ? referenceRecord : cameraRecord;
        view.clock.time = 12.0f;

        TestOctree octree;
        frame_objects::TestPlaceable plainOctree, placeable;  // an octree without a walk, a placeable
        quon::CObjectRecord* members[3] = {objects.Named(0, &octree, &octreeType), objects.Named(0, &plainOctree, &octreeType),
                                           objects.Named(0, &placeable)};
        objects.List(kStageListHash, {members[0], members[1], members[2]});
        objects.DataObject(kParamsHash, {{quon::kFieldStageCount, {1}},
                                         {quon::kFieldVisibility, {1}},
                                         {quon::kFieldPlaceables, {kStageListHash}}});
        objects.DataObject(kTimelineCommandHash, {{quon::kFieldTimelineSwitch, {1}}});
        // Argument 0 receives the placeables, argument 1 is the behaviour context, argument 5 a
        // model-animation list.
        struct Animation final : quon::IStageModelAnimation {
            void SetAnimationTime(float) override {}
            void UpdateAnimation(float) override { ++updates; }
            int updates = 0;
        } animation;
        objects.List(kArgumentsHash, {});
        objects.List(kArgumentsHash + 1, {});
        objects.List(kArgumentsHash + 5, {objects.Named(0, &animation)});
        quon::CObjectRecord* arguments[6] = {};
        for (std::uint32_t i : {0u, 1u, 5u}) arguments[i] = quon::AcquireNamedObject(nullptr, objects.System(), kArgumentsHash + i);
        frame.stageArguments = arguments;
        frame.stageArgumentCount = 6;

        quon::RunStageStep(nullptr, objects.System(), frame, nullptr);

        ASSERT_EQ(octree.viewpoints.size(), c.viewpoint ? 1u : 0u);
        if (c.viewpoint) {
            EXPECT_EQ(octree.viewpoints[0].position.x, 10.0f);
            EXPECT_EQ(octree.viewpoints[0].position.z, 30.0f);
            EXPECT_EQ(octree.viewpoints[0].position.w, 1.0f);
            EXPECT_EQ(octree.viewpoints[0].rotation.w, 1.0f);
        }
        ASSERT_EQ(octree.walks.size(), 1u) << "an octree walks instead of its own behaviour";
        EXPECT_EQ(octree.walks[0].first, arguments[1]);
        EXPECT_EQ(octree.walks[0].second, 12.0f);
        EXPECT_EQ(octree.behaviours, 0);
        EXPECT_EQ(plainOctree.behaviours, 1) << "an octree without a walk runs its own behaviour";
        EXPECT_EQ(placeable.behaviours, 1);
        EXPECT_EQ(animation.updates, 1);
        EXPECT_EQ(objects.renderer.layoutContext.GetSystem(), objects.System())
            << "the model-animation child hands the system to the screen-layout job context";
        for (quon::CObjectRecord* argument : arguments) {
            if (argument != nullptr) quon::ReleaseNamedObject(argument, nullptr, objects.System());
        }
        view.firstCamera = nullptr;
    }
    frame.stageArguments = nullptr;
    frame.stageArgumentCount = 0;
    objects.renderer.hasScreenLayout = false;
}

} // namespace frame_steps_test
