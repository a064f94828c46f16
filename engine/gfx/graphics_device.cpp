// The device's display-code operations: full screen, the one-command clear with its
// coverage check, the scissor of the current set, the stream, index-buffer and
// declaration recorders that record only a change, and the end of a frame.

#include "engine/gfx/graphics_device.h"

#include "engine/gfx/device/command/graphics_command.h"
#include "platform/base/log.h"
#include "platform/gpu/gpu_device.h"

#include <bit>

namespace jxgl {

namespace {
CGraphicsDevice* g_graphicsDevice = nullptr;

constexpr uint32_t kTargetFlagBits = 0x3F;

uint32_t PointerLow(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
uint32_t PointerHigh(const void* p) { return static_cast<uint32_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) >> 32); }
} // namespace

void CGraphicsDevice::SetFullscreenState(bool fullscreen) {
    if (m_swapChain == nullptr) return;
    if (const platform::HResult hr = m_swapChain->SetFullscreenState(fullscreen, fullscreen ? m_currentRuntime.output : -1);
        platform::FAILED(hr)) {
        ReportError(hr, fullscreen ? "entering full screen" : "leaving full screen");
    }
}

bool CGraphicsDevice::IsFullscreen() const {
    bool fullscreen = false;
    return m_swapChain != nullptr && platform::SUCCEEDED(m_swapChain->GetFullscreenState(&fullscreen)) && fullscreen;
}

void CGraphicsDevice::Clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil) {
    if (CurrentSet() == nullptr) return;
    const uint32_t words[3] = {MakeCommandWord(E_GraphicsCommand::Clear, (flags & 0xFF) | (stencil & 0xFF) << 8), colour,
                               std::bit_cast<uint32_t>(depth)};
    Write(words, 3);
    CheckViewportCoverage(flags);
}

void CGraphicsDevice::CheckViewportCoverage(uint32_t flags) {
    if ((flags & kTargetFlagBits) == 0) return;
    CheckSetCoverage(flags);
}

bool CGraphicsDevice::SetScissorRect(const SDeviceRect& rect) {
    const int32_t r[4] = {rect.x, rect.y, static_cast<int32_t>(rect.width), static_cast<int32_t>(rect.height)};
    return RecordScissorRect(r);
}

void CGraphicsDevice::RecordVertexBuffer(uint32_t stream, CVertexBuffer* buffer, uint32_t stride, uint32_t offset) {
    if (stream >= 32) return;
    if (m_recordedStreams[stream] == buffer && m_recordedStrides[stream] == stride && m_recordedOffsets[stream] == offset) {
        return;
    }
    m_recordedStreams[stream] = buffer;
    m_recordedStrides[stream] = stride;
    m_recordedOffsets[stream] = offset;
    // Stride in the top byte, per-vertex data (bit 21 clear).
    const uint32_t words[4] = {MakeCommandWord(E_GraphicsCommand::SetVertexBuffer, stream | (stride & 0xFF) << 8), offset,
                               PointerLow(buffer), PointerHigh(buffer)};
    Write(words, 4);
}

void CGraphicsDevice::RecordIndexBuffer(CIndexBuffer* buffer) {
    if (m_recordedIndexBuffer == buffer) return;
    m_recordedIndexBuffer = buffer;
    const uint32_t words[3] = {MakeCommandWord(E_GraphicsCommand::SetIndexBuffer, 0), PointerLow(buffer),
                               PointerHigh(buffer)};
    Write(words, 3);
}

void CGraphicsDevice::RecordVertexDeclaration(CVertexDeclaration* declaration) {
    if (m_recordedDeclaration == declaration) return;
    m_recordedDeclaration = declaration;
    const uint32_t words[3] = {MakeCommandWord(E_GraphicsCommand::SetVertexDeclaration, 0), PointerLow(declaration),
                               PointerHigh(declaration)};
    Write(words, 3);
}

void CGraphicsDevice::ForgetRecordedBuffers() {
    for (uint32_t i = 0; i < 32; ++i) {
        m_recordedStreams[i] = nullptr;
        m_recordedStrides[i] = m_recordedOffsets[i] = 0;
    }
    m_recordedIndexBuffer = nullptr;
    m_recordedDeclaration = nullptr;
}

void CGraphicsDevice::EndFrame(uint32_t popFlags) {
    if (m_buffer == nullptr) return;
    EndRecordedFrame(popFlags);
}

CGraphicsDevice* GetGraphicsDevice() { return g_graphicsDevice; }
void SetGraphicsDevice(CGraphicsDevice* device) { g_graphicsDevice = device; }

} // namespace jxgl
