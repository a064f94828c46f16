// Display modes and window modes: resolution table, monitor detection, window style and
// size, the graphics device reset with its full-screen fall-back, and ApplyDisplayMode.

#include "app/shell/display_modes.h"

#include "app/shell/app_settings.h"
#include "app/shell/app_host.h"
#include "app/shell/registry_settings.h"
#include "engine/gfx/graphics_device.h"
#include "engine/render/vantor_renderer.h"
#include "game/ui/layout/screen_layout_manager.h"
#include "platform/base/log.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace {

struct SResolution {
    uint32_t width;
    uint32_t height;
};

constexpr SResolution kResolutions[kResolutionCount] = {
    {0, 0},       {640, 360},   {800, 450},   {1024, 576},  {1280, 720},  {1360, 765},
    {1600, 900},  {1920, 1080}, {2560, 1440}, {3840, 2160}, {7680, 4320},
};
constexpr SResolution kFallbackResolution = {1280, 720};

/// Output 0 of adapter 0: the full-screen output when the first monitor's is unknown.
constexpr platform::OutputId kFirstAdapterFirstOutput{0, 0};

/// Mask of every render target the device clears after a mode change.
constexpr uint32_t kAllTargets = 63;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
/// Pause after a mode change so the display settles before the next frame.
constexpr std::chrono::milliseconds kModeChangeSettle{33};

/// A mode list query failed; DXGI_ERROR_MORE_DATA only says the list was cut short.
bool ModeListFailed(int32_t result) { return result < 0 && result != platform::DXGI_ERROR_MORE_DATA; }

void LogDisplay(platform::LogLevel level, const std::string& message) {
    platform::Log(level, "display: " + message);
}

struct SScreenSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

SScreenSize ScreenSize(platform::IWindowSystem* ws) {
    if (ws == nullptr) return {};
    const int w = ws->GetSystemMetrics(platform::SM_CXSCREEN);
    const int h = ws->GetSystemMetrics(platform::SM_CYSCREEN);
    return {static_cast<uint32_t>(std::max(w, 0)), static_cast<uint32_t>(std::max(h, 0))};
}

uint32_t ConfiguredWidth() {
    return GetResolutionWidth(static_cast<int32_t>(GetRegistrySettings().Resolution));
}
uint32_t ConfiguredHeight() {
    return GetResolutionHeight(static_cast<int32_t>(GetRegistrySettings().Resolution));
}

bool EntryPresent(const SModeTableEntry& entry) { return entry.width != 0 && entry.height != 0; }

bool EntryFitsBoth(const SModeTableEntry& entry, const SScreenSize& screen) {
    return entry.width <= screen.width && entry.height <= screen.height;
}

/// The display record of a set-up: the configured size is the render size.
jxgl::DisplayParams MakeDisplayParams(const jxgl::CGraphicsDevice& device, uint32_t width, uint32_t height,
                                      int32_t presentInterval) {
    jxgl::DisplayParams display = device.Display();
    display.width = static_cast<int32_t>(width);
    display.height = static_cast<int32_t>(height);
    display.depthWidth = display.width;
    display.depthHeight = display.height;
    display.presentInterval = presentInterval;
    return display;
}

uint32_t AbsDifference(int32_t a, int32_t b) {
    const int64_t d = static_cast<int64_t>(a) - static_cast<int64_t>(b);
    return static_cast<uint32_t>(d < 0 ? -d : d);
}

} // namespace

uint32_t GetResolutionWidth(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(kResolutionCount)) return kFallbackResolution.width;
    return kResolutions[index].width;
}

uint32_t GetResolutionHeight(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(kResolutionCount)) return kFallbackResolution.height;
    return kResolutions[index].height;
}

