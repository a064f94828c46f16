// SequentialPlayer: segment lookup, lengths and the array rules, cross-fades in sampling and
// applying (the next segment read at its start time), holding the last pose, set-up rules
// that empty the player, and the root motion carried over between segments and loops.

#include "engine/scene/anim/player/sequential_player.h"

#include "engine/scene/anim/dope_sheet_play_params.h"

#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/pose_application.h"
#include "tests/engine/scene/anim/player/player_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sequential_player_test {

using anim_test::Sample;
using anim_test::TestAnimation;
using anim_test::TestChannel;
using player_test::RampAnimation;
using player_test::Values;

class Sequential : public player_test::PlayerFixture {
protected:
    quon::CSequentialAnimationPlayerObject* Make(Values& v) {
        return static_cast<quon::CSequentialAnimationPlayerObject*>(Player(Create(quon::kSequentialPlayerTypeHash, v)));
    }
    anim_test::TestSkeleton skeleton{4};
    std::vector<quon::VectorSRT> storage;
    quon::ModelLocalPose MakePose() { return skeleton.MakePose(&storage, &fixture.services.Allocator()); }
};

// What the dope-sheet pass handed the runtime.
struct DopeSheetCall {
    quon::CObjectRecord* dopeSheet;
    float time;
    std::uint32_t index;
    std::uint32_t segment;
    bool next;
};
std::vector<DopeSheetCall> g_dopeSheetCalls;

void RecordDopeSheet(quon::CTaskContext*, quon::ModelLocalPose*, quon::CObjectRecord* dopeSheet, float time,
                     std::uint32_t index, const quon::SDopeSheetPlayParams*, std::uint8_t*,
                     const quon::SSequenceSegment& segment) {
    g_dopeSheetCalls.push_back({dopeSheet, time, index, segment.index, segment.next});
}

TEST_F(Sequential, AfterApplyRunsTheDopeSheetsInListOrderAndRecordsTheFrame) {
    RampAnimation a({1}, 1.0f, 1.0f), b({1}, 1.0f, 2.0f);
    Name(0x41, &a);
    Name(0x42, &b);
    quon::CObjectRecord* first = NameThing(0x45);
    quon::CObjectRecord* second = NameThing(0x46);
    Values v;
    v.Words("AnimationDataObjectNameHashArray", {0x41, 0x42}).Words("DopeSheetObjectNameHashArray", {0x46, 0x4F, 0x45});
    quon::CSequentialAnimationPlayerObject* player = Make(v);
    ASSERT_NE(player, nullptr);
    quon::SetDopeSheetApplyCallIn(&RecordDopeSheet);
    g_dopeSheetCalls.clear();
    quon::ModelLocalPose pose = MakePose();
    const quon::SDopeSheetPlayParams params;
    std::uint8_t flag = 1;
    player->AfterApply(nullptr, &pose, 1.5f, &flag, &params);
    EXPECT_EQ(flag, 0u);
    EXPECT_EQ(pose.currentFrame, 90);
    ASSERT_EQ(g_dopeSheetCalls.size(), 2u) << "the name that found nothing is skipped";
    EXPECT_EQ(g_dopeSheetCalls[0].dopeSheet, second);
    EXPECT_EQ(g_dopeSheetCalls[1].dopeSheet, first);
    EXPECT_EQ(g_dopeSheetCalls[1].index, 1u);
    EXPECT_EQ(g_dopeSheetCalls[0].segment, 1u) << "the located segment";
    g_dopeSheetCalls.clear();
    player->AfterApply(nullptr, &pose, 9.0f, &flag, &params);
    ASSERT_EQ(g_dopeSheetCalls.size(), 2u);
    EXPECT_EQ(g_dopeSheetCalls[0].time, 2.0f) << "the time clamped to the length";
    EXPECT_EQ(pose.currentFrame, 540) << "the frame of the time as given";

    g_dopeSheetCalls.clear();
    player->AfterApply(nullptr, &pose, 0.5f, &flag, nullptr);
    EXPECT_TRUE(g_dopeSheetCalls.empty()) << "no parameters, no pass";
    EXPECT_EQ(pose.currentFrame, 30);
    player->AfterApply(nullptr, &pose, 1e30f, &flag, nullptr);
    EXPECT_EQ(pose.currentFrame, 2147483647) << "saturated";
    player->AfterApply(nullptr, &pose, NAN, &flag, nullptr);
    EXPECT_EQ(pose.currentFrame, 0);
    quon::SetDopeSheetApplyCallIn(nullptr);
}

