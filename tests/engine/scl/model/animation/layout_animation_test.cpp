#include "engine/scl/model/animation/layout_animation.h"

#include "engine/scl/math/layout_curve.h"
#include "engine/scl/model/animation/layout_animation_data.h"
#include "engine/scl/model/animation/pane_group.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"

#include "tests/engine/scl/scl_test_heap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace layout_animation_test {

using namespace jxgl::scl;

struct ElementFixture : ::testing::Test {
    scl_test::SclTestHeap heap{1u << 20};
    scl_test::SclTestMemory source{heap, 16 * 1024};

    void TearDown() override { EXPECT_EQ(source.block->PeekRefCount(), 1) << "every element went back"; }
};

TEST_F(ElementFixture, GroupMembersAreCountedOnce) {
    CPaneGroup* group = CreatePaneGroup(&source.memory, nullptr, false);
    ASSERT_NE(group, nullptr);
    group->ReserveMembers(heap.handle, 2);
    CPane* pane = CreatePaneOfKind(&source.memory, 0, "p", nullptr, 1, 1, false);
    EXPECT_TRUE(group->AddMember(pane));
    EXPECT_TRUE(group->AddMember(pane));
    EXPECT_EQ(group->MemberCount(), 1u);
    EXPECT_EQ(pane->PeekRefCount(), 2);
    pane->Release();
    group->Release();
}

TEST_F(ElementFixture, FixedNamesHaveARoomOfTheirOwn) {
    CPaneGroup* group = CreatePaneGroup(&source.memory, nullptr, false);
    group->ReserveMembers(heap.handle, 0);
    const std::string fits(32, 'g');
    group->SetName(fits.c_str());
    EXPECT_EQ(group->Name(), fits);
    EXPECT_EQ(group->NameLength(), 32u);
    group->SetName(std::string(33, 'h').c_str());
    EXPECT_EQ(group->Name(), fits) << "33 characters leave the previous name";
    group->Release();

    CLayoutAnimationData* data = CreateAnimationData(&source.memory, nullptr, false);
    data->Reserve(heap.handle, 0, 0);
    data->SetName(std::string(40, 'a').c_str());
    EXPECT_EQ(data->NameLength(), 40u);
    data->SetName(std::string(41, 'b').c_str());
    EXPECT_EQ(data->NameLength(), 40u);
    data->Release();
}

TEST_F(ElementFixture, DefinitionResetPlaysEverySubElement) {
    CLayoutAnimationData* data = CreateAnimationData(&source.memory, nullptr, true);
    data->Reserve(heap.handle, 1, 1);
    data->firstSubElement = 3;
    data->lastSubElement = 4;
    data->startFrame = 10;
    data->AddFrameEvent(SLayoutFrameEvent{});
    data->Reset();
    EXPECT_EQ(data->firstSubElement, 0);
    EXPECT_EQ(data->lastSubElement, 9999);
    EXPECT_EQ(data->startFrame, 0);
    EXPECT_EQ(data->animationCode, 1);
    EXPECT_EQ(data->EventCount(), 0u);
    EXPECT_EQ(data->flags & 0xFFFu, 0xFFFu);
    EXPECT_EQ(data->channelWord, 0x7Fu);
    data->Release();
}

