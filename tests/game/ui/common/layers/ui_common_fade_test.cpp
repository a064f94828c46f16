// The fade layer, the plain background and the movie layer through their services.

#include "game/ui/common/layers/ui_common_fade.h"
#include "tests/game/ui/common/common_parts_fixture.h"

#include <gtest/gtest.h>

namespace ui_common_fade_test {

CUICommonFade* Fade() { return dynamic_cast<CUICommonFade*>(GetCommonPart(kCommonPartFade)); }

TEST(CommonFade, HalfSecondFadeOutCoversAfterThirtyFramesAdvancingInByAThirtiethPerFrame) {
    test::CommonParts parts;
    StartCommonFadeOut(0.5f);
    EXPECT_TRUE(IsCommonFadeCovering());  // covering from the start of the fade-out
    int frames = 0;
    float previous = 0.0f;
    while (!IsCommonFadeOpen() && frames < 100) {
        parts.Frame();
        ++frames;
        const float now = test::AnimationTime(Fade(), CUICommonFade::kAnimIn);
        if (!IsCommonFadeOpen()) {
            EXPECT_NEAR(now - previous, 1.0f / 30.0f, 1e-3f) << frames;
        }
        previous = now;
    }
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(Fade()->totalTime, 0.0f);  // the times are used up by the transition
    EXPECT_TRUE(IsCommonFadeCovering());

    StartCommonFadeIn(0.0f);  // a zero time finishes on the first update
    parts.Frame();
    EXPECT_TRUE(IsCommonFadeClosed());
    EXPECT_FALSE(IsCommonFadeCovering());
}

TEST(CommonFade, FadeInClosesAFadeStillCoveringAndDoesNothingWhenClosed) {
    test::CommonParts parts;
    StartCommonFadeIn(0.25f);  // idle fade: nothing
    EXPECT_TRUE(Fade()->HasState(kUIStateIdle));

    StartCommonFadeOut(0.5f);
    for (int i = 0; i < 5; ++i) parts.Frame();
    ASSERT_TRUE(Fade()->HasState(kUIStateOpening));
    StartCommonFadeIn(0.0f);
    EXPECT_TRUE(Fade()->HasState(kUIStateClosing));
    parts.Frame();
    EXPECT_TRUE(IsCommonFadeClosed());
    StartCommonFadeIn(0.5f);
    EXPECT_TRUE(IsCommonFadeClosed());
}

TEST(CommonFade, FadeBlocksOtherObjectsInputUntilUncovered) {
    test::CommonParts parts;
    OpenCommonMsgWinText("notice", false);
    CUIBase* window = GetCommonPart(kCommonPartMsgWin);
    parts.FramesUntil([&] { return window->HasState(kUIStateOpen); });
    ASSERT_TRUE(window->HasState(kUIStateOpen));
    EXPECT_TRUE(window->CanAcceptInput());
    StartCommonFadeOut(0.0f);
    EXPECT_FALSE(window->CanAcceptInput());
    parts.Frame();
    StartCommonFadeIn(0.0f);
    parts.Frame();
    EXPECT_TRUE(window->CanAcceptInput());
}

TEST(CommonBackground, ShowsAndHidesWithoutTransition) {
    test::CommonParts parts;
    auto* background = dynamic_cast<CUICommonBG*>(GetCommonPart(kCommonPartBG));
    background->Open(false);
    EXPECT_EQ(test::AnimationTime(background, CUICommonFade::kAnimIn), 1.0f);
    HideCommonBG();  // still opening: not hidden
    EXPECT_TRUE(background->HasState(kUIStateOpening));
    parts.Frame();
    EXPECT_TRUE(background->HasState(kUIStateOpen));
    HideCommonBG();
    EXPECT_EQ(test::AnimationTime(background, CUICommonFade::kAnimOut), 1.0f);
    parts.Frame();
    EXPECT_FALSE(IsCommonBGActive());
}

TEST(MovieCapture, TextBoxKeepsItsOpenHeightOverReopeningsAndASecondSubtitleOnlyReplacesTheText) {
    test::CommonParts parts;
    CUIMovieCapture* layer = parts.Make<CUIMovieCapture>();
    layer->SetPaneSize(CUIMovieCapture::kPaneTextBox, 300, 40);
    const auto height = [&] {
        int32_t rect[4];
        layer->GetPaneRect(CUIMovieCapture::kPaneTextBox, rect);
        return rect[3];
    };
    for (int opening = 0; opening < 3; ++opening) {
        layer->Open(false);
        EXPECT_EQ(height(), 50);
        layer->Update(test::CommonParts::kFrame);
        layer->Close(false);
        layer->Update(test::CommonParts::kFrame);
    }
    layer->Open(false);
    layer->Update(test::CommonParts::kFrame);
    CUILayoutInstance* instance = layer->GetInstance();
    instance->SetPaneAlpha(CUIMovieCapture::kPaneText, 0);  // no subtitle shown yet
    layer->SetSubtitle("first");
    EXPECT_EQ(test::PaneText(layer, CUIMovieCapture::kPaneTextBox), "first");
    EXPECT_TRUE(IsAnimationPlaying(instance, CUIMovieCapture::kAnimInText));
    instance->SetPaneAlpha(CUIMovieCapture::kPaneText, 255);  // where "IN_text" leaves the group
    layer->SetSubtitle("second");
    EXPECT_EQ(test::PaneText(layer, CUIMovieCapture::kPaneTextBox), "second");
    EXPECT_FALSE(IsAnimationPlaying(instance, CUIMovieCapture::kAnimInText));
    layer->SetSubtitle("");
    EXPECT_TRUE(IsAnimationPlaying(instance, CUIMovieCapture::kAnimOutText));
    layer->SetClosed();
    layer->Release(false);
    delete layer;
}

} // namespace ui_common_fade_test