TEST_F(Sequential, LengthsAndTheArrayRules) {
    RampAnimation a({1}, 1.0f, 1.0f), b({1}, 1.0f, 2.0f), c({1}, 1.0f, 3.0f);
    Name(0x11, &a);
    Name(0x12, &b);
    Name(0x13, &c);
    struct Case {
        const char* what;
        std::vector<std::uint32_t> segments;
        std::vector<float> starts, lengths, offsets, fades;
        float expected;
    } cases[] = {
        {"two plain segments", {0x11, 0x12}, {}, {}, {}, {}, 2.0f},
        {"one cross-fade", {0x11, 0x12}, {}, {}, {}, {0.25f}, 2.25f},
        {"fade array of the wrong length", {0x11, 0x12, 0x13}, {}, {}, {}, {0.1f, 0.1f, 0.1f}, 3.0f},
        {"length 0 plays to the end", {0x11, 0x12}, {0.25f, 0}, {0.0f, 0.5f}, {}, {}, 1.25f},
        {"end offsets, never below 0", {0x11, 0x12}, {}, {}, {-0.5f, -3.0f}, {}, 0.5f},
        {"no segments: the first FrameLength", {}, {}, {2.5f}, {}, {}, 2.5f},
        {"no segments and no FrameLength", {}, {}, {}, {}, {}, 0.0f},
        {"a name that finds nothing empties it", {0x11, 0x19}, {}, {1.0f, 1.0f}, {}, {}, 0.0f},
    };
    for (const Case& k : cases) {
        Values v;
        v.Words("AnimationDataObjectNameHashArray", k.segments);
        if (!k.starts.empty()) v.Floats("StartFrame", k.starts);
        if (!k.lengths.empty()) v.Floats("FrameLength", k.lengths);
        if (!k.offsets.empty()) v.Floats("OffsetFrameLengthFromEnd", k.offsets);
        if (!k.fades.empty()) v.Floats("InterpolateFrame", k.fades);
        quon::CSequentialAnimationPlayerObject* player = Make(v);
        ASSERT_NE(player, nullptr) << k.what;
        EXPECT_FLOAT_EQ(player->length, k.expected) << k.what;
    }
    // Segments that disagree on the data flag leave the player without segments.
    RampAnimation odd({1}, 1.0f, 1.0f, false);
    Name(0x14, &odd);
    Values mixed;
    mixed.Words("AnimationDataObjectNameHashArray", {0x11, 0x14});
    quon::CSequentialAnimationPlayerObject* player = Make(mixed);
    EXPECT_EQ(player->count, 0u);
    quon::ChannelSample sample;
    EXPECT_EQ(player->SampleChannel(0, 0.5f, &sample), 0u) << "samples nothing";
}

