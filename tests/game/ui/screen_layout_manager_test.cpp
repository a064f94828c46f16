// The screen-layout manager: the refresh after a display mode change reaches every live
// layout of every variant group and nothing else.

#include "game/ui/screen_layout_manager.h"

#include <gtest/gtest.h>

#include <memory>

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
