// The screen-layout manager: the refresh after a display mode change reaches every live
// layout of every variant group and nothing else; group capacities; pooled layout objects
// handed out once with a deferred unload; the frame on the animation workers (1200 at most,
// group order) and the draw order with group 9 after group 2.

#include "game/ui/layout/screen_layout_manager.h"

#include "engine/scl/model/animation/layout_animation.h"
#include "game/ui/layout/layout_instance.h"
#include "tests/game/ui/layout_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace screen_layout_manager_test {

namespace {

TEST(ScreenLayoutManager, RefreshAdaptsOnlyLoadedLayoutsWithAnInstance) {
    CScreenLayoutManager manager;
    SScreenLayoutEntry* live0 = manager.AddEntry(0, 1);
    live0->instance = std::make_unique<CScreenLayout>();
    live0->loaded = true;
    SScreenLayoutEntry* live9 = manager.AddEntry(9, 2);
    live9->instance = std::make_unique<CScreenLayout>();
    live9->loaded = true;
    SScreenLayoutEntry* notLoaded = manager.AddEntry(3, 3);
    notLoaded->instance = std::make_unique<CScreenLayout>();
    SScreenLayoutEntry* noInstance = manager.AddEntry(3, 4);
    noInstance->loaded = true;

    EXPECT_EQ(manager.RefreshLayouts(1600, 900), 2u);
    EXPECT_EQ(manager.RefreshLayouts(1920, 1080), 2u);

    EXPECT_EQ(live0->instance->AdaptCount(), 2u);
    EXPECT_EQ(live0->instance->ScreenWidth(), 1920u);
    EXPECT_EQ(live9->instance->ScreenHeight(), 1080u);
    EXPECT_EQ(notLoaded->instance->AdaptCount(), 0u);
    EXPECT_EQ(manager.Group(3).size(), 2u);
}

TEST(ScreenLayoutManager, GroupOutsideTheTenIsRefused) {
    CScreenLayoutManager manager;
    EXPECT_EQ(manager.AddEntry(CScreenLayoutManager::kVariantGroupCount, 1), nullptr);
    EXPECT_TRUE(manager.Group(CScreenLayoutManager::kVariantGroupCount).empty());
    EXPECT_EQ(manager.RefreshLayouts(1, 1), 0u);
}

TEST(ScreenLayoutManager, ProcessWidePointerStartsEmpty) {
    EXPECT_EQ(GetScreenLayoutManager(), nullptr);
    CScreenLayoutManager manager;
    SetScreenLayoutManager(&manager);
    EXPECT_EQ(GetScreenLayoutManager(), &manager);
    SetScreenLayoutManager(nullptr);
}

} // namespace

}  // namespace screen_layout_manager_test