bool IsModeSupported(platform::IWindowSystem* windowSystem, uint32_t width, uint32_t height) {
    if (windowSystem == nullptr) return false;
    platform::OutputDesc desc;
    if (windowSystem->GetOutputDesc(kFirstAdapterFirstOutput, desc) < 0) return false;

    uint32_t count = 0;
    if (ModeListFailed(windowSystem->GetDisplayModeList(
            kFirstAdapterFirstOutput, platform::DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, count, nullptr)) ||
        count == 0) {
        return false;
    }
    std::vector<platform::DisplayMode> modes(count);
    uint32_t written = count;
    if (ModeListFailed(windowSystem->GetDisplayModeList(
            kFirstAdapterFirstOutput, platform::DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, written, modes.data()))) {
        return false;
    }
    modes.resize(std::min(count, written));
    return std::any_of(modes.begin(), modes.end(), [&](const platform::DisplayMode& m) {
        return m.width == width && m.height == height;
    });
}

void RefreshModeTable(SAppSettings& settings) {
    const SScreenSize screen = ScreenSize(settings.windowSystem);
    for (uint32_t i = 0; i < kResolutionCount; ++i) {
        SModeTableEntry& entry = settings.modeTable[i];
        entry.width = static_cast<uint16_t>(kResolutions[i].width);
        entry.height = static_cast<uint16_t>(kResolutions[i].height);
        entry.usable =
            IsModeSupported(settings.windowSystem, kResolutions[i].width, kResolutions[i].height) ? 1 : 0;
        if (settings.isWindowed != 0 && (screen.width < entry.width || screen.height < entry.height)) {
            entry = SModeTableEntry{};
        }
    }
}

bool IsResolutionAvailable(SAppSettings& settings, uint32_t width, uint32_t height) {
    RefreshModeTable(settings);
    for (const SModeTableEntry& entry : settings.modeTable) {
        if (settings.isWindowed != 0) {
            if (entry.width >= width && entry.height >= height) return true;
        } else if (entry.width == width && entry.height == height) {
            return true;
        }
    }
    return false;
}

bool ModeFitsScreen(SAppSettings& settings, uint32_t index) {
    // The configured index comes from the settings file; one outside the table fits nothing.
    if (index >= kResolutionCount) return false;
    const SModeTableEntry& entry = settings.modeTable[index];
    if (!EntryPresent(entry)) return false;
    const SScreenSize screen = ScreenSize(settings.windowSystem);
    return !(screen.width < entry.width && screen.height < entry.height);
}

std::vector<platform::DisplayMode> FindMonitorOutput(platform::IWindowSystem& windowSystem,
                                                     const platform::Rect& monitorRect,
                                                     uint32_t& modeCount,
                                                     platform::OutputId& output,
                                                     uint8_t& onFirstAdapter) {
    // An adapter without output 0 ends the search: the window system reports the end of
    // the adapters and of an adapter's outputs alike.
    for (uint32_t adapter = 0;; ++adapter) {
        uint32_t index = 0;
        for (;; ++index) {
            const platform::OutputId id{adapter, index};
            platform::OutputDesc desc;
            if (windowSystem.GetOutputDesc(id, desc) < 0) break;
            if (!(desc.desktopRect == monitorRect)) continue;

            uint32_t count = 0;
            if (ModeListFailed(windowSystem.GetDisplayModeList(
                    id, platform::DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, count, nullptr)) ||
                count == 0) {
                continue;
            }
            std::vector<platform::DisplayMode> modes(count);
            uint32_t written = count;
            if (ModeListFailed(windowSystem.GetDisplayModeList(
                    id, platform::DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, written, modes.data())) ||
                written == 0) {
                continue;
            }
            modes.resize(std::min(count, written));
            modeCount = static_cast<uint32_t>(modes.size());
            output = id;
            onFirstAdapter = adapter == 0 ? 1 : 0;
            return modes;
        }
        if (index == 0) return {};
    }
}

