// The GL backend's swap chain: its buffer, presenting into a window (or nowhere when
// headless), and the display modes.

#include "platform/gpu/gl_device_internal.h"

namespace platform::gpu {

namespace gl_detail {

SwapChain::SwapChain(Device* device, const SwapChainDesc& desc) : m_device(device), m_desc(desc) { m_device->AddRef(); }

SwapChain::~SwapChain() {
    for (Texture* t : m_buffers) t->Release();
    m_device->Release();
}

HResult SwapChain::MakeBuffers() {
    for (Texture* t : m_buffers) t->Release();
    m_buffers.clear();
    TextureDesc desc;
    desc.width = m_desc.width;
    desc.height = m_desc.height;
    desc.format = m_desc.format == kFormatB8G8R8A8UnormSrgb ? kFormatB8G8R8A8Typeless
                  : m_desc.format == kFormatR8G8B8A8UnormSrgb ? kFormatR8G8B8A8Typeless
                  : m_desc.format == kFormatB8G8R8A8Unorm    ? kFormatB8G8R8A8Typeless
                  : m_desc.format == kFormatR8G8B8A8Unorm    ? kFormatR8G8B8A8Typeless
                                                             : m_desc.format;
    desc.bindFlags = kBindRenderTarget | kBindShaderResource;
    GpuTexture* texture = nullptr;
    if (const HResult hr = m_device->CreateTexture(desc, nullptr, &texture); FAILED(hr)) return hr;
    // Every buffer index hands out the one texture: presenting copies it out.
    m_buffers.push_back(static_cast<Texture*>(texture));
    return S_OK;
}

HResult SwapChain::ResizeBuffers(uint32_t, uint32_t width, uint32_t height, uint32_t format, uint32_t flags) {
    for (Texture* t : m_buffers) {
        if (t->RefCount() > 1) return kErrorInvalidCall;  // a buffer is still referenced
    }
    if (width != 0) m_desc.width = width;
    if (height != 0) m_desc.height = height;
    if (format != kFormatUnknown) m_desc.format = format;
    m_desc.flags = flags;
    return MakeBuffers();
}

HResult SwapChain::SetFullscreenState(bool fullscreen, int32_t) {
    void* window = TargetWindow();
    if (window != nullptr) {
        m_device->Thread().Call([&] {
            SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        });
    }
    m_desc.windowed = !fullscreen;
    return S_OK;
}

void* SwapChain::TargetWindow() const {
    if (m_device->Window() == nullptr) return nullptr;  // headless: no SDL video at all
    if (m_desc.window != 0) return SDL_GetWindowFromID(static_cast<Uint32>(m_desc.window));
    return m_device->Window();
}

HResult SwapChain::Present(uint32_t syncInterval, uint32_t flags) {
    if ((flags & 1u) != 0) return S_OK;  // a test present shows nothing
    if (m_buffers.empty()) return kErrorInvalidCall;
    Ref<Texture> buffer(m_buffers[0]);
    void* window = TargetWindow();
    Core* core = m_device->SharedCore().get();
    const uint32_t width = m_desc.width, height = m_desc.height;
    HResult hr = S_OK;
    m_device->Thread().Call([&, buffer] {
        if (window == nullptr) {
            glFlush();  // headless, or the window is gone: nothing to show
        } else {
            auto* sdl = static_cast<SDL_Window*>(window);
            if (core->presentedWindow != window) {
                // The context moves to the window presented into (made GL-capable by the
                // window layer); the engine's drawing goes to textures, not to a window.
                if (SDL_GL_MakeCurrent(sdl, core->sdlContext) != 0) {
                    std::fprintf(stderr, "[gpu] cannot present into window %llu: %s\n",
                                 static_cast<unsigned long long>(m_desc.window), SDL_GetError());
                    hr = kErrorInvalidCall;
                    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(core->window), core->sdlContext);
                    core->presentedWindow = core->window;
                    return;
                }
                core->presentedWindow = window;
            }
            // The window's framebuffer has its origin at the bottom: the copy flips rows.
            GLuint read = 0;
            glCreateFramebuffers(1, &read);
            glNamedFramebufferTexture(read, GL_COLOR_ATTACHMENT0, buffer->name, 0);
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(sdl, &w, &h);
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_FRAMEBUFFER_SRGB);  // the bytes are already what the screen shows
            glBlitNamedFramebuffer(read, 0, 0, 0, static_cast<GLint>(width), static_cast<GLint>(height), 0, h, w, 0,
                                   GL_COLOR_BUFFER_BIT, GL_LINEAR);
            glEnable(GL_FRAMEBUFFER_SRGB);
            glEnable(GL_SCISSOR_TEST);
            glDeleteFramebuffers(1, &read);
            SDL_GL_SetSwapInterval(syncInterval > 0 ? 1 : 0);
            SDL_GL_SwapWindow(sdl);
        }
        if (CheckGl("presenting")) hr = kErrorDeviceRemoved;
    });
    return hr;
}

