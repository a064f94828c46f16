// Recording of the render-target stack: pushes with their clears, pops, viewports,
// scissors, the coverage rule for clears, target copies, and the unbinding of textures that
// become render targets.

#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace jxgl {

bool CGraphicsDevice::PushRenderTargets(CRenderTarget* const* targets, int32_t count, uint8_t wholeTarget,
                                        uint8_t clearFlags, uint32_t clearColor) {
    if (count < 0 || count > static_cast<int32_t>(kMaxColorTargets)) return false;
    CRenderTarget* resolved[kMaxColorTargets] = {};
    for (int32_t i = 0; i < count; ++i) {
        resolved[i] = targets != nullptr && targets[i] != nullptr ? targets[i] : GetRenderTarget(i);
    }
    return PushTargetSet(resolved, nullptr, count, wholeTarget, clearFlags, clearColor, 1.0f, 0);
}

bool CGraphicsDevice::PushRenderTargetsWithDepth(CRenderTarget* const* targets, CRenderTarget* depth, int32_t count,
                                                 uint8_t wholeTarget, uint8_t clearFlags, uint32_t clearColor,
                                                 float clearDepth, uint8_t clearStencil) {
    if (count < 0 || count > static_cast<int32_t>(kMaxColorTargets)) return false;
    CRenderTarget* resolved[kMaxColorTargets] = {};
    for (int32_t i = 0; i < count; ++i) {
        resolved[i] = targets != nullptr && targets[i] != nullptr ? targets[i] : GetRenderTarget(i);
    }
    return PushTargetSet(resolved, depth != nullptr ? depth : GetDepthTarget(), count, wholeTarget, clearFlags,
                         clearColor, clearDepth, clearStencil);
}

bool CGraphicsDevice::PushDepthTarget(CRenderTarget* depth, uint8_t wholeTarget, uint8_t clearFlags, float clearDepth,
                                      uint8_t clearStencil) {
    return PushTargetSet(nullptr, depth != nullptr ? depth : GetDepthTarget(), 0, wholeTarget, clearFlags, 0,
                         clearDepth, clearStencil);
}

bool CGraphicsDevice::PushTargetSet(CRenderTarget* const* colorTargets, CRenderTarget* depthTarget, int32_t count,
                                    uint8_t wholeTarget, uint8_t clearFlags, uint32_t clearColor, float clearDepth,
                                    uint8_t clearStencil) {
    for (int32_t i = 0; i < count; ++i) {
        if (colorTargets[i] == nullptr) return false;
    }
    RenderTargetSet* set = PushRenderTargetSet(colorTargets, depthTarget, count);
    if (set == nullptr) return false;
    uint32_t words[6 + 2 * kMaxColorTargets + 8];
    uint32_t n = 0;
    words[n++] = MakeCommandWord(E_GraphicsCommand::PushTargets, 0);
    words[n++] = static_cast<uint32_t>(count) | static_cast<uint32_t>(wholeTarget != 0 ? 1 : 0) << 8 |
                 static_cast<uint32_t>(clearFlags) << 16 | static_cast<uint32_t>(clearStencil) << 24;
    words[n++] = clearColor;
    words[n++] = std::bit_cast<uint32_t>(clearDepth);
    PutPointer(words + n, depthTarget);
    n += 2;
    for (int32_t i = 0; i < count; ++i, n += 2) PutPointer(words + n, colorTargets[i]);
    if (wholeTarget == 0) {
        for (int k = 0; k < 4; ++k) words[n + k] = static_cast<uint32_t>(set->viewports[0][k]);
        for (int k = 0; k < 4; ++k) words[n + 4 + k] = static_cast<uint32_t>(set->scissors[0][k]);
        n += 8;
    } else {
        set->viewports[0][0] = set->viewports[0][1] = 0;
        set->viewports[0][2] = static_cast<int32_t>(set->referenceTarget->width);
        set->viewports[0][3] = static_cast<int32_t>(set->referenceTarget->height);
        std::memcpy(set->scissors[0], set->viewports[0], sizeof(int32_t) * 4);
    }
    Write(words, n);
    for (int32_t i = 0; i < count; ++i) RecordUnbindTargetTexture(colorTargets[i]->texture);
    if (depthTarget != nullptr) RecordUnbindTargetTexture(depthTarget->texture);
    CheckSetCoverage(clearFlags);
    return true;
}

