// The UI layout resource list on builder layouts: requester tags keep a layout until the last
// tag lets go, forced releases, tags past 250, saturating counters, a release that waits for
// a bound instance, queued and held requests, the preload lists.

#include "game/ui/ui_layout_resource_list.h"

#include "game/ui/layout_instance.h"
#include "tests/game/ui/layout_fixture.h"

#include <gtest/gtest.h>

namespace ui_layout_resource_list_test {

constexpr uint32_t kLayout = 700;

class LayoutResourceListTest : public ::testing::Test {
protected:
    LayoutResourceListTest() {
        world.Register(kLayout, 1);
        list.SetLayoutManager(&world.manager);
        list.SetImmediateMode(true);
    }
    bool Loaded() { return world.manager.Entry(kLayout)->pool != nullptr; }

    test::LayoutWorld world;
    CUILayoutResourceList list;
};

TEST_F(LayoutResourceListTest, ALayoutStaysUntilItsLastTagReleasesOrAForcedRelease) {
    EXPECT_TRUE(list.RequestLoad(kLayout, 50));
    EXPECT_TRUE(list.RequestLoad(kLayout, 92));
    EXPECT_TRUE(Loaded());
    EXPECT_TRUE(list.RequestRelease(kLayout, 50, false));
    EXPECT_TRUE(Loaded());
    EXPECT_TRUE(list.RequestRelease(kLayout, 92, false));
    EXPECT_FALSE(Loaded());
    EXPECT_EQ(list.FindEntry(kLayout), nullptr);

    list.RequestLoad(kLayout, 50);
    list.RequestLoad(kLayout, 92);
    list.RequestRelease(kLayout, 7, true);
    EXPECT_FALSE(Loaded());
    EXPECT_FALSE(list.RequestLoad(1078, 1));
}

TEST_F(LayoutResourceListTest, TagsPast250CountOnCounterZeroAndCountersSaturate) {
    list.RequestLoad(kLayout, 300);
    ASSERT_NE(list.FindEntry(kLayout), nullptr);
    EXPECT_EQ(list.FindEntry(kLayout)->counters[0], 1);
    for (int i = 0; i < 300; ++i) list.RequestLoad(kLayout, 5);
    EXPECT_EQ(list.FindEntry(kLayout)->counters[5], 255);
    list.RequestRelease(kLayout, 0, false);
    list.RequestRelease(kLayout, 5, false);
    EXPECT_TRUE(Loaded());  // tag 5 still counts 254
}

TEST_F(LayoutResourceListTest, AReleaseOfABoundLayoutWaitsForTheInstance) {
    list.RequestLoad(kLayout, 50);
    CUILayoutInstance instance(&world.manager);
    instance.SetLayout(kLayout, 1);
    ASSERT_TRUE(instance.Bind(0, 0));
    list.RequestRelease(kLayout, 50, true);
    EXPECT_TRUE(Loaded());
    EXPECT_NE(instance.GetPane(0), nullptr);
    instance.Unbind();
    EXPECT_FALSE(Loaded());
}

TEST_F(LayoutResourceListTest, QueuedRequestsWaitWhileHeldThenApplyInOrder) {
    list.SetImmediateMode(false);
    list.SetHeld(true);
    list.RequestLoad(kLayout, 50);
    list.RequestRelease(kLayout, 50, false);
    list.RequestLoad(kLayout, 92);
    list.ApplyQueued();
    EXPECT_EQ(list.QueuedCount(), 3u);
    EXPECT_FALSE(Loaded());
    list.SetHeld(false);
    list.ApplyQueued();
    EXPECT_EQ(list.QueuedCount(), 0u);
    // Loads first (50 and 92), completion, then the release of 50: 92 keeps it.
    EXPECT_TRUE(Loaded());
    EXPECT_NE(world.manager.Entry(kLayout)->state & kLayoutEntryLoaded, 0u);
    ASSERT_NE(list.FindEntry(kLayout), nullptr);
    EXPECT_EQ(list.FindEntry(kLayout)->pending, 0);
}

TEST_F(LayoutResourceListTest, ResidentLayoutsCountOnlyOnceRequested) {
    EXPECT_FALSE(list.AreResidentLoaded());
    const struct {
        int32_t (*get)(int32_t);
        int32_t index, id;
    } cases[] = {{&GetStartupLayoutId, 0, 253},  {&GetStartupLayoutId, 35, 947}, {&GetStartupLayoutId, 36, -1},
                 {&GetTitleLayoutId, 0, 760},    {&GetTitleLayoutId, 230, 844},  {&GetTitleLayoutId, 231, -1},
                 {&GetResidentLayoutId, 77, 992}, {&GetResidentLayoutId, -1, -1}, {&GetResidentLayoutId, 78, -1}};
    for (const auto& c : cases) EXPECT_EQ(c.get(c.index), c.id) << c.index;
}

} // namespace ui_layout_resource_list_test
