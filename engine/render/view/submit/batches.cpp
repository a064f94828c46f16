// Per-view batches (see batches.h).

#include "engine/render/view/submit/batches.h"

#include "engine/core/services/engine_primitives.h"
#include "engine/render/view/common_view_setting.h"
#include "engine/render/view/frame_arena.h"
#include "engine/render/view/view_frame.h"
#include "engine/render/view/view_object.h"

#include <cstring>
#include <new>

namespace quon {

namespace batches {

// The family lock of a batch kind: L1 landscape A and static terrain, L2 landscape B..D, L3
// layouts, L6 water.
std::uint32_t LockOf(EViewBatchKind kind) {
    switch (kind) {
    case E_BatchLandscapeA:
    case E_BatchStaticTerrain:
        return 1;
    case E_BatchLayout:
    case E_BatchLayoutAlternative:
        return 3;
    case E_BatchWaterB:
        return 6;
    default:
        return 2;
    }
}

// Runs `step` for every requested active sub-view under family lock `lock`; the record goes
// to the render list (before the lock is released) when a sub-view took it.
template <class Step>
std::uint32_t ForEachSubView(CViewObject* view, std::uint32_t mask, std::uint32_t lock, CObjectRecord* record,
                             Step&& step) {
    CViewFrame* frame = view->CurrentFrame();
    jxgl::AcquireSpinLock(view->familyLocks[lock]);
    std::uint32_t result = 0;
    std::uint32_t m = frame != nullptr ? mask & view->activeMask.load(std::memory_order_acquire) : 0;
    while (m != 0) {
        const std::uint32_t i = static_cast<std::uint32_t>(__builtin_ctz(m));
        m &= m - 1;
        CViewRenderContext* context = frame->contexts[i];
        if (context != nullptr && step(frame, context)) result |= 1u << i;
    }
    if (result != 0 && record != nullptr) AppendToRenderList(frame, record);
    jxgl::ReleaseSpinLock(view->familyLocks[lock]);
    return result;
}

// Create-or-add: a new record (the first, or one that replaces and links the kept batch).
bool CreateOrAdd(void** slot, CViewFrame* frame, CViewRenderContext* context, std::uint32_t kind,
                 const SBatchPlaceable& placeable) {
    void* memory = frame->arena.Allocate(sizeof(SViewBatch));
    if (memory == nullptr) return false;
    auto* batch = new (memory) SViewBatch;
    auto* previous = static_cast<SViewBatch*>(*slot);
    batch->previous = previous;
    batch->count = previous != nullptr ? previous->count + 1 : 1;
    batch->kind = kind;
    SnapshotPlaceable(&batch->snapshot, context, frame->commonSetting, placeable);
    *slot = batch;
    return true;
}

} // namespace batches

using namespace batches;

void SnapshotPlaceable(SBatchSnapshot* snapshot, CViewRenderContext* context, const SCommonViewSetting* common,
                       const SBatchPlaceable& placeable) {
    snapshot->position = placeable.position;
    snapshot->rotation = placeable.rotation;
    snapshot->scale = placeable.scale;
    snapshot->shadowLayerMask = placeable.shadowLayerMask;
    snapshot->shadowRegistered = false;
    // The shadow caster tail: an enabled shadow system, a layer the sub-view does not exclude,
    // a cascade volume with a caster callback, and shadows visible in the common setting.
    SViewShadowSystem* shadows = context != nullptr ? context->shadowSystem : nullptr;
    if (shadows == nullptr || shadows->enabled == 0 || !placeable.hasBound) return;
    if ((placeable.shadowLayerMask & context->shadowExclusionMask) != 0) return;
    if (shadows->cascades == nullptr || shadows->cascades->test == nullptr) return;
    if (common != nullptr && (common->Word(E_CvsVisiblityFlag) & 0x2000u) == 0) return;
    float depths[8];
    TestVolumeHolder(shadows->cascades, placeable.bound, depths, 4, 15);
    if (shadows->fixedLevels[5] != nullptr) TestVolumeHolder(shadows->fixedLevels[5], placeable.bound, depths, 1, 1);
    snapshot->shadowRegistered = true;
}

std::uint32_t RegisterBatch(CViewObject* view, CQuonSystem*, std::uint32_t mask, EViewBatchKind kind,
                            const SBatchPlaceable& placeable) {
    if (kind >= E_ViewBatchKindCount) return 0;
    return ForEachSubView(view, mask, LockOf(kind), placeable.record, [&](CViewFrame* frame, CViewRenderContext* context) {
        return CreateOrAdd(&context->batches[kind], frame, context, kind, placeable);
    });
}

std::uint32_t RegisterEffectBatch(CViewObject* view, CQuonSystem*, std::uint32_t mask, CObjectRecord* record,
                                  std::uint32_t effectIndex) {
    SBatchPlaceable placeable;
    placeable.hasBound = false;
    return ForEachSubView(view, mask, 0, record, [&](CViewFrame* frame, CViewRenderContext* context) {
        const std::uint32_t mode = effectIndex < 64 ? context->effectModes[effectIndex] : 0;
        if (mode > 3) return true;  // registered without a batch
        return CreateOrAdd(&context->effectBatches[mode], frame, context, mode, placeable);
    });
}

std::uint32_t RegisterLayoutBatch(CViewObject* view, CQuonSystem*, std::uint32_t mask, CObjectRecord* record,
                                  const SLayoutNode* nodes, std::uint32_t count, bool alternative) {
    SBatchPlaceable placeable;
    placeable.hasBound = false;
    const EViewBatchKind kind = alternative ? E_BatchLayoutAlternative : E_BatchLayout;
    return ForEachSubView(view, mask, 3, record, [&](CViewFrame* frame, CViewRenderContext* context) {
        std::uint32_t merged = 0;
        for (const SLayoutNode* node = nodes; node != nullptr && merged < count; node = node->next, ++merged) {
            auto* existing = static_cast<SLayoutNode*>(context->layoutNodes);
            while (existing != nullptr && existing->id != node->id) existing = existing->next;
            if (existing != nullptr) {
                std::memcpy(existing->content, node->content, sizeof(node->content));
                continue;
            }
            void* memory = frame->arena.Allocate(sizeof(SLayoutNode));
            if (memory == nullptr) return false;
            auto* copy = new (memory) SLayoutNode(*node);
            copy->next = static_cast<SLayoutNode*>(context->layoutNodes);
            context->layoutNodes = copy;
        }
        return CreateOrAdd(&context->batches[kind], frame, context, kind, placeable);
    });
}

std::uint32_t RegisterWeatherBlock(CViewObject* view, CQuonSystem*, std::uint32_t mask, CObjectRecord* record,
                                   const void* block, std::uint32_t size) {
    return ForEachSubView(view, mask, 4, record, [&](CViewFrame* frame, CViewRenderContext* context) {
        if (context->weatherBlock != nullptr) return false;  // one weather placeable a frame
        void* copy = frame->arena.Allocate(size);
        if (copy == nullptr) return false;
        std::memcpy(copy, block, size);
        context->weatherBlock = copy;
        return true;
    });
}

} // namespace quon
