// The recording layer: command buffer, segment ring, dispatcher thread, pending list,
// stream markers and fences.

#include "engine/gfx/device/recording/recording_context.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "platform/base/log.h"
#include "platform/gpu/gpu_device.h"
#include "platform/os/sync/semaphore.h"
#include "platform/os/thread/thread.h"

#include <cstdio>
#include <cstring>
#include <thread>

namespace jxgl {

namespace recording_context_detail {

constexpr SAllocTag kDeviceTag{5, 0, nullptr};
constexpr uint32_t kSemaphoreMaximum = 1024;

void SpinWait() { std::this_thread::yield(); }

} // namespace recording_context_detail

using recording_context_detail::kDeviceTag;
using recording_context_detail::SpinWait;

CRecordingContext::CRecordingContext() = default;

CRecordingContext::~CRecordingContext() { CRecordingContext::ReleaseResources(); }

bool CRecordingContext::Init(const ContextConfig& config, IMemoryAllocator* allocator, CLockObject* lock) {
    // The recording layer never makes state objects: its own caches are empty.
    ContextConfig own{config.stackDepth, 0, 0, 0, 0};
    if (!CGraphicsContext::Init(own, allocator, lock)) return false;
    m_fullConfig = config;
    return true;
}

CGraphicsContext* CRecordingContext::CreateReplayContext(const ContextResourceConfig& config) {
    if (m_gpuDevice == nullptr || m_device == nullptr) return nullptr;
    // The replay context is reached through this layer's AllocConstantShadow, not the chain.
    CGraphicsContext* replay = m_device->CreateGraphicsContext(m_fullConfig, config, true);
    if (replay != nullptr && m_streamConfig.replayOnImmediate != 0) {
        platform::gpu::IGpuContext* immediate = nullptr;
        m_gpuDevice->GetImmediateContext(&immediate);
        replay->AttachGpuContext(immediate, m_gpuDevice);
        immediate->Release();
    }
    return replay;
}

bool CRecordingContext::CreateResources(const ContextResourceConfig& config, CGraphicsDevice* device,
                                        uint32_t frameCount) {
    ContextResourceConfig own = config;
    own.batchVertexCapacity = 0;
    if (!CGraphicsContext::CreateResources(own, device, frameCount)) return false;
    m_streamConfig = config;
    if (m_allocator == nullptr || config.ringSize == 0 || config.commandBufferBytes < 64 ||
        config.lowWaterBytes >= config.commandBufferBytes) {
        platform::Log(platform::LogLevel::Error, "graphics device: command stream configuration refused");
        return false;
    }
    m_buffer = static_cast<uint32_t*>(m_allocator->AllocateAligned(config.commandBufferBytes, 16, kDeviceTag));
    m_ring = static_cast<RingEntry*>(m_allocator->AllocateZeroed(sizeof(RingEntry) * config.ringSize, kDeviceTag));
    m_pending = static_cast<PendingEntry*>(
        m_allocator->AllocateZeroed(sizeof(PendingEntry) * (config.pendingCapacity + 1), kDeviceTag));
    if (m_buffer == nullptr || m_ring == nullptr || m_pending == nullptr) return false;
    m_ringSize = config.ringSize;
    m_pendingCapacity = config.pendingCapacity;
    m_pendingCount = m_pendingExecuted = 0;
    m_bufferEnd = m_buffer + config.commandBufferBytes / 4;

    if (config.fencesPerFrame != 0 && frameCount != 0 && m_gpuDevice != nullptr) {
        const uint64_t fences = static_cast<uint64_t>(config.fencesPerFrame) * frameCount;
        m_fenceQueries = static_cast<platform::gpu::GpuQuery**>(
            m_allocator->AllocateZeroed(sizeof(void*) * fences, kDeviceTag));
        m_fenceMarkers = static_cast<uint64_t*>(m_allocator->AllocateZeroed(sizeof(uint64_t) * fences, kDeviceTag));
        m_fenceCounts = static_cast<uint32_t*>(m_allocator->AllocateZeroed(sizeof(uint32_t) * frameCount, kDeviceTag));
        if (m_fenceQueries == nullptr || m_fenceMarkers == nullptr || m_fenceCounts == nullptr) return false;
        for (uint32_t f = 0; f < frameCount; ++f) {
            for (uint32_t i = 0; i < config.fencesPerFrame; ++i) {
                platform::gpu::GpuQuery*& q = m_fenceQueries[f * config.fencesPerFrame + i];
                if (platform::FAILED(m_gpuDevice->CreateQuery(platform::gpu::QueryType::Event, &q))) return false;
                char name[48];
                std::snprintf(name, sizeof name, "DLFence[%u][%u]", f, i);
                q->SetDebugName(name);
            }
        }
    }

    m_semaphore = platform::os::Semaphore::Create(0, recording_context_detail::kSemaphoreMaximum);
    if (m_semaphore == nullptr) return false;
    platform::os::ThreadDef def;
    def.entry = [this] { return DispatcherMain(); };
    def.stackSize = config.dispatcherStackBytes;
    def.priorityIndex = static_cast<int>(config.dispatcherPriority);
    def.name = "SynergisticDispatcherTask";
    m_dispatcher = platform::os::Thread::Create(std::move(def));
    if (m_dispatcher == nullptr) return false;
    m_dispatcher->Start();

    ContextResourceConfig replayConfig = config;
    replayConfig.timestampQueriesPerFrame = 0;
    replayConfig.pipelineStatisticsQueriesPerFrame = 0;
    m_replayContext = CreateReplayContext(replayConfig);
    if (m_replayContext == nullptr) return false;
    m_bytesUsed = 0;
    ResetCommandStream(0);
    return true;
}

void CRecordingContext::StopDispatcher() {
    if (m_dispatcher == nullptr) return;
    // Let every queued segment finish, then wake the thread with the ring empty: the stop signal.
    m_dispatcherPaused.store(false, std::memory_order_release);
    while (m_ringRead.load(std::memory_order_acquire) != m_ringWrite.load(std::memory_order_acquire)) SpinWait();
    m_semaphore->Release(1);
    m_dispatcher->Join();
    m_dispatcher.reset();
}

void CRecordingContext::ReleaseResources() {
    StopDispatcher();
    CollectRetired();
    m_semaphore.reset();
    if (m_replayContext != nullptr) {
        m_replayContext->Release();
        m_replayContext = nullptr;
    }
    if (m_pending != nullptr) {
        for (uint32_t i = 0; i < m_pendingCount; ++i) {
            const uint64_t payload = m_pending[i].payload.load(std::memory_order_acquire);
            if (m_pending[i].kind == E_PendingKind::CommandList && payload != 0 && payload != kPendingNothing) {
                reinterpret_cast<platform::gpu::GpuCommandList*>(payload)->Release();
            }
        }
    }
    if (m_allocator != nullptr) {
        m_allocator->Free(m_pending);
        m_allocator->Free(m_buffer);
        m_allocator->Free(m_ring);
    }
    m_pending = nullptr;
    m_buffer = m_bufferEnd = m_writeCursor = m_segmentStart = m_listStart = nullptr;
    m_ring = nullptr;
    m_ringWrite.store(0);
    m_ringRead.store(0);
    m_pendingCount = m_pendingExecuted = 0;
    if (m_fenceQueries != nullptr) {
        const uint64_t fences = static_cast<uint64_t>(m_streamConfig.fencesPerFrame) * m_frameCount;
        for (uint64_t i = 0; i < fences; ++i) platform::gpu::SafeRelease(m_fenceQueries[i]);
        m_allocator->Free(m_fenceQueries);
        m_allocator->Free(m_fenceMarkers);
        m_allocator->Free(m_fenceCounts);
    }
    m_fenceQueries = nullptr;
    m_fenceMarkers = nullptr;
    m_fenceCounts = nullptr;
    CGraphicsContext::ReleaseResources();
}

bool CRecordingContext::AllocConstantShadow(uint32_t stage, uint32_t slot, uint32_t keepBytes, uint32_t newSize) {
    // The device's own shadows mirror what recorders write; the replay context's are the
    // ones uploaded. The dispatcher may be copying into the replay context's shadow, so
    // the replay side grows only once everything recorded has been replayed.
    if (!CGraphicsContext::AllocConstantShadow(stage, slot, keepBytes, newSize)) return false;
    if (m_replayContext == nullptr) return true;
    if (m_dispatcher != nullptr && m_buffer != nullptr) WaitStreamMarker(InsertStreamMarker());
    return m_replayContext->AllocConstantShadow(stage, slot, keepBytes, newSize);
}

// --- recording --------------------------------------------------------------------------

bool CRecordingContext::HasRoomFor(uint32_t words) const {
    if (m_writeCursor == nullptr) return false;
    const uint64_t left = static_cast<uint64_t>(m_bufferEnd - m_writeCursor) * 4;
    return left >= static_cast<uint64_t>(words) * 4 + m_streamConfig.lowWaterBytes;
}

void CRecordingContext::Write(const uint32_t* words, uint32_t count) {
    // Every recorder keeps the low-water rule through here: a command that would pass the
    // mark first hands the stream over.
    if (!HasRoomFor(count) && !EnsureRoom(count)) {
        platform::Log(platform::LogLevel::Error, "graphics device: command does not fit the stream; dropped");
        return;
    }
    WriteRaw(words, count);
}

void CRecordingContext::WriteRaw(const uint32_t* words, uint32_t count) {
    if (m_writeCursor == nullptr || static_cast<uint64_t>(m_bufferEnd - m_writeCursor) < count) {
        // Only reachable when a caller broke the low-water rule; dropping beats corrupting.
        platform::Log(platform::LogLevel::Error, "graphics device: command buffer overflow; command dropped");
        return;
    }
    std::memcpy(m_writeCursor, words, static_cast<size_t>(count) * 4);
    m_writeCursor += count;
}

bool CRecordingContext::RecordCommand(const uint32_t* words, uint32_t count) {
    if (m_writeCursor == nullptr) return false;
    if (static_cast<uint64_t>(count) * 4 > m_streamConfig.lowWaterBytes) {
        platform::Log(platform::LogLevel::Warning, "graphics device: command longer than the low-water margin refused");
        return false;
    }
    if (!EnsureRoom(count)) return false;
    WriteRaw(words, count);
    return true;
}

bool CRecordingContext::EnsureRoom(uint32_t words) {
    if (m_writeCursor == nullptr) return false;
    if (HasRoomFor(words)) return true;
    // Too little room before the low-water mark: hand over as at low water, which restarts
    // the buffer once everything in it has been replayed.
    m_forceLowWater = true;
    FlushCommands(false);
    m_forceLowWater = false;
    return HasRoomFor(words);
}

PendingEntry* CRecordingContext::AppendPending(E_PendingKind kind, uint64_t payload) {
    if (m_pending == nullptr || m_pendingCount >= m_pendingCapacity) return nullptr;
    PendingEntry& e = m_pending[m_pendingCount++];
    e.kind = kind;
    e.payload.store(payload, std::memory_order_release);
    return &e;
}

void CRecordingContext::FlushCommands(bool closeList) {
    if (m_buffer == nullptr) return;
    const uint64_t left = static_cast<uint64_t>(m_bufferEnd - m_writeCursor) * 4;
    const bool lowWater = left < m_streamConfig.lowWaterBytes || m_forceLowWater;
    if (!lowWater) {
        if (m_writeCursor == m_segmentStart && (!closeList || m_segmentStart == m_listStart)) return;
        // A list holding only its opening word has nothing to close (the stream's first list
        // has no opening word, so its first one-word command is not mistaken for one).
        if (closeList && m_writeCursor == m_listStart + 1 && CommandOpcode(*m_listStart) == BeginCommandList) return;
    }
    // A full pending list cannot take the entry that closes a list: keep the list open.
    if (closeList && m_pendingCount >= m_pendingCapacity) {
        platform::Log(platform::LogLevel::Warning, "graphics device: pending list full; command list left open");
        closeList = false;
        if (m_writeCursor == m_segmentStart) return;
    }
    while (m_ringWrite.load(std::memory_order_relaxed) - m_ringRead.load(std::memory_order_acquire) >= m_ringSize) {
        ++m_ringFullWaits;
        SpinWait();
    }
    if (m_segmentStart == m_listStart) ++m_commandListsThisFrame;

    uint64_t lowWaterMarker = 0;
    if (lowWater) {
        lowWaterMarker = InsertStreamMarker();
        if (m_pendingCount < m_pendingCapacity) closeList = true;
    }

    const uint32_t index = m_ringWrite.load(std::memory_order_relaxed);
    RingEntry& entry = m_ring[index % m_ringSize];
    entry.begin = m_segmentStart;
    entry.end = m_writeCursor;
    entry.replayContext = m_replayContext;
    entry.payloadSlot = nullptr;
    if (closeList) entry.payloadSlot = &AppendPending(E_PendingKind::CommandList, 0)->payload;
    m_ringWrite.store(index + 1, std::memory_order_release);
    m_semaphore->Release(1);
    m_segmentStart = m_writeCursor;

    if (lowWaterMarker != 0) {
        WaitStreamMarker(lowWaterMarker);
        ++m_wrapCount;
        m_segmentStart = m_writeCursor = m_buffer;
    }
    if (closeList) {
        m_listStart = m_segmentStart;
        const uint32_t begin = MakeCommandWord(BeginCommandList, 0);
        WriteRaw(&begin, 1);
    }
    m_flushCountdown = static_cast<int32_t>(m_streamConfig.largeCommandsPerFlush);
    ++m_flushCount;
}

void CRecordingContext::ResetCommandStream(uint32_t frame) {
    // The replay context and the buffer are reused: wait until the dispatcher is done with them.
    if (m_dispatcher != nullptr) {
        m_dispatcherPaused.store(false, std::memory_order_release);
        while (m_ringRead.load(std::memory_order_acquire) != m_ringWrite.load(std::memory_order_acquire)) SpinWait();
    }
    CollectRetired();
    m_frameIndex = frame;
    m_segmentStart = m_writeCursor = m_listStart = m_buffer;
    m_flushCountdown = static_cast<int32_t>(m_streamConfig.largeCommandsPerFlush);
    if (m_replayContext != nullptr) {
        // The replay context starts in the state the recorder assumes (the device's mirrors).
        const SRenderState& s = m_state;
        CGraphicsContext& r = *m_replayContext;
        r.SetFillMode(s.fillMode);
        r.SetCullMode(s.cullMode);
        r.SetScissorEnable(s.scissorEnable != 0);
        r.SetMultisampleEnable(s.multisampleEnable != 0);
        r.SetAntialiasedLineEnable(s.antialiasedLineEnable != 0);
        r.SetDepthBiasEnable(s.depthBiasEnable != 0);
        r.SetDepthBias(s.slopeScaledDepthBias, s.constantDepthBias);
        for (uint32_t t = 0; t < kMaxColorTargets; ++t) {
            r.SetColorWriteMask(t, (s.colorWriteRGB[t] & 1) != 0, (s.colorWriteRGB[t] & 2) != 0,
                                (s.colorWriteRGB[t] & 4) != 0, s.colorWriteAlpha[t] != 0);
            r.SetBlendEnable(t, s.blendEnable[t] != 0);
            r.SetTargetBlendFunction(t, s.blendWord[t] & (t == 0 ? 0x7FFFFFFFu : 0xFFFFFFFFu));
        }
        r.SetDepthEnable(s.depthEnable != 0);
        r.SetDepthWriteEnable(s.depthWriteEnable != 0);
        r.SetDepthFunc(s.depthFunc);
        r.SetStencilEnable(s.stencilEnable != 0);
        r.SetStencilFunc(s.stencilFunc, s.stencilRef, s.stencilReadMask);
        r.SetStencilOps(s.stencilFailOp, s.stencilDepthFailOp, s.stencilPassOp);
        r.SetStencilWriteMask(s.stencilWriteMask);
        r.SetAlphaTestEnable(s.alphaTestEnable != 0);
        r.SetAlphaTestFunc(s.alphaFunc, s.alphaRef);
        r.SetAlphaToCoverage(s.alphaToCoverage != 0);
        r.SelectBuiltinPixelShaderIndex(s.builtinPixelShaderIndex);
        r.SetVertexShaderOverride(m_vertexShaderOverride);
        r.SetClipPlaneMask(s.clipPlaneMask);
        for (uint32_t i = 0; i < 8; ++i) r.SetClipPlane(i, s.clipPlanes[i]);
        r.SetGeometryShaderInt(s.pointSpriteEnable);
        r.SetGeometryShaderFloat(s.pointSize);
    }
    m_pendingCount = m_pendingExecuted = 0;
    m_commandListsThisFrame = 0;
    ++m_generation;
}

void CRecordingContext::ExecutePending(int32_t upTo, bool endOfFrame, uint64_t* waitTicks) {
    if (waitTicks != nullptr) *waitTicks = 0;
    const uint32_t target = upTo < 0 ? 0 : std::min(static_cast<uint32_t>(upTo), m_pendingCount);
    if (m_pendingExecuted >= target) {
        if (endOfFrame) {
            if (m_contextLock != nullptr) m_contextLock->Enter();
            OnExecuteFrameEnd();
            if (m_contextLock != nullptr) m_contextLock->Leave();
        }
        return;
    }
    if (m_contextLock != nullptr) m_contextLock->Enter();
    if (m_pendingExecuted == 0 && m_streamConfig.replayOnImmediate == 0) OnExecuteFrameBegin();
    platform::gpu::IGpuContext* immediate = nullptr;
    if (m_gpuDevice != nullptr) m_gpuDevice->GetImmediateContext(&immediate);
    uint64_t waited = 0;
    for (uint32_t i = m_pendingExecuted; i < target; ++i) {
        PendingEntry& e = m_pending[i];
        switch (e.kind) {
        case E_PendingKind::CommandList: {
            const int64_t start = GetTimeCounter();
            uint64_t payload;
            while ((payload = e.payload.load(std::memory_order_acquire)) == 0) SpinWait();
            waited += static_cast<uint64_t>(GetTimeCounter() - start);
            if (payload != kPendingNothing) {
                auto* list = reinterpret_cast<platform::gpu::GpuCommandList*>(payload);
                if (immediate != nullptr) immediate->ExecuteCommandList(list, false);
                list->Release();
            }
            e.payload.store(0, std::memory_order_relaxed);
            break;
        }
        case E_PendingKind::FenceEnd:
        case E_PendingKind::TimestampEnd:
        case E_PendingKind::StatisticsEnd:
            if (immediate != nullptr) immediate->End(reinterpret_cast<platform::gpu::GpuQuery*>(e.payload.load()));
            break;
        case E_PendingKind::StatisticsBegin:
            if (immediate != nullptr) immediate->Begin(reinterpret_cast<platform::gpu::GpuQuery*>(e.payload.load()));
            break;
        case E_PendingKind::PerfEventBegin:
            if (immediate != nullptr) {
                const auto* words = reinterpret_cast<const uint32_t*>(e.payload.load());
                immediate->BeginEvent(reinterpret_cast<const char*>(words + 1));
            }
            break;
        case E_PendingKind::PerfEventEnd:
            if (immediate != nullptr) immediate->EndEvent();
            break;
        }
    }
    m_pendingExecuted = target;
    platform::gpu::SafeRelease(immediate);
    if (endOfFrame) OnExecuteFrameEnd();
    if (m_contextLock != nullptr) m_contextLock->Leave();
    if (waitTicks != nullptr) *waitTicks = waited;
}

// --- dispatcher -------------------------------------------------------------------------

uint32_t CRecordingContext::DispatcherMain() {
    for (;;) {
        m_semaphore->Wait(0xFFFFFFFFu);
        const uint32_t read = m_ringRead.load(std::memory_order_relaxed);
        if (read == m_ringWrite.load(std::memory_order_acquire)) return 0;  // the stop signal
        while (m_dispatcherPaused.load(std::memory_order_acquire)) SpinWait();
        RingEntry& entry = m_ring[read % m_ringSize];
        if (!ReplayCommands(*entry.replayContext, const_cast<uint32_t*>(entry.begin),
                            const_cast<uint32_t*>(entry.end))) {
            platform::Log(platform::LogLevel::Error, "graphics device: malformed command segment; rest skipped");
        }
        if (entry.payloadSlot != nullptr) {
            uint64_t payload = kPendingNothing;
            platform::gpu::IGpuContext* gpu = entry.replayContext->GpuContext();
            if (gpu != nullptr && !gpu->IsImmediate()) {
                platform::gpu::GpuCommandList* list = nullptr;
                if (platform::SUCCEEDED(gpu->FinishCommandList(false, &list)) && list != nullptr) {
                    payload = reinterpret_cast<uint64_t>(list);
                }
            }
            entry.payloadSlot->store(payload, std::memory_order_release);
        }
        m_ringRead.store(read + 1, std::memory_order_release);
    }
}

// --- markers and fences -----------------------------------------------------------------

bool CRecordingContext::RetireAfterReplay(CGpuResource* object) {
    if (object == nullptr || m_dispatcher == nullptr || m_buffer == nullptr) return false;
    FlushCommands(false);
    m_retired.push_back({object, m_ringWrite.load(std::memory_order_relaxed)});
    CollectRetired();
    return true;
}

void CRecordingContext::CollectRetired() {
    const uint32_t read = m_ringRead.load(std::memory_order_acquire);
    size_t kept = 0;
    for (const SRetired& r : m_retired) {
        if (m_dispatcher == nullptr || static_cast<int32_t>(read - r.ring) >= 0) {
            r.object->DestroyThroughDevice();
        } else {
            m_retired[kept++] = r;
        }
    }
    m_retired.resize(kept);
}

uint64_t CRecordingContext::InsertStreamMarker() {
    if (m_writeCursor == nullptr) return 0;
    const uint64_t index = static_cast<uint64_t>(m_writeCursor - m_buffer) + 1;  // the marker word
    const uint32_t words[2] = {MakeCommandWord(StreamMarker, 0), kStreamMarkerPending};
    WriteRaw(words, 2);
    return (index & 0x0FFFFFFFu) | (static_cast<uint64_t>(m_generation & 15) << 28);
}

bool CRecordingContext::IsStreamMarkerPassed(uint64_t handle) const {
    if (handle == 0 || m_buffer == nullptr) return true;
    if (((handle >> 28) & 15) != (m_generation & 15)) return true;
    const uint64_t index = handle & 0x0FFFFFFFu;
    if (index >= static_cast<uint64_t>(m_bufferEnd - m_buffer)) return true;
    // The dispatcher overwrites the word with a release store.
    const uint32_t word = std::atomic_ref<uint32_t>(m_buffer[index]).load(std::memory_order_acquire);
    return word != kStreamMarkerPending;
}

bool CRecordingContext::PollStreamMarker(uint64_t handle) {
    if (IsStreamMarkerPassed(handle)) return true;
    const uint64_t index = handle & 0x0FFFFFFFu;
    if (m_buffer + index >= m_segmentStart) FlushCommands(false);
    return false;
}

void CRecordingContext::WaitStreamMarker(uint64_t handle) {
    if (IsStreamMarkerPassed(handle)) return;
    const uint64_t index = handle & 0x0FFFFFFFu;
    if (m_buffer + index >= m_segmentStart) FlushCommands(false);
    while (!IsStreamMarkerPassed(handle)) SpinWait();
}

uint64_t CRecordingContext::InsertFence() {
    if (m_fenceCounts == nullptr || m_frameCount == 0) return 0;
    const uint32_t frame = m_timestampFrame % m_frameCount;
    const uint32_t index = m_fenceCounts[frame]++;
    if (index >= m_streamConfig.fencesPerFrame) return 0;
    platform::gpu::GpuQuery* query = m_fenceQueries[frame * m_streamConfig.fencesPerFrame + index];
    uint32_t entryIndex = 0;
    if (m_streamConfig.replayOnImmediate != 0) {
        const uint64_t q = reinterpret_cast<uint64_t>(query);
        const uint32_t words[3] = {MakeCommandWord(EndFenceQuery, 0), static_cast<uint32_t>(q),
                                   static_cast<uint32_t>(q >> 32)};
        Write(words, 3);
        m_fenceMarkers[frame * m_streamConfig.fencesPerFrame + index] = InsertStreamMarker();
    } else {
        FlushCommands(true);
        entryIndex = m_pendingCount;
        if (AppendPending(E_PendingKind::FenceEnd, reinterpret_cast<uint64_t>(query)) == nullptr) return 0;
    }
    return frame | (index << 8) | ((entryIndex & 0x7FFFu) << 16) | (1u << 31);
}

bool CRecordingContext::IsFencePassed(uint64_t handle) {
    if (handle == 0 || m_fenceQueries == nullptr) return true;
    const uint32_t frame = handle & 0xFF;
    const uint32_t index = (handle >> 8) & 0xFF;
    if (frame != m_timestampFrame % m_frameCount || index >= m_streamConfig.fencesPerFrame) return true;
    platform::gpu::GpuQuery* query = m_fenceQueries[frame * m_streamConfig.fencesPerFrame + index];
    if (m_streamConfig.replayOnImmediate != 0) {
        if (!IsStreamMarkerPassed(m_fenceMarkers[frame * m_streamConfig.fencesPerFrame + index])) return false;
    } else {
        const uint32_t entry = (handle >> 16) & 0x7FFF;
        if (entry >= m_pendingExecuted && entry < m_pendingCount &&
            m_pending[entry].payload.load(std::memory_order_relaxed) == reinterpret_cast<uint64_t>(query)) {
            return false;
        }
    }
    platform::gpu::IGpuContext* immediate = nullptr;
    m_gpuDevice->GetImmediateContext(&immediate);
    if (m_contextLock != nullptr) m_contextLock->Enter();
    uint32_t done = 0;
    const platform::HResult hr = immediate->GetData(query, &done, 4, platform::gpu::kGetDataDoNotFlush);
    if (m_contextLock != nullptr) m_contextLock->Leave();
    immediate->Release();
    if (hr == platform::S_FALSE) return false;
    return true;  // S_OK, or a failure: counted as passed
}

bool CRecordingContext::PollFence(uint64_t handle, bool flushContext) {
    if (IsFencePassed(handle)) return true;
    if (m_streamConfig.replayOnImmediate == 0) {
        const uint32_t entry = (handle >> 16) & 0x7FFF;
        ExecutePending(static_cast<int32_t>(entry + 1), false, nullptr);
    }
    if (flushContext && m_gpuDevice != nullptr) {
        platform::gpu::IGpuContext* immediate = nullptr;
        m_gpuDevice->GetImmediateContext(&immediate);
        if (m_contextLock != nullptr) m_contextLock->Enter();
        immediate->Flush();
        if (m_contextLock != nullptr) m_contextLock->Leave();
        immediate->Release();
    }
    return false;
}

void CRecordingContext::WaitFence(uint64_t handle) {
    if (PollFence(handle, true)) return;
    if (m_streamConfig.replayOnImmediate != 0) {
        const uint32_t frame = handle & 0xFF, index = (handle >> 8) & 0xFF;
        WaitStreamMarker(m_fenceMarkers[frame * m_streamConfig.fencesPerFrame + index]);
    }
    while (!IsFencePassed(handle)) SpinWait();
}

} // namespace jxgl
