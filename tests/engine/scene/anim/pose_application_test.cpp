// Time wrapping and clamping, the two apply drivers and scratch poses.

#include "engine/scene/anim/pose_application.h"

#include "engine/scene/anim/dope_sheet_play_params.h"
#include "engine/scene/anim/model_local_pose.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tests/engine/scene/anim/anim_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pose_application_test {

using anim_test::Sample;
using anim_test::TestAnimation;
using anim_test::TestChannel;
using anim_test::TestSkeleton;
using quon::VectorSRT;

constexpr std::int32_t kUntouched = -7;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(WrapTime, FoldsTimesPastTheLengthIntoTheLoop) {
    struct Case {
        float length, time, loopStart, result;
        std::int32_t loops;
    };
    const Case cases[] = {
        {2.0f, 5.0f, 0.5f, 0.5f, 3},                                      // 0.5 + (4.5 - 3 x 1.5)
        {3.0f, 5.5f, 1.0f, 1.5f, 2},
        {2.0f, 1.0f, 0.5f, 1.0f, kUntouched},                             // below the length: unchanged
        {2.0f, -4.0f, 0.5f, -4.0f, kUntouched},
        {3.0f, 5.0f, 4.0f, 3.0f - quon::kAnimationTimeEpsilon, kUntouched},  // loop start past the length
        {2.0f, 2.0f, 2.0f, 2.0f - quon::kAnimationTimeEpsilon, kUntouched},
        {2.0f, 5.0f, kNaN, 1.0f, 2},                                      // a NaN loop start counts as 0
        {2.0f, 5.0f, -3.0f, 1.0f, 2},
        {2.0f, kNaN, 0.5f, 0.0f, kUntouched},                             // a NaN time counts as 0
        {0.0f, 0.0f, 0.0f, -quon::kAnimationTimeEpsilon, kUntouched},
    };
    for (const Case& c : cases) {
        std::int32_t loops = kUntouched;
        EXPECT_FLOAT_EQ(quon::WrapAnimationTime(c.length, c.time, c.loopStart, &loops), c.result)
            << c.length << " " << c.time << " " << c.loopStart;
        EXPECT_EQ(loops, c.loops) << c.length << " " << c.time << " " << c.loopStart;
    }
}

TEST(WrapTime, HugeAndInfiniteTimesSaturateTheLoopCount) {
    for (float time : {1e20f, kInf}) {
        std::int32_t loops = 0;
        const float wrapped = quon::WrapAnimationTime(2.0f, time, 0.5f, &loops);
        EXPECT_EQ(loops, std::numeric_limits<std::int32_t>::max()) << time;
        EXPECT_GE(wrapped, 0.5f) << time;
        EXPECT_LT(wrapped, 2.0f) << time;
    }
}

TEST(WrapTime, ClampKeepsTimesInsideThePlayLength) {
    EXPECT_EQ(quon::ClampAnimationTime(2.0f, -1.0f), 0.0f);
    EXPECT_EQ(quon::ClampAnimationTime(2.0f, kNaN), 0.0f);
    EXPECT_EQ(quon::ClampAnimationTime(2.0f, 1.5f), 1.5f);
    EXPECT_EQ(quon::ClampAnimationTime(2.0f, kInf), 2.0f);
}

// Records what the weighted driver tells the hook and the fix-up provider.
struct Recorder : quon::IApplyHook, quon::IJointFixupProvider {
    void AfterWrite(quon::CTaskContext*, quon::ModelLocalPose*) override { events += "W"; }
    void OnPoseWritten(quon::CTaskContext*, quon::ModelLocalPose*, bool full) override { events += full ? "F" : "P"; }
    void TakePrevious(std::uint32_t slot, const VectorSRT& joint) override {
        events += "T";
        taken[slot] = joint;
    }
    void Rewrite(std::uint32_t slot, VectorSRT* joint) override {
        events += "R";
        *joint = taken[slot];
    }
    std::string events;
    VectorSRT taken[3];
};