bool CGraphicsDevice::PopRenderTargets(uint32_t popFlags) {
    if (CurrentSet() == nullptr) return false;  // an unmatched pop is refused
    DropRenderTargetSet();
    if (RenderTargetSet* set = CurrentSet()) {
        set->viewportCount = 1;
        for (int32_t i = 0; i < set->colorCount; ++i) RecordUnbindTargetTexture(set->colorTargets[i]->texture);
        if (set->depthTarget != nullptr) RecordUnbindTargetTexture(set->depthTarget->texture);
    }
    const uint32_t words[2] = {MakeCommandWord(E_GraphicsCommand::PopTargets, 0), popFlags};
    Write(words, 2);
    return true;
}

CRenderTarget* CGraphicsDevice::GetRenderTarget(int32_t index) const {
    const RenderTargetSet* set = CurrentSet();
    return set != nullptr && index >= 0 && index < set->colorCount ? set->colorTargets[index] : nullptr;
}

int32_t CGraphicsDevice::GetRenderTargetCount() const {
    const RenderTargetSet* set = CurrentSet();
    return set != nullptr ? set->colorCount : 0;
}

CRenderTarget* CGraphicsDevice::GetDepthTarget() const {
    const RenderTargetSet* set = CurrentSet();
    return set != nullptr ? set->depthTarget : nullptr;
}

bool CGraphicsDevice::SetViewport(const ViewportDesc& vp) {
    RenderTargetSet* set = CurrentSet();
    if (set == nullptr) return false;  // a viewport needs a current set
    const int32_t rect[4] = {vp.x, vp.y, vp.width, vp.height};
    std::memcpy(set->viewports[0], rect, sizeof rect);
    std::memcpy(set->scissors[0], rect, sizeof rect);
    m_viewportMinDepth[0] = vp.minDepth;
    m_viewportMaxDepth[0] = vp.maxDepth;
    set->viewportCount = 1;
    const uint32_t words[7] = {MakeCommandWord(E_GraphicsCommand::SetViewports, 1), static_cast<uint32_t>(vp.x), static_cast<uint32_t>(vp.y),
                               static_cast<uint32_t>(vp.width), static_cast<uint32_t>(vp.height),
                               std::bit_cast<uint32_t>(vp.minDepth), std::bit_cast<uint32_t>(vp.maxDepth)};
    Write(words, 7);
    return true;
}

CGraphicsDevice::ViewportDesc CGraphicsDevice::GetViewport() const {
    ViewportDesc out;
    const RenderTargetSet* set = CurrentSet();
    if (set == nullptr) return out;
    out.x = set->viewports[0][0];
    out.y = set->viewports[0][1];
    out.width = set->viewports[0][2];
    out.height = set->viewports[0][3];
    out.minDepth = m_viewportMinDepth[0];
    out.maxDepth = m_viewportMaxDepth[0];
    return out;
}

bool CGraphicsDevice::RecordScissorRect(const int32_t (&rect)[4]) {
    RenderTargetSet* set = CurrentSet();
    if (set == nullptr) return false;
    std::memcpy(set->scissors[0], rect, sizeof rect);
    const uint32_t words[5] = {MakeCommandWord(E_GraphicsCommand::SetScissorRects, 1), static_cast<uint32_t>(rect[0]),
                               static_cast<uint32_t>(rect[1]), static_cast<uint32_t>(rect[2]),
                               static_cast<uint32_t>(rect[3])};
    Write(words, 5);
    return true;
}

SDeviceRect CGraphicsDevice::GetScissorRect() const {
    const RenderTargetSet* set = CurrentSet();
    if (set == nullptr) return {};
    return {set->scissors[0][0], set->scissors[0][1], static_cast<uint32_t>(set->scissors[0][2]),
            static_cast<uint32_t>(set->scissors[0][3])};
}

void CGraphicsDevice::CheckSetCoverage(uint32_t clearFlags) {
    if ((clearFlags & 0x3F) == 0) return;
    const RenderTargetSet* set = CurrentSet();
    if (set == nullptr || set->referenceTarget == nullptr) return;
    int32_t rect[4];
    if (ClearRectangle(rect) && rect[0] == 0 && rect[1] == 0 &&
        rect[2] == static_cast<int32_t>(set->referenceTarget->width) &&
        rect[3] == static_cast<int32_t>(set->referenceTarget->height)) {
        return;
    }
    // The replay clears by drawing with its own programs: record the next program sets again.
    if (!m_screenPassActive) {
        m_shaders[static_cast<uint32_t>(EShaderStage::Vertex)] = nullptr;
        m_shaders[static_cast<uint32_t>(EShaderStage::Pixel)] = nullptr;
    }
}

