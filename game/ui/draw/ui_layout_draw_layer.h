#pragma once
// CUILayoutDrawLayer: the hand-off between the layout manager and draw layer 2 of the game
// renderer. Each frame the manager hands it the layouts of its drawn instances in draw order
// (groups 0..8, group 9 right after the draw position); the renderer then draws them in that
// order, which is when the layouts' canvas panes hand their commands on to the draw side.
//
//   CUILayoutDrawLayer layer;
//   layer.Attach(*GetScreenLayoutManager());      // the manager's draw function
//   ... manager->UpdateFrame(dt);                // fills the layer
//   layer.DrawAll(drawContext);                   // the renderer's layer 2, then empty
//
// Main thread only; a layout stays registered only until the next DrawAll or Clear.

#include <cstdint>

class CScreenLayoutManager;
class CUILayoutInstance;
namespace jxgl::scl {
class CLayout;
}

class CUILayoutDrawLayer {
public:
    /// The renderer's draw layer of the UI layouts.
    static constexpr uint32_t kLayer = 2;
    /// Layouts one frame can hold (the manager draws at most this many instances).
    static constexpr uint32_t kCapacity = 1200;

    /// The layout manager's draw function (`context` is the layer): registers the instance's
    /// layout; nothing for an instance without one or a full layer.
    static void Register(void* context, CUILayoutInstance* instance);
    /// Makes this layer the manager's draw function.
    void Attach(CScreenLayoutManager& manager);
    /// Forgets the registered layouts.
    void Clear() { m_count = 0; }
    uint32_t Count() const { return m_count; }
    jxgl::scl::CLayout* Layout(uint32_t index) const { return index < m_count ? m_layouts[index] : nullptr; }
    /// Draws every registered layout in order with `drawContext`, then empties the layer;
    /// false when a layout's draw failed (the others are still drawn).
    bool DrawAll(void* drawContext);

private:
    jxgl::scl::CLayout* m_layouts[kCapacity] = {};
    uint32_t m_count = 0;
};