void DetectMonitor(SAppSettings& settings) {
    platform::IWindowSystem* ws = settings.windowSystem;
    if (ws == nullptr) {
        LogDisplay(platform::LogLevel::Warning, "no window system; monitor not detected");
        return;
    }
    if (ws->GetSystemMetrics(platform::SM_CMONITORS) <= 0) return;
    const std::vector<platform::Rect> monitors = ws->EnumMonitors();
    if (monitors.empty()) {
        LogDisplay(platform::LogLevel::Warning, "monitor count without monitors; nothing detected");
        return;
    }
    const platform::Rect first = monitors.front();

    uint32_t modeCount = 0;
    platform::OutputId output;
    uint8_t onFirstAdapter = 1;
    const std::vector<platform::DisplayMode> modes =
        FindMonitorOutput(*ws, first, modeCount, output, onFirstAdapter);
    if (modes.empty()) {
        LogDisplay(platform::LogLevel::Info, "no display output drives the first monitor");
        return;
    }

    settings.monitorOutput = output;
    settings.hasMonitorOutput = true;
    settings.outputOnFirstAdapter = onFirstAdapter;
    settings.monitorRect = first;

    SRegistrySettings& registry = GetRegistrySettings();
    if (IsResolutionAvailable(settings, ConfiguredWidth(), ConfiguredHeight())) return;
    for (uint32_t index = kResolutionCount - 1; index >= 1; --index) {
        registry.Resolution = index;
        if (IsResolutionAvailable(settings, ConfiguredWidth(), ConfiguredHeight())) return;
    }
}

uint32_t ApplyWindowStyle(SAppSettings& settings) {
    platform::IWindowSystem* ws = settings.windowSystem;
    SRegistrySettings& registry = GetRegistrySettings();
    RefreshModeTable(settings);
    const SScreenSize screen = ScreenSize(ws);

    if (settings.isWindowed != 0) {
        if (screen.width < ConfiguredWidth() || screen.height < ConfiguredHeight()) {
            for (uint32_t index = kResolutionCount - 1; index >= 1; --index) {
                const SModeTableEntry& entry = settings.modeTable[index];
                if (!EntryPresent(entry) || !ModeFitsScreen(settings, index)) continue;
                registry.Resolution = index;
                if (EntryFitsBoth(entry, screen)) break;
            }
        }
        settings.clientWidth = ConfiguredWidth();
        settings.clientHeight = ConfiguredHeight();
        ResizeWindowToClient(settings, settings.clientWidth, settings.clientHeight, platform::SWP_NOMOVE);
        if (ws != nullptr) {
            ws->SetWindowStyle(settings.hWnd, settings.windowedStyle);
            if (settings.savedMenu != nullptr) {
                ws->SetMenu(settings.hWnd, settings.savedMenu);
                settings.savedMenu = nullptr;
            }
        }
    } else {
        if (!ModeFitsScreen(settings, registry.Resolution)) {
            for (uint32_t index = kResolutionCount - 1; index >= 1; --index) {
                if (!ModeFitsScreen(settings, index)) continue;
                registry.Resolution = index;
                if (EntryFitsBoth(settings.modeTable[index], screen)) break;
            }
        }
        settings.clientWidth = ConfiguredWidth();
        settings.clientHeight = ConfiguredHeight();
        if (ws != nullptr) {
            ws->SetWindowStyle(settings.hWnd, kFullscreenStyle);
            if (settings.savedMenu == nullptr) {
                settings.savedMenu = ws->GetMenu(settings.hWnd);
                ws->SetMenu(settings.hWnd, nullptr);
            }
        }
    }
    settings.viewportX = 0;
    settings.viewportY = 0;
    return 0;
}

void ResizeWindowToClient(SAppSettings& settings, uint32_t clientWidth, uint32_t clientHeight,
                          uint32_t flags) {
    platform::IWindowSystem* ws = settings.windowSystem;
    if (clientWidth == 0 || clientHeight == 0 || settings.isWindowed == 0 || ws == nullptr) return;

    // The frame is measured with the windowed style already in place: measured on the
    // pop-up style of full screen it would be 0 and the client area would come out short.
    ws->SetWindowStyle(settings.hWnd, settings.windowedStyle);
    platform::Rect windowRect;
    platform::Rect clientRect;
    ws->GetWindowRect(settings.hWnd, windowRect);
    ws->GetClientRect(settings.hWnd, clientRect);
    const uint32_t frameWidth = static_cast<uint32_t>(windowRect.right - windowRect.left) -
                                static_cast<uint32_t>(clientRect.right - clientRect.left);
    const uint32_t frameHeight = static_cast<uint32_t>(windowRect.bottom - windowRect.top) -
                                 static_cast<uint32_t>(clientRect.bottom - clientRect.top);

    const SScreenSize screen = ScreenSize(ws);
    const uint32_t width = std::min(clientWidth + frameWidth, screen.width);
    const uint32_t height = std::min(clientHeight + frameHeight, screen.height);

    const uint32_t x = (screen.width - width) >> 1;
    const uint32_t y = (screen.height - height) >> 1;
    ws->SetWindowPos(settings.hWnd, platform::HWND_NOTOPMOST, static_cast<int32_t>(x),
                     static_cast<int32_t>(y), static_cast<int32_t>(width),
                     static_cast<int32_t>(height), flags);
}

