// The context's stack of render-target sets with their viewports and scissors, and the
// clear of the current set.

#include "engine/gfx/device/context/graphics_context.h"

#include "engine/gfx/resource/base/gpu_resource.h"
#include "platform/gpu/gpu_device.h"

#include <algorithm>
#include <cstring>

namespace jxgl {

namespace render_target_stack_detail {

void WholeRect(int32_t (&rect)[4], const CRenderTarget* target) {
    rect[0] = rect[1] = 0;
    rect[2] = target != nullptr ? static_cast<int32_t>(target->width) : 0;
    rect[3] = target != nullptr ? static_cast<int32_t>(target->height) : 0;
}

} // namespace render_target_stack_detail

bool CGraphicsContext::TargetsMatch(CRenderTarget* const* colorTargets, CRenderTarget* depthTarget, int32_t count) {
    if (count < 1) return true;
    const CRenderTarget* first = colorTargets[0];
    if (first == nullptr) return false;
    auto same = [first](const CRenderTarget* t) {
        return t->width == first->width && t->height == first->height && t->sliceCount == first->sliceCount &&
               t->msaa == first->msaa;
    };
    for (int32_t i = 1; i < count; ++i) {
        if (colorTargets[i] == nullptr || !same(colorTargets[i])) return false;
    }
    return depthTarget == nullptr || same(depthTarget);
}

RenderTargetSet* CGraphicsContext::PushRenderTargetSet(CRenderTarget* const* colorTargets, CRenderTarget* depthTarget,
                                                       int32_t count) {
    // The last entry stays free: a stack of depth d holds at most d - 1 sets.
    if (m_stack == nullptr || m_stackIndex + 1 >= static_cast<int32_t>(m_stackDepth) - 1) return nullptr;
    if (count < 0 || count > static_cast<int32_t>(kMaxColorTargets)) return nullptr;
    if (count == 0 && depthTarget == nullptr) return nullptr;
    if (!TargetsMatch(colorTargets, depthTarget, count)) return nullptr;
    RenderTargetSet& set = m_stack[++m_stackIndex];
    set = RenderTargetSet{};
    set.colorCount = count;
    for (int32_t i = 0; i < count; ++i) set.colorTargets[i] = colorTargets[i];
    set.depthTarget = depthTarget;
    set.referenceTarget = count > 0 ? colorTargets[0] : depthTarget;
    set.viewportCount = 1;
    if (m_rectanglesInTargets) {
        set.scissors = set.referenceTarget->scissors;
        set.viewports = set.referenceTarget->viewports;
    } else {
        set.scissors = set.inlineScissors;
        set.viewports = set.inlineViewports;
    }
    return &set;
}

void CGraphicsContext::DropRenderTargetSet() {
    if (m_stackIndex < 0) return;
    m_stack[m_stackIndex] = RenderTargetSet{};
    --m_stackIndex;
}

void CGraphicsContext::PopRenderTargetSet(uint32_t flags) {
    if (m_stackIndex < 0) return;  // an unmatched pop is refused
    RenderTargetSet& set = m_stack[m_stackIndex];
    CRenderTarget* depth = set.depthTarget;
    if ((flags & 0x40000000u) != 0 && depth != nullptr && depth->readCopy != nullptr && m_gpu != nullptr &&
        depth->texture != nullptr) {
        if (depth->sliceCount < 2) {
            m_gpu->CopySubresourceRegion(depth->readCopy, depth->subresource, 0, 0, 0, depth->texture,
                                         depth->subresource, nullptr);
        } else {
            const uint32_t mips = depth->readCopy->Desc().mipLevels;
            for (uint32_t i = 0; i < depth->sliceCount; ++i) {
                const uint32_t sub = i * mips + depth->subresource;
                m_gpu->CopySubresourceRegion(depth->readCopy, sub, 0, 0, 0, depth->texture, sub, nullptr);
            }
        }
    }
    DropRenderTargetSet();
    if (RenderTargetSet* below = CurrentSet()) {
        ApplyRenderTargets();
        below->viewportCount = 1;
        ApplyViewports(1, below->viewports);
        ApplyScissors(1, below->scissors);
    }
}

void CGraphicsContext::ApplyRenderTargets() {
    RenderTargetSet* set = CurrentSet();
    if (set == nullptr) return;
    if (m_gpu != nullptr) {
        platform::gpu::GpuView* views[kMaxColorTargets] = {};
        for (int32_t i = 0; i < set->colorCount; ++i) views[i] = set->colorTargets[i]->view;
        platform::gpu::GpuView* depthView = set->depthTarget != nullptr ? set->depthTarget->view : nullptr;
        m_gpu->SetRenderTargets(static_cast<uint32_t>(set->colorCount), views, depthView, 0, 0, nullptr);
    }
    const bool multisample = set->referenceTarget != nullptr && set->referenceTarget->msaa != 0;
    if (multisample != (m_state.multisampleEnable != 0)) m_dirtyStates |= kDirtyRasterizer;
}

void CGraphicsContext::ApplyViewports(uint32_t count, const int32_t (*rects)[4]) {
    if (m_gpu == nullptr || rects == nullptr) return;
    platform::gpu::Viewport viewports[kMaxViewports];
    for (uint32_t i = 0; i < count && i < kMaxViewports; ++i) {
        viewports[i] = {static_cast<float>(rects[i][0]), static_cast<float>(rects[i][1]),
                        static_cast<float>(rects[i][2]), static_cast<float>(rects[i][3]),
                        m_viewportMinDepth[i], m_viewportMaxDepth[i]};
    }
    m_gpu->SetViewports(std::min(count, kMaxViewports), viewports);
}

void CGraphicsContext::ApplyScissors(uint32_t count, const int32_t (*rects)[4]) {
    if (m_gpu == nullptr || rects == nullptr) return;
    platform::gpu::Rect out[kMaxViewports];
    for (uint32_t i = 0; i < count && i < kMaxViewports; ++i) {
        out[i] = {rects[i][0], rects[i][1], rects[i][0] + rects[i][2], rects[i][1] + rects[i][3]};
    }
    m_gpu->SetScissorRects(std::min(count, kMaxViewports), out);
}

void CGraphicsContext::PushTargets(CRenderTarget* const* colorTargets, CRenderTarget* depthTarget, int32_t count,
                                   bool wholeTarget, const int32_t* viewport, const int32_t* scissor,
                                   uint32_t clearFlags, uint32_t colour, float depth, uint32_t stencil) {
    RenderTargetSet* set = PushRenderTargetSet(colorTargets, depthTarget, count);
    if (set == nullptr) return;  // a refused push ignores the command
    ApplyRenderTargets();
    if (wholeTarget || viewport == nullptr || scissor == nullptr) {
        render_target_stack_detail::WholeRect(set->viewports[0], set->referenceTarget);
        render_target_stack_detail::WholeRect(set->scissors[0], set->referenceTarget);
    } else {
        std::memcpy(set->viewports[0], viewport, sizeof(int32_t) * 4);
        std::memcpy(set->scissors[0], scissor, sizeof(int32_t) * 4);
    }
    set->viewportCount = 1;
    ApplyViewports(1, set->viewports);
    ApplyScissors(1, set->scissors);
    if (clearFlags != 0) Clear(clearFlags, colour, depth, stencil);
}

bool CGraphicsContext::SetViewports(uint32_t count, const int32_t (*rects)[4], const float (*depths)[2]) {
    RenderTargetSet* set = CurrentSet();
    if (set == nullptr || count == 0 || count > kMaxViewports) return false;
    FlushBatchIfOpen();
    for (uint32_t i = 0; i < count; ++i) {
        std::memcpy(set->viewports[i], rects[i], sizeof(int32_t) * 4);
        std::memcpy(set->scissors[i], rects[i], sizeof(int32_t) * 4);
        m_viewportMinDepth[i] = depths[i][0];
        m_viewportMaxDepth[i] = depths[i][1];
    }
    set->viewportCount = static_cast<int32_t>(count);
    ApplyViewports(count, set->viewports);
    ApplyScissors(count, set->scissors);
    return true;
}

bool CGraphicsContext::SetScissorRects(uint32_t count, const int32_t (*rects)[4]) {
    RenderTargetSet* set = CurrentSet();
    if (set == nullptr || count > kMaxViewports) return false;
    FlushBatchIfOpen();
    for (uint32_t i = 0; i < count; ++i) std::memcpy(set->scissors[i], rects[i], sizeof(int32_t) * 4);
    ApplyScissors(static_cast<uint32_t>(set->viewportCount), set->scissors);
    return true;
}

bool CGraphicsContext::ClearRectangle(int32_t (&out)[4]) const {
    const RenderTargetSet* set = CurrentSet();
    if (set == nullptr) return false;
    int32_t x = set->viewports[0][0], y = set->viewports[0][1], w = set->viewports[0][2], h = set->viewports[0][3];
    if (m_state.scissorEnable != 0) {
        const int32_t* s = set->scissors[0];
        if (s[0] > x) {
            w -= s[0] - x;
            x = s[0];
        }
        if (s[1] > y) {
            h -= s[1] - y;
            y = s[1];
        }
        w = std::min(w, s[2]);
        h = std::min(h, s[3]);
    }
    out[0] = x;
    out[1] = y;
    out[2] = w;
    out[3] = h;
    return w > 0 && h > 0;
}

void CGraphicsContext::Clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil) {
    if ((flags & 0x3F) == 0) return;
    RenderTargetSet* set = CurrentSet();
    if (set == nullptr || set->referenceTarget == nullptr) return;
    int32_t rect[4];
    if (!ClearRectangle(rect)) return;
    const bool whole = rect[0] == 0 && rect[1] == 0 && rect[2] == static_cast<int32_t>(set->referenceTarget->width) &&
                       rect[3] == static_cast<int32_t>(set->referenceTarget->height);
    if (m_gpu == nullptr) return;
    if (!whole) {
        ClearByQuad(flags, colour, depth, stencil);  // drawn as screen-pass quads
        return;
    }
    if ((flags & 0x0F) != 0) {
        const float rgba[4] = {static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                               static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                               static_cast<float>((colour >> 24) & 0xFF) / 255.0f};
        for (int32_t i = 0; i < set->colorCount; ++i) m_gpu->ClearRenderTargetView(set->colorTargets[i]->view, rgba);
    }
    if ((flags & 0x30) != 0 && set->depthTarget != nullptr) {
        const uint32_t depthFlags = ((flags & 0x10) != 0 ? 1u : 0u) | ((flags & 0x20) != 0 ? 2u : 0u);
        m_gpu->ClearDepthStencilView(set->depthTarget->view, depthFlags, depth, static_cast<uint8_t>(stencil));
    }
}

} // namespace jxgl
