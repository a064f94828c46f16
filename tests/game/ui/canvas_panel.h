#pragma once
// A screen layout with a canvas pane and nothing else, for tests of canvas layouts and of
// what draws them.
//
//   test::CanvasPanel panel;            // layout 3, one extra pane
//   ASSERT_TRUE(panel.Init(&world.manager));

#include "game/ui/ui_canvas_layout.h"

#include <cstdint>

namespace test {

class CanvasPanel : public CUIScreenLayoutWithCanvasPane {
public:
    explicit CanvasPanel(int32_t extraPanes = 1, uint32_t layoutId = 3) : m_extra(extraPanes), m_layout(layoutId) {}
    bool OnCreate() override { return true; }
    void OnRelease() override {}
    void OnUpdate(float) override {}
    void OnUpdateOpen(float) override {}
    uint32_t GetLayoutId() override { return m_layout; }
    int32_t GetExtraPaneCount() override { return m_extra; }

private:
    int32_t m_extra;
    uint32_t m_layout;
};

} // namespace test
