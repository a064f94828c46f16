#pragma once
// Culled registration of lights and volume items into the per-view item lists: for each
// requested active sub-view an item passes an optional range test (its centre against the
// sub-view's range centre on x and z) and a culling sphere carved from the frame arena, then
// appends one element to every stream of the sub-view's list of its kind and writes it.
//
//   quon::SViewItem item{centre, radius, quon::E_ItemListClusterA, quon::E_RangeItemRadius};
//   std::uint32_t took = quon::RegisterViewItem(view, system, mask, item, Write, &record);
//
// The sub-view's bit is set once the append was attempted, whether or not the list existed or
// had room; only the range and culling tests clear it (strict items ask for a written record).

#include "engine/core/base/float_vector4.h"
#include "engine/render/view/render_context.h"

#include <cstdint>

namespace quon {

class CQuonSystem;
class CViewObject;

/// Which range test an item runs.
enum EItemRangeTest : std::uint32_t {
    E_RangeNone,
    E_RangeItemRadius,  ///< |x - cx| <= r + R and |z - cz| <= r + R with the sub-view's range radius
    E_RangeMarker,      ///< the same with the sub-view's marker range radius
};

struct SViewItem {
    jxgl::S_FLOAT_VECTOR4 centre;
    float radius = 0.0f;
    EViewItemListKind list = E_ItemListClusterA;
    EItemRangeTest range = E_RangeNone;
    bool cull = true;     ///< tested with a culling sphere
    bool strict = false;  ///< the bit only when the record was written
};

/// Writes one item into the stream elements `out` (one per stream of the list).
using ViewItemWriter = void (*)(void* const* out, const void* user);

/// Whether the item's centre lies within r + R of (cx, cz) on both axes (the edge counts).
bool ItemInRange(const jxgl::S_FLOAT_VECTOR4& centre, float r, const float rangeCentre[2], float R);
/// Registers the item in every requested active sub-view; the registered mask.
std::uint32_t RegisterViewItem(CViewObject* view, CQuonSystem* system, std::uint32_t mask, const SViewItem& item,
                               ViewItemWriter write, const void* user);

} // namespace quon
