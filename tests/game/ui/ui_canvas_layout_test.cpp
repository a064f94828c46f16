// The canvas layout object on builder layouts: binding adds a deferred canvas pane (and waits
// while no extra pane is declared), quads are scaled to the output and reach the canvas, a
// pooled layout object keeps one canvas pane across users.

#include "game/ui/ui_canvas_layout.h"

#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane_kinds/canvas_pane.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "game/ui/layout/layout_instance.h"
#include "tests/game/ui/canvas_panel.h"
#include "tests/game/ui/layout_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace ui_canvas_layout_test {

constexpr uint32_t kLayout = 3;

using test::CanvasPanel;

class CanvasLayout : public ::testing::Test {
protected:
    CanvasLayout() { world.Register(kLayout, 1); }
    test::LayoutWorld world;
};

TEST_F(CanvasLayout, BindingAddsADeferredCanvasThatTakesScaledQuads) {
    CanvasPanel panel(1);
    ASSERT_TRUE(panel.Init(&world.manager));
    EXPECT_TRUE(panel.IsReady());
    ASSERT_TRUE(panel.IsBound());
    jxgl::scl::CPane* pane = panel.GetCanvasPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_STREQ(pane->Name(), "__2DCanvas");
    EXPECT_EQ(pane->Kind(), 9);
    ASSERT_NE(pane->GetCanvasInfo(), nullptr);
    EXPECT_TRUE(pane->GetCanvasInfo()->IsDeferred());
    EXPECT_EQ(panel.GetInstance()->GetPane(4), nullptr) << "the pane list had room: no additional pane table";
    EXPECT_TRUE(pane->IsVisibleInHierarchy());

    const float corners[8] = {0, 0, 10, 0, 0, 20, 10, 20};
    const jxgl::scl::SCanvasPoint uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const uint32_t colours[4] = {1, 2, 3, 4};
    panel.DrawCanvasQuad(corners, uv, colours);
    const jxgl::scl::CCanvas* canvas = static_cast<jxgl::scl::CKindPane*>(pane)->Canvas();
    ASSERT_EQ(canvas->CommandCount(), 1u);
    const float scale = panel.GetInstance()->GetDisplayScale();
    EXPECT_FLOAT_EQ(canvas->Command(0).Corner(3).x, 10 * scale);
    EXPECT_FLOAT_EQ(canvas->Command(0).Corner(3).y, 20 * scale);
    EXPECT_EQ(canvas->Command(0).Get<uint32_t>(jxgl::scl::kCanvasOffsetColours + 12), 4u);
    EXPECT_FLOAT_EQ(canvas->Command(0).Get<float>(jxgl::scl::kCanvasOffsetDepth), 0.0f);

    jxgl::scl::CLayout* layout = panel.GetInstance()->Layout();
    const uint32_t panes = layout->PaneCount();
    panel.Release(false);
    EXPECT_EQ(panel.GetCanvas(), nullptr);
    panel.DrawCanvasQuad(corners, uv, colours);  // no canvas: nothing

    CanvasPanel next(1);
    ASSERT_TRUE(next.Init(&world.manager));
    EXPECT_TRUE(next.IsReady());
    EXPECT_EQ(next.GetCanvasPane(), pane) << "the pooled layout keeps its canvas pane";
    EXPECT_EQ(layout->PaneCount(), panes);
    next.Release(false);
}

TEST_F(CanvasLayout, ALayoutWithoutRoomGrowsAndNumbersTheCanvasPane) {
    world.files.paneRoom = 0;
    CanvasPanel panel(1);
    ASSERT_TRUE(panel.Init(&world.manager));
    EXPECT_TRUE(panel.IsReady());
    ASSERT_NE(panel.GetCanvasPane(), nullptr);
    EXPECT_EQ(panel.GetInstance()->GetPane(4), panel.GetCanvasPane()) << "the first additional pane";
    panel.Release(false);
}

TEST_F(CanvasLayout, WithoutAnExtraPaneTheCanvasNeverBinds) {
    CanvasPanel panel(0);
    ASSERT_TRUE(panel.Init(&world.manager));
    for (int i = 0; i < 3; ++i) {
        panel.IsReady();
        EXPECT_FALSE(panel.IsBound()) << i;
    }
    EXPECT_EQ(panel.GetCanvas(), nullptr);
    panel.Release(false);
}

} // namespace ui_canvas_layout_test
