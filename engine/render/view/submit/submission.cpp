// Drawable submission (see submission.h).

#include "engine/render/view/submit/submission.h"

#include "engine/physics/geometry/box_overlap.h"
#include "engine/physics/geometry/frustum.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/render/view/common_view_setting.h"
#include "engine/render/view/display_list.h"
#include "engine/render/view/frame_arena.h"
#include "engine/render/view/render_context.h"
#include "engine/render/view/submit/sort_keys.h"
#include "engine/render/view/view_frame.h"
#include "engine/render/view/view_object.h"
#include "engine/scene/display/draw_item.h"

#include <cmath>
#include <cstring>

namespace quon {

SViewBound SViewBound::FromObb(const jxgl::Obb& box) {
    SViewBound b;
    b.kind = E_Obb;
    b.obb = box;
    return b;
}

SViewBound SViewBound::FromAabb(const jxgl::Aabb& box) {
    SViewBound b;
    b.kind = E_Aabb;
    b.aabb = box;
    return b;
}

SViewBound SViewBound::FromSphere(const jxgl::Sphere& sphere) {
    SViewBound b;
    b.kind = E_Sphere;
    b.sphere = sphere;
    return b;
}

SViewBound SViewBound::FromCapsule(const jxgl::Capsule& shape) {
    SViewBound b;
    b.kind = E_Capsule;
    b.capsule = shape;
    return b;
}

jxgl::Aabb SViewBound::Box() const {
    switch (kind) {
    case E_Capsule:
        return jxgl::CapsuleComputeAabb(capsule);
    case E_Obb:
        return jxgl::ObbComputeAabb(obb);
    case E_Sphere:
        return jxgl::SphereComputeAabb(sphere);
    default:
        return aabb;
    }
}

namespace submission {

jxgl::S_FLOAT_VECTOR4 Support(const SViewBound& bound, const jxgl::S_FLOAT_VECTOR4& direction) {
    switch (bound.kind) {
    case SViewBound::E_Obb:
        return jxgl::ObbSupport(bound.obb, direction);
    case SViewBound::E_Sphere:
        return jxgl::SphereSupport(bound.sphere, direction);
    case SViewBound::E_Capsule:
        return jxgl::CapsuleSupport(bound.capsule, direction);
    default:
        return jxgl::AabbSupport(bound.aabb, direction);
    }
}

// False when the bound lies wholly beyond one plane (its support point against the normal).
bool TouchesFrustum(const jxgl::Frustum& frustum, const SViewBound& bound) {
    if (bound.kind == SViewBound::E_Aabb) return jxgl::AabbTouchesFrustum(bound.aabb, frustum);
    if (bound.kind == SViewBound::E_Obb) return jxgl::ObbTouchesFrustum(bound.obb, frustum);
    for (const jxgl::Plane& p : frustum.planes) {
        const jxgl::S_FLOAT_VECTOR4 n{-p.nx, -p.ny, -p.nz, 0.0f};
        if (jxgl::PlaneDistance(p, Support(bound, n)) > 0.0f) return false;
    }
    return true;
}

// Per-step state: the volume-test box made on first need, the entry blocks of the two item
// groups (reused by every further list of the step).
struct SStep {
    const SViewBound& bound;
    bool haveBox = false;
    jxgl::Aabb box;
    DisplayListEntry* opaqueEntries = nullptr;
    DisplayListEntry* alphaEntries = nullptr;

