// The message windows: answers by pad, the check services, window sizes and text limits.

#include "game/ui/common/parts/ui_msg_win.h"
#include "tests/game/ui/common/common_parts_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace ui_msg_win_test {

CUICommonMsgWin* Window() { return GetCommonMsgWin(); }

/// Frames until the window has opened.
void OpenFully(test::CommonParts& parts) {
    for (int i = 0; i < 60 && !Window()->HasState(kUIStateOpen); ++i) parts.Frame();
    ASSERT_TRUE(Window()->HasState(kUIStateOpen));
}

struct AnswerCase {
    const char* name;
    int32_t type;
    int32_t initialChoice;
    uint32_t presses[3];       // one press per frame, 0 none
    int32_t choice;            // after the answer
    uint32_t result;           // the step word once closed
    bool closingInPressFrame;  // the last press starts the closing at once
};

TEST(MessageWindow, AnswersByPad) {
    const uint32_t decide = SUIPadInput{}.decide;
    const uint32_t cancel = SUIPadInput{}.cancel;
    const AnswerCase cases[] = {
        {"yes decided", 1, 2, {decide}, 2, 2, false},
        {"left then decide", 1, 1, {kUIPadLeft, decide}, 2, 2, false},
        {"decide on no", 1, 1, {decide}, 1, 3, false},
        {"right then decide", 1, 2, {kUIPadRight, decide}, 1, 3, false},
        {"cancel", 1, 2, {cancel}, 1, 3, true},
        {"acknowledged", 0, 1, {decide}, 1, 2, false},
        {"acknowledge ignores cancel and arrows", 0, 1, {cancel, kUIPadLeft, decide}, 1, 2, false},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::CommonParts parts;
        OpenCommonMsgWin("question", c.type, c.initialChoice, 7);
        OpenFully(parts);
        for (uint32_t press : c.presses) {
            if (press == 0) break;
            EXPECT_TRUE(Window()->HasState(kUIStateOpen));
            parts.Press(press);
            parts.Frame();
        }
        EXPECT_EQ(Window()->HasState(kUIStateClosing), c.closingInPressFrame);
        parts.FramesUntil([] { return Window()->HasState(kUIStateClosed); });
        ASSERT_TRUE(Window()->HasState(kUIStateClosed));
        EXPECT_EQ(Window()->choice, c.choice);
        EXPECT_EQ(Window()->GetStepWord(), c.result);
        EXPECT_TRUE(IsCommonMsgWinPosted(7));
        if (c.type == 0) {
            EXPECT_FALSE(CheckCommonMsgWinYes());
            EXPECT_TRUE(CheckCommonMsgWinOk());
        } else {
            EXPECT_FALSE(CheckCommonMsgWinOk());
            EXPECT_EQ(CheckCommonMsgWinYes(), c.choice == 2);
            EXPECT_EQ(CheckCommonMsgWinNo(), c.choice == 1);
        }
        EXPECT_FALSE(IsCommonMsgWinPosted(-1));  // the check reset the window
    }
}

TEST(MessageWindow, SoundsFollowTheChoice) {
    test::CommonParts parts;
    OpenCommonMsgWinYesNoText("question", 77, 5, true, -1);
    EXPECT_EQ(Window()->choice, 1);  // initial choices of 3 and above give No
    OpenFully(parts);
    EXPECT_EQ(test::UISounds(), std::vector<int32_t>{567});
    parts.Press(kUIPadRight);  // already on No: no sound
    parts.Frame();
    EXPECT_EQ(test::UISounds().size(), 1u);
    parts.Press(kUIPadLeft);
    parts.Frame();
    EXPECT_EQ(test::UISounds().back(), 531);
    test::UISounds().clear();
    Window()->decideSound = 1600;  // beyond the sound table: the decide sound
    parts.Press(SUIPadInput{}.decide);
    parts.Frame();
    EXPECT_EQ(test::UISounds(), std::vector<int32_t>{532});
}

TEST(MessageWindow, OpeningWhileShowingKeepsTheOldMessage) {
    test::CommonParts parts;
    OpenCommonMsgWin("first", 0, 1, 1);
    OpenCommonMsgWin("second", 1, 2, 2);
    EXPECT_STREQ(Window()->text, "first");
    EXPECT_TRUE(IsCommonMsgWinPosted(1));
    EXPECT_FALSE(IsCommonMsgWinPosted(2));
}

