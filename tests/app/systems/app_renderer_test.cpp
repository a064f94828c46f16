// Tests of the game's renderer class: creation through the renderer creator, the scene tint,
// the display reset taken once at frame begin, the request forward, the frame hooks and the
// layout draw layers drawn at the frame's end.

#include "app/systems/app_renderer.h"

#include "app/shell/app_settings.h"
#include "app/application/application.h"
#include "game/view/camera_tuning.h"
#include "engine/scl/model/pane_kinds/canvas_pane.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "game/ui/draw/ui_layout_draw_layer.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/ui_canvas_layout.h"
#include "tests/game/ui/canvas_panel.h"
#include "tests/app/app_heaps_fixture.h"
#include "tests/game/ui/layout_fixture.h"

#include <gtest/gtest.h>

namespace app_renderer_test {

using quon::impl_jxgl::setup_util::SRendererArguments;

class AppRendererTest : public test::AppHeapsFixture {
protected:
    void SetUp() override {
        g_application.requestFlags = 0;
        g_application.stageActive = 0;
        arguments.application = &g_application;
        renderer = static_cast<CVantorRenderer*>(g_rendererCreator.Create(&GetAppHeap(0), arguments));
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override {
        quon::impl_jxgl::setup_util::DestroyRenderer(renderer, &GetAppHeap(0));
        g_application.requestFlags = 0;
        g_application.stageActive = 0;
        g_appSettings = nullptr;
        g_cameraTuning = nullptr;
    }

    SRendererArguments arguments;
    CVantorRenderer* renderer = nullptr;
};

TEST_F(AppRendererTest, CreatorAllocatesFromTheGivenAllocatorAndFailsCleanly) {
    SAllocTag* tag = GetAppHeap(0).GetBlockTag(renderer);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->requester, 12393u);
    EXPECT_EQ(renderer->GetApplication(), &g_application);
    EXPECT_EQ(g_rendererCreator.Create(nullptr, arguments), nullptr);
    EXPECT_EQ(g_rendererCreator.Create(&GetAppHeap(3), arguments), nullptr) << "heap 3 is not set up";
}

TEST_F(AppRendererTest, SceneTintFollowsTheStage) {
    struct Case {
        uint8_t stage;
        float value;
    };
    for (const Case c : {Case{0, 0.6f}, Case{1, 1.0f}, Case{0, 0.6f}}) {
        g_application.stageActive = c.stage;
        float tint[4] = {};
        renderer->GetSceneTint(tint);
        EXPECT_EQ(renderer->IsStageActive(), c.stage == 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(tint[i], c.value);
            EXPECT_FLOAT_EQ(g_sceneTint[i], c.value);
        }
        EXPECT_FLOAT_EQ(tint[3], 1.0f);
    }
}

TEST_F(AppRendererTest, TwoResetRequestsBeforeAFrameApplyTheDisplayModeOnce) {
    SAppSettings settings = SAppSettings::MakeDefault();
    g_appSettings = &settings;
    SCameraTuning tuning;
    g_cameraTuning = &tuning;
    g_application.SetRequest(kRequestDisplayReset);
    g_application.SetRequest(kRequestDisplayReset);
    const uint32_t begun = g_application.renderFramesBegun;
    ASSERT_TRUE(renderer->BeginFrame(1, 77, nullptr));
    EXPECT_EQ(renderer->DisplayResets(), 1u);
    EXPECT_EQ(g_application.requestFlags.load() & kRequestDisplayReset, 0u);
    EXPECT_EQ(tuning.frameValue, 77u);
    EXPECT_EQ(g_application.renderFramesBegun, begun + 1) << "the application's frame-begin hook ran";
    ASSERT_TRUE(renderer->BeginFrame(2, 78, nullptr));
    EXPECT_EQ(renderer->DisplayResets(), 1u);
    const uint32_t ended = g_application.renderFramesEnded;
    renderer->EndFrame(2, 0, 0, nullptr);
    EXPECT_EQ(g_application.renderFramesEnded, ended + 1);
}

TEST_F(AppRendererTest, RequestsAreForwardedToTheApplication) {
    EXPECT_TRUE(renderer->ForwardRendererRequest(1, 2, 3));
    renderer->SetApplication(nullptr);
    EXPECT_TRUE(renderer->ForwardRendererRequest(1, 2, 3));
}

TEST_F(AppRendererTest, RenderLockAndFlushOfTheMainLoop) {
    EXPECT_TRUE(renderer->TryLockRender());
    EXPECT_FALSE(renderer->TryLockRender());
    renderer->UnlockRender();
    EXPECT_TRUE(renderer->TryLockRender());
    renderer->UnlockRender();
    renderer->Flush(true);
    renderer->Flush(false);
    EXPECT_EQ(renderer->FlushSteps(), 6u);
    EXPECT_FALSE(renderer->IsBusy());
}

using test::CanvasPanel;

TEST(AppRendererLayers, TheFrameEndDrawsWhatTheLayoutManagerHandedLayerTwo) {
    EXPECT_FALSE(SetRendererLayoutLayer(kRendererDrawLayers, nullptr));
    EXPECT_EQ(RendererLayoutLayer(kRendererDrawLayers), nullptr);
    test::LayoutWorld world;
    world.Register(3, 1);
    CUILayoutDrawLayer layer;
    layer.Attach(world.manager);
    ASSERT_TRUE(SetRendererLayoutLayer(CUILayoutDrawLayer::kLayer, &layer));
    EXPECT_EQ(RendererLayoutLayer(2), &layer);
    CanvasPanel panel;
    ASSERT_TRUE(panel.Init(&world.manager));
    ASSERT_TRUE(panel.IsReady());
    CUILayoutInstance* instance = panel.GetInstance();
    instance->active = 1;
    instance->visible = 1;
    const float corners[8] = {0, 0, 8, 0, 0, 8, 8, 8};
    const jxgl::scl::SCanvasPoint uv[4] = {};
    const uint32_t colours[4] = {};
    panel.DrawCanvasQuad(corners, uv, colours);
    world.manager.UpdateFrame(1.0f / 60.0f);
    ASSERT_EQ(layer.Count(), 1u);

    SRendererArguments arguments;
    CVantorRenderer renderer(arguments);
    {
        std::lock_guard step(RendererLayerLock());  // a game step runs
        renderer.EndFrame(1, 0, 0, nullptr);
        EXPECT_EQ(layer.Count(), 1u) << "nothing drawn, and the frame did not wait";
    }
    renderer.EndFrame(1, 0, 0, nullptr);
    EXPECT_EQ(layer.Count(), 0u) << "drawn and emptied";
    const jxgl::scl::CCanvas* canvas = static_cast<jxgl::scl::CKindPane*>(panel.GetCanvasPane())->Canvas();
    EXPECT_EQ(canvas->DrawnCount(), 1u) << "the canvas handed its command on";

    ASSERT_TRUE(SetRendererLayoutLayer(CUILayoutDrawLayer::kLayer, nullptr));
    CUILayoutDrawLayer::Register(&layer, instance);
    renderer.EndFrame(2, 0, 0, nullptr);
    EXPECT_EQ(layer.Count(), 1u) << "a detached layer is not drawn";
    world.manager.SetDrawFunction(nullptr, nullptr);
    panel.Release(false);
}

} // namespace app_renderer_test
