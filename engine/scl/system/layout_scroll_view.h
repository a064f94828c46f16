#pragma once
// CLayoutScrollView: shows a content layout scrolled inside the window of a frame layout,
// clipped to the frame by a stencil mask item. This form holds the mask item
// and the scroll position.

#include "engine/scl/render/layout_mask_item.h"
#include "engine/scl/render/layout_owned_resource.h"

namespace jxgl::scl {

class CScreenLayoutSystem;

/// The scroll view.
class CLayoutScrollView final : public CLayoutOwnedResource {
public:
    /// A view in `allocator` with a new mask item from `system`; null when either cannot be had.
    static CLayoutScrollView* Create(IMemoryAllocator* allocator, CScreenLayoutSystem* system);

    explicit CLayoutScrollView(CLayoutMaskItem* mask) : m_mask(mask) {}
    ~CLayoutScrollView() override { ReleaseCounted(m_mask); }

    CLayoutMaskItem* MaskItem() const { return m_mask; }
    void SetScroll(float x, float y) {
        m_scrollX = x;
        m_scrollY = y;
    }
    float ScrollX() const { return m_scrollX; }
    float ScrollY() const { return m_scrollY; }

private:
    CLayoutMaskItem* m_mask;
    float m_scrollY = 0.0f;
    float m_scrollX = 0.0f;
};

} // namespace jxgl::scl
