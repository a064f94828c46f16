// The screen-layout UI object on builder layouts: binding and the pane indices, the instance
// limit (a third bind waits for an unbind, no layout object shared), opening and closing with
// input on and off, watched animation ends, the -1 id, the registry defaults on a retried
// bind, pane moves relative to the bind-time placement and their undoing at release.

#include "game/ui/ui_screen_layout_base.h"

#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/animation/layout_animation.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "engine/scl/model/pane/pane.h"
#include "game/ui/layout/layout_instance.h"
#include "tests/game/ui/layout_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui_screen_layout_base_test {

using jxgl::scl::CLayoutAnimation;

constexpr uint32_t kLayout = 3;  // registered by the tests with the sample names

class Panel : public CUIScreenLayoutBase {
public:
    explicit Panel(uint32_t id = kLayout, uint32_t variant = 1) : m_id(id), m_variant(variant) {}
    bool OnCreate() override { return true; }
    void OnRelease() override {}
    void OnUpdate(float) override {}
    void OnUpdateOpen(float) override {}
    uint32_t GetLayoutId() override { return m_id; }
    uint32_t GetLayoutVariant() override { return m_variant; }
    bool PrepareExtraPanes() override { return prepareResult; }
    int32_t GetExtraPaneCount() override { return extraPanes; }
    void OnAnimationEnd(int32_t id) override { ended.push_back(id); }

    SUIAnimationIdList& Opening() { return m_openingIds; }
    SUIAnimationIdList& Looping() { return m_loopingIds; }
    SUIAnimationIdList& Closing() { return m_closingIds; }
    SUIAnimationIdList& Watched() { return m_watchedIds; }
    CLayoutAnimation* Player(uint32_t id) { return GetInstance()->FindAnimation(id); }

    bool prepareResult = true;
    int32_t extraPanes = 0;
    std::vector<int32_t> ended;

private:
    uint32_t m_id;
    uint32_t m_variant;
};

class ScreenLayoutObject : public ::testing::Test {
protected:
    ScreenLayoutObject() { world.Register(kLayout, 2); }

    /// A panel made and bound as the factory does.
    std::unique_ptr<Panel> MakeBound() {
        auto panel = std::make_unique<Panel>();
        EXPECT_TRUE(panel->Init(&world.manager));
        EXPECT_TRUE(panel->IsReady());
        EXPECT_TRUE(panel->IsBound());
        return panel;
    }
    /// Steps the layout animations as the manager's frame does, then the object.
    void Frame(Panel& panel) {
        world.manager.UpdateFrame(1.0f / 60.0f);
        panel.Update(1.0f / 60.0f);
    }

    test::LayoutWorld world;
};

TEST_F(ScreenLayoutObject, InitRefusesALayoutIdOrGroupOutOfRangeAndLeavesTheStateZero) {
    for (auto [id, variant] : {std::pair{1078u, 1u}, std::pair{kLayout, 10u}}) {
        Panel panel(id, variant);
        EXPECT_FALSE(panel.Init(&world.manager)) << id << " " << variant;
        EXPECT_EQ(panel.GetState(), 0u);
        panel.Release(false);
    }
}

TEST_F(ScreenLayoutObject, BindingResolvesRegistryPanesByIndexAndCachesTheirPlacement) {
    auto panel = MakeBound();
    CUILayoutInstance* instance = panel->GetInstance();
    ASSERT_EQ(instance->RegistryPaneCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_NE(instance->GetPane(i), nullptr);
        EXPECT_STREQ(instance->GetPane(i)->Name(), test::kSamplePanes[i]);
        EXPECT_STREQ(instance->GetPaneName(i), test::kSamplePanes[i]);
    }
    // Past the registry panes: the additional table (none here), then nothing.
    EXPECT_EQ(instance->GetPane(4), nullptr);
    EXPECT_EQ(panel->GetPaneCache(4), nullptr);
    EXPECT_STREQ(instance->GetRegistryPaneName(9), "unknown");
    ASSERT_NE(panel->GetPaneCache(2), nullptr);
    EXPECT_FLOAT_EQ(panel->GetPaneCache(2)->position[0], 20.0f);
    EXPECT_FLOAT_EQ(panel->GetPaneCache(2)->position[1], 10.0f);
    EXPECT_EQ(world.manager.GroupInstances(1).size(), 1u);
    panel->Release(false);
    EXPECT_TRUE(world.manager.GroupInstances(1).empty());
}

TEST_F(ScreenLayoutObject, ExtraPaneCacheFollowsTheRegistryPanes) {
    auto panel = std::make_unique<Panel>();
    panel->extraPanes = 2;
    ASSERT_TRUE(panel->Init(&world.manager));
    ASSERT_TRUE(panel->IsReady());
    EXPECT_NE(panel->GetPaneCache(4), nullptr);
    EXPECT_NE(panel->GetPaneCache(5), nullptr);
    EXPECT_EQ(panel->GetPaneCache(6), nullptr);
    panel->Release(false);
}