TEST_F(Sequential, LocatesSegmentsAndHoldsTheLastPose) {
    RampAnimation a({1}, 1.0f, 1.0f), b({1}, 1.0f, 2.0f);
    Name(0x21, &a);
    Name(0x22, &b);
    Values v;
    v.Words("AnimationDataObjectNameHashArray", {0x21, 0x22}).Floats("InterpolateFrame", {0.25f});
    quon::CSequentialAnimationPlayerObject* player = Make(v);
    struct Case {
        float t;
        std::uint32_t index;
        bool next;
        float local, weight;
    } cases[] = {
        {0.5f, 0, false, 0.5f, 0.0f},
        {1.1f, 0, true, 1.0f - quon::kAnimationTimeEpsilon, 0.4f},
        {1.75f, 1, false, 0.5f, 0.0f},
        {9.0f, 1, false, 1.0f - quon::kAnimationTimeEpsilon, 0.0f},
        {-3.0f, 0, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        quon::SSequenceSegment at;
        ASSERT_TRUE(player->LocateSegment(c.t, &at));
        EXPECT_EQ(at.index, c.index) << c.t;
        EXPECT_EQ(at.next, c.next) << c.t;
        EXPECT_NEAR(at.localTime, c.local, 1e-6f) << c.t;
        EXPECT_NEAR(at.weight, c.weight, 1e-5f) << c.t;
    }
}

TEST_F(Sequential, CrossFadeSamplesTheNextSegmentAtItsStartTime) {
    // Segment 0 holds (0, 0, 0); segment 1 starts at 0.5 s, where it is at x = 4.
    TestAnimation first({TestChannel{1, quon::kSampleHasTranslation, Sample(0, 0, 0, 0, 0, 0, 1, 1, 1, 1)}}, 1.0f);
    RampAnimation second({1}, 2.0f, 8.0f);
    TestAnimation rotating({TestChannel{1, quon::kSampleHasRotation, Sample(0, 0, 0, 0, 1, 0, 0, 1, 1, 1)}}, 1.0f);
    Name(0x31, &first);
    Name(0x32, &second);
    Name(0x33, &rotating);
    Values v;
    v.Words("AnimationDataObjectNameHashArray", {0x31, 0x32}).Floats("StartFrame", {0.0f, 0.5f})
        .Floats("InterpolateFrame", {1.0f});
    quon::CSequentialAnimationPlayerObject* player = Make(v);
    quon::ChannelSample sample;
    EXPECT_EQ(player->SampleChannel(0, 1.25f, &sample), quon::kSampleHasTranslation);
    EXPECT_FLOAT_EQ(sample.translation[0], 1.0f) << "a quarter of the way toward (4, 0, 0)";

    // Applied at full weight the next segment is blended in from the same start time.
    quon::ModelLocalPose pose = MakePose();
    quon::ApplyAnimationObjectDefault(&pose, nullptr, player, 1.25f);
    EXPECT_FLOAT_EQ(pose.local[1].position.x, 1.0f);

    // Parts that differ: the current segment's sample, unblended.
    Values mixed;
    mixed.Words("AnimationDataObjectNameHashArray", {0x31, 0x33}).Floats("InterpolateFrame", {1.0f});
    quon::CSequentialAnimationPlayerObject* other = Make(mixed);
    EXPECT_EQ(other->SampleChannel(0, 1.5f, &sample), quon::kSampleHasTranslation);
    EXPECT_EQ(sample.translation[0], 0.0f);
}

TEST_F(Sequential, RootTranslationCarriesOverSegments) {
    // Joint 1 runs x = 2t in each 1-second segment (y = 10t).
    RampAnimation a({1}, 1.0f, 2.0f), b({1}, 1.0f, 2.0f), c({1}, 1.0f, 2.0f);
    Name(0x41, &a);
    Name(0x42, &b);
    Name(0x43, &c);
    for (bool flat : {false, true}) {
        Values v;
        v.Words("AnimationDataObjectNameHashArray", {0x41, 0x42, 0x43}).Int("TranslationContinuationTarget", 1)
            .Word("Flag", flat ? 1u : 0u);
        quon::CSequentialAnimationPlayerObject* player = Make(v);
        quon::ModelLocalPose pose = MakePose();
        // At 2.5 s segment 2 plays at 0.5 s: x = 2 × 2 (carried) + 1, y carried likewise.
        quon::ApplyAnimationObjectDefault(&pose, nullptr, player, 2.5f);
        const float end = 1.0f - quon::kAnimationTimeEpsilon;
        EXPECT_NEAR(pose.local[1].position.x, 2.0f * end * 2.0f + 1.0f, 1e-4f) << flat;
        EXPECT_NEAR(pose.local[1].position.y, flat ? 5.0f : 10.0f * end * 2.0f + 5.0f, 1e-3f) << flat;
        EXPECT_EQ(pose.local[1].position.w, 1.0f);
        // Segment 0 without loops carries nothing.
        quon::SContinuationOffset offset;
        EXPECT_FALSE(player->ContinuationOffset(0, -1.0f, 0, &pose, &offset));
        // A joint outside the skeleton turns the carry-over off.
        player->translationJoint = 40;
        EXPECT_FALSE(player->ContinuationOffset(2, -1.0f, 0, &pose, &offset));
    }
}

TEST_F(Sequential, LoopsCarryTheWholeSequenceOver) {
    RampAnimation a({1}, 1.0f, 2.0f), b({1}, 1.0f, 2.0f);
    Name(0x51, &a);
    Name(0x52, &b);
    Values v;
    v.Words("AnimationDataObjectNameHashArray", {0x51, 0x52}).Int("TranslationContinuationTarget", 1);
    quon::CSequentialAnimationPlayerObject* player = Make(v);
    quon::ModelLocalPose pose = MakePose();
    const float loopStart = 0.0f;
    const quon::MotionApplyRequest request{&loopStart, nullptr, nullptr};
    // 4.25 s: the third pass, in segment 0 at 0.25 s; two whole passes of x = 4 are carried.
    const float end = 1.0f - quon::kAnimationTimeEpsilon;
    const float pass = 2.0f * 2.0f * end;
    quon::ApplyAnimationObject(player, nullptr, &pose, 4.25f, request, nullptr);
    EXPECT_NEAR(pose.local[1].position.x, 2.0f * pass + 0.5f, 1e-3f);
    // 5.25 s: segment 1 of that pass also carries segment 0's end.
    quon::ApplyAnimationObject(player, nullptr, &pose, 5.25f, request, nullptr);
    EXPECT_NEAR(pose.local[1].position.x, 2.0f * pass + 2.0f * end + 0.5f, 1e-3f);
    // Huge loop counts are folded in at most kSequenceMaxFoldedLoops times.
    quon::SContinuationOffset offset;
    ASSERT_TRUE(player->ContinuationOffset(0, 0.0f, INT32_MAX, &pose, &offset));
    EXPECT_TRUE(std::isfinite(offset.translation.x));
    EXPECT_NEAR(offset.translation.x, static_cast<float>(quon::kSequenceMaxFoldedLoops) * pass, 1.0f);
}

} // namespace sequential_player_test
