// UI groups: the child list's bounds, opening and closing forwarded to the children (open
// again on an open group, hand-opened children, children without input), input forwarding,
// readiness through the cache, the group's own closing work, release order.

#include "game/ui/ui_group_base.h"

#include "game/ui/ui_object_cache.h"
#include "tests/game/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui_group_base_test {

std::vector<std::string>* g_released = nullptr;

class Child : public test::RecordingUIObject {
public:
    explicit Child(std::string childName = "") : name(std::move(childName)) {}
    void OnRelease() override {
        if (g_released != nullptr) g_released->push_back(name);
    }
    bool IsReady() override { return ready; }
    std::string name;
    bool ready = true;
};

class Group : public CUIGroupBase {
public:
    bool OnCreate() override { return true; }
    void OnRelease() override {}
    void OnUpdate(float) override {}
    void OnUpdateOpen(float) override {}
    bool OnClosing() override { return closingDone; }
    bool closingDone = true;
};

class UIGroupTest : public ::testing::Test {
protected:
    UIGroupTest() { EXPECT_TRUE(group.Init(nullptr)); }
    ~UIGroupTest() override { group.Release(false); }
    Child* Add(bool openWithGroup, const std::string& name = "") {
        auto* child = new Child(name);
        EXPECT_TRUE(child->Init(nullptr));
        EXPECT_TRUE(group.AddChild(child, openWithGroup));
        return child;
    }
    test::UIHeap heap;
    Group group;
};

TEST_F(UIGroupTest, TheSixtyFifthChildAndADuplicateAreRefused) {
    Child* first = Add(true);
    EXPECT_FALSE(group.AddChild(first, true));
    EXPECT_FALSE(group.AddChild(nullptr, true));
    for (int i = 1; i < 64; ++i) Add(false);
    Child extra;
    EXPECT_FALSE(group.AddChild(&extra, true));
    EXPECT_EQ(group.ChildCount(), 64u);
}

TEST_F(UIGroupTest, AnEmptyGroupIsReadyAndClosesAtOnce) {
    EXPECT_TRUE(group.IsReady());
    group.Open(false);
    group.Update(0.1f);
    EXPECT_TRUE(group.HasState(kUIStateOpen));
    group.Close(false);
    group.Update(0.1f);
    EXPECT_TRUE(group.HasState(kUIStateClosed));
}

TEST_F(UIGroupTest, OpeningReachesOnlyOpenWithGroupChildrenAndIsResent) {
    Child* with = Add(true);
    Child* byHand = Add(false);
    with->openingDone = true;
    group.Open(false);
    EXPECT_TRUE(with->HasState(kUIStateOpening));
    EXPECT_TRUE(byHand->HasState(kUIStateIdle));
    group.Update(0.1f);  // child becomes open, group not yet (child opened this frame)
    group.Update(0.1f);
    EXPECT_TRUE(group.HasState(kUIStateOpen));
    with->SetClosed();
    group.Open(false);  // re-sent to the children
    EXPECT_TRUE(with->HasState(kUIStateOpening));

    // A hand-opened child blocks input while opening but not the group's opening.
    with->SetOpened();
    byHand->Open(false);
    EXPECT_FALSE(group.CanAcceptInput());
    EXPECT_TRUE(group.IsOpenFinished());
    byHand->SetOpened();
    group.SetInputEnabled(true);
    EXPECT_TRUE(group.CanAcceptInput());
}

TEST_F(UIGroupTest, AChildWithoutInputDoesNotDelayOpening) {
    Child* child = Add(true);
    group.Open(false);
    child->SetInputEnabled(false);
    EXPECT_TRUE(group.IsOpenFinished());
    child->SetInputEnabled(true);
    EXPECT_FALSE(group.IsOpenFinished());
}

TEST_F(UIGroupTest, InputOnSkipsIdleAndClosedChildrenInputOffReachesAll) {
    Child* idle = Add(false);
    Child* open = Add(false);
    open->Open(false);
    open->SetOpened();
    group.SetInputEnabled(false);
    EXPECT_FALSE(open->HasState(kUIStateInput));
    group.SetInputEnabled(true);
    EXPECT_TRUE(open->HasState(kUIStateInput));
    EXPECT_FALSE(idle->HasState(kUIStateInput));
    EXPECT_TRUE(group.HasState(kUIStateInput));
}

TEST_F(UIGroupTest, ClosingWaitsForChildrenAndForTheGroupsOwnClosingWork) {
    Child* child = Add(true);
    group.Open(false);
    child->SetOpened();
    group.SetOpened();
    group.closingDone = false;
    group.Close(false);
    EXPECT_TRUE(child->HasState(kUIStateClosing));
    EXPECT_FALSE(group.IsCloseFinished());
    child->SetClosed();
    EXPECT_FALSE(group.IsCloseFinished());
    group.closingDone = true;
    EXPECT_TRUE(group.IsCloseFinished());
}

TEST_F(UIGroupTest, ReadinessFollowsTheCacheMarksAndChildrenGoBackInReverseOrder) {
    CUIObjectCache cache;
    SetUIObjectCache(&cache);
    SetUIObjectCreator(60, [] () -> CUIBase* { return new Child("a"); });
    SetUIObjectCreator(61, [] () -> CUIBase* { return new Child("b"); });
    {
        Group screen;
        ASSERT_TRUE(screen.Init(nullptr));
        auto* a = static_cast<Child*>(cache.CreateById(60, nullptr));
        auto* b = static_cast<Child*>(cache.CreateById(61, nullptr));
        ASSERT_TRUE(screen.AddChild(a, true));
        ASSERT_TRUE(screen.AddChild(b, true));
        b->ready = false;
        b->Take();
        cache.PollReadiness(false);
        EXPECT_FALSE(screen.IsReady());
        screen.Open(false);
        screen.Update(0.1f);
        EXPECT_EQ(b->Take(), "open ");  // not updated while not marked ready
        b->ready = true;
        cache.PollReadiness(false);
        EXPECT_TRUE(screen.IsReady());
        std::vector<std::string> released;
        g_released = &released;
        screen.Release(false);
        g_released = nullptr;
        EXPECT_EQ(released, (std::vector<std::string>{"b", "a"}));
        EXPECT_EQ(cache.ObjectCount(), 0u);
    }
    SetUIObjectCreator(60, nullptr);
    SetUIObjectCreator(61, nullptr);
    SetUIObjectCache(nullptr);
}

} // namespace ui_group_base_test