void CGraphicsDevice::RecordUnbindTargetTexture(const void* resource) {
    if (resource == nullptr) return;
    for (uint32_t stage = 0; stage < kShaderStageCount; ++stage) {
        for (uint32_t slot = 0; slot < 16; ++slot) {
            if (m_boundTextures[stage][slot] != resource) continue;
            if (m_cachedViews[stage][slot] != nullptr || m_cachedSamplers[stage][slot] != ~uint64_t{0}) {
                const uint32_t words[5] = {MakeCommandWord(E_GraphicsCommand::SetTexture, stage | slot << 8), ~0u, ~0u, 0, 0};
                Write(words, 5);
            }
            m_cachedSamplers[stage][slot] = ~uint64_t{0};
            m_cachedViews[stage][slot] = nullptr;
            m_boundTextures[stage][slot] = nullptr;
        }
    }
}

uint64_t CGraphicsDevice::SamplerKeyOf(const STextureSlot& texture) {
    return static_cast<uint64_t>(texture.sampler.word0) | static_cast<uint64_t>(texture.sampler.word1) << 16 |
           static_cast<uint64_t>(std::bit_cast<uint32_t>(texture.sampler.mipLodBias)) << 32;
}

void CGraphicsDevice::RecordBindTextureCommand(uint32_t stage, uint32_t slot, const STextureSlot* texture) {
    if (stage >= kShaderStageCount || slot >= 16) return;  // the sampler mirror has 16 slots
    platform::gpu::GpuView* view = nullptr;
    uint64_t sampler = ~uint64_t{0};
    if (texture != nullptr) {
        view = texture->SrgbSelected() ? texture->srgbView : texture->view;
        sampler = SamplerKeyOf(*texture);
    }
    m_boundTextures[stage][slot] = texture != nullptr ? texture->resource : nullptr;
    if (m_cachedViews[stage][slot] == view && m_cachedSamplers[stage][slot] == sampler) return;
    m_cachedViews[stage][slot] = view;
    m_cachedSamplers[stage][slot] = sampler;
    uint32_t words[5] = {MakeCommandWord(E_GraphicsCommand::SetTexture, stage | slot << 8), static_cast<uint32_t>(sampler),
                         static_cast<uint32_t>(sampler >> 32), 0, 0};
    PutPointer(words + 3, view);
    Write(words, 5);
}

void CGraphicsDevice::RecordLargeCommand() {
    if (--m_flushCountdown <= 0) FlushCommands(false);
}

bool CGraphicsDevice::RecordTargetCopy(uint16_t opcode, uint32_t index, const CRenderTarget* from,
                                       const int32_t* source, CRenderTarget* destination,
                                       const int32_t* destinationRect) {
    if (destination == nullptr || (from == nullptr && source == nullptr)) return false;
    uint32_t words[11] = {MakeCommandWord(opcode, index & 0xFFFF)};
    for (int k = 0; k < 4; ++k) {
        words[1 + k] = source != nullptr ? static_cast<uint32_t>(source[k])
                                         : (k == 2 ? from->width : k == 3 ? from->height : 0u);
        words[5 + k] = destinationRect != nullptr ? static_cast<uint32_t>(destinationRect[k])
                                                  : (k == 2 ? destination->width : k == 3 ? destination->height : 0u);
    }
    PutPointer(words + 9, destination);
    Write(words, 11);
    RecordLargeCommand();
    return true;
}

bool CGraphicsDevice::CopyRenderTargetRegion(int32_t index, const int32_t* source, CRenderTarget* destination,
                                             const int32_t* destinationRect) {
    return RecordTargetCopy(E_GraphicsCommand::CopyColorTarget, static_cast<uint32_t>(index), GetRenderTarget(index),
                            source, destination, destinationRect);
}

bool CGraphicsDevice::CopyDepthTargetRegion(const int32_t* source, CRenderTarget* destination,
                                            const int32_t* destinationRect) {
    return RecordTargetCopy(E_GraphicsCommand::CopyDepthTarget, 0, GetDepthTarget(), source, destination,
                            destinationRect);
}

} // namespace jxgl