TEST_F(ElementFixture, FileAnimationAppliesItsFrameToTargetGroups) {
    CPane* pane = CreatePaneOfKind(&source.memory, 0, "p", nullptr, 1, 1, false);
    pane->ReserveCapacity(0, 1, heap.handle);
    CLayoutCurve* curve = CreateCurve(&source.memory, true);
    curve->ReserveKeys(heap.handle, 2);
    SLayoutCurveKey a, b;
    a.frame = 0;
    a.leavingValue = a.arrivingValue = 0;
    b.frame = 10;
    b.leavingValue = b.arrivingValue = 100;
    curve->AddKey(a);
    curve->AddKey(b);
    curve->SetRange(10, 0, -1e9f, 1e9f);
    ASSERT_TRUE(pane->BindAnimationCurve(0, curve, false, 0));
    curve->Release();

    CPaneGroup* group = CreatePaneGroup(&source.memory, nullptr, false);
    group->ReserveMembers(heap.handle, 1);
    group->AddMember(pane);
    CLayoutAnimationData* data = CreateAnimationData(&source.memory, nullptr, false);
    data->Reserve(heap.handle, 1, 0);
    data->Reset();
    data->AddTarget(group);
    data->startFrame = 2;
    data->endFrame = 8;

    CLayoutAnimation* animation = CreateLayoutAnimation(&source.memory, heap.handle, data);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->startFrame, 2.0f);
    animation->currentFrame = 9.0f;
    animation->Apply();
    EXPECT_EQ(pane->LocalMatrix()->r[3].x, 0.0f) << "nothing is due";
    animation->state |= CLayoutAnimation::kFrameChanged;
    animation->Apply();
    EXPECT_FLOAT_EQ(pane->LocalMatrix()->r[3].x, 80.0f) << "held at the end frame";
    animation->state |= CLayoutAnimation::kFrameChanged | CLayoutAnimation::kExactFrame;
    animation->Apply();
    EXPECT_FLOAT_EQ(pane->LocalMatrix()->r[3].x, 90.0f) << "the exact frame";
    EXPECT_EQ(animation->state & (CLayoutAnimation::kFrameChanged | CLayoutAnimation::kExactFrame), 0u);

    // Without the transform group's enable bit nothing is written.
    data->flags &= ~1u;
    CLayoutAnimation* restricted = CreateLayoutAnimation(&source.memory, heap.handle, data);
    restricted->currentFrame = 5;
    restricted->state |= CLayoutAnimation::kFrameChanged;
    restricted->Apply();
    EXPECT_FLOAT_EQ(pane->LocalMatrix()->r[3].x, 90.0f);

    restricted->Release();
    animation->Release();
    data->Release();
    group->Release();
    pane->Release();
}

struct PlaybackFixture : ElementFixture {
    CLayoutAnimationData* data = nullptr;
    void SetUp() override {
        data = CreateAnimationData(&source.memory, nullptr, true);
        data->Reserve(heap.handle, 0, 2);
    }
    void TearDown() override {
        data->Release();
        ElementFixture::TearDown();
    }
    // An instance of frames start..end, playing in `mode` at the sign of `step`, stepping by
    // `step` frames per Step.
    CLayoutAnimation* Playing(float start, float end, int32_t mode, float step, float from) {
        data->startFrame = 0;
        CLayoutAnimation* animation = CreateLayoutAnimation(&source.memory, heap.handle, data);
        animation->startFrame = start;
        animation->endFrame = end;
        animation->PlayWithSpeed(mode, step < 0 ? -1.0f : 1.0f, false);
        animation->state &= ~CLayoutAnimation::kTimeDriven;
        animation->fixedStep = step;
        animation->currentFrame = from;
        return animation;
    }
};