bool ResetGraphicsDevice(SAppSettings& settings) {
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    if (device == nullptr) {
        LogDisplay(platform::LogLevel::Error, "no graphics device to reset");
        return false;
    }
    if (!IsResolutionAvailable(settings, ConfiguredWidth(), ConfiguredHeight())) {
        LogDisplay(platform::LogLevel::Warning,
                   "resolution index " + std::to_string(GetRegistrySettings().Resolution) +
                       " is not available; device not reset");
        return false;
    }

    // The frame-rate values are a process-wide record that always exists, so its divisor
    // decides the present interval (the registry's Vsync only stands in where no such
    // record is kept).
    const int32_t interval = g_frameRate.divisor[0] != 0 ? 1 : 0;
    jxgl::DeviceRuntimeParams& runtime = settings.deviceSetup.runtime;
    runtime.window = reinterpret_cast<uint64_t>(settings.hWnd);
    if (device->Setup(MakeDisplayParams(*device, ConfiguredWidth(), ConfiguredHeight(), interval), &runtime)) {
        return true;
    }
    if (runtime.windowed != 0) {
        LogDisplay(platform::LogLevel::Error, "graphics device set-up failed in a window");
        return false;
    }

    // Exclusive full screen refused: continue in an ordinary window (mode 2) and keep that
    // mode for the next save of the settings. ApplyWindowStyle may lower the resolution to
    // fit the desktop, so the render size and the back-buffer size follow it.
    LogDisplay(platform::LogLevel::Warning, "exclusive full screen refused; falling back to a window");
    settings.isWindowed = 1;
    ApplyWindowStyle(settings);
    runtime.windowed = settings.isWindowed;
    runtime.output = -1;
    runtime.bufferWidth = static_cast<int32_t>(settings.clientWidth);
    runtime.bufferHeight = static_cast<int32_t>(settings.clientHeight);
    GetRegistrySettings().WindowMode = 2;
    if (device->Setup(MakeDisplayParams(*device, ConfiguredWidth(), ConfiguredHeight(), interval), &runtime)) {
        return true;
    }
    LogDisplay(platform::LogLevel::Error, "graphics device set-up failed after the fall-back to a window");
    return false;
}

bool RecordModeChangeFrame(jxgl::CGraphicsDevice& device, const SAppSettings& settings, uint32_t width,
                           uint32_t height) {
    if (!device.BeginFrame(0, 0, 1.0f, 0)) return false;
    // Leave the device without bindings that may name resources of the old display; each
    // recorder records only what is still bound.
    device.RecordBindTextureCommand(4, 0, nullptr);
    for (uint32_t stream = 0; stream < 32; ++stream) device.RecordVertexBuffer(stream, nullptr, 0, 0);
    device.RecordVertexDeclaration(nullptr);
    device.RecordIndexBuffer(nullptr);
    device.Clear(kAllTargets, kOpaqueBlack, 1.0f, 0);
    device.SetScissorRect(jxgl::SDeviceRect{static_cast<int32_t>(settings.viewportX),
                                            static_cast<int32_t>(settings.viewportY), width, height});
    device.EndFrame(1);
    device.Present(nullptr);
    return true;
}

namespace display_modes_detail {

/// Whether the frame loop's graphics frame is open (main thread).
bool s_displayFrameOpen = false;

} // namespace display_modes_detail

bool BeginDisplayFrame() {
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    constexpr uint8_t kClearAll = 7;  // colour, depth and stencil
    display_modes_detail::s_displayFrameOpen = device != nullptr && device->BeginFrame(kClearAll, kOpaqueBlack, 1.0f, 0);
    return display_modes_detail::s_displayFrameOpen;
}