TEST_F(ScreenLayoutObject, AThirdUserOfALimitTwoLayoutWaitsForAnUnbindAndNoObjectIsShared) {
    auto a = MakeBound();
    EXPECT_FALSE(a->CanShare());
    auto b = MakeBound();
    EXPECT_TRUE(a->CanShare());
    EXPECT_NE(a->GetInstance()->Layout(), b->GetInstance()->Layout());

    Panel c;
    ASSERT_TRUE(c.Init(&world.manager));
    c.IsReady();
    EXPECT_FALSE(c.IsBound());
    EXPECT_EQ(c.GetInstance()->Layout(), nullptr);
    EXPECT_EQ(world.manager.Entry(kLayout)->usedCount, 2u);

    jxgl::scl::CLayout* freed = a->GetInstance()->Layout();
    a->Release(false);
    EXPECT_TRUE(c.IsReady());
    EXPECT_TRUE(c.IsBound());
    EXPECT_EQ(c.GetInstance()->Layout(), freed);
    EXPECT_NE(c.GetInstance()->Layout(), b->GetInstance()->Layout());
    c.Release(false);
    b->Release(false);
    // The last user gone, the layout unloads.
    EXPECT_EQ(world.manager.Entry(kLayout)->pool, nullptr);
}

TEST_F(ScreenLayoutObject, AnUnloadableLayoutIsNeverReadyAndSaysWhy) {
    Panel panel(200);  // registered without names: no layout file
    ASSERT_TRUE(panel.Init(&world.manager));
    EXPECT_FALSE(panel.IsReady());
    EXPECT_NE(panel.GetInstance()->ErrorBits() & kLayoutErrorNotLoaded, 0u);
    panel.Release(false);
}

TEST_F(ScreenLayoutObject, OpeningWithInputPlaysThenLoopsAndWatchedEndsAreReported) {
    auto panel = MakeBound();
    panel->Opening().Append(0);
    panel->Looping().Append(1);
    panel->Open(false);
    Frame(*panel);  // the transition starts
    EXPECT_TRUE(panel->HasState(kUIStateOpening));
    EXPECT_TRUE(panel->Player(0)->IsPlaying());
    ASSERT_EQ(panel->WatchedIds().count, 1u);
    for (int i = 0; i < 60 && panel->HasState(kUIStateOpening); ++i) Frame(*panel);
    EXPECT_TRUE(panel->HasState(kUIStateOpen));
    // Becoming open stops the opening animations and with them their watches.
    EXPECT_EQ(panel->WatchedIds().count, 0u);
    EXPECT_TRUE(panel->Player(1)->IsPlaying());
    EXPECT_FALSE(panel->Player(0)->IsPlaying());
    EXPECT_EQ(panel->GetInstance()->visible, 1);

    // A watched animation's end is reported once; a watch of an id with no player stays.
    panel->GetInstance()->PlayAnimation(3, 0, true);
    panel->Watched().Append(3);
    panel->Watched().Append(20);
    for (int i = 0; i < 60 && panel->ended.empty(); ++i) Frame(*panel);
    EXPECT_EQ(panel->ended, std::vector<int32_t>{3});
    ASSERT_EQ(panel->WatchedIds().count, 1u);
    EXPECT_EQ(panel->WatchedIds().ids[0], 20);
    panel->Release(false);
}

TEST_F(ScreenLayoutObject, OpeningWithoutInputSnapsToTheLastFrameAndFinishesNextFrame) {
    auto panel = MakeBound();
    panel->Opening().Append(0);
    panel->Open(false);
    panel->SetInputEnabled(false);
    panel->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(panel->Player(0)->currentFrame, panel->Player(0)->endFrame);
    EXPECT_FALSE(panel->Player(0)->IsPlaying());
    EXPECT_FALSE(panel->HasState(kUIStateInput));
    EXPECT_EQ(panel->GetInstance()->active, 0);
    panel->Update(1.0f / 60.0f);
    EXPECT_TRUE(panel->HasState(kUIStateOpen));
    EXPECT_TRUE(panel->ended.empty());
    panel->Release(false);
}

TEST_F(ScreenLayoutObject, ClosingWithoutInputSnapsAndKeepsInputOnUntilClosed) {
    auto panel = MakeBound();
    panel->Closing().Append(2);
    panel->Open(false);
    panel->SetOpened();
    panel->SetInputEnabled(false);
    panel->Close(false);
    panel->Update(1.0f / 60.0f);
    EXPECT_TRUE(panel->HasState(kUIStateClosing));
    EXPECT_TRUE(panel->HasState(kUIStateInput));
    EXPECT_FLOAT_EQ(panel->Player(2)->currentFrame, panel->Player(2)->endFrame);
    panel->Update(1.0f / 60.0f);
    EXPECT_TRUE(panel->HasState(kUIStateClosed));
    EXPECT_FALSE(panel->HasState(kUIStateInput));
    EXPECT_EQ(panel->GetInstance()->visible, 0);
    panel->Release(false);
}

