// The layout draw layer on builder layouts: the manager's frame registers the drawn
// instances' layouts (hidden ones not), drawing them hands a canvas layout's commands on and
// empties the layer.

#include "game/ui/draw/ui_layout_draw_layer.h"

#include "engine/scl/model/pane_kinds/canvas_pane.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/ui_canvas_layout.h"
#include "tests/game/ui/canvas_panel.h"
#include "tests/game/ui/layout_fixture.h"

#include <gtest/gtest.h>

namespace ui_layout_draw_layer_test {

using test::CanvasPanel;

TEST(LayoutDrawLayer, DrawnLayoutsHandTheirCanvasCommandsOn) {
    test::LayoutWorld world;
    world.Register(3, 1);
    CUILayoutDrawLayer layer;
    layer.Attach(world.manager);
    CanvasPanel panel;
    ASSERT_TRUE(panel.Init(&world.manager));
    ASSERT_TRUE(panel.IsReady());
    CUILayoutInstance* instance = panel.GetInstance();
    instance->active = 1;
    instance->visible = 0;
    world.manager.UpdateFrame(1.0f / 60.0f);
    EXPECT_EQ(layer.Count(), 0u) << "hidden instances are not drawn";

    instance->visible = 1;
    const float corners[8] = {0, 0, 8, 0, 0, 8, 8, 8};
    const jxgl::scl::SCanvasPoint uv[4] = {};
    const uint32_t colours[4] = {};
    panel.DrawCanvasQuad(corners, uv, colours);
    world.manager.UpdateFrame(1.0f / 60.0f);
    ASSERT_EQ(layer.Count(), 1u);
    EXPECT_EQ(layer.Layout(0), instance->Layout());
    EXPECT_EQ(layer.Layout(1), nullptr);
    const jxgl::scl::CCanvas* canvas = static_cast<jxgl::scl::CKindPane*>(panel.GetCanvasPane())->Canvas();
    EXPECT_EQ(canvas->CommandCount(), 1u) << "nothing is handed on before the draw";
    EXPECT_TRUE(layer.DrawAll(nullptr));
    EXPECT_EQ(layer.Count(), 0u);
    EXPECT_EQ(canvas->CommandCount(), 0u);
    EXPECT_EQ(canvas->DrawnCount(), 1u);

    CUILayoutDrawLayer::Register(&layer, nullptr);
    CUILayoutDrawLayer::Register(nullptr, instance);
    EXPECT_EQ(layer.Count(), 0u);
    world.manager.SetDrawFunction(nullptr, nullptr);
    panel.Release(false);
}

} // namespace ui_layout_draw_layer_test
