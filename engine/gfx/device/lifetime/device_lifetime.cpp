// The device's creation as the process-wide singleton, its set-up on a display, the
// constant-slot size table shared by every context, and its destruction.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/format_tables.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/builtin_programs.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "platform/base/log.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/null_gpu_device.h"
#include "platform/os/sync/critical_section.h"

#include <cstdio>
#include <mutex>
#include <new>

namespace jxgl {

namespace device_lifetime_detail {

constexpr SAllocTag kDeviceTag{5, 0, nullptr};

platform::HResult CreateNullGpuDevice(platform::gpu::IGpuDevice** out) {
    *out = platform::gpu::NullGpuDevice::Create();
    return platform::S_OK;
}

} // namespace device_lifetime_detail

namespace device_lifetime_detail {
GpuDeviceFactory g_startupFactory = nullptr;
} // namespace device_lifetime_detail

void SetStartupGpuDeviceFactory(GpuDeviceFactory factory) { device_lifetime_detail::g_startupFactory = factory; }

void InitDeviceCreateParams(DeviceCreateParams& params) {
    params = DeviceCreateParams{};
    params.gpuFactory = device_lifetime_detail::g_startupFactory;
}

CGraphicsDevice::CGraphicsDevice() {
    InitDeviceCreateParams(m_createParams);
    m_rectanglesInTargets = true;  // the recording side keeps rectangles in the targets
    for (auto& stage : m_cachedSamplers) {
        for (uint64_t& key : stage) key = ~uint64_t{0};
    }
}

CGraphicsDevice::~CGraphicsDevice() { ReleaseDisplayResources(); }

void CGraphicsDevice::ReportError(platform::HResult hr, const char* what) const {
    platform::Log(platform::LogLevel::Error, std::string("graphics device: ") + what + " failed");
    if (m_createParams.errorListener != nullptr) m_createParams.errorListener->OnError(hr, what);
}

CGraphicsDevice* CreateGraphicsDevice(const DeviceCreateParams* params, IMemoryAllocator* allocator) {
    std::lock_guard<platform::os::CriticalSection> global(COsObject::CountLock());
    if (params != nullptr && params->existingDevice != nullptr) {
        params->existingDevice->AddRef();
        SetGraphicsDevice(params->existingDevice);
        return params->existingDevice;
    }
    if (CGraphicsDevice* existing = GetGraphicsDevice(); existing != nullptr) {
        existing->AddRef();
        return existing;
    }
    CCoreServices* services = EngineServices();
    if (allocator == nullptr && services != nullptr) allocator = services->GetAllocator();
    if (allocator == nullptr || allocator->GetHeapSize() == 0) {
        platform::Log(platform::LogLevel::Error, "graphics device: no usable allocator");
        return nullptr;
    }
    CLockObject* contextLock = CreateLockObject(services);
    CLockObject* listLock = CreateLockObject(services);
    void* block = contextLock != nullptr && listLock != nullptr
                      ? allocator->AllocateAligned(sizeof(CGraphicsDevice), alignof(CGraphicsDevice),
                                                   device_lifetime_detail::kDeviceTag)
                      : nullptr;
    if (block == nullptr) {
        if (contextLock != nullptr) contextLock->Release();
        if (listLock != nullptr) listLock->Release();
        return nullptr;
    }
    auto* device = new (block) CGraphicsDevice();
    if (params != nullptr) device->m_createParams = *params;
    device->m_deviceAllocator = allocator;
    device->m_listLock = listLock;
    IMemoryAllocator* contextAllocator =
        device->m_createParams.contextAllocator != nullptr ? device->m_createParams.contextAllocator : allocator;
    const bool ok = device->Init(device->m_createParams.contextConfig, contextAllocator, contextLock);
    contextLock->Release();  // the device holds its own reference now
    if (!ok) {
        // A failed start leaves no half-built singleton behind.
        device->~CGraphicsDevice();
        allocator->Free(block);
        return nullptr;
    }
    SetGraphicsDevice(device);
    device->m_resources.allocator = allocator;
    device->m_resources.listLock = listLock;
    device->m_resources.retireProgram = [](void* user, CShaderProgram* program) {
        return static_cast<CGraphicsDevice*>(user)->RetireProgram(program);
    };
    device->m_resources.retireUser = device;
    SetResourceServices(&device->m_resources);
    if (services != nullptr) {
        services->AddRef();
        device->m_ownsServicesReference = true;
    }
    return device;  // the count of 1 from construction is the caller's
}

void CGraphicsDevice::OnFinalRelease() {
    const bool ownsServices = m_ownsServicesReference;
    IMemoryAllocator* allocator = m_deviceAllocator;
    {
        std::lock_guard<platform::os::CriticalSection> global(COsObject::CountLock());
        ReleaseDisplayResources();
        m_resources.gpuDevice = nullptr;
        m_resources.reportError = nullptr;
        if (m_listLock != nullptr) m_listLock->Release();
        m_listLock = nullptr;
        if (GetGraphicsDevice() == this) {
            SetGraphicsDevice(nullptr);
            SetResourceServices(nullptr);
        }
        this->~CGraphicsDevice();
        if (allocator != nullptr) allocator->Free(this);
    }
    if (ownsServices && EngineServices() != nullptr) EngineServices()->Release();
}

void CGraphicsDevice::QueryRefreshRate(uint32_t width, uint32_t height, uint32_t format, uint32_t* numerator,
                                       uint32_t* denominator) const {
    // The compositor's rate, else the closest display mode's, else 60 Hz.
    if (platform::SUCCEEDED(m_gpuDevice->GetCompositionRefreshRate(numerator, denominator)) && *denominator != 0) return;
    if (platform::SUCCEEDED(m_gpuDevice->FindClosestRefreshRate(width, height, format, numerator, denominator)) &&
        *denominator != 0) {
        return;
    }
    *numerator = 60;
    *denominator = 1;
}

bool CGraphicsDevice::CreateBuiltins() {
    const std::vector<uint8_t> vertexBlob = BuiltinVertexProgramBlob();
    m_builtinVertexShader = CreateVertexShader(vertexBlob.data(), static_cast<uint32_t>(vertexBlob.size()));
    if (m_builtinVertexShader == nullptr) return false;
    m_builtinViewportHandle = m_builtinVertexShader->FindConstant("jxglViewport");
    m_builtinColorScaleHandle = m_builtinVertexShader->FindConstant("jxglColorScale");
    for (uint32_t i = 0; i < kBuiltinPixelProgramCount; ++i) {
        if (i == kCallerPixelProgramSlot) continue;
        const std::vector<uint8_t> blob = BuiltinPixelProgramBlob(i);
        m_builtinPixelShaders[i] = CreatePixelShader(blob.data(), static_cast<uint32_t>(blob.size()));
        if (m_builtinPixelShaders[i] == nullptr) return false;
    }
    m_builtinDeclaration = FindOrCreateVertexDeclaration(kBuiltinVertexElements, 3);
    if (m_builtinDeclaration == nullptr) return false;
    const platform::gpu::SamplerDesc sampler;  // linear, clamped, the whole LOD range
    if (const platform::HResult hr = m_gpuDevice->CreateSamplerState(sampler, &m_defaultSampler); platform::FAILED(hr)) {
        ReportError(hr, "creating the default sampler");
        return false;
    }
    return true;
}

void CGraphicsDevice::ReleaseBuiltins() {
    if (m_builtinVertexShader != nullptr) m_builtinVertexShader->Release();
    m_builtinVertexShader = nullptr;
    for (CShaderProgram*& p : m_builtinPixelShaders) {
        if (p != nullptr) p->Release();
        p = nullptr;
    }
    if (m_builtinDeclaration != nullptr) m_builtinDeclaration->Release();
    m_builtinDeclaration = nullptr;
    platform::gpu::SafeRelease(m_defaultSampler);
    m_builtinViewportHandle = m_builtinColorScaleHandle = 0;
}

bool CGraphicsDevice::SetPresentInterval(int32_t interval) {
    m_display.presentInterval = interval < 0 ? 0 : interval;
    return true;
}

platform::gpu::GpuQuery* CGraphicsDevice::FrameQuery(uint32_t frame, uint32_t which) const {
    if (m_frameQueries == nullptr || frame >= m_frameQueryFrames || which > 2) return nullptr;
    return m_frameQueries[frame * 3 + which];
}

bool CGraphicsDevice::GrowConstantSlot(int32_t stage, int32_t slot, uint32_t newSize) {
    if (stage < 0 || stage >= static_cast<int32_t>(kShaderStageCount) || slot < 0 ||
        slot >= static_cast<int32_t>(kConstantSlotCount)) {
        return false;
    }
    uint32_t& size = m_constantSlotSizes[stage][slot];
    for (CGraphicsContext* c = this; c != nullptr; c = c->NextContext()) {
        if (!c->AllocConstantShadow(static_cast<uint32_t>(stage), static_cast<uint32_t>(slot), size, newSize)) {
            return false;
        }
    }
    size = newSize;
    return true;
}

CGraphicsContext* CGraphicsDevice::CreateGraphicsContext(const ContextConfig& config,
                                                         const ContextResourceConfig& resources, bool standalone) {
    if (m_gpuDevice == nullptr) return nullptr;
    platform::gpu::IGpuContext* deferred = nullptr;
    if (const platform::HResult hr = m_gpuDevice->CreateDeferredContext(&deferred); platform::FAILED(hr)) {
        ReportError(hr, "creating a deferred context");
        return nullptr;
    }
    auto* context = new (std::nothrow) CGraphicsContext();
    if (context == nullptr) {
        deferred->Release();
        return nullptr;
    }
    context->AttachGpuContext(deferred, m_gpuDevice);
    deferred->Release();
    bool ok = context->Init(config, m_allocator, nullptr);
    for (uint32_t s = 0; ok && s < kShaderStageCount; ++s) {
        for (uint32_t k = 0; ok && k < kConstantSlotCount; ++k) {
            if (m_constantSlotSizes[s][k] != 0) ok = context->AllocConstantShadow(s, k, 0, m_constantSlotSizes[s][k]);
        }
    }
    ok = ok && context->CreateResources(resources, this, m_currentRuntime.frameCount);
    if (!ok) {
        context->Release();
        return nullptr;
    }
    if (!standalone) {
        CGraphicsContext* last = this;
        while (last->NextContext() != nullptr) last = last->NextContext();
        last->SetNextContext(context);
    }
    return context;
}

void CGraphicsDevice::UnlinkContext(CGraphicsContext* context) {
    for (CGraphicsContext* c = this; c != nullptr; c = c->NextContext()) {
        if (c->NextContext() == context) {
            c->SetNextContext(context->NextContext());
            context->SetNextContext(nullptr);
            return;
        }
    }
}

bool CGraphicsDevice::RetireProgram(CShaderProgram* program) {
    if (!HasDispatcher() || BufferStart() == nullptr) return false;
    for (uint32_t s = 0; s < kShaderStageCount; ++s) {
        if (m_shaders[s] == program) RecordShader(static_cast<EShaderStage>(s), nullptr);
    }
    if (m_vertexShaderOverride == program) RecordVertexShaderOverride(nullptr);
    if (m_pixelShaderOverride == program) SelectBuiltinPixelShader(m_state.builtinPixelShaderIndex, nullptr);
    return RetireAfterReplay(program);
}

void CGraphicsDevice::ReleaseDisplayResources() {
    ReleaseDisplayTargets();
    ReleaseAdoptedTargets();
    // Every context in the chain lets go of its resources; the device's own layer last.
    for (CGraphicsContext* c = NextContext(); c != nullptr; c = c->NextContext()) c->ReleaseResources();
    CRecordingContext::ReleaseResources();
    ReleaseBuiltins();
    if (m_frameQueries != nullptr) {
        for (uint32_t i = 0; i < m_frameQueryFrames * 3; ++i) platform::gpu::SafeRelease(m_frameQueries[i]);
        m_allocator->Free(m_frameQueries);
        m_frameQueries = nullptr;
        m_frameQueryFrames = 0;
    }
    platform::gpu::SafeRelease(m_swapChain);
}

void CGraphicsDevice::QueryMultisampleQuality() {
    static constexpr uint32_t kSamples[3] = {1, 2, 4};
    for (uint32_t code = 0; code < 3; ++code) {
        uint32_t smallest = ~0u;
        for (uint32_t format = 0; m_gpuDevice != nullptr && format < kPixelFormatCount; ++format) {
            const uint32_t target = PixelFormatInfo(format).targetFormat;
            uint32_t levels = 0;
            if (target == 0 || platform::FAILED(m_gpuDevice->CheckMultisampleQualityLevels(target, kSamples[code], &levels)) ||
                levels == 0) {
                continue;
            }
            if (levels - 1 < smallest) smallest = levels - 1;
        }
        m_multisampleQuality[code] = smallest;
    }
}

bool CGraphicsDevice::IsTextureFormatSupported(int32_t kind, int32_t format) {
    using namespace platform::gpu;
    if (m_gpuDevice == nullptr || format < 0) return false;
    const uint32_t view = PixelFormatInfo(static_cast<uint32_t>(format)).viewFormat;
    uint32_t support = 0;
    if (view == 0 || platform::FAILED(m_gpuDevice->CheckFormatSupport(view, &support))) return false;
    switch (static_cast<uint32_t>(kind)) {
    case Texture2D:
    case Texture2DArray: return (support & kFormatSupportTexture2D) != 0;
    case TextureCube:
    case TextureCubeArray: return (support & kFormatSupportTextureCube) != 0;
    case TextureVolume: return (support & kFormatSupportTexture3D) != 0;
    default: return false;
    }
}

bool CGraphicsDevice::IsRenderFormatSupported(int32_t kind, int32_t format, int32_t multisample, int32_t srgb) {
    if (kind < 0 || kind > int32_t{TextureCubeArray} || multisample < 0 || multisample > 2) return false;
    if (kind != int32_t{Texture2D} && kind != int32_t{Texture2DArray} && multisample != 0) return false;
    if (!IsTextureFormatSupported(kind, format)) return false;
    const SPixelFormatInfo& info = PixelFormatInfo(static_cast<uint32_t>(format));
    const uint32_t target = srgb != 0 ? info.srgbTargetFormat : info.targetFormat;
    uint32_t levels = 0;
    return target != 0 &&
           platform::SUCCEEDED(m_gpuDevice->CheckMultisampleQualityLevels(target, 1u << multisample, &levels)) &&
           levels > 0;
}

bool CGraphicsDevice::Setup(const DisplayParams& display, const DeviceRuntimeParams* runtime) {
    using namespace platform::gpu;
    ReleaseDisplayResources();
    // The new replay context has nothing bound: neither has the recorder.
    ForgetRecordedBuffers();
    for (uint32_t stage = 0; stage < kShaderStageCount; ++stage) {
        for (uint32_t slot = 0; slot < 16; ++slot) {
            m_cachedViews[stage][slot] = nullptr;
            m_cachedSamplers[stage][slot] = ~uint64_t{0};
            m_boundTextures[stage][slot] = nullptr;
        }
    }
    m_currentRuntime = runtime != nullptr ? *runtime : m_createParams.runtime;
    DisplayParams d = display;
    if (d.bufferCount < 1) d.bufferCount = 1;
    d.colorFormat = 1;
    ContextResourceConfig& resources = m_currentRuntime.resources;
    if (resources.replayOnImmediate != 0) {
        if (m_createParams.multithreadProtect == 0) {
            platform::Log(platform::LogLevel::Error,
                          "graphics device: replay on the immediate context needs multithread protection");
            return false;
        }
        resources.markersAtExecution = 0;
    }
    if (m_createParams.multithreadProtect != 0) m_currentRuntime.lockMappedAccess = 0;
    const uint32_t bufferWidth = static_cast<uint32_t>(m_currentRuntime.bufferWidth > 0 ? m_currentRuntime.bufferWidth : d.width);
    const uint32_t bufferHeight =
        static_cast<uint32_t>(m_currentRuntime.bufferHeight > 0 ? m_currentRuntime.bufferHeight : d.height);

    if (m_gpuDevice == nullptr) {
        IGpuDevice* gpu = nullptr;
        platform::HResult hr = platform::S_OK;
        if (m_createParams.externalDevice != nullptr) {
            if (m_createParams.externalContext == nullptr || !m_createParams.externalContext->IsImmediate()) {
                ReportError(platform::E_INVALIDARG, "adopting an external device without its immediate context");
                return false;
            }
            gpu = m_createParams.externalDevice;
            gpu->AddRef();
        } else {
            const GpuDeviceFactory factory = m_createParams.gpuFactory != nullptr
                                                 ? m_createParams.gpuFactory
                                                 : device_lifetime_detail::CreateNullGpuDevice;
            hr = factory(&gpu);
            if (platform::FAILED(hr) || gpu == nullptr) {
                ReportError(hr, "creating the GPU device");
                return false;
            }
        }
        if (m_createParams.multithreadProtect != 0) {
            gpu->SetMultithreadProtected(true);
            if (!gpu->GetMultithreadProtected()) {
                gpu->Release();
                ReportError(platform::E_FAIL, "turning on multithread protection");
                return false;
            }
        }
        IGpuContext* immediate = nullptr;
        gpu->GetImmediateContext(&immediate);
        AttachGpuContext(nullptr, gpu);  // the device records; it never sends state itself
        m_resources.gpuDevice = gpu;
        m_resources.reportUser = this;
        m_resources.reportError = [](void* user, platform::HResult hr, const char* what) {
            static_cast<const CGraphicsDevice*>(user)->ReportError(hr, what);
        };
        gpu->Release();
        immediate->Release();
        QueryMultisampleQuality();
    }
    if (m_createParams.externalSwapChain != nullptr) {
        m_swapChain = m_createParams.externalSwapChain;
        m_swapChain->AddRef();
    } else if (m_createParams.externalDevice == nullptr) {
        if (!CreateSwapChain(d)) return false;
    }
    // An external device without a swap chain draws into the targets bound on its immediate
    // context, adopted at each frame's start.

    m_display = d;
    if (!CreateDisplayTargets(bufferWidth, bufferHeight)) return false;

    const uint32_t frames = m_currentRuntime.frameCount;
    m_tripleIndex = 0;
    m_framesPresented = 0;
    m_timestampWritten.assign(static_cast<size_t>(frames) * m_currentRuntime.resources.timestampQueriesPerFrame, 0);
    m_timestampResults.assign(m_currentRuntime.resources.timestampQueriesPerFrame, 0);
    m_statisticsState.assign(static_cast<size_t>(frames) * m_currentRuntime.resources.pipelineStatisticsQueriesPerFrame, 0);
    m_statisticsResults.assign(m_currentRuntime.resources.pipelineStatisticsQueriesPerFrame, {});
    if (frames > 0) {
        m_frameQueries = static_cast<GpuQuery**>(
            m_allocator->AllocateZeroed(sizeof(GpuQuery*) * 3ull * frames, device_lifetime_detail::kDeviceTag));
        if (m_frameQueries == nullptr) return false;
        m_frameQueryFrames = frames;
        static const char* const kNames[3] = {"Query[%d].Begin", "Query[%d].End", "Query[%d].Disjoint"};
        for (uint32_t f = 0; f < frames; ++f) {
            for (uint32_t k = 0; k < 3; ++k) {
                const QueryType type = k == 2 ? QueryType::TimestampDisjoint : QueryType::Timestamp;
                if (const platform::HResult hr = m_gpuDevice->CreateQuery(type, &m_frameQueries[f * 3 + k]);
                    platform::FAILED(hr)) {
                    ReportError(hr, "creating a frame-timing query");
                    return false;
                }
                char name[40];
                std::snprintf(name, sizeof name, kNames[k], static_cast<int>(f));
                m_frameQueries[f * 3 + k]->SetDebugName(name);
            }
        }
    }

    if (!CreateBuiltins()) return false;
    if (!CreateResources(m_currentRuntime.resources, this, frames)) return false;

    // Slots grown before this set-up get their shadows in every context made by it.
    for (uint32_t s = 0; s < kShaderStageCount; ++s) {
        for (uint32_t k = 0; k < kConstantSlotCount; ++k) {
            const uint32_t size = m_constantSlotSizes[s][k];
            if (size == 0) continue;
            m_constantSlotSizes[s][k] = 0;
            if (!GrowConstantSlot(static_cast<int32_t>(s), static_cast<int32_t>(k), size)) return false;
        }
    }
    m_createParams.runtime = m_currentRuntime;
    m_lastPresentTime = GetTimeCounter();
    ++m_setupCount;
    return true;
}

} // namespace jxgl
