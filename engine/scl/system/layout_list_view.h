#pragma once
// CLayoutListView: shows a list of item layouts inside the window of a frame layout, clipped
// to the frame by a stencil mask item. This form holds the system and the mask item.

#include "engine/scl/render/layout_mask_item.h"
#include "engine/scl/render/layout_owned_resource.h"

namespace jxgl::scl {

class CScreenLayoutSystem;

/// The list view.
class CLayoutListView final : public CLayoutOwnedResource {
public:
    /// A view in `allocator` with a new mask item from `system`; null when either cannot be had.
    static CLayoutListView* Create(IMemoryAllocator* allocator, CScreenLayoutSystem* system);

    CLayoutListView(CScreenLayoutSystem* system, CLayoutMaskItem* mask) : m_system(system), m_mask(mask) {}
    ~CLayoutListView() override { ReleaseCounted(m_mask); }

    CScreenLayoutSystem* System() const { return m_system; }
    CLayoutMaskItem* MaskItem() const { return m_mask; }

private:
    CScreenLayoutSystem* m_system;
    CLayoutMaskItem* m_mask;
};

} // namespace jxgl::scl