class PoseApplication : public testing::Test {
protected:
    test::ServicesInBlock services;
    TestSkeleton skeleton{3};
    std::vector<VectorSRT> joints;
    quon::ModelLocalPose pose = skeleton.MakePose(&joints, &services.Allocator());
};

TEST_F(PoseApplication, RequestsPassTheirLoopStartAndMirrorFlag) {
    TestAnimation animation({}, 2.0f);
    const float loopStart = 0.5f;
    const std::uint8_t mirrored = 1;
    float used = 0.0f;
    quon::ApplyAnimationObject(&animation, nullptr, &pose, 5.0f, quon::MotionApplyRequest{&loopStart, &mirrored, nullptr},
                               &used);
    EXPECT_EQ(used, 0.5f);
    EXPECT_EQ(animation.lastLoopCount, 3);
    EXPECT_EQ(animation.lastLoopStart, 0.5f);
    EXPECT_TRUE(animation.lastRunJointLinks);
    EXPECT_EQ(animation.lastWeight, 1.0f);

    quon::ApplyAnimationObjectDefault(&pose, nullptr, &animation, 5.0f);
    EXPECT_EQ(animation.lastTime, 2.0f);  // clamped
    EXPECT_EQ(animation.lastLoopStart, -1.0f);
    EXPECT_EQ(animation.lastLoopCount, 0);
    EXPECT_FALSE(animation.lastRunJointLinks);
}

TEST_F(PoseApplication, CrossFadeAppliesThePreviousAnimationFirst) {
    TestAnimation previous({TestChannel{1, quon::kSampleTranslation, Sample(8, 0, 0, 0, 0, 0, 1, 1, 1, 1)}});
    TestAnimation next({TestChannel{1, quon::kSampleTranslation, Sample(4, 0, 0, 0, 0, 0, 1, 1, 1, 1)},
                        TestChannel{2, quon::kSampleTranslation, Sample(4, 0, 0, 0, 0, 0, 1, 1, 1, 1)}});
    Recorder recorder;
    quon::CrossFadeRecord crossFade;
    crossFade.weight = 0.25f;
    crossFade.previous = &previous;
    crossFade.previousTime = 1.0f;
    crossFade.fixup = &recorder;
    crossFade.fixupJoints[0] = 2;
    crossFade.fixupCount = 1;
    quon::SDopeSheetPlayParams params;
    params.flags = quon::kPlayParamsRawTime;
    quon::BlendRecord blend{&crossFade, &recorder, &params};
    float used = -1.0f;
    quon::WeightedApplyResult result;
    quon::ApplyAnimationObjectWeighted(&next, nullptr, &pose, 3.0f, quon::GetDefaultMotionApplyRequest(), &blend, &used,
                                       &result);
    EXPECT_EQ(recorder.events, "PTRW");
    EXPECT_EQ(previous.applies, 1);
    EXPECT_EQ(next.lastWeight, 0.25f);
    EXPECT_NEAR(joints[1].position.x, 0.75f * 8.0f + 0.25f * 4.0f, 1e-5f);
    EXPECT_EQ(joints[2].position.x, skeleton.bind[2].position.x);  // fixed up to what the previous left
    EXPECT_EQ(used, 2.0f);
    EXPECT_EQ(next.afterApplyTime, 3.0f);  // raw time asked for by the play parameters
    EXPECT_TRUE(result.flag);
    EXPECT_EQ(result.usedTime, 2.0f);
}

TEST_F(PoseApplication, BaseLayerPlaysOnlyBelowFullWeightOrWithFixups) {
    TestAnimation base({TestChannel{1, quon::kSampleTranslation, Sample(8, 0, 0, 0, 0, 0, 1, 1, 1, 1)}});
    Recorder recorder;
    EXPECT_EQ(quon::PrepareBaseLayer(nullptr, &pose, nullptr, &recorder), 1.0f) << "no layer record";
    quon::CrossFadeRecord layer;
    layer.previous = &base;
    layer.weight = 1.0f;
    EXPECT_EQ(quon::PrepareBaseLayer(nullptr, &pose, &layer, &recorder), 1.0f);
    EXPECT_EQ(base.applies, 0) << "full weight without fix-ups plays nothing";
    EXPECT_EQ(recorder.events, "");
    layer.weight = -0.5f;
    EXPECT_EQ(quon::PrepareBaseLayer(nullptr, &pose, &layer, &recorder), 0.0f);
    EXPECT_EQ(base.applies, 1);
    EXPECT_EQ(recorder.events, "P");
    EXPECT_EQ(joints[1].position.x, 8.0f);
}

