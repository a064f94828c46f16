// The per-sub-view render context (see render_context.h).

#include "engine/render/view/render_context.h"

#include "engine/core/services/engine_primitives.h"
#include "engine/render/view/frame_arena.h"

#include <new>

namespace quon {

std::uint32_t TestVolumeHolder(SVolumeHolder* holder, const jxgl::Aabb& box, float* depths, std::uint32_t count,
                               std::uint32_t mask) {
    if (holder == nullptr || holder->test == nullptr) return 0;
    float local[8] = {};
    jxgl::AcquireSpinLock(holder->lock);
    const std::uint32_t hit = holder->test(holder->user, box, local, count) & mask;
    jxgl::ReleaseSpinLock(holder->lock);
    for (std::uint32_t i = 0; i < count && i < 8; ++i) depths[i] = (hit >> i & 1u) != 0 ? local[i] : 0.0f;
    return hit;
}

void ConstructCaptureView(CaptureView* view, DisplayList* listsA, void** slotsA, std::uint32_t countA,
                          std::uint32_t capacityA, DisplayList* listsB, void** slotsB, std::uint32_t countB,
                          std::uint32_t capacityB) {
    view->listsA = listsA;
    view->countA = countA;
    view->capacityA = capacityA;
    view->listsB = listsB;
    view->countB = countB;
    view->capacityB = capacityB;
    for (std::uint32_t i = 0; i < countA; ++i) {
        InitDisplayList(&listsA[i], slotsA != nullptr ? slotsA + std::uint64_t{i} * capacityA : nullptr, capacityA);
    }
    for (std::uint32_t i = 0; i < countB; ++i) {
        InitDisplayList(&listsB[i], slotsB != nullptr ? slotsB + std::uint64_t{i} * capacityB : nullptr, capacityB);
    }
}

CViewRenderContext* CreateViewRenderContext(FrameArena* arena, const SRenderContextDesc& desc) {
    void* memory = arena->Allocate(sizeof(CViewRenderContext));
    if (memory == nullptr) return nullptr;
    auto* context = new (memory) CViewRenderContext;
    if (desc.camera != nullptr) context->camera = *desc.camera;
    context->detailCullingRef = desc.detailCullingRef;
    context->depthRange = context->camera.m_far - context->camera.m_near + 1.0f;
    context->keyScale = 18446744073709551616.0f / (2.0f * context->depthRange);
    context->lists = desc.lists;
    context->listCount = desc.lists != nullptr ? desc.listCount : 0;
    auto** sets = static_cast<void**>(arena->Allocate(std::uint64_t{desc.displaySetCapacity} * 8));
    InitDisplayList(&context->displaySets, sets, desc.displaySetCapacity);
    for (std::uint32_t i = 0; i < E_ViewItemListKindCount; ++i) context->itemLists[i] = desc.itemLists[i];
    context->shadowSystem = desc.shadowSystem;
    context->auxiliaryShadow = desc.auxiliaryShadow;
    jxgl::InitLockWord(context->occlusionLock);
    context->occluders = desc.occluders;
    auto** captures = static_cast<void**>(arena->Allocate(16 * 8));
    InitDisplayList(&context->captureList, captures, 16);
    const bool reversed = (context->camera.m_modeFlags & jxgl::CCamera::kSwapNearFar) != 0;
    jxgl::FrustumSetFromMatrix(&context->frustum, &context->camera.m_viewProjection, reversed, jxgl::kProjectionConvention);
    return context;
}

void CloseRenderContextLists(CViewRenderContext* context) {
    for (std::uint32_t i = 0; i < context->listCount; ++i) CloseDisplayList(&context->lists[i]);
    CloseDisplayList(&context->displaySets);
    CloseDisplayList(&context->captureList);
}

void DestroyViewRenderContext(CViewRenderContext* context) {
    if (context != nullptr) context->~CViewRenderContext();
}

} // namespace quon
