#pragma once
// Drawable submission to a View: every frame a placeable hands its drawable to the View with
// three view masks (opaque, translucent, shadow). For each requested active sub-view the
// drawable is culled against the sub-view's frustum and occluders, asked for its draw items
// once per item index and detail level (DrawItemCache), and its items are appended by pointer
// to the sub-view's display lists, the light display sets, the shadow volumes it reaches and
// the capture views, with the keys of sort_keys.h. Lock-free: the frame arena and the list
// counters change only by compare-and-swap.
//
//   quon::SViewBound bound = quon::SViewBound::FromObb(box);
//   quon::DrawItemCache cache;
//   std::uint32_t took = quon::SubmitToViewMask(view, system, opaque, alpha, shadow, false, false, 0,
//                                               record, nullptr, bound, &cache, &drawable, 0, 0);

#include "engine/physics/geometry/primitive_records.h"

#include <cstdint>

namespace jxgl {
struct Frustum;
}

namespace quon {

class CQuonSystem;
class CViewObject;
struct CObjectRecord;
struct CViewFrame;
struct CViewRenderContext;
struct DisplayList;
struct DisplayListEntry;
struct DrawItem;
struct FrameArena;

/// What a drawable offers the view.
class IViewDrawable {
public:
    /// The detail key of item index `itemIndex` at `depth`.
    virtual float GetDetailKey(std::uint32_t itemIndex, float depth) = 0;
    /// Ready items of (item index, key) and their count, or null (then WriteItems is asked).
    virtual const DrawItem* GetItems(std::uint32_t itemIndex, float key, std::uint32_t* count) = 0;
    /// Writes `count` items into `out`; answers the count written.
    virtual std::uint32_t WriteItems(std::uint32_t itemIndex, float key, DrawItem* out, std::uint32_t count) = 0;
    /// The sort depth; negative: the bound gives it.
    virtual float GetSortDepth() { return -1.0f; }
    virtual float GetDepthBias() { return 0.0f; }

protected:
    ~IViewDrawable() = default;
};

/// A drawable's bound: an oriented box, an axis-aligned box, a sphere or a capsule.
struct SViewBound {
    enum EKind : std::uint32_t { E_Obb, E_Aabb, E_Sphere, E_Capsule };
    EKind kind = E_Aabb;
    jxgl::Obb obb;
    jxgl::Aabb aabb;
    jxgl::Sphere sphere{};
    jxgl::Capsule capsule{};

    static SViewBound FromObb(const jxgl::Obb& box);
    static SViewBound FromAabb(const jxgl::Aabb& box);
    static SViewBound FromSphere(const jxgl::Sphere& sphere);
    static SViewBound FromCapsule(const jxgl::Capsule& capsule);
    /// The axis-aligned box for volume tests.
    jxgl::Aabb Box() const;
};

/// The per-submission cache of draw items (one per submission, not shared).
struct DrawItemCache {
    struct SEntry {
        float detailKey;
        std::uint32_t count;
        DrawItem* items;
        SEntry* next;
    };
    void* rendererContext = nullptr;
    CViewFrame* frame = nullptr;
    void* passContext = nullptr;
    const void* firstParallelLight = nullptr;
    SEntry* heads[3] = {};
    SEntry* cursors[3] = {};
    SEntry entries[256];
    std::uint16_t entryCount = 0;
    std::uint16_t pendingLists = 7;

    /// Clears the cache for a submission.
    void Init(void* renderer, CViewFrame* viewFrame, void* pass);
    /// The items of (item index, drawable, depth); true also when the drawable has none (null,
    /// 0); false when the frame arena is full.
    bool GetDrawItems(std::uint32_t itemIndex, IViewDrawable* drawable, float depth, DrawItem** items,
                      std::uint32_t* count, FrameArena* arena);
    /// Inserts an entry in ascending key order (before the first equal or greater key).
    void InsertEntry(std::uint32_t itemIndex, float detailKey, std::uint32_t count, DrawItem* items);
};

/// Submits the drawable to every requested active sub-view of the view's current frame;
/// answers the mask of sub-views that took it. The record (may be null) is kept in the
/// frame's render list when any sub-view took it.
std::uint32_t SubmitToViewMask(CViewObject* view, CQuonSystem* system, std::uint32_t opaqueMask,
                               std::uint32_t alphaMask, std::uint32_t shadowMask, bool flagD, bool flagE,
                               std::uint32_t cullMode, CObjectRecord* record, void* passContext,
                               const SViewBound& bound, DrawItemCache* cache, IViewDrawable* drawable,
                               std::uint32_t layerWord, std::uint32_t passSelector);
/// One sub-view's step; true when it took the drawable.
bool RegisterDrawableInView(CViewRenderContext* context, CQuonSystem* system, FrameArena* arena, bool o, bool a,
                            bool s, bool flagD, bool flagE, std::uint32_t cullMode, IViewDrawable* drawable,
                            void* passContext, const SViewBound& bound, DrawItemCache* cache, std::uint32_t layerWord,
                            std::uint32_t passSelector);
/// True when the bound is outside the view frustum (mode 0 support test, 1 and 2 the bound's
/// frustum test, 3 none) or hidden by an occluder.
bool IsBoundCulled(CViewRenderContext* context, const SViewBound& bound, std::uint32_t cullMode);
/// Distance of the bound's nearest point inside the near plane (plane 4).
float NearPlaneDepth(const jxgl::Frustum& frustum, const SViewBound& bound);
/// Appends `count` entries {items + i, key} to the list; reuses the entries in `*slot` when
/// the step already made them for this item group.
bool AppendDisplayListEntries(FrameArena* arena, DisplayList* list, std::uint64_t key, std::uint32_t count,
                              DrawItem* items, DisplayListEntry** slot);

} // namespace quon
