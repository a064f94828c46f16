#pragma once
// Per-view batches: placeables drawn in batches (landscape, static terrain, effects, screen
// layouts, weather, water) register into one batch of their kind per sub-view instead of
// submitting draw items. The first placeable of a kind in a frame constructs the batch from
// the frame arena, later ones add to it; a family lock serialises the create-or-add. Each add
// takes a snapshot of the placeable (its transform, its shadow layer mask) and hands its bound
// to the sub-view's shadow volumes as a caster.
//
//   quon::SBatchPlaceable p{record, transform, layerMask, bound};
//   std::uint32_t took = quon::RegisterBatch(view, system, mask, quon::E_BatchLandscapeB, p);

#include "engine/core/base/float_vector4.h"
#include "engine/physics/geometry/primitive_records.h"
#include "engine/render/view/render_context.h"

#include <cstdint>

namespace quon {

class CQuonSystem;
class CViewObject;
struct CObjectRecord;

/// What a batched placeable hands its registration.
struct SBatchPlaceable {
    CObjectRecord* record = nullptr;  ///< kept in the frame's render list when registered
    jxgl::S_FLOAT_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
    jxgl::S_FLOAT_VECTOR4 rotation{0.0f, 0.0f, 0.0f, 1.0f};
    jxgl::S_FLOAT_VECTOR4 scale{1.0f, 1.0f, 1.0f, 0.0f};
    std::uint32_t shadowLayerMask = 0;
    jxgl::Aabb bound;
    bool hasBound = true;
};

/// A placeable's snapshot in a batch.
struct SBatchSnapshot {
    jxgl::S_FLOAT_VECTOR4 position;
    jxgl::S_FLOAT_VECTOR4 rotation;
    jxgl::S_FLOAT_VECTOR4 scale;
    std::uint32_t shadowLayerMask = 0;
    bool shadowRegistered = false;
};

/// A per-view batch: one snapshot, the link to the record it replaced and the count of
/// placeables it holds.
struct SViewBatch {
    SViewBatch* previous = nullptr;
    std::uint32_t count = 1;
    std::uint32_t kind = 0;
    SBatchSnapshot snapshot;
};

/// Takes the snapshot and runs the shadow caster tail for sub-view `context`.
void SnapshotPlaceable(SBatchSnapshot* snapshot, CViewRenderContext* context, const SCommonViewSetting* common,
                       const SBatchPlaceable& placeable);

/// Create-or-add of batch `kind` in every requested active sub-view; the registered mask.
std::uint32_t RegisterBatch(CViewObject* view, CQuonSystem* system, std::uint32_t mask, EViewBatchKind kind,
                            const SBatchPlaceable& placeable);
/// Effects: the sub-view's mode for `effectIndex` (0..3 a main batch of that mode; any other
/// mode registers without a batch).
std::uint32_t RegisterEffectBatch(CViewObject* view, CQuonSystem* system, std::uint32_t mask, CObjectRecord* record,
                                  std::uint32_t effectIndex);

/// A 48-byte screen-layout node: {id, content, next}.
struct SLayoutNode {
    std::uint64_t id = 0;
    std::uint8_t content[32] = {};
    SLayoutNode* next = nullptr;
};
static_assert(sizeof(SLayoutNode) == 48, "layout nodes are 48 bytes");
/// Screen layouts: merges up to `count` nodes into the sub-view's node list (an id already
/// there is overwritten in place), then create-or-add of the normal or alternative batch.
std::uint32_t RegisterLayoutBatch(CViewObject* view, CQuonSystem* system, std::uint32_t mask, CObjectRecord* record,
                                  const SLayoutNode* nodes, std::uint32_t count, bool alternative);
/// Sky and weather: the first placeable of a frame copies its block into each sub-view; a
/// second one registers nowhere.
std::uint32_t RegisterWeatherBlock(CViewObject* view, CQuonSystem* system, std::uint32_t mask, CObjectRecord* record,
                                   const void* block, std::uint32_t size);

} // namespace quon
