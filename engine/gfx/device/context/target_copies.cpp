// Clears of regions that are not whole targets, and copies between render targets, on a
// graphics context. Whole equal targets take the direct GPU operation (a region copy);
// everything else is drawn as a screen quad through the built-in screen programs, and every
// state the quad touches is put back afterwards, so a caller sees the same cached state
// before and after.

#include "engine/gfx/device/context/graphics_context.h"

#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/format_tables.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "platform/base/log.h"
#include "platform/gpu/gpu_device.h"

#include <cstring>

namespace jxgl {

namespace target_copies_detail {

constexpr uint32_t kPixelStage = static_cast<uint32_t>(EShaderStage::Pixel);
// Sampler keys of the copy quads: clamp on U, V and W, point (same size) or linear
// (stretching) filters, no mip filter, no comparison, LOD bias 0.
constexpr uint64_t kPointCopyKey = 0x15u | (0x30ull << 16);
constexpr uint64_t kLinearCopyKey = 0x1415u | (0x30ull << 16);
// Pop flag that copies a depth target into its readable copy first.
constexpr uint32_t kPopDepthCopy = 0x40000000u;

// {left, top, right, bottom} of a rectangle, or the whole target without one; false when
// the rectangle is empty or leaves the target.
bool ResolveRect(const int32_t* rect, const CRenderTarget* target, int32_t (&out)[4]) {
    if (rect == nullptr) {
        out[0] = out[1] = 0;
        out[2] = static_cast<int32_t>(target->width);
        out[3] = static_cast<int32_t>(target->height);
    } else {
        std::memcpy(out, rect, sizeof out);
    }
    return out[0] >= 0 && out[1] >= 0 && out[0] < out[2] && out[1] < out[3] &&
           static_cast<int64_t>(out[2]) <= static_cast<int64_t>(target->width) &&
           static_cast<int64_t>(out[3]) <= static_cast<int64_t>(target->height);
}

void WholeTarget(int32_t* rect, const CRenderTarget* target) {
    rect[0] = rect[1] = 0;
    rect[2] = static_cast<int32_t>(target->width);
    rect[3] = static_cast<int32_t>(target->height);
}

// Viewport 0 and scissor 0 of a set, kept across a pushed set of the copy.
struct SSavedRects {
    int32_t viewport[4] = {};
    int32_t scissor[4] = {};
};

} // namespace target_copies_detail

bool CGraphicsContext::SaveShadowFloat4(EShaderStage stage, uint32_t n, float* out) const {
    const uint8_t* shadow = ConstantShadow(stage, 0);
    if (shadow == nullptr || ConstantShadowSize(stage, 0) < n * 16) return false;
    std::memcpy(out, shadow, n * 16);
    return true;
}

void CGraphicsContext::RestoreShadowFloat4(EShaderStage stage, uint32_t n, const float* in) {
    const uint32_t s = static_cast<uint32_t>(stage);
    uint8_t* shadow = m_constantShadows[s][0];
    if (shadow == nullptr || m_constantShadowSizes[s][0] < n * 16 || std::memcmp(shadow, in, n * 16) == 0) return;
    std::memcpy(shadow, in, n * 16);
    m_constantDirty[s] |= 1u;
}

void CGraphicsContext::ClearByQuad(uint32_t flags, uint32_t colour, float depth, uint32_t stencil) {
    RenderTargetSet* set = CurrentSet();
    if (set == nullptr || m_gpu == nullptr) return;
    const bool begun = !m_screenPassMode;
    CShaderProgram* vertex = Shader(EShaderStage::Vertex);
    CShaderProgram* pixel = Shader(EShaderStage::Pixel);
    float vertex0[4], pixel0[4];
    const bool hasVertex0 = SaveShadowFloat4(EShaderStage::Vertex, 1, vertex0);
    const bool hasPixel0 = SaveShadowFloat4(EShaderStage::Pixel, 1, pixel0);
    if (begun) BeginScreenPass();

    const SRenderState saved = m_state;
    CShaderProgram* savedOverride = m_pixelOverride;
    SelectBuiltinPixelShaderIndex(0, m_pixelOverride);
    SetAlphaTestEnable(false);
    SetBlendEnable(0, false);
    if ((flags & 0x10) != 0) {
        SetDepthFunc(7);
        SetDepthWriteEnable(true);
        SetDepthEnable(true);
    } else {
        SetDepthEnable(false);
    }
    if ((flags & 0x20) != 0) {
        SetStencilFunc(7, static_cast<int32_t>(stencil & 0xFF), 255);
        SetStencilOps(0, 0, 2);  // keep, keep, replace
        SetStencilWriteMask(255);
        SetStencilEnable(true);
    } else {
        SetStencilEnable(false);
    }
    // A depth- or stencil-only clear of a region must leave the colour targets as they are.
    const bool colourless = (flags & 0x0F) == 0;
    if (colourless) {
        for (int32_t i = 0; i < set->colorCount; ++i) SetColorWriteMask(static_cast<uint32_t>(i), false, false, false, false);
    }

    const float rect[4] = {0.0f, 0.0f, static_cast<float>(set->viewports[0][2]), static_cast<float>(set->viewports[0][3])};
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    AddRect(rect, uv, colour, depth);
    FlushBatchIfOpen();
    if (set->colorCount > 1) {
        // Later targets one at a time, without depth and stencil (cleared once already).
        SetDepthEnable(false);
        SetStencilEnable(false);
        for (int32_t i = 1; i < set->colorCount; ++i) {
            platform::gpu::GpuView* view = set->colorTargets[i]->view;
            m_gpu->SetRenderTargets(1, &view, nullptr, 0, 0, nullptr);
            AddRect(rect, uv, colour, depth);
            FlushBatchIfOpen();
        }
        ApplyRenderTargets();
    }

    SelectBuiltinPixelShaderIndex(saved.builtinPixelShaderIndex, savedOverride);
    SetDepthEnable(saved.depthEnable != 0);
    SetDepthFunc(saved.depthFunc);
    SetDepthWriteEnable(saved.depthWriteEnable != 0);
    SetStencilEnable(saved.stencilEnable != 0);
    SetStencilFunc(saved.stencilFunc, saved.stencilRef, saved.stencilReadMask);
    SetStencilOps(saved.stencilFailOp, saved.stencilDepthFailOp, saved.stencilPassOp);
    SetStencilWriteMask(saved.stencilWriteMask);
    SetAlphaTestEnable(saved.alphaTestEnable != 0);
    SetBlendEnable(0, saved.blendEnable[0] != 0);
    if (colourless) {
        for (int32_t i = 0; i < set->colorCount; ++i) {
            const uint8_t rgb = saved.colorWriteRGB[i];
            SetColorWriteMask(static_cast<uint32_t>(i), (rgb & 1) != 0, (rgb & 2) != 0, (rgb & 4) != 0,
                              saved.colorWriteAlpha[i] != 0);
        }
    }
    if (begun) {
        EndScreenPass();
        SetVertexShader(vertex);
        SetPixelShader(pixel);
        if (hasVertex0) RestoreShadowFloat4(EShaderStage::Vertex, 1, vertex0);
        if (hasPixel0) RestoreShadowFloat4(EShaderStage::Pixel, 1, pixel0);
    }
}

bool CGraphicsContext::EnsureCopySourceView(CRenderTarget* target, uint32_t srgbMode) {
    if (target->shaderView != nullptr && target->srgb == srgbMode) return true;
    if (target->shaderView != nullptr) {
        target->shaderView->Release();
        target->shaderView = nullptr;
    }
    if (target->view == nullptr || m_gpuDevice == nullptr) return false;
    const SPixelFormatInfo& info = PixelFormatInfo(target->format);
    const uint32_t format = srgbMode == 1 && info.srgbViewFormat != 0 ? info.srgbViewFormat : info.viewFormat;
    const platform::gpu::ViewDesc& rtv = target->view->Desc();
    // A depth target is read through its readable copy when it has one (the target itself
    // may still be bound for depth).
    platform::gpu::GpuObject* resource = target->readCopy != nullptr ? static_cast<platform::gpu::GpuObject*>(target->readCopy)
                                                                      : target->view->Resource();
    const bool array = target->texture != nullptr && target->texture->Desc().arraySize > 1;
    platform::gpu::ViewDesc desc;
    desc.format = format;
    desc.firstMip = rtv.firstMip;
    desc.mipCount = 1;
    if (array) {
        desc.firstSlice = rtv.firstSlice;
        desc.sliceCount = 1;
    }
    platform::gpu::GpuView* view = nullptr;
    const platform::HResult hr = m_gpuDevice->CreateView(platform::gpu::ViewKind::ShaderResource, resource, &desc, &view);
    if (platform::FAILED(hr) || view == nullptr) {
        if (m_device != nullptr) m_device->ReportError(hr, "creating the shader view of a copy source");
        return false;
    }
    target->shaderView = view;
    target->srgb = static_cast<uint8_t>(srgbMode);
    target->reserved = array ? 1 : 0;
    return true;
}

void CGraphicsContext::DrawCopyQuad(CRenderTarget* source, const int32_t* sourceRect, const int32_t* destinationRect,
                                    bool depth) {
    using namespace target_copies_detail;
    BeginScreenPass();
    platform::gpu::GpuView* savedView = ShaderResource(kPixelStage, 0);
    const uint64_t savedKey = SamplerKey(kPixelStage, 0);
    CShaderProgram* savedVertexOverride = m_vertexShaderOverride;
    const int32_t savedIndex = m_state.builtinPixelShaderIndex;
    CShaderProgram* savedPixelOverride = m_pixelOverride;
    const SRenderState saved = m_state;

    const bool stretch = sourceRect[2] - sourceRect[0] != destinationRect[2] - destinationRect[0] ||
                         sourceRect[3] - sourceRect[1] != destinationRect[3] - destinationRect[1];
    SetTexture(kPixelStage, 0, source->shaderView, stretch ? kLinearCopyKey : kPointCopyKey);
    SetVertexShaderOverride(nullptr);
    const bool array = source->reserved != 0;
    if (depth) {
        SelectBuiltinPixelShaderIndex(5, m_heldPixelShaders[array ? 8 : 7]);
        SetDepthEnable(true);
        SetDepthWriteEnable(true);
        SetDepthFunc(7);
    } else {
        if (array) {
            SelectBuiltinPixelShaderIndex(5, m_heldPixelShaders[6]);
        } else {
            SelectBuiltinPixelShaderIndex(3, m_pixelOverride);
        }
        SetBlendEnable(0, false);
        SetAlphaTestEnable(false);
    }
    const float w = static_cast<float>(source->width), h = static_cast<float>(source->height);
    const float rect[4] = {static_cast<float>(destinationRect[0]), static_cast<float>(destinationRect[1]),
                           static_cast<float>(destinationRect[2]), static_cast<float>(destinationRect[3])};
    const float uv[4] = {static_cast<float>(sourceRect[0]) / w, static_cast<float>(sourceRect[1]) / h,
                         static_cast<float>(sourceRect[2]) / w, static_cast<float>(sourceRect[3]) / h};
    AddRect(rect, uv, 0xFFFFFFFFu, 0.0f);
    FlushBatchIfOpen();

    SetTexture(kPixelStage, 0, savedView, savedView != nullptr ? savedKey : kNoSampler);
    SetVertexShaderOverride(savedVertexOverride);
    SelectBuiltinPixelShaderIndex(savedIndex, savedPixelOverride);
    if (depth) {
        SetDepthWriteEnable(saved.depthWriteEnable != 0);
        SetDepthFunc(saved.depthFunc);
    } else {
        SetBlendEnable(0, saved.blendEnable[0] != 0);
        SetAlphaTestEnable(saved.alphaTestEnable != 0);
    }
    EndScreenPass();  // also puts the depth test back
}

void CGraphicsContext::CopyThroughQuad(CRenderTarget* source, const int32_t* sourceRect, CRenderTarget* destination,
                                       const int32_t* destinationRect, bool depth) {
    using namespace target_copies_detail;
    RenderTargetSet* set = CurrentSet();
    const bool wasActive = m_screenPassMode;
    CShaderProgram* vertex = Shader(EShaderStage::Vertex);
    CShaderProgram* pixel = Shader(EShaderStage::Pixel);
    if (wasActive) EndScreenPass();
    if (depth && PushRenderTargetSet(nullptr, source, 0) != nullptr) {
        // The source alone, popped with the depth copy: its readable copy is current.
        ApplyRenderTargets();
        PopRenderTargetSet(kPopDepthCopy);
    }
    SSavedRects rects;
    std::memcpy(rects.viewport, set->viewports[0], sizeof rects.viewport);
    std::memcpy(rects.scissor, set->scissors[0], sizeof rects.scissor);

    RenderTargetSet* pushed = depth ? PushRenderTargetSet(nullptr, destination, 0) : PushRenderTargetSet(&destination, nullptr, 1);
    if (pushed != nullptr) {
        ApplyRenderTargets();
        WholeTarget(pushed->viewports[0], destination);
        WholeTarget(pushed->scissors[0], destination);
        pushed->viewportCount = 1;
        ApplyViewports(1, pushed->viewports);
        ApplyScissors(1, pushed->scissors);
        float vertex01[8], pixel0[4];
        const bool hasVertex = SaveShadowFloat4(EShaderStage::Vertex, 2, vertex01);
        const bool hasPixel = SaveShadowFloat4(EShaderStage::Pixel, 1, pixel0);
        DrawCopyQuad(source, sourceRect, destinationRect, depth);
        if (hasVertex) RestoreShadowFloat4(EShaderStage::Vertex, 2, vertex01);
        if (hasPixel) RestoreShadowFloat4(EShaderStage::Pixel, 1, pixel0);
        PopRenderTargetSet(depth ? kPopDepthCopy : 0);
    }
    // The set's rectangles as they were (a pushed set may share them through its target).
    if (RenderTargetSet* current = CurrentSet()) {
        std::memcpy(current->viewports[0], rects.viewport, sizeof rects.viewport);
        std::memcpy(current->scissors[0], rects.scissor, sizeof rects.scissor);
        ApplyViewports(1, current->viewports);
        ApplyScissors(1, current->scissors);
    }
    if (wasActive) {
        BeginScreenPass();
    } else {
        SetVertexShader(vertex);
        SetPixelShader(pixel);
    }
}

void CGraphicsContext::CopyColorTarget(int32_t index, const int32_t* sourceRect, CRenderTarget* destination,
                                       const int32_t* destinationRect) {
    using namespace target_copies_detail;
    FlushBatchIfOpen();
    RenderTargetSet* set = CurrentSet();
    if (set == nullptr || m_gpu == nullptr || destination == nullptr || index < 0 || index >= set->colorCount) return;
    CRenderTarget* source = set->colorTargets[index];
    int32_t src[4], dst[4];
    if (!ResolveRect(sourceRect, source, src) || !ResolveRect(destinationRect, destination, dst)) {
        platform::Log(platform::LogLevel::Warning, "graphics context: copy rectangle outside its target refused");
        return;
    }
    if (src[2] - src[0] == dst[2] - dst[0] && src[3] - src[1] == dst[3] - dst[1] && source->format == destination->format &&
        source->srgbMode == destination->srgbMode && source->texture != nullptr && destination->texture != nullptr) {
        const uint32_t box[6] = {static_cast<uint32_t>(src[0]), static_cast<uint32_t>(src[1]), 0,
                                 static_cast<uint32_t>(src[2]), static_cast<uint32_t>(src[3]), 1};
        m_gpu->CopySubresourceRegion(destination->texture, destination->subresource, static_cast<uint32_t>(dst[0]),
                                     static_cast<uint32_t>(dst[1]), 0, source->texture, source->subresource, box);
        return;
    }
    if (EnsureCopySourceView(source, source->srgbMode)) CopyThroughQuad(source, src, destination, dst, false);
}

void CGraphicsContext::CopyDepthTarget(const int32_t* sourceRect, CRenderTarget* destination,
                                       const int32_t* destinationRect) {
    using namespace target_copies_detail;
    FlushBatchIfOpen();
    RenderTargetSet* set = CurrentSet();
    if (set == nullptr || m_gpu == nullptr || destination == nullptr || set->depthTarget == nullptr) return;
    CRenderTarget* source = set->depthTarget;
    int32_t src[4], dst[4];
    if (!ResolveRect(sourceRect, source, src) || !ResolveRect(destinationRect, destination, dst)) {
        platform::Log(platform::LogLevel::Warning, "graphics context: copy rectangle outside its target refused");
        return;
    }
    const bool wholeSource = src[0] == 0 && src[1] == 0 && src[2] == static_cast<int32_t>(source->width) &&
                             src[3] == static_cast<int32_t>(source->height);
    const bool wholeDestination = dst[0] == 0 && dst[1] == 0 && dst[2] == static_cast<int32_t>(destination->width) &&
                                  dst[3] == static_cast<int32_t>(destination->height);
    if (wholeSource && wholeDestination && source->width == destination->width && source->height == destination->height &&
        source->format == destination->format && source->texture != nullptr && destination->texture != nullptr) {
        m_gpu->CopySubresourceRegion(destination->texture, destination->subresource, 0, 0, 0, source->texture,
                                     source->subresource, nullptr);
        if (destination->readCopy != nullptr) {
            m_gpu->CopySubresourceRegion(destination->readCopy, destination->subresource, 0, 0, 0, source->texture,
                                         source->subresource, nullptr);
        }
        return;
    }
    if (EnsureCopySourceView(source, 0)) CopyThroughQuad(source, src, destination, dst, true);
}

void CGraphicsContext::CopyBuffer(CGpuBuffer* destination, CGpuBuffer* source) {
    if (m_gpu == nullptr || destination == nullptr || source == nullptr || destination->buffer == nullptr ||
        source->buffer == nullptr) {
        return;
    }
    m_gpu->CopyResource(destination->buffer, source->buffer);
}

void CGraphicsContext::CopyTexture(const STextureSlot* destination, const STextureSlot* source) {
    if (m_gpu == nullptr || destination == nullptr || source == nullptr || destination->resource == nullptr ||
        source->resource == nullptr) {
        return;
    }
    m_gpu->CopyResource(destination->resource, source->resource);
}

} // namespace jxgl
