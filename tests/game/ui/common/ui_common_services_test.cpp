// The common parts' services without a UI manager, the parts and screens made through the UI
// object cache, and the key guide and saving indicator.

#include "game/ui/common/ui_common_fade.h"
#include "game/ui/common/ui_common_parts.h"
#include "game/ui/common/ui_scripted_screen.h"
#include "game/ui/ui_object_cache.h"
#include "tests/game/ui/common/common_parts_fixture.h"

#include <gtest/gtest.h>

namespace {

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
    test::UIHeap heap;
    CUIManager* ui = GetUIManager();
    RegisterCommonPartCreators();
    ASSERT_TRUE(ui->Initialize());
    ASSERT_NE(ui->objectCache, nullptr);
    for (uint32_t slot = 0; slot < CUIManager::kCommonPartCount; ++slot) {
        EXPECT_TRUE(ui->objectCache->Contains(ui->commonParts[slot])) << slot;
    }
    CUIBase* fade = GetCommonPart(kCommonPartFade);
    ASSERT_NE(dynamic_cast<CUICommonFade*>(fade), nullptr);
    EXPECT_TRUE(CreateCommonParts());  // nothing missing: nothing made twice
    EXPECT_EQ(GetCommonPart(kCommonPartFade), fade);
    EXPECT_EQ(ui->objectCache->ObjectCount(), CUIManager::kCommonPartCount);

    StartCommonFadeOut(0.5f);
    for (int frame = 0; frame < 30; ++frame) ui->Update(1.0f / 60.0f);  // the manager steps its parts
    EXPECT_TRUE(IsCommonFadeOpen());

    RegisterUIScreenMaker(300, []() -> CUIBase* { return new CUIScriptedScreen(300); });
    CUIBase* screen = CreateUIScreenById(300);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(ui->objectCache->Contains(screen));
    ReleaseUIScreen(screen);
    EXPECT_EQ(ui->objectCache->ObjectCount(), CUIManager::kCommonPartCount);
    RegisterUIScreenMaker(300, nullptr);

    ReleaseCommonParts();
    EXPECT_EQ(ui->objectCache->ObjectCount(), 0u);
    EXPECT_EQ(GetCommonPart(kCommonPartFade), nullptr);
}

TEST(CommonServices, HidingTheMainKeyGuideLineBesideTheSecondForgetsOnlyTheMainId) {
    test::CommonParts parts;
    const int32_t mainId = 48;
    const int32_t subId = 12;
    ShowCommonKeyGuide(&mainId);
    ShowCommonKeyGuideSub(&subId, 20);
    parts.Frame();
    EXPECT_TRUE(IsCommonKeyGuideShown(&mainId));
    EXPECT_EQ(GetCommonKeyGuideValue(), 48);
    HideCommonKeyGuide(true);
    parts.Frame();
    EXPECT_FALSE(IsCommonKeyGuideShown(&mainId));
    EXPECT_TRUE(IsCommonKeyGuideSubShown(&subId));  // the guide stays open for the second line
    EXPECT_EQ(dynamic_cast<CUICommonKeyGuide*>(GetCommonPart(kCommonPartKeyGuide))->mainTextId, -1);
    HideCommonKeyGuideSub(false);
    parts.Frame();
    EXPECT_FALSE(IsCommonKeyGuideSubShown(&subId));
    EXPECT_FALSE(GetCommonPart(kCommonPartKeyGuide)->IsActive());
}

TEST(CommonServices, SavingIndicatorKeepsItsFirstTextUntilClosed) {
    test::CommonParts parts;
    auto* saving = dynamic_cast<CUICommonSaving*>(GetCommonPart(kCommonPartSaving));
    ShowSavingIndicator(true);
    ShowSavingIndicator(false);
    EXPECT_EQ(saving->textRow, 293);
    HideSavingIndicator();
    parts.Frame();
    ShowSavingIndicator(false);
    EXPECT_EQ(saving->textRow, 294);
}

TEST(CommonServices, CaptureAndOffScreenLayersOpenAndClose) {
    test::CommonParts parts;
    OpenBackgroundFrameCapture();
    OpenCommonOffScreen();
    parts.Frame();
    EXPECT_TRUE(IsBackgroundFrameCaptureOpen());
    EXPECT_TRUE(IsCommonOffScreenActive());
    CloseBackgroundFrameCapture();
    CloseCommonOffScreen();
    EXPECT_TRUE(GetCommonPart(kCommonPartOffScreen)->HasState(kUIStateInput));  // closes animated
    parts.Frame();
    EXPECT_FALSE(IsBackgroundFrameCaptureOpen());
    EXPECT_FALSE(IsCommonOffScreenActive());
}

} // namespace