    const jxgl::Aabb& Box() {
        if (!haveBox) {
            box = bound.Box();
            haveBox = true;
        }
        return box;
    }
};

struct SItems {
    DrawItem* items = nullptr;
    std::uint32_t count = 0;
};

} // namespace submission

using namespace submission;

void DrawItemCache::Init(void* renderer, CViewFrame* viewFrame, void* pass) {
    rendererContext = renderer;
    frame = viewFrame;
    passContext = pass;
    firstParallelLight = nullptr;
    for (std::uint32_t i = 0; i < 3; ++i) heads[i] = cursors[i] = nullptr;
    entryCount = 0;
    pendingLists = 7;
}

void DrawItemCache::InsertEntry(std::uint32_t itemIndex, float detailKey, std::uint32_t count, DrawItem* items) {
    if (itemIndex >= 3 || entryCount >= 256) return;
    SEntry* entry = &entries[entryCount++];
    *entry = {detailKey, count, items, nullptr};
    SEntry** at = &heads[itemIndex];
    while (*at != nullptr && (*at)->detailKey < detailKey) at = &(*at)->next;
    entry->next = *at;
    *at = entry;
}

bool DrawItemCache::GetDrawItems(std::uint32_t itemIndex, IViewDrawable* drawable, float depth, DrawItem** items,
                                 std::uint32_t* count, FrameArena* arena) {
    *items = nullptr;
    *count = 0;
    const float key = drawable->GetDetailKey(itemIndex, depth);
    if (itemIndex < 3) {
        for (SEntry* e = heads[itemIndex]; e != nullptr; e = e->next) {
            if (e->detailKey == key) {  // a NaN key never matches
                *items = e->items;
                *count = e->count;
                return true;
            }
        }
    }
    std::uint32_t n = 0;
    const DrawItem* ready = drawable->GetItems(itemIndex, key, &n);
    if (n == 0) return true;
    auto* memory = static_cast<DrawItem*>(arena->Allocate(std::uint64_t{n} * sizeof(DrawItem)));
    if (memory == nullptr) return false;
    if (ready != nullptr) {
        std::memcpy(static_cast<void*>(memory), ready, std::size_t{n} * sizeof(DrawItem));
    } else {
        n = drawable->WriteItems(itemIndex, key, memory, n);
    }
    InsertEntry(itemIndex, key, n, memory);
    *items = memory;
    *count = n;
    return true;
}

bool AppendDisplayListEntries(FrameArena* arena, DisplayList* list, std::uint64_t key, std::uint32_t count,
                              DrawItem* items, DisplayListEntry** slot) {
    if (count == 0 || list == nullptr) return false;
    if (*slot != nullptr) return PushDisplayListEntryBlock(list, *slot, count);
    auto* entries = static_cast<DisplayListEntry*>(arena->Allocate(std::uint64_t{count} * sizeof(DisplayListEntry)));
    if (entries == nullptr) return false;
    for (std::uint32_t i = 0; i < count; ++i) entries[i] = {items + i, key};
    *slot = entries;
    return PushDisplayListEntryBlock(list, entries, count);
}

bool IsBoundCulled(CViewRenderContext* context, const SViewBound& bound, std::uint32_t cullMode) {
    // Modes 1 and 2 use the same plane test: the geometry library has no exact stage yet.
    if (cullMode <= 2 && !TouchesFrustum(context->frustum, bound)) return true;
    SOccluderSet* set = context->occluders;
    if (set == nullptr || set->hides == nullptr) return false;
    const bool counting = set->counting;
    if (counting) set->tests.fetch_add(1, std::memory_order_relaxed);
    const jxgl::Aabb box = bound.Box();
    for (std::uint32_t t = 0; t < set->tableCount.load(std::memory_order_acquire); ++t) {
        if (set->hides(set, t, set->occluderIndex, box)) {
            if (counting) set->hits.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

float NearPlaneDepth(const jxgl::Frustum& frustum, const SViewBound& bound) {
    const jxgl::Plane& p = frustum.planes[4];
    const jxgl::S_FLOAT_VECTOR4 n{p.nx, p.ny, p.nz, 0.0f};
    return -jxgl::PlaneDistance(p, Support(bound, n));
}

namespace submission {

// Both item groups into list `list` with `key`; true when either went in.
bool AppendBoth(FrameArena* arena, DisplayList* list, std::uint64_t key, const SItems& opaque, const SItems& alpha,
                SStep& step) {
    // An item group's entries are made once per step: a later list of the step gets the same
    // entries, with the key of the list they were made for.
    const bool a = opaque.count != 0 &&
                   AppendDisplayListEntries(arena, list, key, opaque.count, opaque.items, &step.opaqueEntries);
    const bool b = alpha.count != 0 &&
                   AppendDisplayListEntries(arena, list, key, alpha.count, alpha.items, &step.alphaEntries);
    return a || b;
}

DisplayList* OwnList(const SDisplaySet* set, std::uint64_t index) {
    return set->ownLists != nullptr && index < set->listCount ? &set->ownLists[index] : nullptr;
}

} // namespace submission

bool RegisterDrawableInView(CViewRenderContext* context, CQuonSystem*, FrameArena* arena, bool o, bool a, bool s,
                            bool flagD, bool flagE, std::uint32_t cullMode, IViewDrawable* drawable, void*,
                            const SViewBound& bound, DrawItemCache* cache, std::uint32_t layerWord,
                            std::uint32_t passSelector) {
    bool visible = false;
    if (o || a) {
        visible = !IsBoundCulled(context, bound, cullMode);
        if (!visible && !s) return false;
    } else if (!s) {
        return false;
    }
    if (drawable == nullptr) return visible;
    float depth = drawable->GetSortDepth();
    const float bias = drawable->GetDepthBias();
    if (depth < 0.0f) depth = NearPlaneDepth(context->frustum, bound);
    SItems opaque, alpha;
    bool looked = false, lastOk = false;
    if (o || s) {
        lastOk = cache->GetDrawItems(0, drawable, depth, &opaque.items, &opaque.count, arena);
        looked = true;
        o = opaque.count > 0;
    }
    if (a || s) {
        lastOk = cache->GetDrawItems(1, drawable, depth, &alpha.items, &alpha.count, arena);
        looked = true;
        a = alpha.count > 0;
    }
    if (!looked || !lastOk) return false;
    if (!o) opaque.count = 0;
    if (!a) alpha.count = 0;
    const bool main = visible && (o || a);
    const bool shadowing = s && (o || a);
    if (!main && !shadowing) return false;

    SStep step{bound, false, {}, nullptr, nullptr};
    bool any = main;
    std::uint64_t opaqueKey = 0, alphaKey = 0;
    if (main && passSelector < 8) {
        opaqueKey = OpaqueSortKey(depth + bias, context->depthRange, context->keyScale);
        if (a) alphaKey = AlphaSortKey(depth, bias);
        if (o && context->listCount > E_ListOpaque) {
            AppendDisplayListEntries(arena, &context->lists[E_ListOpaque], opaqueKey, opaque.count, opaque.items,
                                     &step.opaqueEntries);
        }
        if (a && context->listCount > E_ListAlpha) {
            AppendDisplayListEntries(arena, &context->lists[E_ListAlpha], alphaKey, alpha.count, alpha.items,
                                     &step.alphaEntries);
        }
    }

    // Light display sets.
    const SDisplaySet* shadowLight = nullptr;
    bool capturesDone = false;
    const std::uint32_t sets = DisplayListCount(context->displaySets);
    for (std::uint32_t j = 0; j < sets; ++j) {
        const auto* set = static_cast<const SDisplaySet*>(context->displaySets.entries[j]);
        if (set == nullptr || (set->layerMask & layerWord) != 0) continue;
        if (set->kind == 1 && cache->firstParallelLight == nullptr) cache->firstParallelLight = set->lightData;
        if (set->kind == 1 && !capturesDone) {
            capturesDone = true;
            if (shadowing && context->shadowSystem != nullptr) {
                for (CaptureView* view = context->captureChain; view != nullptr; view = view->next) {
                    float d[8];
                    if (view->ownVolume == nullptr || TestVolumeHolder(view->ownVolume, step.Box(), d, 1, 1) == 0) continue;
                    const std::uint64_t key = LightSortKey(d[0]);
                    if (o && view->countB > 0) any |= AppendBoth(arena, &view->listsB[0], key, opaque, {}, step);
                    if (a && view->countB > 1) any |= AppendBoth(arena, &view->listsB[1], key, {}, alpha, step);
                }
            }
        }
        if (main) {
            bool takes = true;
            if (set->kind == 1) {
                takes = set->currentLists != context->lists &&
                        (set->box == nullptr || jxgl::ObbOverlapsAabb(*set->box, step.Box()));
            } else if (set->kind == 2 || set->kind == 3) {
                takes = set->overlaps == nullptr || set->overlaps(set, step.Box());
            }
            if (takes) {
                const std::uint32_t q = passSelector >> 3;
                const std::uint64_t own = set->ownArray ? 1 : 0;
                DisplayList* first = nullptr;
                DisplayList* second = nullptr;
                if (q == 0) {
                    first = set->currentLists != nullptr ? &set->currentLists[0] : nullptr;
                    second = set->currentLists != nullptr ? &set->currentLists[1] : nullptr;
                } else {
                    first = OwnList(set, set->base + 2 * (q + own - 1));
                    second = OwnList(set, set->base + 2 * (q + own) - 1);
                }
                if (o && first != nullptr) {
                    any |= AppendDisplayListEntries(arena, first, opaqueKey, opaque.count, opaque.items, &step.opaqueEntries);
                }
                if (a && second != nullptr) {
                    any |= AppendDisplayListEntries(arena, second, alphaKey, alpha.count, alpha.items, &step.alphaEntries);
                }
            }
        }
        if (shadowing && context->shadowSystem != nullptr && set->kind == 1 && shadowLight == nullptr) shadowLight = set;
        if (context->auxiliaryShadow != nullptr && set->kind == 1 && (set->shadowFlags[2] & 1u) != 0) {
            const std::uint64_t own = set->ownArray ? 1 : 0;
            float d[8];
            if ((TestVolumeHolder(context->auxiliaryShadow->cascades, step.Box(), d, 2, 1) & 1u) != 0) {
                const std::uint64_t key = LightSortKey(d[0]);
                if (DisplayList* l = OwnList(set, 2 * own)) any |= AppendBoth(arena, l, key, opaque, {}, step);
                if (DisplayList* l = OwnList(set, 2 * own + 1)) any |= AppendBoth(arena, l, key, {}, alpha, step);
            }
        }
    }

    // Parallel-light shadows.
    if (shadowLight != nullptr) {
        const std::uint8_t A = shadowLight->shadowFlags[0];
        const std::uint8_t B = shadowLight->shadowFlags[1];
        const std::uint8_t C = shadowLight->shadowFlags[2];
        const bool cast = (A & 1u) != 0 && ((A & 2u) == 0 ? flagD : !flagD);
        SViewShadowSystem* system = context->shadowSystem;
        if (cast || (B & 15u) != 0) {
            if (cast) {
                const std::uint32_t k = passSelector & 7u;
                float d[8];
                auto toList = [&](std::uint32_t index, float depthHit) {
                    if (index < context->listCount) {
                        any |= AppendBoth(arena, &context->lists[index], LightSortKey(depthHit), opaque, alpha, step);
                    }
                };
                if (k != 0) {
                    if (TestVolumeHolder(system->fixedLevels[k], step.Box(), d, 1, 1) != 0) toList(FixedLevelList(k), d[0]);
                } else {
                    const std::uint32_t hit = TestVolumeHolder(system->cascades, step.Box(), d, 4, 15);
                    for (std::uint32_t c = 0; c < 4; ++c) {
                        if ((hit >> c & 1u) != 0) toList(E_ListCascade0 + c, d[c]);
                    }
                    if (TestVolumeHolder(system->far, step.Box(), d, 1, 1) != 0) toList(E_ListFar, d[0]);
                }
            }
            const bool local = (B & 15u) != 0 && ((B & 0x80u) != 0 ? flagE : !flagE);
            if (local || (C & 15u) != 0) {
                for (SLocalShadowLight* light = context->localShadowChain; light != nullptr; light = light->next) {
                    if (light->kind != 2 && light->kind != 3) continue;
                    if ((light->flags & 0x24u) != 4u && (light->flags & 0x40u) == 0) continue;
                    const std::uint32_t offset = light->kind == 2 ? 6 : 1;
                    const std::uint32_t faces = light->kind == 2 ? 6 : 1;
                    float d[8];
                    const std::uint32_t hit = TestVolumeHolder(light->faces, step.Box(), d, 6, 0x3Fu);
                    for (std::uint32_t f = 0; f < faces; ++f) {
                        if ((hit >> f & 1u) == 0) continue;
                        const std::uint64_t key = LightSortKey(d[f]);
                        const std::uint64_t own = 0;
                        const std::uint64_t firstIndex = f + 2 * own;
                        if (local && firstIndex < light->listCount) {
                            any |= AppendBoth(arena, &light->lists[firstIndex], key, opaque, alpha, step);
                        }
                        if (firstIndex + offset < light->listCount) {
                            any |= AppendBoth(arena, &light->lists[firstIndex + offset], key, opaque, alpha, step);
                        }
                    }
                }
            }
        }
    }

    // Capture-view faces.
    for (CaptureView* view = context->captureChain; view != nullptr; view = view->next) {
        float d[8];
        const std::uint32_t hit = TestVolumeHolder(view->faceVolumes, step.Box(), d, 6, 0x3Fu);
        for (std::uint32_t f = 0; f < 6; ++f) {
            if ((hit >> f & 1u) == 0) continue;
            const std::uint64_t key = LightSortKey(d[f]);
            if (f < view->countA) any |= AppendBoth(arena, &view->listsA[f], key, opaque, alpha, step);
            if (f + 6 < view->countA) any |= AppendBoth(arena, &view->listsA[f + 6], key, opaque, alpha, step);
        }
    }
    return any;
}

std::uint32_t SubmitToViewMask(CViewObject* view, CQuonSystem* system, std::uint32_t opaqueMask,
                               std::uint32_t alphaMask, std::uint32_t shadowMask, bool flagD, bool flagE,
                               std::uint32_t cullMode, CObjectRecord* record, void* passContext,
                               const SViewBound& bound, DrawItemCache* cache, IViewDrawable* drawable,
                               std::uint32_t layerWord, std::uint32_t passSelector) {
    CViewFrame* frame = view->CurrentFrame();
    if (frame == nullptr) return 0;
    if (drawable != nullptr) cache->Init(nullptr, frame, passContext);
    const SCommonViewSetting* settings = frame->commonSetting;
    layerWord |= settings != nullptr ? settings->layerWord : 0;
    if (settings != nullptr && (settings->Word(E_CvsVisiblityFlag) & 0x800u) == 0) shadowMask = 0;
    if (cullMode > 3) cullMode = settings != nullptr ? settings->Word(E_CvsFrustumViewCullingType) : 0;
    std::uint32_t m = view->activeMask.load(std::memory_order_acquire) & (opaqueMask | alphaMask | shadowMask);
    std::uint32_t result = 0;
    while (m != 0) {
        const std::uint32_t i = static_cast<std::uint32_t>(__builtin_ctz(m));
        const std::uint32_t bit = 1u << i;
        m &= ~bit;
        CViewRenderContext* context = frame->contexts[i];
        if (context == nullptr) continue;
        if (RegisterDrawableInView(context, system, &frame->arena, (opaqueMask & bit) != 0, (alphaMask & bit) != 0,
                                   (shadowMask & bit) != 0, flagD, flagE, cullMode, drawable, passContext, bound, cache,
                                   layerWord, passSelector)) {
            result |= bit;
        }
    }
    if (result != 0 && record != nullptr) AppendToRenderList(frame, record);
    return result;
}

} // namespace quon
