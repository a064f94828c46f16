// The list control base: cursor moves by pad, paging, the window over the items, the scroll
// bars.

#include "game/ui/common/ui_list_ctrl.h"
#include "game/ui/common/ui_msg_win.h"
#include "tests/game/ui/common/common_parts_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class TestList : public CUIListCtrlBase {
public:
    enum : int32_t { kKnob = 0, kRail = 1 };
    enum : int32_t { kKnobAnim = 0, kRailAnim = 1, kBlockAnim = 2 };
    TestList() : CUIListCtrlBase(8, 4) {}
    bool OnCreate() override { return true; }
    void OnUpdateOpen(float dt) override { (void)dt; }
    void DrawRow(uint32_t row, const SUIListItem& item, bool highlighted) override {
        drawn.push_back({row, item.id, highlighted});
    }
    uint32_t GetRowCapacity() override { return capacity; }
    struct Draw {
        uint32_t row;
        int32_t id;
        bool highlighted;
    };
    std::vector<Draw> drawn;
    uint32_t capacity = 5;
};

/// An open list of `count` items (ids 0..count-1), 5 visible rows; `blocked` items are not
/// selectable.
struct ListRig {
    test::CommonParts parts;
    TestList list;
    ListRig(int32_t count, std::vector<int32_t> blocked = {}) {
        EXPECT_TRUE(list.Init(nullptr));
        EXPECT_TRUE(list.CreateList(32, 5));
        for (int32_t i = 0; i < count; ++i) {
            SUIListItem item;
            item.id = i;
            for (int32_t b : blocked) {
                if (b == i) item.selectable = 0;
            }
            list.AppendItem(item);
        }
        list.Open(false);
        list.Update(test::CommonParts::kFrame);
        EXPECT_TRUE(list.HasState(kUIStateOpen));
    }
    ~ListRig() { list.Release(false); }
};

struct MoveCase {
    const char* name;
    int32_t count;
    std::vector<int32_t> blocked;
    int32_t start;
    uint32_t pressed;  // pressed this frame
    uint32_t pulse;    // auto-repeat pulses
    bool wrapOnRepeat;
    bool noWrapOnPress;
    int32_t cursor;    // after the move
    int32_t top;
    bool moved;
};

TEST(ListControl, CursorMoves) {
    const MoveCase cases[] = {
        {"fresh press wraps forward", 6, {}, 5, kUIPadDown, kUIPadDown, false, false, 0, 0, true},
        {"fresh press wraps backward", 6, {}, 0, kUIPadUp, kUIPadUp, false, false, 5, 1, true},
        {"repeat stops at the end", 6, {}, 5, 0, kUIPadDown, false, false, 5, 1, false},
        {"repeat wraps when asked", 6, {}, 5, 0, kUIPadDown, true, false, 0, 0, true},
        {"no wrap on press", 6, {}, 5, kUIPadDown, kUIPadDown, false, true, 5, 1, false},
        {"skips rows that cannot be chosen", 6, {2, 3}, 1, kUIPadDown, kUIPadDown, false, false, 4, 0, true},
        {"wrap skips blocked first rows", 6, {0, 1}, 5, kUIPadDown, kUIPadDown, false, false, 2, 1, true},
        {"window follows the cursor", 10, {}, 4, kUIPadDown, kUIPadDown, false, false, 5, 1, true},
        {"one item never moves", 1, {}, 0, kUIPadDown, kUIPadDown, false, false, 0, 0, false},
        {"nothing selectable never moves", 4, {0, 1, 2, 3}, 0, kUIPadDown, kUIPadDown, true, false, 0, 0, false},
        {"both directions held", 6, {}, 2, kUIPadDown | kUIPadUp, 0, false, false, 2, 0, false},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListRig rig(c.count, c.blocked);
        rig.list.SetCursor(c.start);
        test::UISounds().clear();
        SUIPadBlock& pad = UIPadInput().players[0];
        pad.pressed = c.pressed;
        pad.pulse = c.pulse;
        pad.held = c.pressed | c.pulse;
        EXPECT_EQ(rig.list.MoveCursor(kUIPadDown, kUIPadUp, 1, c.wrapOnRepeat, c.noWrapOnPress), c.moved);
        EXPECT_EQ(rig.list.cursor, c.cursor);
        EXPECT_EQ(rig.list.top, c.top);
        EXPECT_EQ(test::UISounds(), c.moved ? std::vector<int32_t>{531} : std::vector<int32_t>{});
    }
}

