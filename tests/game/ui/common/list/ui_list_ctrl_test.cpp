// The list control base: cursor moves by pad, paging, the window over the items, the scroll
// bars.

#include "engine/scl/model/animation/layout_animation.h"
#include "game/ui/common/list/ui_list_ctrl.h"
#include "game/ui/common/parts/ui_msg_win.h"
#include "tests/game/ui/common/common_parts_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace ui_list_ctrl_test {

/// A list on a test layout (sample panes and animations): knob "Null_a", rail "Pane_b".
class TestList : public CUIListCtrlBase {
public:
    static constexpr uint32_t kLayout = 3;
    enum : int32_t { kKnob = 1, kRail = 2 };
    enum : int32_t { kKnobAnim = 0, kRailAnim = 1, kBlockAnim = 3 };
    uint32_t GetLayoutId() override { return kLayout; }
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
        parts.world.Register(TestList::kLayout, 2);
        EXPECT_TRUE(list.Init(&parts.world.manager));
        EXPECT_TRUE(list.IsReady());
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
        for (int i = 0; i < 5 && !list.HasState(kUIStateOpen); ++i) Frame();
        EXPECT_TRUE(list.HasState(kUIStateOpen));
    }
    ~ListRig() { list.Release(false); }
    void Frame() {
        list.Update(test::CommonParts::kFrame);
        parts.Frame();
    }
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
    PlayAnimationFromStart(rig.list.GetInstance(), TestList::kBlockAnim, 0);
    EXPECT_FALSE(rig.list.CanAcceptInput());
    for (int i = 0; i < 40; ++i) rig.Frame();  // the block animation plays out
    EXPECT_TRUE(rig.list.CanAcceptInput());
    dynamic_cast<CUIMsgWinBase*>(GetCommonPart(kCommonPartNetworkMsgWin))->Open(0, "lost", 1, 1);
    EXPECT_FALSE(rig.list.CanAcceptInput());
}

TEST(ListControl, ScrollBarHiddenForShortListsAndSafeWithoutRowSlotsOrSizes) {
    ListRig rig(4);
    CUIScreenLayoutBase& list = rig.list;
    list.SetPaneSize(TestList::kRail, 16, 200);
    list.SetPaneSize(TestList::kKnob, 16, 40);
    rig.list.SetupScrollBar(TestList::kKnob, TestList::kRail, TestList::kKnobAnim, TestList::kRailAnim, 100);
    EXPECT_EQ(rig.list.railLength, 200);  // the rail pane's own height
    float rest[4];
    float now[4];
    list.GetPanePosition(TestList::kKnob, rest);
    rig.list.UpdateScrollBar();
    EXPECT_FALSE(rig.list.GetInstance()->IsPaneShown(TestList::kKnob));
    list.GetPanePosition(TestList::kKnob, now);
    EXPECT_EQ(now[1], rest[1]);

    for (int32_t i = 4; i < 14; ++i) rig.list.AppendItem(SUIListItem{});
    rig.list.SetCursor(13);
    rig.list.UpdateScrollBar();
    EXPECT_TRUE(rig.list.GetInstance()->IsPaneShown(TestList::kKnob));
    EXPECT_NEAR(test::AnimationTime(&list, TestList::kKnobAnim), 5.0f / 14.0f, 1e-5f);
    // w = 200, knob 40: at the last window the knob sits (200 - 40) x 9 / 9 - 80 below its
    // rest position (y grows upwards in the layout).
    list.GetPanePosition(TestList::kKnob, now);
    EXPECT_EQ(now[1], rest[1] - (-80.0f + 160.0f));

    rig.list.capacity = 0;  // a layout without row slots
    rig.list.UpdateScrollBar();

    // The stand-alone bar on the builder's layout 31: a zero height or a size animation
    // without frames sizes nothing.
    CUICommonListScrollBar* bar = rig.parts.Make<CUICommonListScrollBar>();
    const int32_t position[2] = {10, 20};
    bar->SetPaneSize(CUICommonListScrollBar::kPaneTop, 16, 0);
    bar->UpdateBar(position, 3, 5, 20, 100.0f);
    EXPECT_EQ(test::AnimationTime(bar, CUICommonListScrollBar::kAnimCursorUp), 0.0f);
    bar->SetPaneSize(CUICommonListScrollBar::kPaneTop, 16, 100);
    jxgl::scl::CLayoutAnimation* size = bar->GetInstance()->FindAnimation(CUICommonListScrollBar::kAnimCursorUp);
    ASSERT_NE(size, nullptr);
    const float end = size->endFrame;
    size->endFrame = size->startFrame;
    bar->UpdateBar(position, 3, 5, 20, 100.0f);
    EXPECT_EQ(test::AnimationTime(bar, CUICommonListScrollBar::kAnimCursorUp), 0.0f);
    size->endFrame = end;
    bar->GetPanePosition(CUICommonListScrollBar::kPaneCursor, rest);
    bar->UpdateBar(position, 3, 5, 20, 100.0f);
    EXPECT_FLOAT_EQ(test::AnimationTime(bar, CUICommonListScrollBar::kAnimCursorUp), 0.25f);
    bar->GetPanePosition(CUICommonListScrollBar::kPaneCursor, now);
    EXPECT_EQ(now[1], rest[1] - 15.0f);
    bar->Release(false);
    delete bar;
}

} // namespace ui_list_ctrl_test
