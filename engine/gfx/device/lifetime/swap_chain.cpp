// The device's swap chain for the game window (its display mode and refresh rate), the
// adoption of targets another component bound on the immediate context when the device
// runs on an external GPU device without a swap chain, and the wrapping of an existing
// texture and target view as a standalone render target.

#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "platform/gpu/gpu_device.h"

#include <vector>

namespace jxgl {

namespace swap_chain_detail {

/// Pixel format of an adopted colour view: 1 for the BGRA formats, 0 otherwise.
uint32_t AdoptedColorFormat(uint32_t gpuFormat) {
    return gpuFormat == platform::gpu::kFormatB8G8R8A8Unorm || gpuFormat == platform::gpu::kFormatB8G8R8A8UnormSrgb ? 1
                                                                                                                      : 0;
}

uint32_t AdoptedSrgbMode(uint32_t gpuFormat) {
    return gpuFormat == platform::gpu::kFormatR8G8B8A8UnormSrgb || gpuFormat == platform::gpu::kFormatB8G8R8A8UnormSrgb
               ? 1
               : 0;
}

/// Pixel format of an adopted depth view (D32_FLOAT for anything unknown).
uint32_t AdoptedDepthFormat(uint32_t gpuFormat) {
    switch (gpuFormat) {
    case platform::gpu::kFormatD32FloatS8X24Uint: return 108;
    case platform::gpu::kFormatD24UnormS8Uint: return 5;
    case platform::gpu::kFormatD16Unorm: return 20;
    default: return 78;
    }
}

/// The format a view shows (the resource's own when the view names none).
uint32_t ViewFormat(platform::gpu::GpuView* view) {
    if (view->Desc().format != platform::gpu::kFormatUnknown) return view->Desc().format;
    platform::gpu::GpuObject* resource = view->Resource();
    return resource->Kind() == platform::gpu::ObjectKind::Texture
               ? static_cast<platform::gpu::GpuTexture*>(resource)->Desc().format
               : platform::gpu::kFormatUnknown;
}

} // namespace swap_chain_detail

bool CGraphicsDevice::CreateSwapChain(const DisplayParams& display) {
    using namespace platform::gpu;
    // Set-up makes the buffers in the linear format; ResizeBackBuffers switches to sRGB.
    const uint32_t format = kFormatB8G8R8A8Unorm;
    const uint32_t width =
        static_cast<uint32_t>(m_currentRuntime.bufferWidth > 0 ? m_currentRuntime.bufferWidth : display.width);
    const uint32_t height =
        static_cast<uint32_t>(m_currentRuntime.bufferHeight > 0 ? m_currentRuntime.bufferHeight : display.height);

    DisplayModeDesc mode;
    uint32_t numerator = 0, denominator = 0;
    if ((m_currentRuntime.modeFlags & 1u) != 0) {
        // A preset mode keeps its own refresh rate.
        const DisplayMode& preset = m_currentRuntime.mode;
        mode = DisplayModeDesc{preset.width,  preset.height, preset.refreshNumerator, preset.refreshDenominator,
                               format,        preset.scanlineOrdering, preset.scaling};
        numerator = mode.refreshNumerator;
        denominator = mode.refreshDenominator;
    } else {
        QueryRefreshRate(width, height, kFormatR8G8B8A8Unorm, &numerator, &denominator);
        uint32_t count = 0;
        platform::HResult hr = m_gpuDevice->GetDisplayModeList(format, &count, nullptr);
        if (hr == kErrorNotCurrentlyAvailable) {
            mode = DisplayModeDesc{};
            mode.format = format;
        } else if (platform::FAILED(hr)) {
            ReportError(hr, "reading the display mode list");
            return false;
        } else {
            std::vector<DisplayModeDesc> modes(count);
            uint32_t written = count;
            hr = count != 0 ? m_gpuDevice->GetDisplayModeList(format, &written, modes.data()) : platform::S_OK;
            if (platform::FAILED(hr) && hr != kErrorMoreData) {
                ReportError(hr, "reading the display modes");
                return false;
            }
            // An empty list answers like a display that has none to offer now.
            mode = written != 0 ? modes.front() : DisplayModeDesc{};
            mode.format = format;
        }
        mode.refreshNumerator = numerator;
        mode.refreshDenominator = denominator;
    }

    platform::gpu::SwapChainDesc chain;
    chain.width = width;
    chain.height = height;
    chain.format = mode.format;
    chain.refreshNumerator = mode.refreshNumerator;
    chain.refreshDenominator = mode.refreshDenominator;
    chain.scanlineOrdering = mode.scanlineOrdering;
    chain.scaling = mode.scaling;
    chain.bufferCount = static_cast<uint32_t>(display.bufferCount);
    chain.sampleCount = display.multisample == 2 ? 4 : display.multisample == 1 ? 2 : 1;
    chain.window = m_currentRuntime.window;
    chain.windowed = m_currentRuntime.windowed != 0;
    chain.flags = m_currentRuntime.swapChainFlags;
    if (const platform::HResult hr = m_gpuDevice->CreateSwapChain(chain, &m_swapChain); platform::FAILED(hr)) {
        ReportError(hr, "creating the swap chain");
        return false;
    }
    m_refreshRate = denominator != 0 ? static_cast<float>(numerator) / static_cast<float>(denominator) : 0.0f;
    return true;
}

CRenderTarget* CGraphicsDevice::WrapRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t msaa,
                                                 uint32_t srgbMode, platform::gpu::GpuTexture* texture,
                                                 platform::gpu::GpuView* view) {
    if (texture == nullptr || view == nullptr) return nullptr;
    auto* target = CGpuResource::Make<CRenderTarget>(m_allocator, 0);
    if (target == nullptr) return nullptr;
    texture->AddRef();
    view->AddRef();
    target->texture = texture;
    target->view = view;
    target->format = format;
    target->msaa = msaa;
    target->width = width;
    target->height = height;
    target->srgb = static_cast<uint8_t>(srgbMode != 0);
    target->srgbMode = srgbMode;
    target->ResetRectangles();
    m_resources.Add(E_MemoryCounter::D_Texture, static_cast<int64_t>(target->CountedBytes()));
    return target;
}