namespace screen_layout_manager_test {

namespace {

constexpr uint32_t kLayout = 5;

/// Instances bound to pooled objects of one test layout.
struct BoundInstances {
    BoundInstances(test::LayoutWorld& world, uint32_t count) {
        world.Register(kLayout, static_cast<int32_t>(count), 2, 1);
        EXPECT_TRUE(world.manager.RequestLayoutLoad(kLayout));
        for (uint32_t i = 0; i < count; ++i) all.push_back(std::make_unique<CUILayoutInstance>(&world.manager));
    }
    /// Binds instance i in `group` with `sortKey`, active.
    void Bind(uint32_t i, uint32_t group, float sortKey = 1.0f) {
        all[i]->SetLayout(kLayout, group);
        all[i]->sortKey = sortKey;
        all[i]->active = 1;
        EXPECT_TRUE(all[i]->Bind(0, 0)) << i;
        all[i]->PlayAnimation(0, 1, true);
    }
    std::vector<std::unique_ptr<CUILayoutInstance>> all;
};

void Record(void* context, CUILayoutInstance* instance) {
    static_cast<std::vector<CUILayoutInstance*>*>(context)->push_back(instance);
}

TEST(ScreenLayoutManagerGroups, CapacitiesBoundEachGroupAndAFullGroupRefuses) {
    test::LayoutWorld world;
    std::vector<std::unique_ptr<CUILayoutInstance>> instances;
    for (int i = 0; i < 26; ++i) instances.push_back(std::make_unique<CUILayoutInstance>(&world.manager));
    for (int i = 0; i < 25; ++i) EXPECT_TRUE(world.manager.AddToGroup(instances[i].get(), 0));
    EXPECT_FALSE(world.manager.AddToGroup(instances[25].get(), 0));
    EXPECT_FALSE(world.manager.AddToGroup(instances[25].get(), 10));
    EXPECT_FALSE(world.manager.AddToGroup(nullptr, 1));
    world.manager.RemoveFromGroup(instances[3].get(), 0);
    EXPECT_EQ(world.manager.GroupInstances(0).size(), 24u);
    EXPECT_TRUE(world.manager.AddToGroup(instances[25].get(), 0));
    for (auto& instance : instances) world.manager.RemoveFromGroup(instance.get(), 0);
}

TEST(ScreenLayoutManagerPool, ObjectsAreHandedOutOnceAndAnUnloadWaitsForTheLastUser) {
    test::LayoutWorld world;
    world.Register(kLayout, 2, 2, 1);
    EXPECT_EQ(world.manager.TakeLayoutObject(kLayout), nullptr);  // not loaded
    ASSERT_TRUE(world.manager.RequestLayoutLoad(kLayout));
    EXPECT_TRUE(world.manager.RequestLayoutLoad(kLayout));  // loading: nothing more is built
    EXPECT_EQ(world.files.requests, 1u);
    jxgl::scl::CLayout* a = world.manager.TakeLayoutObject(kLayout);
    jxgl::scl::CLayout* b = world.manager.TakeLayoutObject(kLayout);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(world.manager.TakeLayoutObject(kLayout), nullptr);
    // Giving back the first one frees exactly that one.
    EXPECT_TRUE(world.manager.ReturnLayoutObject(kLayout, a));
    EXPECT_FALSE(world.manager.ReturnLayoutObject(kLayout, a));
    EXPECT_EQ(world.manager.TakeLayoutObject(kLayout), a);
    world.manager.UnloadLayout(kLayout);
    EXPECT_NE(world.manager.Entry(kLayout)->pool, nullptr);  // in use: deferred
    EXPECT_TRUE(world.manager.ReturnLayoutObject(kLayout, a));
    EXPECT_NE(world.manager.Entry(kLayout)->pool, nullptr);
    EXPECT_TRUE(world.manager.ReturnLayoutObject(kLayout, b));
    EXPECT_EQ(world.manager.Entry(kLayout)->pool, nullptr);
    EXPECT_EQ(world.manager.Entry(1078), nullptr);
}

// Runs on the twelve animation workers: the 'Threads' suite runs under ThreadSanitizer too.
TEST(LayoutAnimationThreads, UpdateFrameAnimatesInGroupOrderAndDrawsGroupNineAfterGroupTwo) {
    test::LayoutWorld world(uint64_t{224} << 20);  // 1201 layout objects
    EXPECT_EQ(world.manager.StartAnimationWorkers(), CScreenLayoutManager::kAnimationWorkers);
    BoundInstances set(world, 1201);
    // Groups 1 and 2 take 1100 and 101; group 9 one more from group 2's share; group 3 one.
    for (uint32_t i = 0; i < 1100; ++i) set.Bind(i, 1);
    set.Bind(1100, 2, 2.0f);
    set.Bind(1101, 2, 1.0f);
    for (uint32_t i = 1102; i < 1198; ++i) set.Bind(i, 2, 3.0f);
    set.Bind(1198, 9);
    set.Bind(1199, 3);
    set.Bind(1200, 4);
    std::vector<CUILayoutInstance*> drawn;
    world.manager.SetDrawFunction(&Record, &drawn);

    world.manager.UpdateFrame(1.0f / 60.0f);
    EXPECT_EQ(world.manager.LastAnimatedCount(), 1200u);
    // Collected groups 0 to 9 in order: the 1201st, group 9's, was not animated this frame.
    auto frameOf = [&](uint32_t i) { return set.all[i]->FindAnimation(0)->currentFrame; };
    EXPECT_GT(frameOf(0), 0.0f);
    EXPECT_GT(frameOf(1199), 0.0f);
    EXPECT_GT(frameOf(1200), 0.0f);
    EXPECT_EQ(frameOf(1198), 0.0f);

    // Drawn: group 1, group 2 by sort key, group 9, group 3, group 4; hidden ones skipped.
    ASSERT_EQ(drawn.size(), 1201u);
    EXPECT_EQ(drawn[1100], set.all[1101].get());
    EXPECT_EQ(drawn[1101], set.all[1100].get());
    EXPECT_EQ(drawn[1198], set.all[1198].get());
    EXPECT_EQ(drawn[1199], set.all[1199].get());
    EXPECT_EQ(drawn[1200], set.all[1200].get());
    drawn.clear();
    set.all[1199]->visible = 0;
    world.manager.SetGroup9DrawPosition(4);
    world.manager.UpdateFrame(1.0f / 60.0f);
    ASSERT_EQ(drawn.size(), 1200u);
    EXPECT_EQ(drawn.back(), set.all[1198].get());
    for (auto& instance : set.all) instance->Unbind();
}

} // namespace

} // namespace screen_layout_manager_test
