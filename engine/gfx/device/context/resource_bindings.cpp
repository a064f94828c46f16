// The binding executors of a graphics context: shader views with their samplers, buffer
// views, unordered-access views, vertex and index buffers, the vertex declaration,
// stream-output targets and constant buffers, each sent only when it changes; the sampler
// overrides; the input layout of the current declaration; the full re-send that opens a
// command list and the forgetting of everything at the end of a deferred frame.

#include "engine/gfx/device/context/graphics_context.h"

#include "engine/core/services/lock_object.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/input_signature.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "platform/gpu/gpu_device.h"

#include <bit>
#include <cstring>

namespace jxgl {

namespace resource_bindings_detail {

platform::gpu::ShaderStage Stage(uint32_t s) { return ToPlatformStage(static_cast<EShaderStage>(s)); }

/// Whether a float field differs (NaNs always differ).
bool FloatDiffers(uint32_t a, uint32_t b) {
    const float x = std::bit_cast<float>(a), y = std::bit_cast<float>(b);
    return !(x == y);
}

} // namespace resource_bindings_detail

void CGraphicsContext::ResetBindings() {
    InvalidateState();
    std::memset(m_samplerOverrideDepth, 0, sizeof m_samplerOverrideDepth);
    std::memset(m_samplerDirty, 0, sizeof m_samplerDirty);
    std::memset(m_streamOutOffsets, 0, sizeof m_streamOutOffsets);
    std::memset(m_streamStrides, 0, sizeof m_streamStrides);
    std::memset(m_streamOffsets, 0, sizeof m_streamOffsets);
    for (uint32_t& c : m_streamStepClasses) c = 1;
}

void CGraphicsContext::SendSampler(uint32_t stage, uint32_t slot) {
    if (m_gpu == nullptr) return;
    const uint64_t key = m_samplerKeys[stage][slot];
    platform::gpu::GpuStateObject* sampler = key == kNoSampler ? m_heldSampler : FindSamplerState(key);
    m_gpu->SetSamplers(resource_bindings_detail::Stage(stage), slot, 1, &sampler);
}

void CGraphicsContext::SetTexture(uint32_t stage, uint32_t slot, platform::gpu::GpuView* view, uint64_t samplerKey) {
    if (stage >= kShaderStageCount || slot >= kSamplerSlots) return;
    platform::gpu::GpuView*& cached = m_shaderResources[stage][slot];
    if (view == nullptr && samplerKey == kNoSampler) {
        if (cached == nullptr && m_samplerKeys[stage][slot] == kNoSampler) return;
        if (cached != nullptr) FlushBatchIfOpen();
        cached = nullptr;
        m_samplerKeys[stage][slot] = kNoSampler;
        if (m_gpu != nullptr) m_gpu->SetShaderResources(resource_bindings_detail::Stage(stage), slot, 1, &cached);
        SendSampler(stage, slot);
        return;
    }
    if (view == nullptr) return;  // a binding without a view leaves the slot as it was
    const bool keyChanged = m_samplerKeys[stage][slot] != samplerKey;
    const bool viewChanged = cached != view;
    if (!keyChanged && !viewChanged) return;
    FlushBatchIfOpen();
    if (keyChanged) {
        m_samplerKeys[stage][slot] = samplerKey;
        SendSampler(stage, slot);
    }
    if (viewChanged) {
        cached = view;
        if (m_gpu != nullptr) m_gpu->SetShaderResources(resource_bindings_detail::Stage(stage), slot, 1, &view);
    }
}

void CGraphicsContext::ClearFrameTextureSlots() {
    constexpr uint32_t kFrameSlots = 16;
    for (uint32_t stage = 0; stage < kShaderStageCount; ++stage) {
        for (uint32_t slot = 0; slot < kFrameSlots; ++slot) {
            platform::gpu::GpuView*& cached = m_shaderResources[stage][slot];
            if (cached != nullptr) FlushBatchIfOpen();
            cached = nullptr;
            m_samplerKeys[stage][slot] = kNoSampler;
            if (m_gpu == nullptr) continue;
            m_gpu->SetShaderResources(resource_bindings_detail::Stage(stage), slot, 1, &cached);
            m_gpu->SetSamplers(resource_bindings_detail::Stage(stage), slot, 1, &m_heldSampler);
        }
    }
}

void CGraphicsContext::SetTextureResource(uint32_t stage, uint32_t slot, const STextureSlot* texture) {
    if (stage >= kShaderStageCount || slot >= kShaderResourceSlots) return;
    platform::gpu::GpuView* view = texture == nullptr ? nullptr : texture->SrgbSelected() ? texture->srgbView : texture->view;
    if (m_shaderResources[stage][slot] == view) return;
    FlushBatchIfOpen();
    m_shaderResources[stage][slot] = view;
    if (m_gpu != nullptr) m_gpu->SetShaderResources(resource_bindings_detail::Stage(stage), slot, 1, &view);
}

void CGraphicsContext::SetBufferResource(uint32_t stage, uint32_t slot, const CGpuBuffer* buffer) {
    if (stage >= kShaderStageCount || slot >= kShaderResourceSlots) return;
    platform::gpu::GpuView* view = buffer != nullptr ? buffer->shaderView : nullptr;
    if (m_shaderResources[stage][slot] == view) return;
    FlushBatchIfOpen();
    m_shaderResources[stage][slot] = view;
    if (m_gpu != nullptr) m_gpu->SetShaderResources(resource_bindings_detail::Stage(stage), slot, 1, &view);
}

void CGraphicsContext::SetComputeUav(uint32_t slot, platform::gpu::GpuView* view) {
    if (slot >= kUavSlots || m_computeUavs[slot] == view) return;
    FlushBatchIfOpen();
    m_computeUavs[slot] = view;
    if (m_gpu != nullptr) m_gpu->SetComputeUnorderedAccessViews(slot, 1, &view);
}

void CGraphicsContext::SetOutputUav(uint32_t slot, platform::gpu::GpuView* view) {
    if (slot >= kUavSlots || m_outputUavs[slot] == view) return;
    FlushBatchIfOpen();
    m_outputUavs[slot] = view;
    if (view != nullptr) {
        if (m_outputUavCount < slot + 1) m_outputUavCount = slot + 1;
    } else if (slot + 1 == m_outputUavCount) {
        while (m_outputUavCount > 0 && m_outputUavs[m_outputUavCount - 1] == nullptr) --m_outputUavCount;
    }
    const RenderTargetSet* set = CurrentSet();
    if (set != nullptr && static_cast<int32_t>(slot) >= set->colorCount) ApplyRenderTargets();
}

void CGraphicsContext::SetVertexBuffer(uint32_t stream, CVertexBuffer* buffer, uint32_t stride, uint32_t offset,
                                       uint32_t stepClass) {
    if (stream >= kStreamCount) return;
    if (m_streamBuffers[stream] == buffer && m_streamStrides[stream] == stride && m_streamOffsets[stream] == offset) {
        return;
    }
    m_streamBuffers[stream] = buffer;
    m_streamStrides[stream] = stride;
    m_streamOffsets[stream] = offset;
    if (m_gpu != nullptr) {
        platform::gpu::GpuBuffer* gpuBuffer = buffer != nullptr ? buffer->buffer : nullptr;
        const uint32_t s = buffer != nullptr ? stride : 0, o = buffer != nullptr ? offset : 0;
        m_gpu->SetVertexBuffers(stream, 1, &gpuBuffer, &s, &o);
    }
    if (buffer != nullptr) buffer->value0 = stride;
    if (stepClass != m_streamStepClasses[stream]) {
        m_streamStepClasses[stream] = stepClass;
        m_dirtyStates |= kDirtyInputLayout;
    }
}

void CGraphicsContext::SetIndexBuffer(CIndexBuffer* buffer) {
    if (m_indexBuffer == buffer) return;
    m_indexBuffer = buffer;
    if (m_gpu != nullptr) {
        m_gpu->SetIndexBuffer(buffer != nullptr ? buffer->buffer : nullptr,
                              buffer != nullptr ? buffer->indexFormat : platform::gpu::kFormatR32Uint, 0);
    }
}

void CGraphicsContext::SetVertexDeclaration(CVertexDeclaration* declaration) {
    if (m_vertexDeclaration == declaration) return;
    m_vertexDeclaration = declaration;
    m_dirtyStates |= kDirtyInputLayout;
}

void CGraphicsContext::SetStreamOutTarget(uint32_t index, platform::gpu::GpuBuffer* buffer, uint32_t offset) {
    if (index >= kStreamOutSlots) return;
    if (m_streamOutBuffers[index] == buffer && m_streamOutOffsets[index] == offset) return;
    m_streamOutBuffers[index] = buffer;
    m_streamOutOffsets[index] = offset;
    if (m_gpu != nullptr) m_gpu->SetStreamOutTargets(kStreamOutSlots, m_streamOutBuffers, m_streamOutOffsets);
}

void CGraphicsContext::UploadConstantBufferContents(CConstantBuffer* buffer, const void* data, uint32_t bytes) {
    if (buffer == nullptr || buffer->buffer == nullptr || m_gpu == nullptr) return;
    platform::gpu::MappedSubresource mapped;
    if (platform::FAILED(m_gpu->Map(buffer->buffer, 0, platform::gpu::MapType::WriteDiscard, 0, &mapped))) return;
    const uint32_t width = buffer->buffer->Desc().byteWidth;
    std::memcpy(mapped.data, data, bytes < width ? bytes : width);
    m_gpu->Unmap(buffer->buffer, 0);
}

void CGraphicsContext::SetConstantBuffer(uint32_t stage, uint32_t slot, CConstantBuffer* buffer) {
    if (stage >= kShaderStageCount || slot >= kConstantSlotCount) return;
    platform::gpu::GpuBuffer* gpuBuffer = buffer != nullptr ? buffer->buffer : nullptr;
    if (m_constantBuffers[stage][slot] == gpuBuffer) return;
    if (m_gpu != nullptr) m_gpu->SetConstantBuffers(resource_bindings_detail::Stage(stage), slot, 1, &gpuBuffer);
    m_constantBuffers[stage][slot] = gpuBuffer;
    m_constantSizes[stage][slot] = buffer != nullptr ? static_cast<uint32_t>(buffer->byteSize) : 0;
    m_constantDirty[stage] &= ~(1u << slot);
}

// --- sampler overrides ---------------------------------------------------------------------

void CGraphicsContext::BeginSamplerOverride(uint32_t stage) {
    if (stage >= kShaderStageCount) return;
    if (m_samplerOverrideDepth[stage]++ == 0) m_samplerDirty[stage] = 0;
}

void CGraphicsContext::EndSamplerOverride(uint32_t stage) {
    // An end without its begin would leave the depth below zero and apply nothing again.
    if (stage >= kShaderStageCount || m_samplerOverrideDepth[stage] == 0) return;
    if (--m_samplerOverrideDepth[stage] == 0) ApplyOverriddenSamplers(stage);
}

void CGraphicsContext::ApplyOverriddenSamplers(uint32_t stage) {
    for (uint32_t slot = 0; slot < kSamplerSlots && m_samplerDirty[stage] != 0; ++slot) {
        if ((m_samplerDirty[stage] & (1u << slot)) == 0) continue;
        SendSampler(stage, slot);
        m_samplerDirty[stage] &= ~(1u << slot);
    }
}

template <class Change>
void CGraphicsContext::OverrideSamplers(uint32_t stage, Change change) {
    if (stage >= kShaderStageCount) return;
    BeginSamplerOverride(stage);
    for (uint32_t slot = 0; slot < kSamplerSlots; ++slot) {
        uint64_t& key = m_samplerKeys[stage][slot];
        if (key == kNoSampler) continue;
        const uint64_t changed = change(key);
        if (changed != key) {
            key = changed;
            m_samplerDirty[stage] |= 1u << slot;
        }
    }
    EndSamplerOverride(stage);
}

void CGraphicsContext::OverrideSamplerAddress(uint32_t stage, uint32_t u, uint32_t v, uint32_t w) {
    const uint64_t bits = (u & 3) | (v & 3) << 2 | (w & 3) << 4;
    OverrideSamplers(stage, [bits](uint64_t key) { return (key & ~uint64_t{0x3F}) | bits; });
}

void CGraphicsContext::OverrideSamplerFilter(uint32_t stage, uint32_t mag, uint32_t min, uint32_t mip) {
    const uint64_t bits = ((mag & 3) | (min & 3) << 2 | (mip & 3) << 4) << 10;
    OverrideSamplers(stage, [bits](uint64_t key) { return (key & ~(uint64_t{0x3F} << 10)) | bits; });
}

void CGraphicsContext::OverrideSamplerLodBias(uint32_t stage, float bias) {
    const uint32_t word = std::bit_cast<uint32_t>(bias);
    OverrideSamplers(stage, [word](uint64_t key) -> uint64_t {
        if (!resource_bindings_detail::FloatDiffers(static_cast<uint32_t>(key >> 32), word)) return key;
        return (key & uint64_t{0xFFFFFFFF}) | static_cast<uint64_t>(word) << 32;
    });
}

void CGraphicsContext::OverrideSamplerMinLod(uint32_t stage, uint32_t level) {
    const uint64_t bits = static_cast<uint64_t>(level & 0xF) << 6;
    OverrideSamplers(stage, [bits](uint64_t key) { return (key & ~(uint64_t{0xF} << 6)) | bits; });
}

void CGraphicsContext::OverrideSamplerAnisotropy(uint32_t stage, uint32_t code) {
    const uint64_t bits = static_cast<uint64_t>(code & 7) << 16;
    OverrideSamplers(stage, [bits](uint64_t key) { return (key & ~(uint64_t{7} << 16)) | bits; });
}

// --- whole-state operations ----------------------------------------------------------------

void CGraphicsContext::UnbindTargetTexture(const void* resource) {
    if (resource == nullptr) return;
    for (uint32_t s = 0; s < kShaderStageCount; ++s) {
        for (uint32_t slot = 0; slot < kSamplerSlots; ++slot) {
            platform::gpu::GpuView* view = m_shaderResources[s][slot];
            if (view == nullptr || view->Resource() != resource) continue;
            FlushBatchIfOpen();
            m_shaderResources[s][slot] = nullptr;
            m_samplerKeys[s][slot] = kNoSampler;
            if (m_gpu != nullptr) {
                platform::gpu::GpuView* none = nullptr;
                m_gpu->SetShaderResources(resource_bindings_detail::Stage(s), slot, 1, &none);
            }
            SendSampler(s, slot);
        }
    }
}

void CGraphicsContext::ReapplyAllState() {
    using resource_bindings_detail::Stage;
    if (m_gpu != nullptr) {
        for (uint32_t s = 0; s < kShaderStageCount; ++s) {
            m_gpu->SetShaderResources(Stage(s), 0, kShaderResourceSlots, m_shaderResources[s]);
            platform::gpu::GpuStateObject* samplers[kSamplerSlots];
            for (uint32_t slot = 0; slot < kSamplerSlots; ++slot) {
                const uint64_t key = m_samplerKeys[s][slot];
                samplers[slot] = key == kNoSampler ? m_heldSampler
                                                   : FindSamplerState(key);
            }
            m_gpu->SetSamplers(Stage(s), 0, kSamplerSlots, samplers);
        }
        m_gpu->SetComputeUnorderedAccessViews(0, kUavSlots, m_computeUavs);
    }
    for (uint32_t s = 0; s < kShaderStageCount; ++s) {
        for (uint32_t k = 0; k < kConstantSlotCount; ++k) {
            platform::gpu::GpuBuffer* buffer = m_constantBuffers[s][k];
            if (buffer == nullptr) continue;
            if ((m_constantDirty[s] & (1u << k)) != 0 && m_gpu != nullptr && m_constantShadows[s][k] != nullptr) {
                platform::gpu::MappedSubresource mapped;
                if (platform::SUCCEEDED(m_gpu->Map(buffer, 0, platform::gpu::MapType::WriteDiscard, 0, &mapped))) {
                    uint32_t bytes = m_constantSizes[s][k];
                    if (bytes > m_constantShadowSizes[s][k]) bytes = m_constantShadowSizes[s][k];
                    if (bytes > buffer->Desc().byteWidth) bytes = buffer->Desc().byteWidth;
                    std::memcpy(mapped.data, m_constantShadows[s][k], bytes);
                    m_gpu->Unmap(buffer, 0);
                }
            }
            if (m_gpu != nullptr) m_gpu->SetConstantBuffers(Stage(s), k, 1, &buffer);
        }
        m_constantDirty[s] = 0;
    }
    if (m_gpu != nullptr) {
        m_gpu->SetStreamOutTargets(kStreamOutSlots, m_streamOutBuffers, m_streamOutOffsets);
        m_gpu->SetIndexBuffer(m_indexBuffer != nullptr ? m_indexBuffer->buffer : nullptr,
                              m_indexBuffer != nullptr ? m_indexBuffer->indexFormat : platform::gpu::kFormatR32Uint, 0);
        const auto send = [this](EShaderStage stage) {
            CShaderProgram* p = m_shaders[static_cast<uint32_t>(stage)];
            m_gpu->SetShader(ToPlatformStage(stage), p != nullptr ? p->gpuShader : nullptr);
        };
        send(EShaderStage::Vertex);
        send(EShaderStage::Pixel);
        if (!ScreenPassActive()) {
            send(EShaderStage::Hull);
            send(EShaderStage::Domain);
            send(EShaderStage::Geometry);
        }
        send(EShaderStage::Compute);
        platform::gpu::GpuBuffer* buffers[kStreamCount];
        for (uint32_t i = 0; i < kStreamCount; ++i) buffers[i] = m_streamBuffers[i] != nullptr ? m_streamBuffers[i]->buffer : nullptr;
        m_gpu->SetVertexBuffers(0, kStreamCount, buffers, m_streamStrides, m_streamOffsets);
    }
    m_dirtyStates |= kDirtyInputLayout;
    m_topologyCache = kNoTopology;
    // The hull program stays bound, so patch draws keep its control points.
    const CShaderProgram* hull = m_shaders[static_cast<uint32_t>(EShaderStage::Hull)];
    m_patchControlPoints = hull != nullptr ? static_cast<int32_t>(hull->controlPoints) : 0;
    ResetBatchPositions();
    if (CurrentSet() != nullptr) {
        ApplyRenderTargets();
        const RenderTargetSet* set = CurrentSet();
        ApplyViewports(static_cast<uint32_t>(set->viewportCount), set->viewports);
        ApplyScissors(static_cast<uint32_t>(set->viewportCount), set->scissors);
    }
    m_dirtyStates |= kDirtyRasterizer | kDirtyBlend | kDirtyDepthStencil;
}

void CGraphicsContext::InvalidateState() {
    std::memset(m_shaderResources, 0, sizeof m_shaderResources);
    for (auto& stage : m_samplerKeys) {
        for (uint64_t& key : stage) key = kNoSampler;
    }
    std::memset(m_computeUavs, 0, sizeof m_computeUavs);
    std::memset(m_outputUavs, 0, sizeof m_outputUavs);
    m_outputUavCount = 0;
    std::memset(m_constantBuffers, 0, sizeof m_constantBuffers);
    std::memset(m_constantSizes, 0, sizeof m_constantSizes);
    std::memset(m_constantDirty, 0, sizeof m_constantDirty);
    std::memset(m_streamOutBuffers, 0, sizeof m_streamOutBuffers);
    m_indexBuffer = nullptr;
    m_vertexDeclaration = nullptr;
    for (CShaderProgram*& p : m_shaders) p = nullptr;
    std::memset(m_streamBuffers, 0, sizeof m_streamBuffers);
    m_patchControlPoints = 0;
    ResetBatchPositions();
    m_topologyCache = kNoTopology;
}

bool CGraphicsContext::BindInputLayout() {
    CShaderProgram* vs = m_shaders[0];
    CInputSignature* signature = vs->inputSignature;
    if (signature == nullptr) return true;  // a program made without reflection binds none
    platform::gpu::GpuInputLayout* layout = nullptr;
    if (m_vertexDeclaration != nullptr) {
        CLockObject* lock = GetResourceServices()->listLock;
        layout = signature->GetInputLayout(m_vertexDeclaration, vs, m_streamStepClasses, lock);
        if (layout == nullptr) return false;
    } else if (signature->recordCount != 0) {
        return false;  // the program reads inputs nothing describes
    }
    if (m_gpu != nullptr) m_gpu->SetInputLayout(layout);
    return true;
}

} // namespace jxgl
