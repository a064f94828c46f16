// Creation of the list and scroll views: each asks the screen-layout system for its mask item
// first and gives it back when the view itself cannot be made.

#include "engine/scl/system/layout_list_view.h"
#include "engine/scl/system/layout_scroll_view.h"
#include "engine/scl/system/screen_layout_system.h"

namespace jxgl::scl {

namespace layout_views_detail {

template <class View, class... Args>
View* CreateView(IMemoryAllocator* allocator, CScreenLayoutSystem* system, Args... args) {
    if (system == nullptr) return nullptr;
    CLayoutMaskItem* mask = system->CreateMaskItem();
    if (mask == nullptr) return nullptr;
    View* view = CreateOwned<View>(allocator, args..., mask);
    if (view == nullptr) mask->Release();
    return view;
}

} // namespace layout_views_detail

CLayoutScrollView* CLayoutScrollView::Create(IMemoryAllocator* allocator, CScreenLayoutSystem* system) {
    return layout_views_detail::CreateView<CLayoutScrollView>(allocator, system);
}

CLayoutListView* CLayoutListView::Create(IMemoryAllocator* allocator, CScreenLayoutSystem* system) {
    return layout_views_detail::CreateView<CLayoutListView>(allocator, system, system);
}

} // namespace jxgl::scl