TEST(ListControl, PagingMovesToTheWindowEdgeThenByAWindowAndNeverWraps) {
    ListRig rig(12, {7});
    rig.list.SetCursor(2);
    SUIPadBlock& pad = UIPadInput().players[0];
    pad.pressed = pad.pulse = pad.held = kUIPadDown;
    EXPECT_TRUE(rig.list.PageCursor(kUIPadDown, kUIPadUp));
    EXPECT_EQ(rig.list.cursor, 4);  // the last visible row
    EXPECT_TRUE(rig.list.PageCursor(kUIPadDown, kUIPadUp));
    EXPECT_EQ(rig.list.cursor, 9);  // four further, item 7 skipped on the way
    EXPECT_EQ(rig.list.top, 5);
    EXPECT_TRUE(rig.list.PageCursor(kUIPadDown, kUIPadUp));
    EXPECT_EQ(rig.list.cursor, 11);  // stops at the end
    EXPECT_FALSE(rig.list.PageCursor(kUIPadDown, kUIPadUp));
    pad = SUIPadBlock{};
    pad.pressed = pad.pulse = pad.held = kUIPadUp;
    EXPECT_TRUE(rig.list.PageCursor(kUIPadDown, kUIPadUp));
    EXPECT_EQ(rig.list.cursor, 7 - 1);  // top row 7 is not selectable: on to 6
}

TEST(ListControl, WindowAndLookups) {
    ListRig rig(10);
    rig.list.SetTop(8);
    EXPECT_EQ(rig.list.top, 5);
    rig.list.SetCursor(10);  // past the count: nothing
    EXPECT_EQ(rig.list.cursor, 0);
    EXPECT_EQ(rig.list.FindItemById(7), 7);
    EXPECT_EQ(rig.list.FindItemById(70), -1);
    rig.list.SetCursor(3);
    EXPECT_EQ(rig.list.GetCurrentItemId(), 3);
    rig.list.ClearItems(true);
    EXPECT_EQ(rig.list.GetCurrentItemId(), -1);
    EXPECT_FALSE(rig.list.CreateList(0, 5));
    for (int32_t i = 0; i < 40; ++i) rig.list.AppendItem(SUIListItem{});
    EXPECT_EQ(rig.list.CountItems(false), 32);  // the capacity holds
}

TEST(ListControl, InputRefusedWhileBlockedOrANetworkMessageIsPosted) {
    ListRig rig(6);
    EXPECT_TRUE(rig.list.CanAcceptInput());
    StartCommonFadeOut(0.5f);  // the fade does not gate lists
    EXPECT_TRUE(rig.list.CanAcceptInput());
    rig.list.blockAnimA = TestList::kBlockAnim;
    rig.list.View().PlayOnce(TestList::kBlockAnim);
    EXPECT_FALSE(rig.list.CanAcceptInput());
    rig.list.View().Stop(TestList::kBlockAnim);
    dynamic_cast<CUIMsgWinLayoutBase*>(GetCommonPart(kCommonPartNetworkMsgWin))->Open(0, "lost", 1, 1);
    EXPECT_FALSE(rig.list.CanAcceptInput());
}

TEST(ListControl, ScrollBarHiddenForShortListsAndSafeWithoutRowSlotsOrSizes) {
    ListRig rig(4);
    rig.list.View().Pane(TestList::kRail)->height = 200;
    rig.list.View().Pane(TestList::kKnob)->height = 40;
    rig.list.SetupScrollBar(TestList::kKnob, TestList::kRail, TestList::kKnobAnim, TestList::kRailAnim, 100);
    EXPECT_EQ(rig.list.railLength, 200);
    rig.list.UpdateScrollBar();
    EXPECT_FALSE(rig.list.View().IsPaneShown(TestList::kKnob));
    EXPECT_EQ(rig.list.View().Pane(TestList::kKnob)->offsetY, 0);

    for (int32_t i = 4; i < 14; ++i) rig.list.AppendItem(SUIListItem{});
    rig.list.SetCursor(13);
    rig.list.UpdateScrollBar();
    EXPECT_TRUE(rig.list.View().IsPaneShown(TestList::kKnob));
    EXPECT_FLOAT_EQ(rig.list.View().GetNormalizedTime(TestList::kKnobAnim), 5.0f / 14.0f);
    // w = 200, knob 40: at the last window the knob's offset is (200 - 40) x 9 / 9 from the top.
    EXPECT_EQ(rig.list.View().Pane(TestList::kKnob)->offsetY, static_cast<int32_t>(-80.0f + 160.0f));

    rig.list.capacity = 0;  // a layout without row slots
    rig.list.UpdateScrollBar();
    CUICommonListScrollBar bar;
    ASSERT_TRUE(bar.Init(nullptr));
    const int32_t position[2] = {10, 20};
    bar.UpdateBar(position, 3, 5, 20, 100.0f);  // zero height: nothing sized
    bar.View().Pane(CUICommonListScrollBar::kPaneTop)->height = 100;
    bar.View().Animation(CUICommonListScrollBar::kAnimCursorUp)->frames = 0.0f;
    bar.UpdateBar(position, 3, 5, 20, 100.0f);  // zero frame range: nothing sized
    bar.View().Animation(CUICommonListScrollBar::kAnimCursorUp)->frames = 100.0f;
    bar.UpdateBar(position, 3, 5, 20, 100.0f);
    EXPECT_FLOAT_EQ(bar.View().GetNormalizedTime(CUICommonListScrollBar::kAnimCursorUp), 0.25f);
    EXPECT_EQ(bar.View().Pane(CUICommonListScrollBar::kPaneCursor)->offsetY, 15);
}

} // namespace