TEST_F(PoseApplication, JointComponentsAreOverriddenThroughTheProvider) {
    struct Doubler : quon::IJointTransformProvider {
        void GetJointIds(std::int32_t ids[3]) override {
            ids[0] = 0;
            ids[1] = 7;  // outside the map: no rotation is read or written
            ids[2] = 2;
        }
        VectorSRT Transform(quon::CTaskContext*, float time, const VectorSRT& record) override {
            seenTime = time;
            seenRotation = record.rotation;
            VectorSRT out = record;
            out.scale.x *= 2.0f;
            out.position = {9.0f, 9.0f, 9.0f, 5.0f};
            return out;
        }
        float seenTime = 0.0f;
        quon::Quaternion seenRotation{1, 1, 1, 1};
    } doubler;
    const float scaleX = joints[0].scale.x;
    quon::OverrideJointComponents(nullptr, 0.75f, &pose, &doubler);
    EXPECT_EQ(doubler.seenTime, 0.75f);
    EXPECT_EQ(doubler.seenRotation.w, 0.0f) << "an absent joint's part is zero";
    EXPECT_EQ(joints[0].scale.x, 2.0f * scaleX);
    EXPECT_EQ(joints[2].position.x, 9.0f);
    EXPECT_EQ(joints[2].position.w, 1.0f) << "w is left alone";
}

TEST_F(PoseApplication, WeightsAreClampedAndZeroSkipsTheObject) {
    TestAnimation next({});
    for (float weight : {-1.0f, 0.0f, kNaN}) {
        quon::CrossFadeRecord crossFade;
        crossFade.weight = weight;
        quon::BlendRecord blend{&crossFade, nullptr, nullptr};
        quon::ApplyAnimationObjectWeighted(&next, nullptr, &pose, 0.0f, quon::GetDefaultMotionApplyRequest(), &blend,
                                           nullptr, nullptr);
        EXPECT_EQ(next.applies, 0) << weight;
    }
    quon::CrossFadeRecord crossFade;
    crossFade.weight = 7.0f;
    quon::BlendRecord blend{&crossFade, nullptr, nullptr};
    quon::ApplyAnimationObjectWeighted(&next, nullptr, &pose, 0.0f, quon::GetDefaultMotionApplyRequest(), &blend,
                                       nullptr, nullptr);
    EXPECT_EQ(next.lastWeight, 1.0f);
}

TEST_F(PoseApplication, ScratchPosesStartAtTheBindPoseAndGoBack) {
    joints[1].position.x = 99.0f;
    pose.flags = quon::kPoseOwnedByModel;
    const std::uint64_t used = services.Allocator().GetUsedSize();
    quon::ModelLocalPose* scratch = quon::CreateScratchPose(&pose);
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(scratch->skeleton, pose.skeleton);
    EXPECT_EQ(scratch->flags, quon::kPoseOwnedByModel);
    EXPECT_EQ(scratch->spareFloat, -1.0f);
    EXPECT_EQ(scratch->local[1].position.x, skeleton.bind[1].position.x);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(scratch->local) % 16, 0u);
    quon::ReleaseScratchPose(scratch);
    EXPECT_EQ(services.Allocator().GetUsedSize(), used);

    quon::ModelLocalPose noAllocator = pose;
    noAllocator.allocator = nullptr;
    EXPECT_EQ(quon::CreateScratchPose(&noAllocator), nullptr);
}

} // namespace pose_application_test