TEST(MessageWindow, TutorialAndNetworkMessageBlockThePad) {
    test::CommonParts parts;
    OpenCommonMsgWin("question", 1, 2, 7);
    OpenFully(parts);
    int32_t pending[2] = {3, -1};
    ASSERT_TRUE(ShowNextPendingTutorial(pending, 2));
    EXPECT_EQ(pending[0], -1);
    parts.Frame();
    parts.Press(SUIPadInput{}.cancel);
    parts.Frame();
    EXPECT_TRUE(Window()->HasState(kUIStateOpen));  // the tutorial took the pad, not the window
    EXPECT_FALSE(ShowNextPendingTutorial(pending, 2));  // empty list
    ASSERT_TRUE(parts.FramesUntil([] { return GetCommonPart(kCommonPartTutorial)->HasState(kUIStateOpen); }));
    parts.Press(SUIPadInput{}.decide);  // the tutorial's page is read
    ASSERT_TRUE(parts.FramesUntil([] { return IsTutorialClosed(); }));
    EXPECT_TRUE(Window()->HasState(kUIStateOpen));

    auto* network = dynamic_cast<CUIMsgWinBase*>(GetCommonPart(kCommonPartNetworkMsgWin));
    network->Open(0, "lost", 1, 9);
    EXPECT_TRUE(IsNetworkMessageWinPosted());
    parts.Press(SUIPadInput{}.cancel);
    parts.Frame();
    EXPECT_TRUE(Window()->HasState(kUIStateOpen));
    // The network window itself answers: acknowledged, it closes and counts as answered.
    ASSERT_TRUE(parts.FramesUntil([&] { return network->HasState(kUIStateOpen); }));
    parts.Press(SUIPadInput{}.decide);
    EXPECT_TRUE(parts.FramesUntil([&] { return IsNetworkMessageWinClosedAnswered(); }));
    EXPECT_TRUE(Window()->HasState(kUIStateOpen));  // still posted: still blocking
    CloseNetworkMessageWin();
    EXPECT_FALSE(IsNetworkMessageWinPosted());
    parts.Press(SUIPadInput{}.cancel);
    parts.Frame();
    EXPECT_TRUE(Window()->HasState(kUIStateClosing));
}

TEST(MessageWindow, WindowSizeFollowsTheLaidOutLineCount) {
    const struct {
        const char* text;
        int16_t paneWidth;
        int32_t animation;
    } cases[] = {
        {"one line", 1000, CUICommonMsgWin::kAnimSize3},
        {"1\n2\n3\n4\n5", 1000, CUICommonMsgWin::kAnimSize6},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9", 1000, CUICommonMsgWin::kAnimSize15},
        {"", 1000, CUICommonMsgWin::kAnimSize15},
        // One line by its breaks, but the pane wraps it: the laid-out lines count.
        {"a message far too long for a narrow window", 40, CUICommonMsgWin::kAnimSize15},
    };
    for (const auto& c : cases) {
        test::CommonParts parts;
        Window()->SetPaneSize(CUICommonMsgWin::kPaneText, c.paneWidth, 200);
        OpenCommonMsgWin(c.text, 0, 1, -1);
        EXPECT_EQ(test::AnimationTime(Window(), c.animation), 1.0f) << c.text;
        EXPECT_EQ(test::PaneText(Window(), CUICommonMsgWin::kPaneText), c.text);
    }
}

TEST(MessageWindow, OverlongTextIsCutAtACharacterBoundary) {
    // 1022 ASCII bytes then a three-byte character: it would end past byte 1023.
    std::string text(1022, 'a');
    text += "\xE3\x81\x82tail";
    char out[CUIMsgWinBase::kTextCapacity];
    EXPECT_FALSE(CopyMessageText(out, sizeof out, text.c_str()));
    EXPECT_EQ(std::string(out), std::string(1022, 'a'));
    EXPECT_TRUE(CopyMessageText(out, sizeof out, "short"));
    EXPECT_STREQ(out, "short");
}

} // namespace ui_msg_win_test
