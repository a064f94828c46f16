// The common parts' services without a UI manager, the parts and screens made through the UI
// object cache, and the key guide and saving indicator.

#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "game/shared/game_text.h"
#include "game/ui/common/layers/ui_common_fade.h"
#include "game/ui/common/loading/ui_common_loading.h"
#include "game/ui/common/parts/ui_common_parts.h"
#include "game/ui/common/screen/ui_scripted_screen.h"
#include "game/ui/ui_object_cache.h"
#include "tests/game/ui/common/common_parts_fixture.h"

#include <gtest/gtest.h>

namespace ui_common_services_test {

TEST(CommonServices, WithoutUIManagerNothingHappensAndQueriesAnswerFalse) {
    ASSERT_EQ(GetUIManager(), nullptr);
    StartCommonFadeOut(0.5f);
    OpenCommonMsgWinText("notice", true);
    ShowSavingIndicator(true);
    AddCommonLoadingCharaProgress(1.0f);
    EXPECT_FALSE(IsCommonFadeOpen());
    EXPECT_FALSE(IsCommonFadeCovering());
    EXPECT_FALSE(IsCommonMsgWinPosted(-1));
    EXPECT_FALSE(CheckCommonMsgWinOk());
    EXPECT_FALSE(IsSavingIndicatorShown());
    EXPECT_FALSE(IsCommonLoadingEventGaugeFull());
    EXPECT_EQ(GetCommonKeyGuideValue(), -1);
    EXPECT_FALSE(CreateCommonParts());
}

TEST(CommonServices, UIManagerStartUpMakesThePartsThroughTheObjectCacheAndTheyGoBackToIt) {
    test::LayoutWorld world(uint64_t{32} << 20);
    CUIManager* ui = GetUIManager();
    ui->SetLayoutManager(&world.manager);
    RegisterCommonPartCreators();
    ASSERT_TRUE(ui->Initialize());
    ASSERT_NE(ui->objectCache, nullptr);
    for (uint32_t slot = 0; slot < CUIManager::kCommonPartCount; ++slot) {
        EXPECT_TRUE(ui->objectCache->Contains(ui->commonParts[slot])) << slot;
    }
    // The start-up waited for the parts: the fade and the message window are bound to the
    // builder's layouts.
    EXPECT_TRUE(dynamic_cast<CUIScreenLayoutBase*>(GetCommonPart(kCommonPartFade))->IsBound());
    EXPECT_TRUE(dynamic_cast<CUIScreenLayoutBase*>(GetCommonPart(kCommonPartMsgWin))->IsBound());
    CUIBase* fade = GetCommonPart(kCommonPartFade);
    ASSERT_NE(dynamic_cast<CUICommonFade*>(fade), nullptr);
    EXPECT_TRUE(CreateCommonParts());  // nothing missing: nothing made twice
    EXPECT_EQ(GetCommonPart(kCommonPartFade), fade);
    // The officer loading group's two children come from the cache as well.
    EXPECT_EQ(ui->objectCache->ObjectCount(), CUIManager::kCommonPartCount + 2);

    StartCommonFadeOut(0.5f);
    for (int frame = 0; frame < 30; ++frame) ui->Update(1.0f / 60.0f);  // the manager steps its parts
    EXPECT_TRUE(IsCommonFadeOpen());

    RegisterUIScreenMaker(300, []() -> CUIBase* { return new CUIScriptedScreen(300); });
    CUIBase* screen = CreateUIScreenById(300);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(ui->objectCache->Contains(screen));
    ReleaseUIScreen(screen);
    // The officer loading group's two children come from the cache as well.
    EXPECT_EQ(ui->objectCache->ObjectCount(), CUIManager::kCommonPartCount + 2);
    RegisterUIScreenMaker(300, nullptr);

    ReleaseCommonParts();
    EXPECT_EQ(ui->objectCache->ObjectCount(), 0u);
    EXPECT_EQ(GetCommonPart(kCommonPartFade), nullptr);
    ui->Shutdown();
    ui->SetLayoutManager(nullptr);
}

TEST(CommonServices, HidingTheMainKeyGuideLineBesideTheSecondForgetsOnlyTheMainId) {
    test::CommonParts parts;
    const int32_t mainId = 48;
    const int32_t subId = 12;
    ShowCommonKeyGuide(&mainId);
    ShowCommonKeyGuideSub(&subId, 20);
    auto* guide = dynamic_cast<CUICommonKeyGuide*>(GetCommonPart(kCommonPartKeyGuide));
    EXPECT_EQ(test::PaneText(guide, CUICommonKeyGuide::kPaneSubText), GetGameStringById(&subId));
    float rest[4];
    float moved[4];
    guide->GetPanePosition(CUICommonKeyGuide::kPaneSubGroup, moved);
    EXPECT_EQ(moved[1], guide->GetPaneCache(CUICommonKeyGuide::kPaneSubGroup)->position[1] - 20.0f);
    ASSERT_TRUE(parts.FramesUntil([&] { return guide->HasState(kUIStateOpen); }));
    EXPECT_TRUE(IsCommonKeyGuideShown(&mainId));
    EXPECT_EQ(GetCommonKeyGuideValue(), 48);
    HideCommonKeyGuide(true);
    parts.Frame();
    EXPECT_FALSE(IsCommonKeyGuideShown(&mainId));
    EXPECT_FALSE(guide->GetInstance()->IsPaneShown(CUICommonKeyGuide::kPaneMainGroup));
    EXPECT_TRUE(IsCommonKeyGuideSubShown(&subId));  // the guide stays open for the second line
    EXPECT_EQ(dynamic_cast<CUICommonKeyGuide*>(GetCommonPart(kCommonPartKeyGuide))->mainTextId, -1);
    HideCommonKeyGuideSub(false);
    guide->GetPanePosition(CUICommonKeyGuide::kPaneSubGroup, rest);
    EXPECT_EQ(rest[1], guide->GetPaneCache(CUICommonKeyGuide::kPaneSubGroup)->position[1]);  // back at rest
    EXPECT_FALSE(IsCommonKeyGuideSubShown(&subId));
    EXPECT_TRUE(parts.FramesUntil([&] { return !guide->IsActive(); }));
}

TEST(CommonServices, KeyGuideWindowsStretchToTheirTexts) {
    test::CommonParts parts;
    auto* guide = dynamic_cast<CUICommonKeyGuide*>(GetCommonPart(kCommonPartKeyGuide));
    const struct {
        const char* text;
        float fraction;
    } cases[] = {
        {"abcd", 4 * 24.0f / 200.0f},       // half-cell characters of the 48-pixel em
        {"", 1.0f / 200.0f},                // at least one pixel
        {"a key help row far longer than its pane", 1.0f},
    };
    guide->SetPaneSize(CUICommonKeyGuide::kPaneMainText, 200, 16);
    guide->GetInstance()->GetPaneTextSettings(CUICommonKeyGuide::kPaneMainText)->SetLineMode(2);  // one line
    for (const auto& c : cases) {
        guide->GetInstance()->SetPaneText(CUICommonKeyGuide::kPaneMainText, c.text, 0, false, 1.0f, -1, -1, false, 0);
        guide->FitWindow(CUICommonKeyGuide::kPaneMainText, CUICommonKeyGuide::kAnimWindowWidth);
        EXPECT_NEAR(test::AnimationTime(guide, CUICommonKeyGuide::kAnimWindowWidth), c.fraction, 1e-4f) << c.text;
    }
    guide->SetPaneSize(CUICommonKeyGuide::kPaneSubText, 0, 16);  // no width: the window stays
    guide->FitWindow(CUICommonKeyGuide::kPaneSubText, CUICommonKeyGuide::kAnimWindowWidthSub);
    EXPECT_EQ(test::AnimationTime(guide, CUICommonKeyGuide::kAnimWindowWidthSub), 0.0f);

    // Showing the second line alone opens the guide with the main line hidden.
    const int32_t subId = 12;
    ShowCommonKeyGuideSub(&subId, 0);
    EXPECT_TRUE(guide->HasState(kUIStateOpening));
    EXPECT_FALSE(guide->GetInstance()->IsPaneShown(CUICommonKeyGuide::kPaneMainGroup));
    EXPECT_TRUE(guide->GetInstance()->IsPaneShown(CUICommonKeyGuide::kPaneSubGroup));
}

TEST(CommonServices, SavingIndicatorKeepsItsFirstTextUntilClosed) {
    test::CommonParts parts;
    auto* saving = dynamic_cast<CUICommonSaving*>(GetCommonPart(kCommonPartSaving));
    ShowSavingIndicator(true);
    ShowSavingIndicator(false);
    EXPECT_EQ(saving->textRow, 293);
    int32_t first = 293;
    EXPECT_EQ(test::PaneText(saving, CUICommonSaving::kPaneText), GetTableText(94, 399, &first));
    HideSavingIndicator();
    ASSERT_TRUE(parts.FramesUntil([&] { return !IsSavingIndicatorShown(); }));
    ShowSavingIndicator(false);
    EXPECT_EQ(saving->textRow, 294);
}

TEST(CommonServices, CaptureAndOffScreenLayersOpenAndClose) {
    test::CommonParts parts;
    parts.world.manager.SetGroup9DrawPosition(5);
    auto* offScreen = dynamic_cast<CUIScreenLayoutBase*>(GetCommonPart(kCommonPartOffScreen));
    offScreen->SetPaneSize(CUICommonOffScreen::kPanePicture, 0, 0);
    OffScreenAspectRatio() = 1.5f;
    OpenCommonOffScreen();
    EXPECT_EQ(OffScreenAspectRatio(), 1.5f);  // no height: the last ratio stays
    offScreen->Close(false);
    parts.FramesUntil([&] { return !IsCommonOffScreenActive(); });
    offScreen->SetPaneSize(CUICommonOffScreen::kPanePicture, 48, 27);
    OpenBackgroundFrameCapture();
    OpenCommonOffScreen();
    EXPECT_FLOAT_EQ(OffScreenAspectRatio(), 48.0f / 27.0f);
    ResetLayoutDrawAnchor();
    EXPECT_EQ(parts.world.manager.Group9DrawPosition(), 2u);  // the off-screen layer draws after group 2 again
    EXPECT_TRUE(parts.FramesUntil([&] {
        return IsBackgroundFrameCaptureOpen() && GetCommonPart(kCommonPartOffScreen)->HasState(kUIStateOpen);
    }));
    EXPECT_TRUE(IsCommonOffScreenActive());
    CUILayoutInstance* capture = dynamic_cast<CUIScreenLayoutBase*>(GetCommonPart(kCommonPartFrameCapture))->GetInstance();
    EXPECT_EQ(capture->GetPane(1)->GetVertexColor(0), 0xff808080u);  // the frame at half brightness
    CloseBackgroundFrameCapture();
    CloseCommonOffScreen();
    EXPECT_TRUE(offScreen->HasState(kUIStateInput));  // closes animated
    parts.Frame();
    EXPECT_TRUE(IsAnimationPlaying(offScreen->GetInstance(), 2));  // "OUT" plays
    EXPECT_TRUE(parts.FramesUntil([&] { return !IsBackgroundFrameCaptureOpen() && !IsCommonOffScreenActive(); }));
}

TEST(CommonServices, TutorialWindowPlaysItsLayoutsOpeningAndLoops) {
    test::CommonParts parts;
    auto* window = dynamic_cast<CUITutorial*>(GetCommonPart(kCommonPartTutorial));
    ASSERT_TRUE(window->IsBound());
    int32_t pending[1] = {3};
    ASSERT_TRUE(ShowNextPendingTutorial(pending, 1));
    ASSERT_TRUE(parts.FramesUntil([&] { return window->HasState(kUIStateOpen); }));
    EXPECT_FLOAT_EQ(test::AnimationTime(window, CUITutorial::kAnimIn), 1.0f);
    for (int32_t loop : {CUITutorial::kAnimStop, CUITutorial::kAnimCursorLeft, CUITutorial::kAnimCursorRight}) {
        EXPECT_TRUE(IsAnimationPlaying(window->GetInstance(), loop)) << loop;
    }
}

bool g_twoPlayers = false;

TEST(CommonServices, OnlineIdDisplayFollowsThePositionAndTheSession) {
    test::CommonParts parts;
    auto* display = dynamic_cast<CUICommonOnlineIDDisp*>(GetCommonPart(kCommonPartOnlineId));
    ASSERT_TRUE(display->IsBound());
    g_twoPlayers = false;
    OnlineIdSources().twoPlayerSession = [] { return g_twoPlayers; };
    OnlineIdSources().partnerId = [] { return "partner-7"; };

    display->SetPosition(CUICommonOnlineIDDisp::kPositionBottom);  // no session: stays closed
    EXPECT_FALSE(display->IsActive());
    g_twoPlayers = true;
    display->SetPosition(CUICommonOnlineIDDisp::kPositionBottom);
    EXPECT_TRUE(display->HasState(kUIStateOpening));
    display->SetPosition(CUICommonOnlineIDDisp::kPositionTop);  // still opening: nothing
    EXPECT_EQ(display->position, CUICommonOnlineIDDisp::kPositionBottom);
    ASSERT_TRUE(parts.FramesUntil([&] { return display->HasState(kUIStateOpen); }));
    constexpr int32_t kLabelRow = 29;
    EXPECT_EQ(test::PaneText(display, CUICommonOnlineIDDisp::kPaneText),
              std::string(GetTableText(93, 149, &kLabelRow)) + ":partner-7");

    display->SetPosition(CUICommonOnlineIDDisp::kPositionTop);  // open: jumps to the top
    EXPECT_EQ(display->position, CUICommonOnlineIDDisp::kPositionTop);
    EXPECT_FLOAT_EQ(test::AnimationTime(display, CUICommonOnlineIDDisp::kAnimInTop), 1.0f);
    EXPECT_TRUE(display->HasState(kUIStateOpen));

    g_twoPlayers = false;  // the session ends: the display closes by the top's closing
    parts.Frame();
    EXPECT_TRUE(display->HasState(kUIStateClosing));
    parts.Frame();
    EXPECT_TRUE(IsAnimationPlaying(display->GetInstance(), CUICommonOnlineIDDisp::kAnimOutTop));
    EXPECT_TRUE(parts.FramesUntil([&] { return !display->IsActive(); }));
    EXPECT_EQ(test::PaneText(display, CUICommonOnlineIDDisp::kPaneText), "");
    OnlineIdSources() = SOnlineIdSources{};
}

TEST(CommonServices, SecondKeyGuideLineFromThePlatformTableSitsAtRest) {
    test::CommonParts parts;
    auto* guide = dynamic_cast<CUICommonKeyGuide*>(GetCommonPart(kCommonPartKeyGuide));
    const int32_t gameId = 12;
    const int32_t platformId = 7;
    ShowCommonKeyGuideSub(&gameId, 20);
    ShowCommonKeyGuideSubPlatform(&platformId);
    EXPECT_EQ(test::PaneText(guide, CUICommonKeyGuide::kPaneSubText), GetTableText(93, 149, &platformId));
    float at[4];
    guide->GetPanePosition(CUICommonKeyGuide::kPaneSubGroup, at);
    EXPECT_EQ(at[1], guide->GetPaneCache(CUICommonKeyGuide::kPaneSubGroup)->position[1]);
    ASSERT_TRUE(parts.FramesUntil([&] { return guide->HasState(kUIStateOpen); }));
    EXPECT_TRUE(IsCommonKeyGuideSubPlatformShown(&platformId));
    EXPECT_FALSE(IsCommonKeyGuideSubShown(&gameId)) << "the game-string id was cleared";
    EXPECT_FALSE(IsCommonKeyGuideSubPlatformShown(&gameId));
}

TEST(CommonServices, TwoChoiceWindowByMessageId) {
    test::CommonParts parts;
    CUICommonMsgWin* window = GetCommonMsgWin();
    const struct {
        uint32_t id;
        uint32_t choice;
        int32_t row;  // the game string shown
        int32_t wantChoice;
    } cases[] = {{77, 5, 77, 1}, {77, 2, 77, 2}, {400, 1, -1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        OpenCommonMsgWinYesNo(c.id, c.choice, false, -1);
        EXPECT_EQ(window->type, 1);
        EXPECT_EQ(window->choice, c.wantChoice);
        EXPECT_EQ(window->messageId, static_cast<int32_t>(c.id));
        EXPECT_STREQ(window->text, GetGameStringById(&c.row));
        EXPECT_TRUE(IsCommonMsgWinPosted(static_cast<int32_t>(c.id)));
        CloseCommonMsgWin();
        ASSERT_TRUE(parts.FramesUntil([&] { return !window->IsActive(); }));
    }
}

TEST(CommonServices, AnimInOpensTheGroupThenOnlyItsCutInEndChild) {
    test::CommonParts parts;
    CUIObjectCache cache;  // the group takes its children from the published cache
    SetUIObjectCache(&cache);
    CUIBase*& slot = GetUIManager()->commonParts[kCommonPartAnimIn];
    CUIBase* const common = slot;
    for (bool registered : {true, false}) {
        SCOPED_TRACE(registered);
        const UIObjectCreator creator = [] () -> CUIBase* { return new test::RecordingUIObject(); };
        for (int32_t id : {CUIAnimIn::kWipeInId, CUIAnimIn::kCutInEndId}) SetUIObjectCreator(id, registered ? creator : nullptr);
        auto* group = new CUIAnimIn();
        ASSERT_TRUE(group->Init(&parts.world.manager));  // without the children's classes too
        slot = group;
        EXPECT_EQ(group->CutInEnd() != nullptr, registered);
        EXPECT_EQ(group->WipeIn() != nullptr, registered);
        OpenCommonAnimIn();
        EXPECT_TRUE(group->IsActive());
        if (registered) {
            EXPECT_TRUE(group->CutInEnd()->IsActive());
            EXPECT_FALSE(group->WipeIn()->IsActive());
        }
        slot = common;
        group->Release(false);
        delete group;
    }
    SetUIObjectCache(nullptr);
}

TEST(CommonServices, HidingTheEventLoadingScreenGivesItsPicturesBack) {
    test::CommonParts parts;
    auto* screen = dynamic_cast<CUICommonLoadingEvent*>(GetCommonPart(kCommonPartLoadingEvent));
    CUILayoutInstance* instance = screen->GetInstance();
    const jxgl::scl::STextureHandle* blank = instance->FindLayoutTexture(0);
    ASSERT_NE(blank, nullptr);
    ASSERT_NE(instance->GetPaneTexture(CUICommonLoadingEvent::kPanePortrait), blank);
    screen->portraitLayout = 500;
    screen->picturesSet = 1;
    ShowCommonLoadingEvent(false, 0.0f);
    HideCommonLoadingEvent();
    EXPECT_EQ(screen->picturesSet, 0);
    EXPECT_EQ(screen->portraitLayout, -1);
    EXPECT_EQ(instance->GetPaneTexture(CUICommonLoadingEvent::kPanePortrait), blank);
}

} // namespace ui_common_services_test
