// The movie state's skip rules.

#include "tests/game/flow/states/flow_rig.h"

#include <gtest/gtest.h>

namespace {

/// Pushes movie `index` (3 s long) and runs it until `seconds` have played.
void StartMovie(test::FlowRig& rig, int32_t index, float seconds) {
    FlowMoviePlayer().lengths[index] = 3.0f;
    const SMovieEntry entry{index, 0, 1, 1};
    ASSERT_TRUE(GetGameStateManager()->RequestWithParameter(kGameStateRequestPush, kGameStateMovie, &entry, sizeof entry));
    rig.Frame();
    ASSERT_EQ(rig.TopKind(), kGameStateMovie);
    while (FlowMoviePlayer().time < seconds) rig.Frame();
}

TEST(MovieState, LogoMoviesSkipOnlyAfterTheirFirstMoments) {
    const struct {
        int32_t movie;
        float pressAt;
        bool stops;
    } cases[] = {{0, 0.2f, false}, {0, 0.35f, true}, {1, 0.35f, true}, {2, 0.9f, false}, {2, 1.05f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.movie << " at " << c.pressAt);
        test::FlowRig rig;
        StartMovie(rig, c.movie, c.pressAt);
        test::UISounds().clear();
        rig.Press(0x8);  // the skip button
        rig.Frame();
        EXPECT_EQ(FlowMoviePlayer().IsIdle(), c.stops);
        EXPECT_EQ(test::UISounds(), c.stops ? std::vector<int32_t>{533} : std::vector<int32_t>{});
        rig.Frame();  // the pop is queued
        rig.Frame();  // and applied
        EXPECT_EQ(rig.TopKind() != kGameStateMovie, c.stops);
    }
}

TEST(MovieState, StoryMovieAsksAndTheAnswerNoResumesWithAShortDeafTime) {
    test::FlowRig rig;
    StartMovie(rig, 5, 0.5f);
    rig.Press(0x8);
    rig.Frame();
    auto* movie = dynamic_cast<CGameStateMovie*>(rig.Top());
    ASSERT_TRUE(movie->IsSkipAsked());
    EXPECT_EQ(FlowMoviePlayer().paused, 1);
    EXPECT_TRUE(IsCommonMsgWinPosted(CGameStateMovie::kSkipQuestion));
    const float pausedAt = FlowMoviePlayer().time;
    while (!GetCommonMsgWin()->HasState(kUIStateClosed)) {
        rig.AnswerMessage(false);
        rig.Frame();
    }
    rig.Frame();
    EXPECT_FALSE(movie->IsSkipAsked());
    EXPECT_EQ(FlowMoviePlayer().paused, 0);
    EXPECT_FLOAT_EQ(FlowMoviePlayer().time, pausedAt);  // resumed where it paused
    rig.Press(0x8);  // inside the 0.3 s after the answer: ignored
    rig.Frame();
    EXPECT_FALSE(movie->IsSkipAsked());
    for (int i = 0; i < 20; ++i) rig.Frame();
    rig.Press(0x8);
    rig.Frame();
    ASSERT_TRUE(movie->IsSkipAsked());
    while (!GetCommonMsgWin()->HasState(kUIStateClosed)) {
        rig.AnswerMessage(true);
        rig.Frame();
    }
    rig.Frame();
    EXPECT_TRUE(movie->IsStopSent());
    EXPECT_TRUE(FlowMoviePlayer().IsIdle());
}

TEST(MovieState, TheSkipButtonSelectsYesThenStops) {
    test::FlowRig rig;
    StartMovie(rig, 7, 0.5f);
    rig.Press(0x8);
    rig.Frame();
    for (int i = 0; i < 90 && !GetCommonMsgWin()->HasState(kUIStateOpen); ++i) rig.Frame();  // the question opens
    GetCommonMsgWin()->choice = 1;
    test::UISounds().clear();
    rig.Press(0x8);
    rig.Frame();
    EXPECT_EQ(GetCommonMsgWin()->choice, 2);
    rig.Press(0x8);
    rig.Frame();
    EXPECT_EQ(test::UISounds(), (std::vector<int32_t>{531, 532}));
    EXPECT_TRUE(FlowMoviePlayer().IsIdle());
    EXPECT_FALSE(IsCommonMsgWinPosted(-1));
}

TEST(MovieState, AMovieThatCannotBeBoundEndsAtOnce) {
    test::FlowRig rig;
    const SMovieEntry entry{40, 0, 1, 1};  // no length: no movie file
    ASSERT_TRUE(GetGameStateManager()->RequestWithParameter(kGameStateRequestPush, kGameStateMovie, &entry, sizeof entry));
    rig.Frame();
    rig.Frame();
    EXPECT_NE(rig.TopKind(), kGameStateMovie);
}

} // namespace
