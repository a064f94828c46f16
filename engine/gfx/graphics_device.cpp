// The null graphics device: answers resets by its policy, keeps the command stream's
// binding caches, and records what it was asked for the code and tests that drive it.

#include "engine/gfx/graphics_device.h"

#include "platform/base/log.h"

#include <bit>
#include <string>

namespace jxgl {

namespace {
CGraphicsDevice* g_graphicsDevice = nullptr;

constexpr uint32_t kTargetMaskBits = 0x3F;

bool Covers(const SDeviceRect& rect, const SDeviceRect& target) {
    return rect.x <= target.x && rect.y <= target.y &&
           static_cast<int64_t>(rect.x) + rect.width >= static_cast<int64_t>(target.x) + target.width &&
           static_cast<int64_t>(rect.y) + rect.height >= static_cast<int64_t>(target.y) + target.height;
}
} // namespace


bool CGraphicsDevice::Reset(const SwapChainDesc& desc, const SGraphicsDeviceBlock& block) {
    const bool exclusive = m_enterExclusiveFullscreen;
    m_enterExclusiveFullscreen = false;
    ++m_resetCount;

    bool accepted = true;
    if (m_resetPolicy == EResetPolicy::RefuseAll ||
        (m_resetPolicy == EResetPolicy::RefuseExclusiveFullscreen && exclusive)) {
        accepted = false;
    }

    if (m_resets.size() == kResetHistoryLength) m_resets.erase(m_resets.begin());
    m_resets.push_back(SResetRecord{desc, block, exclusive, accepted});

    if (!accepted) {
        platform::Log(platform::LogLevel::Warning,
                      exclusive ? "graphics device: reset to exclusive full screen refused"
                                : "graphics device: reset refused");
        return false;
    }
    m_block = block;
    m_fullscreen = exclusive;
    m_targetWidth = desc.width;
    m_targetHeight = desc.height;
    return true;
}

void CGraphicsDevice::RestoreDefaultStates() {
    ++m_restoreCount;
    m_viewport = WholeTarget();
    m_scissor = WholeTarget();
    m_fullTargetState = true;
}

void CGraphicsDevice::SetVsync(int32_t value) { m_vsync = value < 0 ? 0 : value; }

void CGraphicsDevice::SetFullscreenState(bool fullscreen) { m_fullscreen = fullscreen; }

SResourceBindingCache* CGraphicsDevice::ResourceBinding(uint32_t group, uint32_t slot) {
    if (group >= kResourceGroupCount || slot >= kResourceSlotCount) return nullptr;
    return &m_bindings[group][slot];
}

STextureSlotCache* CGraphicsDevice::TextureSlot(uint32_t slot) {
    if (slot >= kTextureSlotCount) return nullptr;
    return &m_textures[slot];
}

bool CGraphicsDevice::BindResource(uint32_t group, uint32_t slot, int64_t handle, uint64_t value) {
    SResourceBindingCache* cache = ResourceBinding(group, slot);
    if (cache == nullptr) {
        platform::Log(platform::LogLevel::Warning,
                      "graphics device: bind to group " + std::to_string(group) + " slot " +
                          std::to_string(slot) + " refused (outside the binding table)");
        return false;
    }
    cache->pending = value;
    if (cache->id == handle && cache->resource == value) return true;
    m_stream.Write32(MakeCommandWord(kGfxCmdBindResource, static_cast<uint16_t>(group | slot << 8)));
    m_stream.Write64(static_cast<uint64_t>(handle));
    m_stream.Write64(value);
    cache->id = handle;
    cache->resource = value;
    return true;
}

bool CGraphicsDevice::SetTexture(uint32_t slot, uint32_t value, uint64_t resource) {
    STextureSlotCache* cache = TextureSlot(slot);
    if (cache == nullptr) {
        platform::Log(platform::LogLevel::Warning, "graphics device: texture slot " +
                                                       std::to_string(slot) + " refused (0..31)");
        return false;
    }
    if (cache->value == value && cache->resource == resource) return true;
    m_stream.Write32(MakeCommandWord(kGfxCmdSetTexture, static_cast<uint16_t>(slot & 0x1F)));
    m_stream.Write32(value);
    m_stream.Write64(resource);
    cache->value = value;
    cache->resource = resource;
    return true;
}

void CGraphicsDevice::SetStateHandle(EStateHandle which, uint64_t handle) {
    uint64_t& cached = m_stateHandles[static_cast<int>(which)];
    if (cached == handle) return;
    m_stream.Write32(MakeCommandWord(
        which == EStateHandle::Command41 ? kGfxCmdSetState41 : kGfxCmdSetState42, 0));
    m_stream.Write64(handle);
    cached = handle;
}

void CGraphicsDevice::Clear(uint32_t targetMask, uint32_t colour, float depth, uint32_t stencil) {
    const uint32_t targets = targetMask & kTargetMaskBits;
    if (targets == 0) return;
    m_stream.Write32(MakeCommandWord(kGfxCmdClearTargets, static_cast<uint16_t>(targets)));
    m_stream.Write32(colour);
    m_stream.Write32(MakeCommandWord(kGfxCmdClearDepthStencil, 0));
    m_stream.Write32(std::bit_cast<uint32_t>(depth));
    m_stream.Write32(stencil);
}

void CGraphicsDevice::CheckViewportCoverage(uint32_t targetMask) {
    if ((targetMask & kTargetMaskBits) == 0) return;
    if (CurrentSet() != nullptr) {
        CheckSetCoverage(targetMask);
        return;
    }
    const SDeviceRect target = WholeTarget();
    if (!Covers(m_viewport, target) || !Covers(m_scissor, target)) m_fullTargetState = false;
}

void CGraphicsDevice::SetScissorRect(const SDeviceRect& rect) {
    m_scissor = rect;
    const int32_t r[4] = {rect.x, rect.y, static_cast<int32_t>(rect.width), static_cast<int32_t>(rect.height)};
    RecordScissorRect(r);
}

void CGraphicsDevice::EndFrame(uint32_t flag) {
    if (m_buffer != nullptr) {
        EndRecordedFrame(flag);
        return;
    }
    // Without a stream the words are only kept for inspection.
    m_lastFrame = m_stream.Take();
    m_lastEndFrameFlag = flag;
    ++m_framesEnded;
}

SDeviceRect CGraphicsDevice::WholeTarget() const {
    return SDeviceRect{0, 0, m_targetWidth, m_targetHeight};
}

CGraphicsDevice* GetGraphicsDevice() { return g_graphicsDevice; }
void SetGraphicsDevice(CGraphicsDevice* device) { g_graphicsDevice = device; }

} // namespace jxgl