bool EndDisplayFrame() {
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    if (!display_modes_detail::s_displayFrameOpen || device == nullptr) return false;
    display_modes_detail::s_displayFrameOpen = false;
    device->EndFrame(0);
    device->Present(nullptr);
    return true;
}

bool ApplyDisplayMode(SAppSettings& settings, quon::impl_jxgl::CVantorRenderer* renderer) {
    settings.isChangingMode = 1;
    platform::IWindowSystem* ws = settings.windowSystem;
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    if (ws == nullptr || device == nullptr) {
        LogDisplay(platform::LogLevel::Error, ws == nullptr ? "no window system; mode not applied"
                                                            : "no graphics device; mode not applied");
        settings.isChangingMode = 0;
        return false;
    }
    jxgl::DeviceRuntimeParams& runtime = settings.deviceSetup.runtime;

    const uint32_t windowMode = GetRegistrySettings().WindowMode;
    settings.isWindowed = windowMode != 0 ? 1 : 0;
    settings.isScreenSizedBuffer = windowMode == 1 ? 1 : 0;

    ApplyWindowStyle(settings);
    runtime.windowed = settings.isWindowed;

    // A monitor on another adapter than the first never gets exclusive full screen: the
    // game runs in the screen-sized window instead. Full screen uses an output of the
    // first adapter, so the output index alone names it.
    runtime.output = -1;
    if (settings.isWindowed == 0) {
        if (settings.outputOnFirstAdapter == 0) {
            settings.isWindowed = 1;
            settings.isScreenSizedBuffer = 1;
            runtime.windowed = 1;
        } else if (settings.hasMonitorOutput) {
            runtime.output = static_cast<int32_t>(settings.monitorOutput.output);
        } else {
            platform::OutputDesc desc;
            if (ws->GetOutputDesc(kFirstAdapterFirstOutput, desc) >= 0) {
                runtime.output = static_cast<int32_t>(kFirstAdapterFirstOutput.output);
            }
        }
    }

    // The back buffer: the client size in window mode 2, else the monitor's (or screen's).
    uint32_t bufferWidth = 0, bufferHeight = 0;
    if (settings.isWindowed != 0 && settings.isScreenSizedBuffer == 0) {
        bufferWidth = settings.clientWidth;
        bufferHeight = settings.clientHeight;
    } else if (settings.hasMonitorOutput) {
        bufferWidth = AbsDifference(settings.monitorRect.right, settings.monitorRect.left);
        bufferHeight = AbsDifference(settings.monitorRect.bottom, settings.monitorRect.top);
    } else {
        const SScreenSize screen = ScreenSize(ws);
        bufferWidth = screen.width;
        bufferHeight = screen.height;
    }
    runtime.bufferWidth = static_cast<int32_t>(bufferWidth);
    runtime.bufferHeight = static_cast<int32_t>(bufferHeight);

    if (!ResetGraphicsDevice(settings)) {
        settings.isChangingMode = 0;
        return false;
    }

    ws->ClipCursor(nullptr);

    const uint32_t width = ConfiguredWidth();
    const uint32_t height = ConfiguredHeight();
    if (!RecordModeChangeFrame(*device, settings, width, height)) {
        LogDisplay(platform::LogLevel::Warning, "no frame after the mode change");
    }
    device->RaiseResetDone();

    if (settings.isWindowed != 0) {
        ResizeWindowToClient(settings, settings.clientWidth, settings.clientHeight,
                             platform::SWP_SHOWWINDOW | platform::SWP_FRAMECHANGED);
    }

    if (renderer != nullptr) {
        renderer->SetRenderSize(width, height);
        if (quon::impl_jxgl::CRenderAttachment* screen = renderer->GetAttachedObject()) {
            screen->SetScreenSize(width, height);
            if (CScreenLayoutManager* layouts = GetScreenLayoutManager()) {
                layouts->RefreshLayouts(width, height);
            }
        }
    }

    std::this_thread::sleep_for(kModeChangeSettle);
    settings.isChangingMode = 0;
    return true;
}
