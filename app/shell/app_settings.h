#pragma once
// SAppSettings: the application settings record that the process entry builds and the
// window procedure, the display code and the input devices share. One instance lives for
// the whole process; g_appSettings points at it while the process entry runs the game.

#include "engine/gfx/graphics_device_setup.h"
#include "platform/window/window_system.h"

#include <cstdint>

/// One row of the resolution table as last refreshed: absent when width and height are 0.
struct SModeTableEntry {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t usable = 0;
};

/// Window style used while windowed: WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX.
inline constexpr uint32_t kWindowedStyle = 0x10CA0000u;
/// Window style of exclusive full screen and of the window at creation: WS_POPUP | WS_VISIBLE | WS_SYSMENU.
inline constexpr uint32_t kFullscreenStyle = 0x90080000u;

struct SAppSettings {
    jxgl::SGraphicsDeviceSetup deviceSetup;  ///< the graphics device is created and reset from this
    SModeTableEntry modeTable[11] = {};      ///< one entry per resolution index, see RefreshModeTable
    void* hInstance = nullptr;               ///< module instance (any non-null value once running)
    platform::WindowHandle hWnd = nullptr;   ///< the main window; null while there is none
    platform::MenuHandle savedMenu = nullptr;///< the window's menu while detached in full screen
    uint32_t windowedStyle = 0;              ///< style while windowed (kWindowedStyle once set)
    void* directInput = nullptr;             ///< the input layer's device interface (input layer)
    uint32_t clientWidth = 1920;
    uint32_t clientHeight = 1080;
    uint32_t viewportX = 0;
    uint32_t viewportY = 0;
    uint8_t isWindowed = 0;          ///< 1 unless in exclusive full screen (window modes 1 and 2)
    uint8_t isActive = 0;            ///< 1 while active and not minimised; input is read only then
    uint8_t isScreenSizedBuffer = 0; ///< 1 in window mode 1
    uint8_t isChangingMode = 0;      ///< 1 while a display mode change is applied
    uint8_t reacquireKeyboard = 0;   ///< 1 after a cancelled full screen: keyboard re-made on activation
    uint32_t bestModeIndex = 0;      ///< highest resolution index that fits the first monitor
    platform::Rect monitorRect;      ///< desktop rectangle of the first monitor
    bool hasMonitorOutput = false;   ///< whether monitorOutput names the first monitor's output
    platform::OutputId monitorOutput;///< the output whose desktop rectangle equals monitorRect
    uint8_t outputOnFirstAdapter = 1;///< 1 when monitorOutput belongs to the first adapter
    /// The window system the window belongs to (handed down by the process entry).
    platform::IWindowSystem* windowSystem = nullptr;

    /// The record as the process entry builds it: device defaults with its four overrides.
    static SAppSettings MakeDefault();
};

/// The process-wide settings record; null before the process entry built it and after teardown.
extern SAppSettings* g_appSettings;
