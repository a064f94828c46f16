// The list control whose rows are child layouts: rows made by id and given back last first,
// the visible rows opened with the list, the list's opening and closing waiting for its rows,
// readiness waiting for every row.

#include "game/ui/common/list/ui_list_ctrl_group.h"
#include "game/ui/common/screen/ui_scripted_screen.h"
#include "tests/game/ui/common/common_parts_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace ui_list_ctrl_group_test {

constexpr uint32_t kRowId = 367;

/// A row layout: opens when told, counts its updates, logs its destruction.
class TestRow : public CUIBase {
public:
    static std::vector<const TestRow*>& Destroyed() {
        static std::vector<const TestRow*> destroyed;
        return destroyed;
    }
    ~TestRow() override { Destroyed().push_back(this); }
    bool OnCreate() override { return true; }
    void OnRelease() override {}
    void OnUpdate(float) override { ++updates; }
    void OnUpdateOpen(float) override {}
    bool OnOpening() override { return opens; }
    bool OnClosing() override { return closes; }
    bool IsReady() override { return ready; }
    bool opens = false;
    bool closes = false;
    bool ready = true;
    uint32_t updates = 0;
};

class TestRowList : public CUIListCtrlGroupBase {
public:
    static constexpr uint32_t kLayout = 3;
    uint32_t GetLayoutId() override { return kLayout; }
    CUIBase* CreateRowLayout() override {
        if (failAt-- == 0) return nullptr;
        return CreateUIScreenById(kRowId);
    }
    uint32_t GetRowCapacity() override { return capacity; }
    bool OnCreate() override { return CreateRowLayouts(); }
    void OnUpdateOpen(float) override {}
    void DrawRow(uint32_t, const SUIListItem&, bool) override {}
    TestRow* Row(uint32_t i) const { return static_cast<TestRow*>(RowLayout(i)); }
    uint32_t capacity = 3;
    int32_t failAt = -1;  ///< the row whose making fails (-1 none)
};

struct GroupRig {
    test::CommonParts parts;
    TestRowList list;
    GroupRig() {
        parts.world.Register(TestRowList::kLayout, 4);
        RegisterUIScreenMaker(kRowId, [] { return static_cast<CUIBase*>(new TestRow); });
        TestRow::Destroyed().clear();
    }
    bool Init(TestRowList& rows) { return rows.Init(&parts.world.manager); }
};

TEST(ListControlGroup, RowsAreMadeByIdAndGivenBackLastFirst) {
    const struct {
        const char* name;
        uint32_t capacity;
        int32_t failAt;
        bool made;
        uint32_t rows;
    } cases[] = {
        {"three row slots", 3, -1, true, 3},
        {"no row slot still makes one row", 0, -1, true, 1},
        {"the second row fails: the first is kept for the release", 3, 1, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupRig rig;
        rig.list.capacity = c.capacity;
        rig.list.failAt = c.failAt;
        EXPECT_EQ(rig.Init(rig.list), c.made);
        ASSERT_EQ(rig.list.RowLayoutCount(), c.rows);
        std::vector<const TestRow*> expected;
        for (uint32_t i = c.rows; i-- > 0;) expected.push_back(rig.list.Row(i));
        rig.list.Release(false);
        EXPECT_EQ(TestRow::Destroyed(), expected);
        EXPECT_EQ(rig.list.RowLayoutCount(), 0u);
    }
}

/// Steps the list until it reaches `state` (at most 30 frames).
bool Settle(TestRowList& list, uint32_t state) {
    for (int i = 0; i < 30 && !list.HasState(state); ++i) list.Update(test::CommonParts::kFrame);
    return list.HasState(state);
}

TEST(ListControlGroup, OpensWithItsVisibleRowsAndClosesOnceEveryRowClosed) {
    GroupRig rig;
    ASSERT_TRUE(rig.Init(rig.list));
    ASSERT_TRUE(rig.list.IsReady());  // binds the list's layout
    ASSERT_TRUE(rig.list.CreateList(8, 2));  // two of the three row slots visible
    rig.list.Open(false);
    EXPECT_TRUE(rig.list.Row(0)->HasState(kUIStateOpening));
    EXPECT_TRUE(rig.list.Row(1)->HasState(kUIStateOpening));
    EXPECT_FALSE(rig.list.Row(2)->HasState(kUIStateOpening | kUIStateOpen));

    for (int i = 0; i < 5; ++i) rig.list.Update(test::CommonParts::kFrame);
    EXPECT_TRUE(rig.list.HasState(kUIStateOpening));  // the rows are still opening
    EXPECT_GT(rig.list.Row(0)->updates, 0u);           // stepped after the list
    EXPECT_EQ(rig.list.Row(2)->updates, 0u);           // never opened: nothing to step
    rig.list.Row(0)->opens = rig.list.Row(1)->opens = true;
    EXPECT_TRUE(Settle(rig.list, kUIStateOpen));
    EXPECT_TRUE(rig.list.Row(1)->HasState(kUIStateOpen));

    rig.list.Close(false);
    EXPECT_TRUE(rig.list.Row(0)->HasState(kUIStateClosing));
    for (int i = 0; i < 5; ++i) rig.list.Update(test::CommonParts::kFrame);
    EXPECT_TRUE(rig.list.HasState(kUIStateClosing));
    for (uint32_t i = 0; i < 2; ++i) rig.list.Row(i)->closes = true;
    EXPECT_TRUE(Settle(rig.list, kUIStateClosed));
    rig.list.Release(false);
}

TEST(ListControlGroup, ReadyOnlyOnceEveryRowIsReady) {
    GroupRig rig;
    ASSERT_TRUE(rig.Init(rig.list));
    EXPECT_TRUE(rig.list.IsReady());
    rig.list.Row(2)->ready = false;
    EXPECT_FALSE(rig.list.IsReady());
    rig.list.Release(false);

    TestRowList unmade;  // rows still missing
    unmade.failAt = 0;
    EXPECT_FALSE(rig.Init(unmade));
    EXPECT_FALSE(unmade.IsReady());
    unmade.Release(false);
}

TEST(ListControlGroup, RowsThatCouldNotBeMadeAreNeverOpened) {
    GroupRig rig;
    rig.list.failAt = 1;  // one row of three
    EXPECT_FALSE(rig.Init(rig.list));
    ASSERT_TRUE(rig.list.CreateList(8, 3));  // three rows visible
    rig.list.Open(false);
    EXPECT_TRUE(rig.list.Row(0)->HasState(kUIStateOpening));
    EXPECT_FALSE(rig.list.AreRowLayoutsOpen());
    rig.list.Row(0)->opens = true;
    rig.list.Update(test::CommonParts::kFrame);
    EXPECT_TRUE(rig.list.AreRowLayoutsOpen());
    rig.list.Release(false);
}

} // namespace ui_list_ctrl_group_test