TEST_F(PlaybackFixture, StepsWrapAndHold) {
    struct Case {
        const char* name;
        float start, end;
        int32_t mode;
        float from, step, expected;
    };
    const Case cases[] = {
        {"loop lands on start", 5, 15, 1, 15.0f, 1.0f, 5.0f},
        {"loop keeps the overshoot", 5, 15, 1, 14.6f, 1.5f, 5.1f},
        {"backward loop lands on end + 0.5", 5, 15, 1, 5.0f, -1.0f, 15.5f},
        {"backward loop keeps the overshoot", 5, 15, 1, 5.3f, -1.5f, 14.8f},
        {"loop shorter than a frame stays on start", 5, 5.5f, 1, 5.2f, 1.0f, 5.0f},
        {"backward short loop stays on end", 5, 5.5f, 1, 5.2f, -1.0f, 5.5f},
        {"loop of one frame stays on end", 5, 6, 1, 5.0f, 0.5f, 6.0f},
        {"backward loop of one frame stays on start", 5, 6, 1, 6.0f, -0.5f, 5.0f},
        {"once passing the end holds the end", 0, 10, 0, 9.5f, 1.0f, 10.0f},
        {"once passing the start backwards holds the start", 0, 10, 0, 0.5f, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        CLayoutAnimation* animation = Playing(c.start, c.end, c.mode, c.step, c.from);
        animation->state &= ~CLayoutAnimation::kFrameChanged;
        animation->Step(0);
        EXPECT_NEAR(animation->currentFrame, c.expected, 1e-5) << c.name;
        EXPECT_TRUE(animation->state & CLayoutAnimation::kFrameChanged) << c.name;
        EXPECT_TRUE(animation->IsPlaying()) << c.name;
        animation->Release();
    }
}

TEST_F(PlaybackFixture, AOnceAnimationFinishesTheStepAfterReachingItsEnd) {
    CLayoutAnimation* animation = Playing(0, 10, 0, 1.0f, 9.5f);
    animation->Step(0);
    EXPECT_EQ(animation->currentFrame, 10.0f);
    EXPECT_FALSE(animation->IsFrameEnd());
    animation->state &= ~CLayoutAnimation::kFrameChanged;
    animation->Step(0);
    EXPECT_EQ(animation->currentFrame, 10.0f);
    EXPECT_TRUE(animation->IsFrameEnd());
    EXPECT_TRUE(animation->state & CLayoutAnimation::kFinished);
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_FALSE(animation->state & CLayoutAnimation::kFrameChanged);
    animation->Stop();
    EXPECT_TRUE(animation->IsFrameEnd()) << "stopping keeps the end mark";
    animation->Release();
}

TEST_F(PlaybackFixture, PlayingAgainChangesNothingAndTimeStepsAreFrames) {
    CLayoutAnimation* animation = Playing(0, 100, 1, 1.0f, 7.0f);
    animation->PlayWithSpeed(1, -3.0f, true);
    EXPECT_EQ(animation->speed, 1.0f);
    EXPECT_EQ(animation->currentFrame, 7.0f);
    animation->state |= CLayoutAnimation::kTimeDriven;
    animation->Step(1.0f / 60.0f);
    // 1/60 s is slightly less than one 0.0166667 s frame.
    EXPECT_LT(animation->currentFrame, 8.0f);
    EXPECT_GT(animation->currentFrame, 7.999f);
    animation->SetFrame(250.0f, false);
    EXPECT_TRUE(animation->state & CLayoutAnimation::kExactFrame);
    animation->SetFrame(25.0f, true);
    EXPECT_FALSE(animation->state & CLayoutAnimation::kExactFrame);
    animation->Release();
}

namespace {
std::vector<uint32_t> g_fired;
void RecordEvent(CLayoutAnimation*, int32_t, uint32_t offset, uint32_t, void* user, const uint8_t*, uint32_t size) {
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(user, &g_fired);
    g_fired.push_back(offset);
}
} // namespace

TEST_F(PlaybackFixture, FrameEventsFireInTheHalfOpenRangeStepped) {
    SLayoutFrameEvent event;
    event.frameOffset = 0;
    data->AddFrameEvent(event);
    event.frameOffset = 5;
    data->AddFrameEvent(event);
    CLayoutAnimation* animation = Playing(0, 100, 1, 2.0f, 4.0f);
    g_fired.clear();
    SetLayoutFrameEventHook(RecordEvent, &g_fired);
    animation->Step(0);
    EXPECT_EQ(g_fired, std::vector<uint32_t>{5});
    g_fired.clear();
    animation->currentFrame = 0;
    animation->fixedStep = 1.0f;
    animation->Step(0);
    EXPECT_EQ(g_fired, std::vector<uint32_t>{0});
    g_fired.clear();
    animation->fixedStep = 0.0f;
    animation->Step(0);
    EXPECT_TRUE(g_fired.empty()) << "a step that does not move fires nothing";
    SetLayoutFrameEventHook(nullptr, nullptr);
    animation->Release();
}

TEST_F(PlaybackFixture, AnEventOnALandingFrameFiresOnceOnTheStepLeavingIt) {
    SLayoutFrameEvent event;
    event.frameOffset = 6;
    data->AddFrameEvent(event);
    CLayoutAnimation* animation = Playing(0, 100, 1, 2.0f, 4.0f);
    g_fired.clear();
    SetLayoutFrameEventHook(RecordEvent, &g_fired);
    animation->Step(0);  // 4 -> 6: lands on the event
    EXPECT_TRUE(g_fired.empty());
    animation->Step(0);  // 6 -> 8
    animation->Step(0);  // 8 -> 10
    EXPECT_EQ(g_fired, std::vector<uint32_t>{6});
    SetLayoutFrameEventHook(nullptr, nullptr);
    animation->Release();
}

} // namespace layout_animation_test