HResult Device::CreateSwapChain(const SwapChainDesc& desc, IGpuSwapChain** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (desc.width == 0 || desc.height == 0) return E_INVALIDARG;
    auto* chain = new SwapChain(this, desc);
    if (const HResult hr = chain->MakeBuffers(); FAILED(hr)) {
        chain->Release();
        return hr;
    }
    *out = chain;
    return S_OK;
}

HResult Device::FindClosestRefreshRate(uint32_t, uint32_t, uint32_t, uint32_t* numerator, uint32_t* denominator) {
    if (numerator == nullptr || denominator == nullptr) return E_INVALIDARG;
    void* window = m_core->window;
    if (window == nullptr) {
        // Headless: every mode of the fixed list runs at 60 Hz.
        *numerator = 60;
        *denominator = 1;
        return S_OK;
    }
    SDL_DisplayMode mode;
    const int index = SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(window));
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0 || mode.refresh_rate <= 0) return E_FAIL;
    *numerator = static_cast<uint32_t>(mode.refresh_rate);
    *denominator = 1;
    return S_OK;
}

namespace {

/// Whether the screen shows a format: R8G8B8A8 and B8G8R8A8, linear and sRGB.
bool IsDisplayFormat(uint32_t format) {
    return format == kFormatR8G8B8A8Unorm || format == kFormatR8G8B8A8UnormSrgb || format == kFormatB8G8R8A8Unorm ||
           format == kFormatB8G8R8A8UnormSrgb;
}

/// The modes of a headless device: the common sizes of a 1920x1080 screen at 60 Hz.
std::vector<DisplayModeDesc> HeadlessModes(uint32_t format) {
    static constexpr std::pair<uint32_t, uint32_t> kSizes[] = {
        {640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1366, 768}, {1600, 900}, {1920, 1080},
    };
    std::vector<DisplayModeDesc> modes;
    for (const auto& [w, h] : kSizes) modes.push_back({w, h, 60, 1, format, 0, 0});
    return modes;
}

/// The modes of the display a window is on (SDL's video thread), smallest first, each size
/// and rate once (SDL lists the largest first and may repeat one per pixel format).
std::vector<DisplayModeDesc> WindowDisplayModes(SDL_Window* window, uint32_t format) {
    std::vector<DisplayModeDesc> modes;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    const int n = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode sdl = {};
        if (SDL_GetDisplayMode(display, i, &sdl) != 0 || SDL_BITSPERPIXEL(sdl.format) < 24 || sdl.w <= 0 || sdl.h <= 0) continue;
        modes.push_back({static_cast<uint32_t>(sdl.w), static_cast<uint32_t>(sdl.h),
                         static_cast<uint32_t>(std::max(sdl.refresh_rate, 0)), 1, format, 0, 0});
    }
    const auto key = [](const DisplayModeDesc& m) { return std::make_tuple(m.width, m.height, m.refreshNumerator); };
    std::sort(modes.begin(), modes.end(), [&](const DisplayModeDesc& a, const DisplayModeDesc& b) { return key(a) < key(b); });
    modes.erase(std::unique(modes.begin(), modes.end(), [&](const DisplayModeDesc& a, const DisplayModeDesc& b) { return key(a) == key(b); }),
                modes.end());
    return modes;
}

} // namespace

HResult Device::GetDisplayModeList(uint32_t format, uint32_t* count, DisplayModeDesc* modes) {
    if (count == nullptr) return E_INVALIDARG;
    std::vector<DisplayModeDesc> all;
    if (IsDisplayFormat(format)) {
        void* window = m_core->window;
        all = window == nullptr ? HeadlessModes(format) : WindowDisplayModes(static_cast<SDL_Window*>(window), format);
    }
    const auto available = static_cast<uint32_t>(all.size());
    if (modes == nullptr) {
        *count = available;
        return S_OK;
    }
    const uint32_t written = std::min(*count, available);
    std::copy_n(all.begin(), written, modes);
    *count = written;
    return written < available ? kErrorMoreData : S_OK;
}

} // namespace gl_detail

} // namespace platform::gpu
