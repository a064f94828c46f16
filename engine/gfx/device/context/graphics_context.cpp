// The context's state cache: compare-and-skip setters, program binding, constant shadows
// and their upload, draw preparation, the frame bracket and the context's lifetime.

#include "engine/gfx/device/context/graphics_context.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/lock_object.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "platform/base/log.h"
#include "platform/gpu/gpu_device.h"
#include "platform/os/sync/critical_section.h"
#include "platform/os/thread/thread.h"

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

namespace jxgl {

namespace graphics_context_detail {

constexpr SAllocTag kDeviceTag{5, 0, nullptr};

/// Floats are equal only when ordered and equal: a NaN never matches.
bool SameFloat(float a, float b) { return a == b; }

/// Topology of an engine primitive code; 0 for the codes with none (5, 6, 7) and unknown ones.
uint32_t TopologyOf(int32_t primitive, int32_t controlPoints) {
    switch (primitive) {
    case 0: return platform::gpu::kTopologyPointList;
    case 1: return platform::gpu::kTopologyLineList;
    case 2: return platform::gpu::kTopologyLineStrip;
    case 3: return platform::gpu::kTopologyTriangleList;
    case 4: return platform::gpu::kTopologyTriangleStrip;
    case 8:
        if (controlPoints < 1 || controlPoints > 32) return 0;
        return 32u + static_cast<uint32_t>(controlPoints);
    default: return 0;
    }
}

} // namespace graphics_context_detail

using graphics_context_detail::SameFloat;

CGraphicsContext::CGraphicsContext() {
    InitRefCount(1);
    ResetToDefaults();
}

CGraphicsContext::~CGraphicsContext() {
    if (m_device != nullptr && static_cast<CGraphicsContext*>(m_device) != this) m_device->UnlinkContext(this);
    CGraphicsContext::ReleaseResources();
    if (m_contextLock != nullptr) m_contextLock->Release();
    platform::gpu::SafeRelease(m_gpu);
    platform::gpu::SafeRelease(m_gpuDevice);
    delete[] m_stack;
}

void CGraphicsContext::OnFinalRelease() { delete this; }

void CGraphicsContext::ResetToDefaults() {
    m_state = SRenderState{};
    for (CShaderProgram*& p : m_shaders) p = nullptr;
    m_topologyCache = kNoTopology;
    m_alphaThreshold = -FLT_MAX;
    m_patchControlPoints = 0;
    m_dirtyStates = kDirtyRasterizer | kDirtyBlend | kDirtyDepthStencil;
    for (uint32_t i = 0; i < kMaxViewports; ++i) {
        m_viewportMinDepth[i] = 0.0f;
        m_viewportMaxDepth[i] = i == 0 ? 1.0f : 0.0f;
    }
    std::memset(m_constantBuffers, 0, sizeof m_constantBuffers);
    std::memset(m_constantSizes, 0, sizeof m_constantSizes);
    ResetBindings();
    ResetBatchPositions();
    m_batchPrimitive = 4;
    m_vertexShaderOverride = nullptr;
    m_coordinateScale[0] = m_coordinateScale[1] = 1.0f;
    for (float& c : m_colorScale) c = 1.0f;
}

bool CGraphicsContext::Init(const ContextConfig& config, IMemoryAllocator* allocator, CLockObject* lock) {
    if (config.stackDepth != m_stackDepth || m_stack == nullptr) {
        delete[] m_stack;
        m_stack = config.stackDepth != 0 ? new (std::nothrow) RenderTargetSet[config.stackDepth] : nullptr;
        m_stackDepth = m_stack != nullptr ? config.stackDepth : 0;
        m_stackIndex = -1;
        if (config.stackDepth != 0 && m_stack == nullptr) return false;
    }
    if (!m_samplerCache.Init(config.samplerCacheCapacity, false) ||
        !m_rasterizerCache.Init(config.rasterizerCacheCapacity, false) ||
        !m_blendCache.Init(config.blendCacheCapacity, true) ||
        !m_depthStencilCache.Init(config.depthStencilCacheCapacity, false)) {
        return false;
    }
    if (lock != nullptr) lock->AddRef();
    if (m_contextLock != nullptr) m_contextLock->Release();
    m_contextLock = lock;
    m_allocator = allocator;
    m_config = config;
    return true;
}

void CGraphicsContext::AttachGpuContext(platform::gpu::IGpuContext* context, platform::gpu::IGpuDevice* device) {
    if (context != nullptr) context->AddRef();
    if (device != nullptr) device->AddRef();
    platform::gpu::SafeRelease(m_gpu);
    platform::gpu::SafeRelease(m_gpuDevice);
    m_gpu = context;
    m_gpuDevice = device;
    m_isImmediate = context != nullptr && context->IsImmediate();
}

bool CGraphicsContext::CreateResources(const ContextResourceConfig& config, CGraphicsDevice* device,
                                       uint32_t frameCount) {
    m_device = device;
    m_isImmediate = m_gpu != nullptr && m_gpu->IsImmediate();
    m_frameCount = frameCount;
    m_resourceConfig = config;  // kept first, so a failure part-way releases what was made
    AcquireBuiltins();
    if (!CreateBatchBuffers(config.batchVertexCapacity)) return false;
    return CreateQueryPool(platform::gpu::QueryType::Timestamp, config.timestampQueriesPerFrame, "TimeStamp[%u][%u]",
                           &m_timestampQueries) &&
           CreateQueryPool(platform::gpu::QueryType::PipelineStatistics, config.pipelineStatisticsQueriesPerFrame,
                           "PipelineStatistics[%u][%u]", &m_statisticsQueries);
}

bool CGraphicsContext::CreateQueryPool(platform::gpu::QueryType type, uint32_t n, const char* format,
                                       platform::gpu::GpuQuery*** out) {
    if (n == 0 || m_frameCount == 0 || m_gpuDevice == nullptr || m_allocator == nullptr) return true;
    const uint64_t bytes = sizeof(platform::gpu::GpuQuery*) * static_cast<uint64_t>(n) * m_frameCount;
    *out = static_cast<platform::gpu::GpuQuery**>(m_allocator->AllocateZeroed(bytes, graphics_context_detail::kDeviceTag));
    if (*out == nullptr) return false;
    for (uint32_t f = 0; f < m_frameCount; ++f) {
        for (uint32_t i = 0; i < n; ++i) {
            platform::gpu::GpuQuery*& q = (*out)[f * n + i];
            if (const platform::HResult hr = m_gpuDevice->CreateQuery(type, &q); platform::FAILED(hr)) {
                if (m_device != nullptr) m_device->ReportError(hr, "creating a query");
                return false;
            }
            char name[64];
            std::snprintf(name, sizeof name, format, f, i);
            q->SetDebugName(name);
        }
    }
    return true;
}

platform::gpu::GpuQuery* CGraphicsContext::TimestampQuery(uint32_t frame, uint32_t index) const {
    const uint32_t n = m_resourceConfig.timestampQueriesPerFrame;
    if (m_timestampQueries == nullptr || frame >= m_frameCount || index >= n) return nullptr;
    return m_timestampQueries[frame * n + index];
}

platform::gpu::GpuQuery* CGraphicsContext::StatisticsQuery(uint32_t frame, uint32_t index) const {
    const uint32_t n = m_resourceConfig.pipelineStatisticsQueriesPerFrame;
    if (m_statisticsQueries == nullptr || frame >= m_frameCount || index >= n) return nullptr;
    return m_statisticsQueries[frame * n + index];
}

void CGraphicsContext::ReleaseQueries() {
    const auto release = [this](platform::gpu::GpuQuery**& pool, uint32_t perFrame) {
        if (pool == nullptr) return;
        const uint64_t total = static_cast<uint64_t>(perFrame) * m_frameCount;
        for (uint64_t i = 0; i < total; ++i) platform::gpu::SafeRelease(pool[i]);
        m_allocator->Free(pool);
        pool = nullptr;
    };
    release(m_timestampQueries, m_resourceConfig.timestampQueriesPerFrame);
    release(m_statisticsQueries, m_resourceConfig.pipelineStatisticsQueriesPerFrame);
}

void CGraphicsContext::FreeConstantShadows() {
    for (uint32_t s = 0; s < kShaderStageCount; ++s) {
        for (uint32_t k = 0; k < kConstantSlotCount; ++k) {
            if (m_constantShadows[s][k] != nullptr && m_allocator != nullptr) m_allocator->Free(m_constantShadows[s][k]);
            m_constantShadows[s][k] = nullptr;
            m_constantShadowSizes[s][k] = 0;
        }
        m_constantDirty[s] = 0;
    }
}

void CGraphicsContext::AcquireBuiltins() {
    ReleaseBuiltins();
    if (m_device == nullptr) return;
    m_heldSampler = m_device->DefaultSampler();
    if (m_heldSampler != nullptr) m_heldSampler->AddRef();
    {
        // Program counts change under the engine's global lock.
        std::lock_guard<platform::os::CriticalSection> global(COsObject::CountLock());
        m_heldVertexShader = m_device->BuiltinVertexShader();
        if (m_heldVertexShader != nullptr) m_heldVertexShader->IncrementRefCount();
        for (uint32_t i = 0; i < 10; ++i) {
            m_heldPixelShaders[i] = m_device->BuiltinPixelShader(i);
            if (m_heldPixelShaders[i] != nullptr) m_heldPixelShaders[i]->IncrementRefCount();
        }
    }
    m_heldDeclaration = m_device->BuiltinDeclaration();
    if (m_heldDeclaration != nullptr) m_heldDeclaration->AddRef();
}

void CGraphicsContext::ReleaseBuiltins() {
    platform::gpu::SafeRelease(m_heldSampler);
    if (m_heldVertexShader != nullptr) m_heldVertexShader->Release();
    m_heldVertexShader = nullptr;
    for (CShaderProgram*& p : m_heldPixelShaders) {
        if (p != nullptr) p->Release();
        p = nullptr;
    }
    if (m_heldDeclaration != nullptr) m_heldDeclaration->Release();
    m_heldDeclaration = nullptr;
}

void CGraphicsContext::ReleaseResources() {
    ReleaseBatchBuffers();
    ReleaseBuiltins();
    ResetBindings();
    ReleaseQueries();
    m_samplerCache.ReleaseAll();
    m_rasterizerCache.ReleaseAll();
    m_blendCache.ReleaseAll();
    m_depthStencilCache.ReleaseAll();
    FreeConstantShadows();
    for (CShaderProgram*& p : m_shaders) p = nullptr;
    std::memset(m_constantBuffers, 0, sizeof m_constantBuffers);
    std::memset(m_constantSizes, 0, sizeof m_constantSizes);
    m_resourceConfig = ContextResourceConfig{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

bool CGraphicsContext::AllocConstantShadow(uint32_t stage, uint32_t slot, uint32_t keepBytes, uint32_t newSize) {
    if (stage >= kShaderStageCount || slot >= kConstantSlotCount || m_allocator == nullptr) return false;
    auto* block = static_cast<uint8_t*>(m_allocator->AllocateAligned(newSize, 16, graphics_context_detail::kDeviceTag));
    if (block == nullptr) return false;
    std::memset(block, 0, newSize);
    uint8_t*& shadow = m_constantShadows[stage][slot];
    if (shadow != nullptr) {
        const uint32_t keep = std::min({keepBytes, newSize, m_constantShadowSizes[stage][slot]});
        std::memcpy(block, shadow, keep);
        m_allocator->Free(shadow);
    }
    shadow = block;
    m_constantShadowSizes[stage][slot] = newSize;
    return true;
}

const uint8_t* CGraphicsContext::ConstantShadow(EShaderStage stage, uint32_t slot) const {
    return slot < kConstantSlotCount ? m_constantShadows[static_cast<uint32_t>(stage)][slot] : nullptr;
}

uint32_t CGraphicsContext::ConstantShadowSize(EShaderStage stage, uint32_t slot) const {
    return slot < kConstantSlotCount ? m_constantShadowSizes[static_cast<uint32_t>(stage)][slot] : 0;
}

// --- state setters ----------------------------------------------------------------------

bool CGraphicsContext::SetDepthWriteEnable(bool on) {
    if (m_state.depthWriteEnable == on) return false;
    FlushBatchIfOpen();
    m_state.depthWriteEnable = on;
    m_dirtyStates |= kDirtyDepthStencil;
    return true;
}

bool CGraphicsContext::SetColorWriteMask(uint32_t target, bool red, bool green, bool blue, bool alpha) {
    if (target >= kMaxColorTargets) return false;
    const uint8_t rgb = static_cast<uint8_t>((red ? 1 : 0) | (green ? 2 : 0) | (blue ? 4 : 0));
    if (m_state.colorWriteRGB[target] == rgb && m_state.colorWriteAlpha[target] == (alpha ? 1 : 0)) return false;
    FlushBatchIfOpen();
    m_state.colorWriteRGB[target] = rgb;
    m_state.colorWriteAlpha[target] = alpha ? 1 : 0;
    m_dirtyStates |= kDirtyBlend;
    return true;
}

bool CGraphicsContext::SetMultisampleEnable(bool on) {
    if (m_state.multisampleEnable == on) return false;
    FlushBatchIfOpen();
    m_state.multisampleEnable = on;
    m_dirtyStates |= kDirtyRasterizer;
    return true;
}

bool CGraphicsContext::SetAntialiasedLineEnable(bool on) {
    if (m_state.antialiasedLineEnable == on) return false;
    FlushBatchIfOpen();
    m_state.antialiasedLineEnable = on;
    m_dirtyStates |= kDirtyRasterizer;
    return true;
}

bool CGraphicsContext::SetBlendFunction(uint32_t word) {
    bool all = true;
    for (uint32_t t = 0; t < kMaxColorTargets; ++t) all = all && (m_state.blendWord[t] & 0x7FFFFFFFu) == word;
    if (all && (m_state.blendWord[0] & 0x80000000u) == 0) return false;
    FlushBatchIfOpen();
    for (uint32_t& w : m_state.blendWord) w = word;
    m_dirtyStates |= kDirtyBlend;
    return true;
}

bool CGraphicsContext::SetTargetBlendFunction(uint32_t target, uint32_t word) {
    if (target >= kMaxColorTargets) return false;
    const uint32_t current = m_state.blendWord[target] & (target == 0 ? 0x7FFFFFFFu : 0xFFFFFFFFu);
    if (current == word) return false;
    FlushBatchIfOpen();
    const uint32_t differ = m_state.blendWord[0] & 0x80000000u;
    m_state.blendWord[target] = word | (target == 0 ? differ : 0);
    bool same = true;
    for (uint32_t t = 1; t < kMaxColorTargets; ++t) same = same && m_state.blendWord[t] == (m_state.blendWord[0] & 0x7FFFFFFFu);
    m_state.blendWord[0] = (m_state.blendWord[0] & 0x7FFFFFFFu) | (same ? 0 : 0x80000000u);
    m_dirtyStates |= kDirtyBlend;
    return true;
}

bool CGraphicsContext::SetBlendEnable(uint32_t target, bool on) {
    if (target >= kMaxColorTargets || m_state.blendEnable[target] == on) return false;
    FlushBatchIfOpen();
    m_state.blendEnable[target] = on;
    m_dirtyStates |= kDirtyBlend;
    return true;
}

bool CGraphicsContext::SetFillMode(int32_t mode) {
    if (m_state.fillMode == mode || (mode != 2 && mode != 3)) return false;  // 1 (points) has no fill mode
    FlushBatchIfOpen();
    m_state.fillMode = mode;
    m_dirtyStates |= kDirtyRasterizer;
    return true;
}

bool CGraphicsContext::SetScissorEnable(bool on) {
    if (m_state.scissorEnable == on) return false;
    FlushBatchIfOpen();
    m_state.scissorEnable = on;
    m_dirtyStates |= kDirtyRasterizer;
    return true;
}

bool CGraphicsContext::SetDepthEnable(bool on) {
    if (m_state.depthEnable == on) return false;
    FlushBatchIfOpen();
    m_state.depthEnable = on;
    m_dirtyStates |= kDirtyDepthStencil;
    return true;
}

bool CGraphicsContext::SetDepthFunc(int32_t code) {
    if (m_state.depthFunc == code) return false;
    FlushBatchIfOpen();
    m_state.depthFunc = code;
    m_dirtyStates |= kDirtyDepthStencil;
    return true;
}

bool CGraphicsContext::SetAlphaTestEnable(bool on) {
    if (m_state.alphaTestEnable == on) return false;
    FlushBatchIfOpen();
    m_state.alphaTestEnable = on;
    WriteAlphaThreshold();
    return true;
}

bool CGraphicsContext::SetAlphaTestFunc(int32_t code, int32_t reference) {
    if (m_state.alphaFunc == code && m_state.alphaRef == reference) return false;
    FlushBatchIfOpen();
    m_state.alphaFunc = code;
    m_state.alphaRef = reference;
    WriteAlphaThreshold();
    return true;
}

bool CGraphicsContext::SetStencilEnable(bool on) {
    if (m_state.stencilEnable == on) return false;
    FlushBatchIfOpen();
    m_state.stencilEnable = on;
    m_dirtyStates |= kDirtyDepthStencil;
    return true;
}

bool CGraphicsContext::SetStencilFunc(int32_t code, int32_t reference, int32_t readMask) {
    if (m_state.stencilFunc == code && m_state.stencilRef == reference && m_state.stencilReadMask == readMask) {
        return false;
    }
    FlushBatchIfOpen();
    m_state.stencilFunc = code;
    m_state.stencilRef = reference;
    m_state.stencilReadMask = readMask;
    m_dirtyStates |= kDirtyDepthStencil;
    return true;
}

bool CGraphicsContext::SetStencilOps(int32_t fail, int32_t depthFail, int32_t pass) {
    if (m_state.stencilFailOp == fail && m_state.stencilDepthFailOp == depthFail && m_state.stencilPassOp == pass) {
        return false;
    }
    FlushBatchIfOpen();
    m_state.stencilFailOp = fail;
    m_state.stencilDepthFailOp = depthFail;
    m_state.stencilPassOp = pass;
    m_dirtyStates |= kDirtyDepthStencil;
    return true;
}

bool CGraphicsContext::SetStencilWriteMask(int32_t mask) {
    if (m_state.stencilWriteMask == mask) return false;
    FlushBatchIfOpen();
    m_state.stencilWriteMask = mask;
    m_dirtyStates |= kDirtyDepthStencil;
    return true;
}

bool CGraphicsContext::SetCullMode(int32_t mode) {
    if (m_state.cullMode == mode) return false;
    m_state.cullMode = mode;  // no batch flush: screen primitives are drawn without culling
    m_dirtyStates |= kDirtyRasterizer;
    return true;
}

bool CGraphicsContext::SetDepthBiasEnable(bool on) {
    if (m_state.depthBiasEnable == on) return false;
    FlushBatchIfOpen();
    m_state.depthBiasEnable = on;
    m_dirtyStates |= kDirtyRasterizer;
    return true;
}

bool CGraphicsContext::SetDepthBias(float slopeScaled, float constant) {
    if (SameFloat(m_state.slopeScaledDepthBias, slopeScaled) && SameFloat(m_state.constantDepthBias, constant)) {
        return false;
    }
    FlushBatchIfOpen();
    m_state.slopeScaledDepthBias = slopeScaled;
    m_state.constantDepthBias = constant;
    if (m_state.depthBiasEnable) m_dirtyStates |= kDirtyRasterizer;
    return true;
}

bool CGraphicsContext::SetClipPlaneMask(uint32_t mask) {
    if (m_state.clipPlaneMask == mask) return false;
    m_state.clipPlaneMask = mask;
    for (EShaderStage s : {EShaderStage::Vertex, EShaderStage::Domain, EShaderStage::Geometry}) WriteClipPlanes(s, 0);
    return true;
}

bool CGraphicsContext::SetClipPlane(uint32_t index, const float plane[4]) {
    if (index >= 8) return false;
    float* p = m_state.clipPlanes[index];
    if (SameFloat(p[0], plane[0]) && SameFloat(p[1], plane[1]) && SameFloat(p[2], plane[2]) &&
        SameFloat(p[3], plane[3])) {
        return false;
    }
    FlushBatchIfOpen();
    std::memcpy(p, plane, sizeof(float) * 4);
    for (EShaderStage s : {EShaderStage::Vertex, EShaderStage::Domain, EShaderStage::Geometry}) {
        WriteClipPlanes(s, index);
    }
    return true;
}

bool CGraphicsContext::SetGeometryShaderInt(int32_t value) {
    if (m_state.pointSpriteEnable == value) return false;
    FlushBatchIfOpen();
    m_state.pointSpriteEnable = value;
    CShaderProgram* gs = m_shaders[static_cast<uint32_t>(EShaderStage::Geometry)];
    if (gs != nullptr && gs->pointSpriteHandle != 0) WriteConstants(EShaderStage::Geometry, gs->pointSpriteHandle, &value, 4);
    return true;
}

bool CGraphicsContext::SetGeometryShaderFloat(float value) {
    if (SameFloat(m_state.pointSize, value)) return false;
    FlushBatchIfOpen();
    m_state.pointSize = value;
    CShaderProgram* gs = m_shaders[static_cast<uint32_t>(EShaderStage::Geometry)];
    if (gs != nullptr && gs->pointSizeHandle != 0) WriteConstants(EShaderStage::Geometry, gs->pointSizeHandle, &value, 4);
    return true;
}

bool CGraphicsContext::SetAlphaToCoverage(bool on) {
    if (m_state.alphaToCoverage == on) return false;
    FlushBatchIfOpen();
    m_state.alphaToCoverage = on;
    m_dirtyStates |= kDirtyBlend;
    return true;
}

bool CGraphicsContext::SelectBuiltinPixelShaderIndex(int32_t index, CShaderProgram* override) {
    const bool indexChanged = m_state.builtinPixelShaderIndex != index;
    const bool overrideChanged = m_pixelOverride != override;
    if (!indexChanged && !overrideChanged) return false;
    if (indexChanged || index == 5) FlushBatchIfOpen();
    m_state.builtinPixelShaderIndex = index;
    m_pixelOverride = override;
    if (m_screenPassMode) SetPixelShader(BuiltinPixelProgram(index));
    return true;
}

void CGraphicsContext::WriteAlphaThreshold() {
    float threshold = -FLT_MAX;
    if (m_state.alphaTestEnable) {
        const int32_t ref = m_state.alphaRef;
        switch (m_state.alphaFunc) {
        case 0: threshold = FLT_MAX; break;
        case 2: threshold = ref == 255 ? 1.0f : -FLT_MAX; break;
        case 4: threshold = (static_cast<float>(ref) + 0.1f) * (1.0f / 255.0f); break;
        case 5: threshold = ref == 0 ? 0.1f / 255.0f : -FLT_MAX; break;
        case 6: threshold = static_cast<float>(ref) * (1.0f / 255.0f); break;
        default: threshold = -FLT_MAX; break;
        }
    }
    m_alphaThreshold = threshold;
    CShaderProgram* ps = m_shaders[static_cast<uint32_t>(EShaderStage::Pixel)];
    if (ps != nullptr && ps->alphaHandle != 0) WriteConstants(EShaderStage::Pixel, ps->alphaHandle, &threshold, 4);
}

void CGraphicsContext::WriteClipPlanes(EShaderStage stage, uint32_t firstChanged) {
    CShaderProgram* p = m_shaders[static_cast<uint32_t>(stage)];
    if (p == nullptr || p->clipPlaneHandle == 0 || p->clipPlaneCount <= firstChanged) return;
    float planes[8][4] = {};
    for (uint32_t i = 0; i < 8; ++i) {
        if (((m_state.clipPlaneMask >> (4 * i)) & 0xF) != 0) std::memcpy(planes[i], m_state.clipPlanes[i], 16);
    }
    const uint32_t count = p->clipPlaneCount > 8 ? 8 : p->clipPlaneCount;
    WriteConstants(stage, p->clipPlaneHandle, planes, count * 16);
}

// --- programs ---------------------------------------------------------------------------

bool CGraphicsContext::SetShader(EShaderStage stage, CShaderProgram* program) {
    const uint32_t s = static_cast<uint32_t>(stage);
    if (s >= kShaderStageCount || m_shaders[s] == program) return false;
    if (program != nullptr && program->Stage() != stage) {
        platform::Log(platform::LogLevel::Warning, "graphics context: program of another stage refused");
        return false;
    }
    FlushBatchIfOpen();
    CShaderProgram* old = m_shaders[s];
    m_shaders[s] = program;
    if (m_gpu != nullptr) m_gpu->SetShader(ToPlatformStage(stage), program != nullptr ? program->gpuShader : nullptr);
    if (program == nullptr) return true;
    switch (stage) {
    case EShaderStage::Vertex:
        if (old == nullptr || old->inputSignatureHash != program->inputSignatureHash) m_dirtyStates |= kDirtyInputLayout;
        WriteClipPlanes(stage, 0);
        break;
    case EShaderStage::Pixel:
        if (program->alphaHandle != 0) WriteConstants(stage, program->alphaHandle, &m_alphaThreshold, 4);
        break;
    case EShaderStage::Geometry:
        if (program->pointSizeHandle != 0) WriteConstants(stage, program->pointSizeHandle, &m_state.pointSize, 4);
        if (program->pointSpriteHandle != 0) {
            WriteConstants(stage, program->pointSpriteHandle, &m_state.pointSpriteEnable, 4);
        }
        WriteClipPlanes(stage, 0);
        break;
    case EShaderStage::Hull:
        if (static_cast<int32_t>(program->controlPoints) != m_patchControlPoints) {
            m_patchControlPoints = static_cast<int32_t>(program->controlPoints);
            if (m_topologyCache == 8) m_topologyCache = kNoTopology;
        }
        break;
    case EShaderStage::Domain: WriteClipPlanes(stage, 0); break;
    case EShaderStage::Compute: break;
    }
    RecheckConstantBuffers(stage, program);
    return true;
}

void CGraphicsContext::RecheckConstantBuffers(EShaderStage stage, CShaderProgram* program) {
    const uint32_t s = static_cast<uint32_t>(stage);
    for (const SConstantBufferSlot& cb : program->constantBuffers) {
        if (cb.slot < kConstantSlotCount && m_constantSizes[s][cb.slot] < cb.size) m_constantDirty[s] |= 1u << cb.slot;
    }
}

bool CGraphicsContext::WriteConstants(EShaderStage stage, uint32_t handle, const void* data, uint32_t bytes) {
    const uint32_t s = static_cast<uint32_t>(stage);
    const uint32_t slot = ConstantHandleSlot(handle);
    if (s >= kShaderStageCount || slot >= kConstantSlotCount) return false;
    uint8_t* shadow = m_constantShadows[s][slot];
    const uint64_t end = static_cast<uint64_t>(ConstantHandleOffset(handle)) + bytes;
    if (shadow == nullptr || end > m_constantShadowSizes[s][slot]) return false;
    std::memcpy(shadow + ConstantHandleOffset(handle), data, bytes);
    m_constantDirty[s] |= 1u << slot;
    return true;
}

bool CGraphicsContext::WriteConstantArray(EShaderStage stage, uint32_t handle, uint32_t elementBytes, uint32_t first,
                                          uint32_t count, const void* data) {
    const uint32_t s = static_cast<uint32_t>(stage);
    const uint32_t slot = ConstantHandleSlot(handle);
    if (s >= kShaderStageCount || slot >= kConstantSlotCount || elementBytes == 0) return false;
    uint8_t* shadow = m_constantShadows[s][slot];
    const uint32_t step = elementBytes >= 16 ? elementBytes : 16;
    const uint64_t start = ConstantHandleOffset(handle) + static_cast<uint64_t>(first) * step;
    const uint64_t end = count == 0 ? start : start + static_cast<uint64_t>(count - 1) * step + elementBytes;
    if (shadow == nullptr || end > m_constantShadowSizes[s][slot]) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (step == elementBytes) {
        std::memcpy(shadow + start, bytes, static_cast<size_t>(elementBytes) * count);
    } else {
        for (uint32_t i = 0; i < count; ++i) std::memcpy(shadow + start + i * step, bytes + i * elementBytes, elementBytes);
    }
    m_constantDirty[s] |= 1u << slot;
    return true;
}

void CGraphicsContext::UploadConstantBuffers(EShaderStage stage, CShaderProgram* program) {
    const uint32_t s = static_cast<uint32_t>(stage);
    for (const SConstantBufferSlot& cb : program->constantBuffers) {
        if (cb.slot >= kConstantSlotCount || (m_constantDirty[s] & (1u << cb.slot)) == 0 || cb.buffer == nullptr) continue;
        const uint8_t* shadow = m_constantShadows[s][cb.slot];
        if (m_gpu != nullptr && shadow != nullptr) {
            platform::gpu::MappedSubresource mapped;
            if (platform::SUCCEEDED(m_gpu->Map(cb.buffer, 0, platform::gpu::MapType::WriteDiscard, 0, &mapped))) {
                const uint32_t bytes = std::min(cb.size, m_constantShadowSizes[s][cb.slot]);
                std::memcpy(mapped.data, shadow, bytes);
                m_gpu->Unmap(cb.buffer, 0);
            }
        }
        if (m_constantBuffers[s][cb.slot] != cb.buffer) {
            if (m_gpu != nullptr) {
                platform::gpu::GpuBuffer* buffer = cb.buffer;
                m_gpu->SetConstantBuffers(ToPlatformStage(stage), cb.slot, 1, &buffer);
            }
            m_constantBuffers[s][cb.slot] = cb.buffer;
            m_constantSizes[s][cb.slot] = cb.size;
        }
    }
    m_constantDirty[s] = 0;
}

// --- state objects ----------------------------------------------------------------------

platform::gpu::GpuStateObject* CGraphicsContext::FindSamplerState(uint64_t key) {
    if (key == kNoSampler || m_gpuDevice == nullptr) return nullptr;
    return m_samplerCache.Find(key, nullptr, [this](uint64_t k, const uint32_t*) {
        return CreateStateObject(DescribeSamplerKey(k));
    });
}

platform::gpu::GpuStateObject* CGraphicsContext::FindRasterizerState(uint64_t key) {
    if (m_gpuDevice == nullptr) return nullptr;
    return m_rasterizerCache.Find(key, nullptr, [this](uint64_t k, const uint32_t*) {
        return CreateStateObject(DescribeRasterizerKey(k));
    });
}

platform::gpu::GpuStateObject* CGraphicsContext::FindBlendState(const BlendStateKey& key) {
    if (m_gpuDevice == nullptr) return nullptr;
    return m_blendCache.Find(key.Primary(), key.words, [this](uint64_t k, const uint32_t* words) {
        BlendStateKey full;
        full.writeMasks = static_cast<uint32_t>(k);
        full.flags = static_cast<uint32_t>(k >> 32);
        for (int i = 0; i < 7; ++i) full.words[i] = words[i];
        return CreateStateObject(DescribeBlendKey(full));
    });
}

platform::gpu::GpuStateObject* CGraphicsContext::FindDepthStencilState(uint64_t key) {
    if (m_gpuDevice == nullptr) return nullptr;
    return m_depthStencilCache.Find(key, nullptr, [this](uint64_t k, const uint32_t*) {
        return CreateStateObject(DescribeDepthStencilKey(k));
    });
}

uint32_t CGraphicsContext::CachedStateCount(uint32_t cache) const {
    switch (cache) {
    case 0: return m_samplerCache.Count();
    case 1: return m_rasterizerCache.Count();
    case 2: return m_blendCache.Count();
    case 3: return m_depthStencilCache.Count();
    default: return 0;
    }
}

template <class Desc>
platform::gpu::GpuStateObject* CGraphicsContext::CreateStateObject(const Desc& desc) {
    platform::gpu::GpuStateObject* out = nullptr;
    platform::HResult hr;
    if constexpr (std::is_same_v<Desc, platform::gpu::SamplerDesc>) {
        hr = m_gpuDevice->CreateSamplerState(desc, &out);
    } else if constexpr (std::is_same_v<Desc, platform::gpu::RasterizerDesc>) {
        hr = m_gpuDevice->CreateRasterizerState(desc, &out);
    } else if constexpr (std::is_same_v<Desc, platform::gpu::BlendDesc>) {
        hr = m_gpuDevice->CreateBlendState(desc, &out);
    } else {
        hr = m_gpuDevice->CreateDepthStencilState(desc, &out);
    }
    if (platform::FAILED(hr)) {
        if (m_device != nullptr) m_device->ReportError(hr, "creating a state object");
        return nullptr;
    }
    return out;
}

// --- draws ------------------------------------------------------------------------------

bool CGraphicsContext::PrepareDraw(int32_t primitive) {
    if (primitive != m_topologyCache) {
        const uint32_t topology = graphics_context_detail::TopologyOf(primitive, m_patchControlPoints);
        if (topology == 0) return false;
        if (m_gpu != nullptr) m_gpu->SetPrimitiveTopology(topology);
        m_topologyCache = primitive;
    }
    if (m_dirtyStates != 0) {
        if ((m_dirtyStates & kDirtyInputLayout) != 0) {
            if (m_shaders[0] == nullptr || !BindInputLayout()) return false;
            m_dirtyStates &= ~kDirtyInputLayout;
        }
        // A state whose object cannot be made binds none: the GPU's default state.
        const RenderTargetSet* set = CurrentSet();
        if ((m_dirtyStates & kDirtyRasterizer) != 0) {
            const uint32_t depthFormat =
                set != nullptr && set->depthTarget != nullptr ? set->depthTarget->format : kPixelFormatNone;
            const bool msaa = set != nullptr && set->referenceTarget != nullptr && set->referenceTarget->msaa != 0;
            platform::gpu::GpuStateObject* state = FindRasterizerState(MakeRasterizerKey(m_state, depthFormat, msaa));
            if (m_gpu != nullptr) m_gpu->SetRasterizerState(state);
        }
        if ((m_dirtyStates & kDirtyBlend) != 0) {
            platform::gpu::GpuStateObject* state = FindBlendState(MakeBlendKey(m_state));
            if (m_gpu != nullptr) m_gpu->SetBlendState(state, nullptr, 0xFFFFFFFFu);
        }
        if ((m_dirtyStates & kDirtyDepthStencil) != 0) {
            platform::gpu::GpuStateObject* state = FindDepthStencilState(MakeDepthStencilKey(m_state));
            if (m_gpu != nullptr) m_gpu->SetDepthStencilState(state, static_cast<uint32_t>(m_state.stencilRef));
        }
        m_dirtyStates &= ~(kDirtyRasterizer | kDirtyBlend | kDirtyDepthStencil);
    }
    if (m_shaders[0] != nullptr && m_constantDirty[0] != 0) UploadConstantBuffers(EShaderStage::Vertex, m_shaders[0]);
    for (EShaderStage stage : {EShaderStage::Hull, EShaderStage::Domain, EShaderStage::Geometry, EShaderStage::Pixel}) {
        const uint32_t s = static_cast<uint32_t>(stage);
        if (m_shaders[s] != nullptr && m_constantDirty[s] != 0) UploadConstantBuffers(stage, m_shaders[s]);
    }
    return true;
}

void CGraphicsContext::Draw(int32_t primitive, uint32_t startVertex, uint32_t vertexCount) {
    if (vertexCount == 0 || !PrepareDraw(primitive)) return;
    if (m_gpu != nullptr) m_gpu->Draw(vertexCount, startVertex);
    ++m_drawCount;
}

void CGraphicsContext::DrawIndexed(int32_t primitive, uint32_t startIndex, uint32_t indexCount) {
    if (indexCount == 0 || !PrepareDraw(primitive)) return;
    if (m_gpu != nullptr) m_gpu->DrawIndexed(indexCount, startIndex, 0);
    ++m_drawCount;
}

void CGraphicsContext::DrawInstanced(int32_t primitive, uint32_t vertexCount, uint32_t instanceCount,
                                     uint32_t startVertex, uint32_t startInstance) {
    if (vertexCount == 0 || instanceCount == 0 || !PrepareDraw(primitive)) return;
    if (m_gpu != nullptr) m_gpu->DrawInstanced(vertexCount, instanceCount, startVertex, startInstance);
    ++m_drawCount;
}

void CGraphicsContext::DrawIndexedInstanced(int32_t primitive, uint32_t startIndex, uint32_t indexCount,
                                            uint32_t instanceCount) {
    if (indexCount == 0 || instanceCount == 0 || !PrepareDraw(primitive)) return;
    if (m_gpu != nullptr) m_gpu->DrawIndexedInstanced(indexCount, instanceCount, startIndex, 0, 0);
    ++m_drawCount;
}

void CGraphicsContext::Dispatch(uint32_t x, uint32_t y, uint32_t z) {
    CShaderProgram* cs = m_shaders[static_cast<uint32_t>(EShaderStage::Compute)];
    if (cs == nullptr) return;
    if (m_constantDirty[5] != 0) UploadConstantBuffers(EShaderStage::Compute, cs);
    if (m_gpu != nullptr) m_gpu->Dispatch(x, y, z);
    ++m_dispatchCount;
}

// --- frame bracket and markers ----------------------------------------------------------

bool CGraphicsContext::BeginFrame(uint32_t clearFlags, uint32_t colour, float depth, uint32_t stencil) {
    if (m_contextLock != nullptr) m_contextLock->Enter();
    m_replayThreadId = platform::os::GetCurrentThreadId();
    CRenderTarget* target = m_device != nullptr && static_cast<CGraphicsContext*>(m_device) != this ? m_device->ColorTarget()
                                                                                                    : nullptr;
    if (target != nullptr) {
        CRenderTarget* depthTarget = m_device->DepthTarget();
        const int32_t before = m_stackIndex;
        PushTargets(&target, depthTarget, 1, true, nullptr, nullptr, clearFlags, colour, depth, stencil);
        if (m_stackIndex == before) {
            // No room, or a depth buffer of another shape: the frame does not begin.
            m_replayThreadId = 0xFFFFFFFFu;
            if (m_contextLock != nullptr) m_contextLock->Leave();
            return false;
        }
    }
    m_frameLockHeld = true;
    return true;
}

void CGraphicsContext::EndFrame(uint32_t popFlags) {
    // Only a frame that began holds the lock: an end without a begin releases nothing.
    if (!m_frameLockHeld) return;
    PopRenderTargetSet(popFlags);
    ClearFrameTextureSlots();
    m_lastDrawCount = m_drawCount;
    m_lastFlushCount = m_flushCount;
    m_lastDispatchCount = m_dispatchCount;
    m_drawCount = m_flushCount = m_dispatchCount = 0;
    if (!m_isImmediate) {
        // A deferred context's list ends here: the next one starts from nothing bound.
        InvalidateState();
        m_dirtyStates |= kDirtyRasterizer | kDirtyBlend | kDirtyDepthStencil;
    }
    m_frameLockHeld = false;
    m_replayThreadId = 0xFFFFFFFFu;
    if (m_contextLock != nullptr) m_contextLock->Leave();
}

bool CGraphicsContext::SetPerfMarkersEnabled(bool on) {
    if (m_perfMarkersEnabled == on) return true;
    if (on && (m_gpu == nullptr || m_resourceConfig.noAnnotation != 0)) return false;  // no marker interface here
    m_perfMarkersEnabled = on;
    return true;
}

bool CGraphicsContext::BeginPerfEvent(uint32_t, const char* text) {
    if (!m_perfMarkersEnabled) return false;
    FlushBatchIfOpen();
    m_gpu->BeginEvent(text != nullptr ? text : "");
    return true;
}

void CGraphicsContext::EndPerfEvent() {
    if (!m_perfMarkersEnabled) return;
    FlushBatchIfOpen();
    m_gpu->EndEvent();
}

} // namespace jxgl