bool CGraphicsDevice::RunsOnAdoptedTargets() const {
    return m_createParams.externalDevice != nullptr && m_swapChain == nullptr;
}

bool CGraphicsDevice::AdoptBoundTargets() {
    using namespace swap_chain_detail;
    if (!RunsOnAdoptedTargets()) return true;
    platform::gpu::IGpuContext* immediate = nullptr;
    m_gpuDevice->GetImmediateContext(&immediate);
    platform::gpu::GpuView* colour = nullptr;
    platform::gpu::GpuView* depth = nullptr;
    immediate->GetRenderTargets(&colour, &depth);
    immediate->Release();
    if (colour == nullptr && depth == nullptr) return false;

    bool ok = true;
    const auto adopt = [&](CRenderTarget*& adopted, platform::gpu::GpuView* bound, bool isDepth) {
        if (adopted != nullptr && adopted->view != bound) {
            adopted->Release();
            adopted = nullptr;
        }
        if (bound == nullptr || adopted != nullptr) return;
        platform::gpu::GpuObject* resource = bound->Resource();
        if (resource->Kind() != platform::gpu::ObjectKind::Texture) {
            ok = false;
            return;
        }
        auto* texture = static_cast<platform::gpu::GpuTexture*>(resource);
        const uint32_t gpuFormat = ViewFormat(bound);
        adopted = WrapRenderTarget(texture->Desc().width, texture->Desc().height,
                                   isDepth ? AdoptedDepthFormat(gpuFormat) : AdoptedColorFormat(gpuFormat), 0,
                                   isDepth ? 0 : AdoptedSrgbMode(gpuFormat), texture, bound);
        if (adopted == nullptr) ok = false;
    };
    adopt(m_adoptedColor, colour, false);
    adopt(m_adoptedDepth, depth, true);
    platform::gpu::SafeRelease(colour);
    platform::gpu::SafeRelease(depth);
    return ok;
}

void CGraphicsDevice::ReleaseAdoptedTargets() {
    for (CRenderTarget** t : {&m_adoptedColor, &m_adoptedDepth}) {
        if (*t != nullptr) (*t)->Release();
        *t = nullptr;
    }
}

} // namespace jxgl