TEST_F(ScreenLayoutObject, AnIdOfMinusOneIsSkippedAndDoesNotHoldTheTransition) {
    auto panel = MakeBound();
    panel->Opening().Append(5);
    panel->Opening().Append(-1);
    panel->Open(false);
    for (int i = 0; i < 60 && panel->HasState(kUIStateOpening); ++i) Frame(*panel);
    EXPECT_TRUE(panel->HasState(kUIStateOpen));
    panel->Closing().Append(-1);
    panel->Close(false);
    for (int i = 0; i < 60 && panel->HasState(kUIStateClosing); ++i) Frame(*panel);
    EXPECT_TRUE(panel->HasState(kUIStateClosed));
    panel->Release(false);
}

TEST_F(ScreenLayoutObject, StopAnimationForgetsEveryWatchOfTheIdAndAFullWatchListDropsTheAppend) {
    auto panel = MakeBound();
    for (int32_t id : {7, 3, 7}) panel->Watched().Append(id);
    panel->StopAnimation(7);
    ASSERT_EQ(panel->WatchedIds().count, 1u);
    EXPECT_EQ(panel->WatchedIds().ids[0], 3);
    SUIAnimationIdList list(2);
    EXPECT_TRUE(list.Append(1));
    EXPECT_TRUE(list.Append(2));
    EXPECT_FALSE(list.Append(3));
    EXPECT_EQ(list.count, 2u);
    panel->Release(false);
}

TEST_F(ScreenLayoutObject, ARetriedBindAppendsTheRegistryDefaultsOnce) {
    const int32_t defaults[3] = {0, 1, 2};
    SetLayoutDefaultAnimations(kLayout, defaults);
    Panel panel;
    panel.prepareResult = false;
    ASSERT_TRUE(panel.Init(&world.manager));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(panel.IsReady());  // the pool exists: ready, binding retried
        EXPECT_FALSE(panel.IsBound());
    }
    panel.prepareResult = true;
    EXPECT_TRUE(panel.BindLayout());
    EXPECT_EQ(panel.Opening().count, 1u);
    EXPECT_EQ(panel.Looping().count, 1u);
    EXPECT_EQ(panel.Closing().count, 1u);
    EXPECT_EQ(panel.Closing().ids[0], 2);
    panel.Release(false);
}

TEST_F(ScreenLayoutObject, PaneMovesAreRelativeToTheBindTimePlacementAndUndoneAtRelease) {
    auto panel = MakeBound();
    jxgl::scl::CLayout* layout = panel->GetInstance()->Layout();
    for (int i = 0; i < 3; ++i) panel->MovePaneBy(2, 10, 5);
    float position[4];
    panel->GetPanePosition(2, position);
    EXPECT_FLOAT_EQ(position[0], 30.0f);
    EXPECT_FLOAT_EQ(position[1], 5.0f);
    EXPECT_FLOAT_EQ(position[3], 1.0f);
    const float delta[4] = {0, 0, 45, 0};
    panel->RotatePaneFromRest(2, delta);
    EXPECT_FLOAT_EQ(layout->FindPaneByName("Pane_b")->rotation[2], 45.0f);
    panel->MovePaneBy(99, 1, 1);  // resolves to nothing: ignored
    panel->Release(false);

    // The next user of the same pooled object finds the bind-time placement.
    auto again = MakeBound();
    auto other = MakeBound();
    jxgl::scl::CPane* pane = layout->FindPaneByName("Pane_b");
    EXPECT_FLOAT_EQ(pane->LocalMatrix()->r[3].x, 20.0f);
    EXPECT_FLOAT_EQ(pane->LocalMatrix()->r[3].y, 10.0f);
    EXPECT_FLOAT_EQ(pane->rotation[2], 0.0f);
    other->Release(false);
    again->Release(false);
}

TEST_F(ScreenLayoutObject, PaneCornersAndTextPaneHeights) {
    auto panel = MakeBound();
    const float corners[8] = {-5, 5, 5, 5, -5, -5, 6, -7};
    panel->SetPaneCorners(2, corners);
    float out[8];
    panel->GetPaneCorners(2, out);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out[i], corners[i]) << i;
    panel->GetPaneCorners(99, out);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out[i], 0.0f) << "unresolved, " << i;

    jxgl::scl::CPane* text = panel->GetInstance()->GetPane(3);  // "Text_c"
    jxgl::scl::SPaneTextData* settings = jxgl::scl::PaneTextSettings(text);
    ASSERT_NE(settings, nullptr);
    const int16_t width = text->width;
    settings->SetFitMode(0);
    panel->SetTextPaneHeight(3, 0);
    EXPECT_EQ(settings->FitMode(), jxgl::scl::kTextFitToBox);
    settings->SetFitMode(0);
    panel->SetTextPaneHeight(3, 77);
    EXPECT_EQ(settings->FitMode(), jxgl::scl::kTextFitToBox);
    EXPECT_EQ(text->height, 77);
    EXPECT_EQ(text->width, width);
    jxgl::scl::CPane* plain = panel->GetInstance()->GetPane(2);
    const int16_t plainHeight = plain->height;
    panel->SetTextPaneHeight(2, 90);
    EXPECT_EQ(plain->height, plainHeight) << "not a text pane";
    panel->Release(false);
}

} // namespace ui_screen_layout_base_test
