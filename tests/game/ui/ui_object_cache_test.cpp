// The UI object factory and cache: sharing of layout-level objects once their layout has no
// free layout object (also behind a freed entry), groups never shared, the ids that build
// nothing, failed creates giving back their entry and object, double releases, readiness.

#include "game/ui/ui_object_cache.h"

#include "game/ui/ui_screen_layout_base.h"
#include "tests/game/ui/layout_fixture.h"

#include <gtest/gtest.h>

namespace ui_object_cache_test {

constexpr uint32_t kLayout = 3;

int g_destroyed = 0;

class Gauge : public CUIScreenLayoutBase {
public:
    ~Gauge() override { ++g_destroyed; }
    bool OnCreate() override { return !failCreate; }
    void OnRelease() override {}
    void OnUpdate(float) override {}
    void OnUpdateOpen(float) override {}
    uint32_t GetLayoutId() override { return kLayout; }
    static inline bool failCreate = false;
};

class Screen : public test::RecordingUIObject {};

class UIObjectCacheTest : public ::testing::Test {
protected:
    UIObjectCacheTest() {
        world.Register(kLayout, 2);
        SetUIObjectCreator(1, [] () -> CUIBase* { return new Gauge(); });
        SetUIObjectCreator(2, [] () -> CUIBase* { return new Gauge(); });
        SetUIObjectCreator(255, [] () -> CUIBase* { return new Screen(); });
        g_destroyed = 0;
        Gauge::failCreate = false;
    }
    ~UIObjectCacheTest() override {
        for (int32_t id : {1, 2, 255}) SetUIObjectCreator(id, nullptr);
    }

    test::LayoutWorld world;
};

TEST_F(UIObjectCacheTest, LayoutObjectsAreSharedOnceTheirLayoutIsFullAndLiveUntilTheLastRelease) {
    CUIObjectCache cache;
    CUIBase* a = cache.CreateById(1, &world.manager);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->IsReady());
    CUIBase* b = cache.CreateById(1, &world.manager);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->IsReady());
    EXPECT_NE(a, b);
    CUIBase* c = cache.CreateById(1, &world.manager);
    EXPECT_EQ(c, a);
    EXPECT_EQ(cache.UserCount(a), 2);
    cache.Release(a);
    EXPECT_TRUE(cache.Contains(a));
    EXPECT_EQ(g_destroyed, 0);
    cache.Release(a);
    EXPECT_FALSE(cache.Contains(a));
    EXPECT_EQ(g_destroyed, 1);
    cache.Release(a);  // no longer held: nothing happens
    EXPECT_EQ(g_destroyed, 1);
    cache.Release(b);
}

TEST_F(UIObjectCacheTest, SharingLooksPastAFreedEntry) {
    CUIObjectCache cache;
    CUIBase* first = cache.CreateById(255, &world.manager);  // entry 0
    CUIBase* a = cache.CreateById(1, &world.manager);
    CUIBase* b = cache.CreateById(1, &world.manager);
    ASSERT_TRUE(a->IsReady());
    ASSERT_TRUE(b->IsReady());
    cache.Release(first);  // entry 0 free again, ahead of the live ones
    EXPECT_EQ(cache.CreateById(1, &world.manager), a);
    EXPECT_EQ(cache.ObjectCount(), 2u);
    cache.Release(a);
    cache.Release(a);
    cache.Release(b);
}

TEST_F(UIObjectCacheTest, GroupsAreNeverSharedAndSomeIdsBuildNothing) {
    CUIObjectCache cache;
    CUIBase* x = cache.CreateById(255, &world.manager);
    CUIBase* y = cache.CreateById(255, &world.manager);
    ASSERT_NE(x, nullptr);
    EXPECT_NE(x, y);
    for (int32_t id : {0, 171, 369, 3}) EXPECT_EQ(cache.CreateById(id, &world.manager), nullptr) << id;
    EXPECT_EQ(cache.ObjectCount(), 2u);
    EXPECT_FALSE(SetUIObjectCreator(171, [] () -> CUIBase* { return new Screen(); }));
}

TEST_F(UIObjectCacheTest, AFailedCreateGivesBackItsEntryAndItsObject) {
    CUIObjectCache cache;
    Gauge::failCreate = true;
    EXPECT_EQ(cache.CreateById(1, &world.manager), nullptr);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(cache.ObjectCount(), 0u);
    // Its layout object went back too: two new objects still get their own.
    Gauge::failCreate = false;
    CUIBase* a = cache.CreateById(1, &world.manager);
    CUIBase* b = cache.CreateById(1, &world.manager);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->IsReady());
    ASSERT_TRUE(b->IsReady());
    EXPECT_NE(a, b);
    cache.Release(a);
    cache.Release(b);
}

TEST_F(UIObjectCacheTest, ReadinessIsMarkedByThePollUnlessHeld) {
    CUIObjectCache cache;
    CUIBase* a = cache.CreateById(1, &world.manager);
    EXPECT_FALSE(cache.IsObjectReady(a));
    cache.holdReadinessPolling = 1;
    EXPECT_FALSE(cache.PollReadiness(false));
    EXPECT_FALSE(cache.IsObjectReady(a));
    EXPECT_TRUE(cache.PollReadiness(true));
    EXPECT_TRUE(cache.IsObjectReady(a));
    cache.Release(a);
    EXPECT_FALSE(cache.IsObjectReady(a));
}

} // namespace ui_object_cache_test
