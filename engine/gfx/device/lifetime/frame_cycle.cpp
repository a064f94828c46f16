// The frame cycle: BeginFrame, EndFrame and Present on the recording thread, GPU frame
// timing on the immediate context, timestamp queries, the platform-information overlay,
// the final blit, and the display targets that set-up makes.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/device/lifetime/debug_text_console.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "platform/gpu/gpu_device.h"
#include "platform/os/thread/thread.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <thread>

namespace jxgl {

namespace frame_cycle_detail {

int64_t Frequency() {
    CCoreServices* services = EngineServices();
    return services != nullptr ? services->GetCounterFrequency() : 1000;
}

/// Waits for a query's result (bounded by the GPU finishing its work).
platform::HResult WaitData(platform::gpu::IGpuContext* immediate, platform::gpu::GpuQuery* query, void* data,
                           uint32_t size) {
    platform::HResult hr;
    while ((hr = immediate->GetData(query, data, size, 0)) == platform::S_FALSE) std::this_thread::yield();
    return hr;
}

} // namespace frame_cycle_detail

// --- display targets ------------------------------------------------------------------------

CRenderTarget* CGraphicsDevice::MakeTarget(uint32_t width, uint32_t height, uint32_t pixelFormat, uint32_t msaa,
                                           int32_t srgb, bool shaderView) {
    using namespace platform::gpu;
    const SPixelFormatInfo& info = PixelFormatInfo(pixelFormat);
    if (info.resourceFormat == 0 || m_gpuDevice == nullptr) return nullptr;
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = info.resourceFormat;
    desc.sampleCount = 1u << msaa;
    desc.bindFlags = (info.depth ? kBindDepthStencil : kBindRenderTarget) | (shaderView ? kBindShaderResource : 0u);
    GpuTexture* texture = nullptr;
    if (const platform::HResult hr = m_gpuDevice->CreateTexture(desc, nullptr, &texture); platform::FAILED(hr)) {
        ReportError(hr, "creating a display target");
        return nullptr;
    }
    ViewDesc viewDesc;
    viewDesc.format = srgb != 0 && info.srgbTargetFormat != 0 ? info.srgbTargetFormat : info.targetFormat;
    GpuView* view = nullptr;
    GpuView* sampled = nullptr;
    platform::HResult hr = m_gpuDevice->CreateView(info.depth ? ViewKind::DepthStencil : ViewKind::RenderTarget, texture,
                                                   &viewDesc, &view);
    if (platform::SUCCEEDED(hr) && shaderView) {
        ViewDesc s;
        s.format = srgb != 0 && info.srgbViewFormat != 0 ? info.srgbViewFormat : info.viewFormat;
        hr = m_gpuDevice->CreateView(ViewKind::ShaderResource, texture, &s, &sampled);
    }
    CRenderTarget* target = platform::SUCCEEDED(hr) ? WrapRenderTarget(width, height, pixelFormat, msaa,
                                                                         srgb != 0 ? 1 : 0, texture, view)
                                                    : nullptr;
    if (platform::FAILED(hr)) ReportError(hr, "creating a display target view");
    SafeRelease(view);  // the target holds its own references
    texture->Release();
    if (target == nullptr) {
        SafeRelease(sampled);
        return nullptr;
    }
    target->shaderView = sampled;
    return target;
}

bool CGraphicsDevice::CreateColorTargets(uint32_t bufferWidth, uint32_t bufferHeight, int32_t srgb) {
    using namespace platform::gpu;
    GpuTexture* buffer = nullptr;
    if (const platform::HResult hr = m_swapChain->GetBuffer(0, &buffer); platform::FAILED(hr)) {
        ReportError(hr, "getting the back buffer");
        return false;
    }
    GpuView* view = nullptr;
    ViewDesc viewDesc;
    viewDesc.format = srgb != 0 ? PixelFormatInfo(1).srgbTargetFormat : PixelFormatInfo(1).targetFormat;
    if (const platform::HResult hr = m_gpuDevice->CreateView(ViewKind::RenderTarget, buffer, &viewDesc, &view);
        platform::FAILED(hr)) {
        buffer->Release();
        ReportError(hr, "creating the back-buffer view");
        return false;
    }
    m_backBufferTarget = WrapRenderTarget(bufferWidth, bufferHeight, 1, 0, srgb != 0 ? 1 : 0, buffer, view);
    view->Release();
    buffer->Release();
    if (m_backBufferTarget == nullptr) return false;

    const uint32_t width = static_cast<uint32_t>(m_display.width);
    const uint32_t height = static_cast<uint32_t>(m_display.height);
    if (width != bufferWidth || height != bufferHeight || m_currentRuntime.alwaysOffscreen != 0) {
        m_offscreenTarget = MakeTarget(width, height, 1, static_cast<uint32_t>(m_display.multisample), srgb, true);
        if (m_offscreenTarget == nullptr) return false;
        m_colorTarget = m_offscreenTarget;
    } else {
        m_colorTarget = m_backBufferTarget;
    }
    return true;
}

bool CGraphicsDevice::CreateDisplayTargets(uint32_t bufferWidth, uint32_t bufferHeight) {
    if (m_swapChain == nullptr) return true;
    // The swap chain's buffers are made linear at set-up; ResizeBackBuffers switches them.
    if (!CreateColorTargets(bufferWidth, bufferHeight, 0)) return false;
    if (m_display.depthFormat != static_cast<int32_t>(kPixelFormatNone)) {
        m_depthTarget = MakeTarget(static_cast<uint32_t>(m_display.depthWidth), static_cast<uint32_t>(m_display.depthHeight),
                                   static_cast<uint32_t>(m_display.depthFormat), 0, 0, m_display.depthAsTexture != 0);
        if (m_depthTarget == nullptr) return false;
    }
    return true;
}

bool CGraphicsDevice::ResizeBackBuffers(int32_t srgb) {
    if (m_swapChain == nullptr) return false;
    if (m_colorTarget != nullptr && (m_colorTarget->srgb != 0) != (srgb != 0)) {
        WaitStreamMarker(InsertStreamMarker());  // everything recorded so far is replayed
    }
    WaitFence(InsertFence());  // and the GPU is done with it
    for (CRenderTarget** t : {&m_offscreenTarget, &m_backBufferTarget}) {
        if (*t != nullptr) (*t)->Release();
        *t = nullptr;
    }
    m_colorTarget = nullptr;
    const uint32_t bufferWidth =
        static_cast<uint32_t>(m_currentRuntime.bufferWidth > 0 ? m_currentRuntime.bufferWidth : m_display.width);
    const uint32_t bufferHeight =
        static_cast<uint32_t>(m_currentRuntime.bufferHeight > 0 ? m_currentRuntime.bufferHeight : m_display.height);
    const uint32_t format = srgb != 0 ? platform::gpu::kFormatB8G8R8A8UnormSrgb : platform::gpu::kFormatB8G8R8A8Unorm;
    if (const platform::HResult hr =
            m_swapChain->ResizeBuffers(static_cast<uint32_t>(m_display.bufferCount), bufferWidth, bufferHeight, format,
                                       m_currentRuntime.swapChainFlags);
        platform::FAILED(hr)) {
        ReportError(hr, "resizing the back buffers");
        return false;
    }
    if (!CreateColorTargets(bufferWidth, bufferHeight, srgb)) return false;
    m_display.srgb = srgb;
    return true;
}

void CGraphicsDevice::ReleaseDisplayTargets() {
    for (CRenderTarget** t : {&m_offscreenTarget, &m_depthTarget, &m_backBufferTarget}) {
        if (*t != nullptr) (*t)->Release();
        *t = nullptr;
    }
    m_colorTarget = nullptr;
}

// --- frame bracket --------------------------------------------------------------------------

bool CGraphicsDevice::BeginFrame(uint8_t clearFlags, uint32_t clearColor, float clearDepth, uint8_t clearStencil) {
    if (m_buffer == nullptr) return false;
    if (RunsOnAdoptedTargets() && !AdoptBoundTargets()) return false;
    CRenderTarget* colour = ColorTarget();
    if (colour == nullptr) return false;
    RenderTargetSet* set = PushRenderTargetSet(&colour, DepthTarget(), 1);
    if (set == nullptr) return false;
    set->viewports[0][0] = set->viewports[0][1] = 0;
    set->viewports[0][2] = static_cast<int32_t>(set->referenceTarget->width);
    set->viewports[0][3] = static_cast<int32_t>(set->referenceTarget->height);
    std::memcpy(set->scissors[0], set->viewports[0], sizeof(int32_t) * 4);
    set->viewportCount = 1;
    const uint32_t words[3] = {MakeCommandWord(E_GraphicsCommand::BeginFrame, clearFlags | static_cast<uint32_t>(clearStencil) << 8),
                               clearColor, std::bit_cast<uint32_t>(clearDepth)};
    Write(words, 3);
    m_replayThreadId = platform::os::GetCurrentThreadId();
    return true;
}

void CGraphicsDevice::EndRecordedFrame(uint32_t popFlags) {
    DrawPlatformInfo();
    BlitToBackBuffer();
    DropRenderTargetSet();
    if (m_replayContext != nullptr) {
        m_lastDrawCount = m_replayContext->LastDrawCount();
        m_lastBatchFlushes = m_replayContext->LastBatchFlushCount();
        m_lastDispatchCount = m_replayContext->LastDispatchCount();
    }
    m_lastFlushCount = m_flushCount;
    m_lastWrapCount = m_wrapCount;
    m_lastRingFullWaits = m_ringFullWaits;
    m_flushCount = m_wrapCount = m_ringFullWaits = 0;
    const uint32_t words[2] = {MakeCommandWord(E_GraphicsCommand::EndFrame, 0), popFlags};
    Write(words, 2);
    // The recorder forgets its cached bindings: the next frame records them again.
    for (uint32_t stage = 0; stage < kShaderStageCount; ++stage) {
        for (uint32_t slot = 0; slot < 16; ++slot) {
            m_cachedViews[stage][slot] = nullptr;
            m_cachedSamplers[stage][slot] = ~uint64_t{0};
            m_boundTextures[stage][slot] = nullptr;
        }
    }
    // A deferred replay context forgets its programs at the frame's end (its list is
    // closed), so the mirrors forget them too and the next frame binds them again.
    if (m_streamConfig.replayOnImmediate == 0) {
        for (CShaderProgram*& program : m_shaders) program = nullptr;
        ForgetRecordedBuffers();
    }
    FlushCommands(true);
    ++m_framesEnded;
    m_lastEndFrameFlag = popFlags;
}

void CGraphicsDevice::Present(const PresentParams* params) {
    const int64_t t0 = GetTimeCounter();
    if (m_buffer != nullptr) {
        FlushCommands(true);
        uint64_t waited = 0;
        ExecutePending(static_cast<int32_t>(m_pendingCount), true, &waited);
        m_waitFinishTicks = waited;
        m_lastCommandLists = m_commandListsThisFrame;
        m_streamBytesUsed = static_cast<uint64_t>(m_streamConfig.commandBufferBytes) * m_lastWrapCount +
                            static_cast<uint64_t>(m_writeCursor - m_buffer) * 4;
        m_streamBytesPeak = std::max(m_streamBytesPeak, m_streamBytesUsed);
        ResetCommandStream(0);
    }
    const PresentParams& p = params != nullptr ? *params : m_createParams.presentParams;
    if (m_gpuDevice != nullptr) {
        platform::gpu::IGpuContext* immediate = nullptr;
        m_gpuDevice->GetImmediateContext(&immediate);
        if (m_contextLock != nullptr) m_contextLock->Enter();
        immediate->Flush();
        platform::HResult hr = platform::S_OK;
        if (p.enabled != 0 && p.swapChain != nullptr) {
            hr = p.swapChain->Present(0, 0);
        } else if (m_swapChain != nullptr) {
            constexpr uint32_t kPresentTest = 0x1;
            hr = p.enabled != 0 ? m_swapChain->Present(0, kPresentTest)
                                : m_swapChain->Present(static_cast<uint32_t>(m_display.presentInterval), 0);
        }
        if (m_contextLock != nullptr) m_contextLock->Leave();
        immediate->Release();
        if (platform::FAILED(hr)) ReportError(hr, "presenting");
    }
    const int64_t now = GetTimeCounter();
    m_presentTicks = now - t0;
    m_cpuFrameMs = m_lastPresentTime != 0
                       ? static_cast<float>(t0 - m_lastPresentTime) * 1000.0f / static_cast<float>(frame_cycle_detail::Frequency())
                       : 0.0f;
    m_lastPresentTime = now;
}

// --- GPU timing -------------------------------------------------------------------------------

void CGraphicsDevice::OnExecuteFrameBegin() {
    if (m_frameQueries == nullptr || m_gpuDevice == nullptr) return;
    platform::gpu::IGpuContext* immediate = nullptr;
    m_gpuDevice->GetImmediateContext(&immediate);
    immediate->Begin(FrameQuery(m_tripleIndex, 2));
    immediate->End(FrameQuery(m_tripleIndex, 0));
    immediate->Release();
}

void CGraphicsDevice::OnExecuteFrameEnd() { ReadFrameTimings(); }

void CGraphicsDevice::ReadFrameTimings() {
    if (m_frameQueries == nullptr || m_gpuDevice == nullptr || m_frameQueryFrames == 0) return;
    platform::gpu::IGpuContext* immediate = nullptr;
    m_gpuDevice->GetImmediateContext(&immediate);
    immediate->End(FrameQuery(m_tripleIndex, 1));
    immediate->End(FrameQuery(m_tripleIndex, 2));
    m_tripleIndex = (m_tripleIndex + 1) % m_frameQueryFrames;
    // The triple now at tripleIndex is the oldest in flight; a triple never used has no
    // result to wait for.
    platform::gpu::GpuQuery* disjointQuery = FrameQuery(m_tripleIndex, 2);
    platform::gpu::TimestampDisjoint disjoint{1, 1};
    bool haveDisjoint = false;
    if (immediate->GetData(disjointQuery, nullptr, 0, 0) != platform::S_FALSE || m_framesPresented >= m_frameQueryFrames) {
        haveDisjoint = platform::SUCCEEDED(
                           frame_cycle_detail::WaitData(immediate, disjointQuery, &disjoint, sizeof disjoint)) &&
                       disjoint.frequency != 0;
    }
    if (haveDisjoint && disjoint.disjoint == 0) {
        uint64_t begin = 0, end = 0;
        frame_cycle_detail::WaitData(immediate, FrameQuery(m_tripleIndex, 0), &begin, 8);
        frame_cycle_detail::WaitData(immediate, FrameQuery(m_tripleIndex, 1), &end, 8);
        m_gpuFrameMs = static_cast<float>(static_cast<double>(end - begin) * 1000.0 / static_cast<double>(disjoint.frequency));
    }
    // The device's own timestamp pool of the new frame.
    const uint32_t n = m_resourceConfig.timestampQueriesPerFrame;
    SetTimestampFrame((TimestampFrame() + 1) % m_frameQueryFrames);
    const uint32_t frame = TimestampFrame();
    for (uint32_t i = 0; i < n && m_timestampWritten.size() >= (frame + 1) * n; ++i) {
        uint64_t value = 0;
        if (m_timestampWritten[frame * n + i] != 0) {
            if (haveDisjoint && disjoint.disjoint == 0) frame_cycle_detail::WaitData(immediate, TimestampQuery(frame, i), &value, 8);
            m_timestampWritten[frame * n + i] = 0;
        }
        m_timestampResults[i] = value;
    }
    m_timestampFrequency = haveDisjoint ? disjoint.frequency : 1;
    const uint32_t m = m_resourceConfig.pipelineStatisticsQueriesPerFrame;
    for (uint32_t i = 0; i < m && m_statisticsState.size() >= (frame + 1) * m; ++i) {
        platform::gpu::PipelineStatistics value;
        if (m_statisticsState[frame * m + i] == 2) {
            frame_cycle_detail::WaitData(immediate, StatisticsQuery(frame, i), &value, sizeof value);
        }
        m_statisticsState[frame * m + i] = 0;
        m_statisticsResults[i] = value;
    }
    // The fences of the new frame's pool are done with: their count restarts.
    if (m_fenceCounts != nullptr) {
        const uint32_t handed = std::min(m_fenceCounts[frame], m_streamConfig.fencesPerFrame);
        for (uint32_t i = 0; i < handed; ++i) {
            uint32_t done = 0;
            immediate->GetData(m_fenceQueries[frame * m_streamConfig.fencesPerFrame + i], &done, 4, 0);
        }
        m_fenceCounts[frame] = 0;
    }
    ++m_framesPresented;
    immediate->Release();
}

bool CGraphicsDevice::WriteTimestamp(uint32_t index) {
    const uint32_t n = m_resourceConfig.timestampQueriesPerFrame;
    const uint32_t frame = TimestampFrame();
    if (index >= n || m_timestampWritten.size() < (frame + 1) * n || m_timestampWritten[frame * n + index] != 0) {
        return false;
    }
    platform::gpu::GpuQuery* query = TimestampQuery(frame, index);
    if (query == nullptr) return false;
    if (m_streamConfig.replayOnImmediate != 0) {
        const uint64_t q = reinterpret_cast<uint64_t>(query);
        const uint32_t words[3] = {MakeCommandWord(EndTimestampQuery, 0), static_cast<uint32_t>(q),
                                   static_cast<uint32_t>(q >> 32)};
        Write(words, 3);
    } else {
        FlushCommands(true);
        if (AppendPending(E_PendingKind::TimestampEnd, reinterpret_cast<uint64_t>(query)) == nullptr) return false;
    }
    m_timestampWritten[frame * n + index] = 1;
    return true;
}

bool CGraphicsDevice::RecordQueryBracket(platform::gpu::GpuQuery* query, bool end) {
    if (m_streamConfig.replayOnImmediate != 0) {
        const uint64_t q = reinterpret_cast<uint64_t>(query);
        const uint32_t words[3] = {MakeCommandWord(QueryBracket, end ? 0x8000u : 0u), static_cast<uint32_t>(q),
                                   static_cast<uint32_t>(q >> 32)};
        Write(words, 3);
        return true;
    }
    FlushCommands(true);
    return AppendPending(end ? E_PendingKind::StatisticsEnd : E_PendingKind::StatisticsBegin,
                         reinterpret_cast<uint64_t>(query)) != nullptr;
}

bool CGraphicsDevice::StatisticsBracket(uint32_t index, bool end) {
    const uint32_t n = m_resourceConfig.pipelineStatisticsQueriesPerFrame;
    const uint32_t frame = TimestampFrame();
    platform::gpu::GpuQuery* query = StatisticsQuery(frame, index);
    // A begin needs an idle query, an end a begun one.
    if (query == nullptr || m_statisticsState.size() < (frame + 1) * n ||
        m_statisticsState[frame * n + index] != (end ? 1 : 0)) {
        return false;
    }
    if (!RecordQueryBracket(query, end)) return false;
    m_statisticsState[frame * n + index] = end ? 2 : 1;
    return true;
}

bool CGraphicsDevice::BeginPipelineStatistics(uint32_t index) { return StatisticsBracket(index, false); }

bool CGraphicsDevice::EndPipelineStatistics(uint32_t index) { return StatisticsBracket(index, true); }

bool CGraphicsDevice::GetPipelineStatistics(uint32_t index, platform::gpu::PipelineStatistics* out) const {
    if (out == nullptr || index >= m_statisticsResults.size()) return false;
    *out = m_statisticsResults[index];
    return true;
}

uint64_t CGraphicsDevice::GetTimestamp(uint32_t index) const {
    return index < m_timestampResults.size() ? m_timestampResults[index] : 0;
}

// --- screen pass and screen primitives ---------------------------------------------------------

bool CGraphicsDevice::PushPipelineState() {
    if (m_screenPassActive) return false;
    m_screenPassSaved.depthEnable = m_state.depthEnable;
    m_screenPassSaved.cullMode = m_state.cullMode;
    m_screenPassSaved.clipPlaneMask = m_state.clipPlaneMask;
    m_state.depthEnable = 0;
    m_state.cullMode = 1;
    m_state.clipPlaneMask = 0;
    m_shaders[static_cast<uint32_t>(EShaderStage::Vertex)] = nullptr;
    m_shaders[static_cast<uint32_t>(EShaderStage::Pixel)] = nullptr;
    Write(MakeCommandWord(E_GraphicsCommand::BeginScreenPass, 0));
    m_screenPassActive = true;
    return true;
}

void CGraphicsDevice::PopPipelineState() {
    if (!m_screenPassActive) return;
    m_state.depthEnable = m_screenPassSaved.depthEnable;
    m_state.cullMode = m_screenPassSaved.cullMode;
    m_state.clipPlaneMask = m_screenPassSaved.clipPlaneMask;
    m_screenPassActive = false;
    m_shaders[static_cast<uint32_t>(EShaderStage::Vertex)] = nullptr;
    m_shaders[static_cast<uint32_t>(EShaderStage::Pixel)] = nullptr;
    Write(MakeCommandWord(E_GraphicsCommand::EndScreenPass, 0));
}

void CGraphicsDevice::SelectBuiltinPixelShader(int32_t index, CShaderProgram* program) {
    if (index < 0 || index > 9) return;
    if (m_state.builtinPixelShaderIndex == index && m_pixelShaderOverride == program) return;
    m_state.builtinPixelShaderIndex = index;
    m_pixelShaderOverride = program;
    const uint64_t p = reinterpret_cast<uint64_t>(program);
    const uint32_t words[3] = {MakeCommandWord(E_GraphicsCommand::SelectBuiltinPixelShader, static_cast<uint32_t>(index)),
                               static_cast<uint32_t>(p), static_cast<uint32_t>(p >> 32)};
    Write(words, 3);
}

void CGraphicsDevice::SetDefaultRenderState() {
    SetBlendEnable(0, 1);
    SetBlendFunctionAll(0x554400u);
    SetAlphaTestEnableState(false);
    RecordPairStateCommand(4, 100);
    SetDepthEnableState(true);
    SetDepthFuncState(3);
    SetStencilEnableState(false);
    SetFillModeState(3);
    SetCullModeState(1);
    RecordStateChangeIfNeeded(0, true, 1);
    SetDepthWriteEnableState(true);
    SelectBuiltinPixelShader(4, nullptr);
}

void CGraphicsDevice::DrawScreenQuad(const float rect[4], const float uv[4], uint32_t colour, float z) {
    uint32_t words[11] = {MakeCommandWord(E_GraphicsCommand::AddRect, 0)};
    for (int k = 0; k < 4; ++k) {
        words[1 + k] = std::bit_cast<uint32_t>(rect[k]);
        words[5 + k] = std::bit_cast<uint32_t>(uv[k]);
    }
    words[9] = colour;
    words[10] = std::bit_cast<uint32_t>(z);
    Write(words, 11);
    RecordLargeCommand();
}

void CGraphicsDevice::DrawScreenQuadInt(const int32_t rect[4], const float uv[4], uint32_t colour, float z) {
    const float r[4] = {static_cast<float>(rect[0]), static_cast<float>(rect[1]), static_cast<float>(rect[2]),
                        static_cast<float>(rect[3])};
    DrawScreenQuad(r, uv, colour, z);
}

void CGraphicsDevice::DrawQuadCorners(const float corners[8], const float uv[8], const uint32_t colours[4], float z) {
    uint32_t words[22] = {MakeCommandWord(E_GraphicsCommand::AddQuadColors, 0)};
    for (int k = 0; k < 8; ++k) {
        words[1 + k] = std::bit_cast<uint32_t>(corners[k]);
        words[9 + k] = std::bit_cast<uint32_t>(uv[k]);
    }
    for (int k = 0; k < 4; ++k) words[17 + k] = colours[k];
    words[21] = std::bit_cast<uint32_t>(z);
    Write(words, 22);
    RecordLargeCommand();
}

void CGraphicsDevice::DrawQuadCornersInt(const int32_t corners[8], const float uv[8], const uint32_t colours[4],
                                         float z) {
    float c[8];
    for (int k = 0; k < 8; ++k) c[k] = static_cast<float>(corners[k]);
    DrawQuadCorners(c, uv, colours, z);
}

// --- final blit and overlay ---------------------------------------------------------------------

void CGraphicsDevice::BlitToBackBuffer() {
    if (m_offscreenTarget == nullptr || m_colorTarget != m_offscreenTarget || m_backBufferTarget == nullptr) return;
    if (!PushRenderTargets(&m_backBufferTarget, 1, 1, 0, 0)) return;
    if (PushPipelineState()) {
        if (m_state.blendEnable[0] != 0) SetBlendEnable(0, 0);
        if (m_state.alphaTestEnable != 0) SetAlphaTestEnableState(false);
    }
    const float W = static_cast<float>(m_currentRuntime.bufferWidth > 0 ? m_currentRuntime.bufferWidth : m_display.width);
    const float H = static_cast<float>(m_currentRuntime.bufferHeight > 0 ? m_currentRuntime.bufferHeight : m_display.height);
    const float a = static_cast<float>(m_display.width) / static_cast<float>(m_display.height);
    float x0, x1, y0, y1;
    if (W / H < a) {
        x0 = 0;
        x1 = W;
        y0 = (H - W / a) * 0.5f;
        y1 = y0 + W / a;
    } else {
        y0 = 0;
        y1 = H;
        x0 = (W - H * a) * 0.5f;
        x1 = x0 + H * a;
    }
    const float whole[4] = {0, 0, 1, 1};
    if (m_clearBorders != 0) {
        SelectBuiltinPixelShader(0, nullptr);
        const int32_t w = static_cast<int32_t>(W), h = static_cast<int32_t>(H);
        if (W / H < a) {
            const int32_t top[4] = {0, 0, w, static_cast<int32_t>(std::ceil(y0))};
            const int32_t bottom[4] = {0, static_cast<int32_t>(std::floor(y1)), w, h};
            DrawScreenQuadInt(top, whole, 0, 0.0f);
            DrawScreenQuadInt(bottom, whole, 0, 0.0f);
        } else {
            const int32_t left[4] = {0, 0, static_cast<int32_t>(std::ceil(x0)), h};
            const int32_t right[4] = {static_cast<int32_t>(std::floor(x1)), 0, w, h};
            DrawScreenQuadInt(left, whole, 0, 0.0f);
            DrawScreenQuadInt(right, whole, 0, 0.0f);
        }
    }
    // The gamma program as entry 5: the window gets the gamma curve, full screen none.
    CShaderProgram* gammaProgram = m_builtinPixelShaders[9];
    SelectBuiltinPixelShader(5, gammaProgram);
    if (gammaProgram != nullptr) {
        const float gamma = m_currentRuntime.windowed != 0 ? m_gamma : 1.0f;
        if (const uint32_t handle = gammaProgram->FindConstant("gamma"); handle != 0) {
            RecordWriteConstants(EShaderStage::Pixel, handle, &gamma, 1);
        }
    }
    STextureSlot offscreen;
    offscreen.resource = m_offscreenTarget->texture;
    offscreen.view = m_offscreenTarget->shaderView;
    RecordBindTextureCommand(4, 0, &offscreen);
    const float rect[4] = {x0, y0, x1, y1};
    DrawScreenQuad(rect, whole, 0xFFFFFFFFu, 0.0f);
    PopPipelineState();
    PopRenderTargets(0);
}

void CGraphicsDevice::DrawPlatformInfo() {
    if (m_textConsole == nullptr) return;
    CDebugTextConsole& con = *m_textConsole;
    const int64_t now = GetTimeCounter();
    const int64_t elapsed = now - m_lastOverlayTime;
    m_lastOverlayTime = now;
    int32_t draws = m_lastDrawCount, batchFlushes = m_lastBatchFlushes, dispatches = m_lastDispatchCount;
    for (CGraphicsContext* c = NextContext(); c != nullptr; c = c->NextContext()) {
        draws += c->LastDrawCount();
        batchFlushes += c->LastBatchFlushCount();
        dispatches += c->LastDispatchCount();
    }
    const SRenderState saved = m_state;
    SetStencilEnableState(false);
    SetAlphaTestEnableState(true);
    RecordPairStateCommand(4, 100);
    SetBlendEnable(0, 1);
    SetBlendFunctionAll(0x554400u);
    RecordStateChangeIfNeeded(0, true, 1);
    SetScissorEnableState(false);
    SetDepthBiasEnableState(false);
    SelectBuiltinPixelShader(4, nullptr);
    if (PushPipelineState()) {
        con.SetColor(0xAF2FAF2Fu).Print("-- JXGL For DX11(x64)[");
        con.SetColor(0xAF5FAFAFu).Printf("R%s", "2.8.0");
        con.SetColor(0xAF2FAF2Fu).Print(":");
        con.SetColor(0xAF5FAFAFu).Printf("%s", "RTL");
        con.SetColor(0xAF2FAF2Fu).Print("] CS[");
        con.SetColor(0xAF5FAFAFu).Printf("%s", m_display.srgb == 1 ? "sRGB" : "Linear");
        con.SetColor(0xAF2FAF2Fu).PrintLine("] --");
        con.SetColor(0xAFFFFFFFu);
        const int64_t frequency = frame_cycle_detail::Frequency();
        if (m_overlayLevel > 0) {
            con.Printf("PU CLCK %6d(%6d)\n", static_cast<int32_t>(elapsed - m_presentTicks), static_cast<int32_t>(elapsed));
            con.Printf("V  WAIT %6d\n", static_cast<int32_t>(m_presentTicks));
            const double e = elapsed != 0 ? static_cast<double>(elapsed) : 1.0;
            const double busy = elapsed - m_presentTicks != 0 ? static_cast<double>(elapsed - m_presentTicks) : 1.0;
            con.Printf("FPS     %2.2f(%4.2f)\n", static_cast<double>(frequency) / e, static_cast<double>(frequency) / busy);
            con.Printf("DRAW CALL 2D[%d] 3D[%d]\n", batchFlushes, draws);
            con.Printf("DISPATCH %d\n", dispatches);
        }
        if (m_overlayLevel > 1) {
            con.SetColor(0xAF5FAFAFu);
            con.Printf("-- JXGL PLATFORM INFO --\n");
            con.Printf("CPU TIME %.3fms\n", static_cast<double>(m_cpuFrameMs));
            con.Printf("GPU TIME %.3fms\n", static_cast<double>(m_gpuFrameMs));
            con.Print("Approximate Video Memory Usage:\n");
            static const char* const kLabels[kMemoryCounterCount] = {
                " S_Texture    : %10llu\n", " D_Texture    : %10llu\n", " S_Buffer     : %10llu\n",
                " D_Buffer     : %10llu\n", " Shader       : %10llu\n"};
            for (uint32_t i = 0; i < kMemoryCounterCount; ++i) {
                con.Printf(kLabels[i], static_cast<unsigned long long>(m_resources.Get(static_cast<E_MemoryCounter>(i))));
            }
            if (m_showListInfo != 0) {
                const double total = m_streamConfig.commandBufferBytes != 0 ? m_streamConfig.commandBufferBytes : 1;
                con.Printf("Synergistic List Info:\n");
                con.Printf(" Usage        : %d (%.1f%%)\n", static_cast<int32_t>(m_streamBytesUsed),
                           static_cast<double>(m_streamBytesUsed) * 100.0 / total);
                con.Printf(" Usage Peak   : %d (%.1f%%)\n", static_cast<int32_t>(m_streamBytesPeak),
                           static_cast<double>(m_streamBytesPeak) * 100.0 / total);
                con.Printf(" Flush Count  : %d\n", static_cast<int32_t>(m_lastFlushCount));
                con.Printf(" Wait Finish  : %.3fms\n",
                           static_cast<double>(m_waitFinishTicks) * 1000.0 / static_cast<double>(frequency));
                con.Printf(" Wait Enq     : %d\n", static_cast<int32_t>(m_lastRingFullWaits));
                con.Printf("Display List Info:\n");
                con.Printf(" Command List : %d\n", static_cast<int32_t>(m_lastCommandLists));
            }
            con.Printf("Number of State Objects:\n");
            const char* const labels[4] = {" Sampler      : %d\n", " Rasterizer   : %d\n", " Blend        : %d\n",
                                           " DepthStencil : %d\n"};
            for (uint32_t k = 0; k < 4; ++k) {
                con.Printf(labels[k], m_replayContext != nullptr ? static_cast<int32_t>(m_replayContext->CachedStateCount(k)) : 0);
            }
        }
        CallOverlayHook(m_overlayHook, &con);
        PopPipelineState();
    }
    // Record the saved state back, each item only where it changed.
    SetStencilEnableState(saved.stencilEnable != 0);
    SetAlphaTestEnableState(saved.alphaTestEnable != 0);
    RecordPairStateCommand(saved.alphaFunc, saved.alphaRef);
    SetBlendEnable(0, saved.blendEnable[0]);
    if ((m_state.blendWord[0] & 0x7FFFFFFFu) != (saved.blendWord[0] & 0x7FFFFFFFu)) {
        SetBlendFunctionAll(saved.blendWord[0] & 0x7FFFFFFFu);
    }
    RecordStateChangeIfNeeded(0, saved.colorWriteRGB[0] == 7, saved.colorWriteAlpha[0]);
    SetScissorEnableState(saved.scissorEnable != 0);
    SetDepthBiasEnableState(saved.depthBiasEnable != 0);
    SelectBuiltinPixelShader(saved.builtinPixelShaderIndex, m_pixelShaderOverride);
}

} // namespace jxgl
