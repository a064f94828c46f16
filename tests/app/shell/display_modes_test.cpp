// Display modes and window modes on the headless window system's virtual display with a
// graphics device on the null GPU backend: the resolution table, the mode table and its
// tests, monitor detection, the choice of resolution for each window mode, window sizing,
// the device set-up with its fall-back to a window, the one cleared and presented frame
// after a mode change, and the new size reaching the renderer and the screen layouts.

#include "app/shell/display_modes.h"

#include "app/shell/app_settings.h"
#include "app/application/application.h"
#include "app/shell/registry_settings.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/render/vantor_renderer.h"
#include "game/ui/layout/screen_layout_manager.h"
#include "platform/gpu/gl_gpu_device.h"
#include "platform/gpu/null_gpu_device.h"
#include "platform/window/window_headless.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tests/engine/gfx/device/image_compare.h"
#include "tests/platform/gpu/offscreen_desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace display_modes_test {

namespace {

using platform::HeadlessWindowSystem;
using platform::Rect;

int64_t TestProc(platform::WindowHandle, uint32_t, uint64_t, int64_t) { return 0; }

HeadlessWindowSystem::Output MakeOutput(Rect rect, std::vector<platform::DisplayMode> modes) {
    HeadlessWindowSystem::Output output;
    output.desc.desktopRect = rect;
    output.modes = std::move(modes);
    return output;
}

/// Whether the next null GPU offers exclusive full screen, and whether it is lost at once.
bool g_fullscreenAvailable = true;
bool g_gpuLost = false;

platform::HResult DisplayGpuFactory(platform::gpu::IGpuDevice** out) {
    const platform::HResult hr = test::NullGpuFactory(out);
    test::LastNullGpu()->SetFullscreenAvailable(g_fullscreenAvailable);
    if (g_gpuLost) test::LastNullGpu()->LoseDevice();
    return hr;
}

class DisplayModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetRegistrySettings() = SRegistrySettings{};
        g_frameRate.Set(1);
        g_fullscreenAvailable = true;
        g_gpuLost = false;
        test::LastNullGpu() = nullptr;
        settings = SAppSettings::MakeDefault();
        settings.windowSystem = &ws;
        settings.windowedStyle = kWindowedStyle;
        ws.RegisterClass({u"IRONVALE", &TestProc, 101});
        // Created as a pop-up, as the process entry does.
        settings.hWnd = ws.CreateWindow(platform::WS_EX_CLIENTEDGE, u"IRONVALE", u"IRONVALE SAGA",
                                        kFullscreenStyle, 0, 0, 1920, 1080);
        ASSERT_NE(settings.hWnd, nullptr);
        device = MakeDevice();
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        if (device != nullptr) {
            EXPECT_EQ(device->Release(), 0);
        }
        EXPECT_EQ(jxgl::GetGraphicsDevice(), nullptr);
        SetScreenLayoutManager(nullptr);
    }

    /// A device (not set up yet) whose GPU comes from DisplayGpuFactory; the settings take
    /// its small runtime record.
    jxgl::CGraphicsDevice* MakeDevice() {
        jxgl::DeviceCreateParams params = test::SmallDeviceParams();
        params.gpuFactory = DisplayGpuFactory;
        settings.deviceSetup.runtime = params.runtime;
        return jxgl::CreateGraphicsDevice(&params, nullptr);
    }
    void Configure(uint32_t windowMode, uint32_t resolution) {
        GetRegistrySettings().WindowMode = windowMode;
        GetRegistrySettings().Resolution = resolution;
    }
    uint32_t Resolution() const { return GetRegistrySettings().Resolution; }
    Rect WindowRect() {
        Rect r;
        ws.GetWindowRect(settings.hWnd, r);
        return r;
    }
    /// The swap chain in force (the back buffer's size and window state).
    const platform::gpu::SwapChainDesc& Chain() const { return device->SwapChain()->Desc(); }
    /// Lines of the GPU's call log that start with `prefix`.
    static size_t CountCalls(const std::string& prefix) {
        const std::vector<std::string> log = test::LastNullGpu()->CallLog();
        return static_cast<size_t>(std::count_if(log.begin(), log.end(),
                                                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }

    test::ServicesInBlock services{std::size_t{32} << 20};
    HeadlessWindowSystem ws;
    SAppSettings settings;
    jxgl::CGraphicsDevice* device = nullptr;
};

// --- resolution and mode tables --------------------------------------------------------

TEST(ResolutionTable, SizesByIndexAndTheFallbackOutsideIt) {
    struct Case {
        int32_t index;
        uint32_t width;
        uint32_t height;
    };
    const Case cases[] = {
        {0, 0, 0},        {1, 640, 360},     {2, 800, 450},     {3, 1024, 576},
        {4, 1280, 720},   {5, 1360, 765},    {6, 1600, 900},    {7, 1920, 1080},
        {8, 2560, 1440},  {9, 3840, 2160},   {10, 7680, 4320},  {11, 1280, 720},
        {-1, 1280, 720},  {1000, 1280, 720},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetResolutionWidth(c.index), c.width) << "index " << c.index;
        EXPECT_EQ(GetResolutionHeight(c.index), c.height) << "index " << c.index;
    }
}

TEST_F(DisplayModesTest, ModeSupportLooksForAnExactModeOnTheFirstOutput) {
    EXPECT_TRUE(IsModeSupported(&ws, 1920, 1080));
    EXPECT_TRUE(IsModeSupported(&ws, 1280, 720));
    EXPECT_FALSE(IsModeSupported(&ws, 1920, 1200));
    EXPECT_FALSE(IsModeSupported(&ws, 640, 360));
    EXPECT_FALSE(IsModeSupported(nullptr, 1920, 1080));

    // Modes in another format do not count.
    platform::DisplayMode other;
    other.width = 1600;
    other.height = 900;
    other.format = 87;
    ws.SetDisplay({{0, 0, 1920, 1080}}, {{{MakeOutput({0, 0, 1920, 1080}, {other})}}});
    EXPECT_FALSE(IsModeSupported(&ws, 1600, 900));

    ws.SetDisplay({{0, 0, 1920, 1080}}, {});  // no adapter at all
    EXPECT_FALSE(IsModeSupported(&ws, 1920, 1080));
}

TEST_F(DisplayModesTest, ModeTableDropsEntriesLargerThanTheScreenOnlyWhenWindowed) {
    settings.isWindowed = 1;
    RefreshModeTable(settings);
    for (uint32_t i = 1; i <= 7; ++i) {
        EXPECT_EQ(settings.modeTable[i].width, GetResolutionWidth(static_cast<int32_t>(i))) << i;
    }
    for (uint32_t i = 8; i <= 10; ++i) {
        EXPECT_EQ(settings.modeTable[i].width, 0) << i;
        EXPECT_EQ(settings.modeTable[i].height, 0) << i;
        EXPECT_EQ(settings.modeTable[i].usable, 0) << i;
    }
    EXPECT_EQ(settings.modeTable[7].usable, 1);  // the output offers 1920x1080
    EXPECT_EQ(settings.modeTable[1].usable, 0);  // but not 640x360

    settings.isWindowed = 0;
    RefreshModeTable(settings);
    EXPECT_EQ(settings.modeTable[10].width, 7680);
    EXPECT_EQ(settings.modeTable[10].usable, 0);
}

TEST_F(DisplayModesTest, AvailabilityIsAtLeastWindowedAndExactInFullScreen) {
    struct Case {
        uint8_t windowed;
        uint32_t width;
        uint32_t height;
        bool available;
    };
    const Case cases[] = {
        {1, 1920, 1080, true},  {1, 1900, 1000, true},   {1, 2560, 1440, false},
        {1, 1920, 1081, false}, {0, 1920, 1080, true},   {0, 1900, 1000, false},
        // Every table index counts in full screen, whether the output has the mode or not.
        {0, 3840, 2160, true},  {0, 640, 360, true},     {0, 1920, 1200, false},
    };
    for (const Case& c : cases) {
        settings.isWindowed = c.windowed;
        EXPECT_EQ(IsResolutionAvailable(settings, c.width, c.height), c.available)
            << "windowed " << int(c.windowed) << " " << c.width << "x" << c.height;
    }
}

TEST_F(DisplayModesTest, ModeFitsScreenUnlessTheScreenIsBothNarrowerAndLower) {
    struct Case {
        int32_t screenWidth;
        int32_t screenHeight;
        uint32_t index;
        bool fits;
    };
    const Case cases[] = {
        {1920, 1080, 7, true},  {1920, 1080, 9, false}, {1600, 1200, 7, true},
        {1600, 1200, 8, false}, {1920, 1200, 8, false}, {1920, 1080, 0, false},
        {1920, 1080, 11, false}, {3840, 1080, 9, true},
    };
    settings.isWindowed = 0;
    for (const Case& c : cases) {
        ws.SetScreenSize(c.screenWidth, c.screenHeight);
        RefreshModeTable(settings);
        EXPECT_EQ(ModeFitsScreen(settings, c.index), c.fits)
            << c.screenWidth << "x" << c.screenHeight << " index " << c.index;
    }
}

// --- monitor detection -------------------------------------------------------------------

TEST_F(DisplayModesTest, DetectMonitorKeepsTheOutputAndLowersTheIndexUntilAvailable) {
    struct Case {
        uint8_t windowed;
        int32_t screenWidth;
        int32_t screenHeight;
        uint32_t start;
        uint32_t expected;
    };
    const Case cases[] = {
        {1, 1920, 1080, 9, 7},   // 10, 9, 8 tried and refused, 7 stays
        {1, 1920, 1080, 7, 7},
        {1, 1366, 768, 8, 5},
        {1, 600, 300, 7, 1},     // nothing fits: the index ends at 1
        {1, 1920, 1080, 0, 0},   // no resolution matches everything
        {0, 1920, 1080, 10, 10}, // full screen: every table index is available
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "windowed " << int(c.windowed) << " " << c.screenWidth
                                        << "x" << c.screenHeight << " from " << c.start);
        // One monitor whose output offers just the desktop's own size.
        const Rect desktop{0, 0, c.screenWidth, c.screenHeight};
        ws.SetScreenSize(c.screenWidth, c.screenHeight);
        ws.SetDisplay({desktop}, {{{MakeOutput(desktop, {platform::DisplayMode{
                                      static_cast<uint32_t>(c.screenWidth),
                                      static_cast<uint32_t>(c.screenHeight)}})}}});
        settings.hasMonitorOutput = false;
        settings.isWindowed = c.windowed;
        GetRegistrySettings().Resolution = c.start;
        DetectMonitor(settings);
        EXPECT_EQ(Resolution(), c.expected);
        EXPECT_TRUE(settings.hasMonitorOutput);
        EXPECT_EQ(settings.monitorOutput, (platform::OutputId{0, 0}));
        EXPECT_EQ(settings.outputOnFirstAdapter, 1);
        EXPECT_EQ(settings.monitorRect, (Rect{0, 0, c.screenWidth, c.screenHeight}));
    }
}

TEST_F(DisplayModesTest, DetectMonitorFindsTheOutputWithModesOnTheSecondAdapter) {
    const Rect monitor{0, 0, 1920, 1080};
    const auto modes = HeadlessWindowSystem::CommonModes(1920, 1080);
    ws.SetDisplay({monitor, {1920, 0, 3840, 1080}},
                  {
                      {{MakeOutput({1920, 0, 3840, 1080}, modes), MakeOutput(monitor, {})}},
                      {{MakeOutput(monitor, modes)}},
                  });
    uint32_t count = 0;
    platform::OutputId output;
    uint8_t onFirst = 9;
    const auto list = FindMonitorOutput(ws, monitor, count, output, onFirst);
    EXPECT_EQ(list.size(), modes.size());
    EXPECT_EQ(count, modes.size());
    EXPECT_EQ(output, (platform::OutputId{1, 0}));
    EXPECT_EQ(onFirst, 0);

    DetectMonitor(settings);
    EXPECT_TRUE(settings.hasMonitorOutput);
    EXPECT_EQ(settings.monitorOutput, (platform::OutputId{1, 0}));
    EXPECT_EQ(settings.outputOnFirstAdapter, 0);
}

TEST_F(DisplayModesTest, DetectMonitorWithoutAMatchingOutputChangesNothing) {
    ws.SetDisplay({{0, 0, 1920, 1080}},
                  {{{MakeOutput({0, 0, 2560, 1440}, HeadlessWindowSystem::CommonModes(2560, 1440))}}});
    settings.isWindowed = 1;
    GetRegistrySettings().Resolution = 9;  // not available, but nothing is corrected
    DetectMonitor(settings);
    EXPECT_FALSE(settings.hasMonitorOutput);
    EXPECT_EQ(settings.monitorRect, Rect{});
    EXPECT_EQ(Resolution(), 9u);

    ws.SetDisplay({}, {});  // no monitor at all
    DetectMonitor(settings);
    EXPECT_FALSE(settings.hasMonitorOutput);
}

// --- window style and size --------------------------------------------------------------

TEST_F(DisplayModesTest, WindowStyleChoosesTheResolutionForEachWindowMode) {
    struct Case {
        uint8_t windowed;
        int32_t screenWidth;
        int32_t screenHeight;
        uint32_t start;
        uint32_t expected;
    };
    const Case cases[] = {
        {1, 1920, 1080, 8, 7},
        {1, 1366, 768, 7, 5},
        {1, 1920, 1080, 4, 4},
        {0, 1920, 1080, 9, 7},   // 9 fails (both sides larger); 10 down to 8 fail too
        {0, 1600, 1200, 8, 6},   // 7 passes but is too wide; 6 fits both sides
        {0, 1920, 1200, 8, 7},
        {0, 3840, 1080, 9, 9},   // as wide as the screen: fits, stays
        {0, 1920, 1080, 11, 7},  // an index outside the table fits nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "windowed " << int(c.windowed) << " " << c.screenWidth
                                        << "x" << c.screenHeight << " from " << c.start);
        ws.SetScreenSize(c.screenWidth, c.screenHeight);
        settings.isWindowed = c.windowed;
        settings.viewportX = 5;
        GetRegistrySettings().Resolution = c.start;
        EXPECT_EQ(ApplyWindowStyle(settings), 0u);
        EXPECT_EQ(Resolution(), c.expected);
        EXPECT_EQ(settings.clientWidth, GetResolutionWidth(static_cast<int32_t>(c.expected)));
        EXPECT_EQ(settings.clientHeight, GetResolutionHeight(static_cast<int32_t>(c.expected)));
        EXPECT_EQ(settings.viewportX, 0u);
        EXPECT_EQ(ws.GetWindowStyle(settings.hWnd), c.windowed ? kWindowedStyle : kFullscreenStyle);
    }
}

TEST_F(DisplayModesTest, FullScreenDetachesTheMenuAndAWindowPutsItBack) {
    const platform::MenuHandle menu = ws.MakeTestMenu();
    ws.SetMenu(settings.hWnd, menu);

    settings.isWindowed = 0;
    ApplyWindowStyle(settings);
    EXPECT_EQ(settings.savedMenu, menu);
    EXPECT_EQ(ws.GetMenu(settings.hWnd), nullptr);
    ApplyWindowStyle(settings);  // already saved: kept
    EXPECT_EQ(settings.savedMenu, menu);

    settings.isWindowed = 1;
    ApplyWindowStyle(settings);
    EXPECT_EQ(settings.savedMenu, nullptr);
    EXPECT_EQ(ws.GetMenu(settings.hWnd), menu);
}

TEST_F(DisplayModesTest, ResizeAddsTheFrameClampsToTheScreenAndCentres) {
    struct Case {
        uint32_t clientWidth;
        uint32_t clientHeight;
        uint8_t windowed;
        bool moves;
        Rect window;  // expected outer rectangle
    };
    const Case cases[] = {
        {1280, 720, 1, true, {312, 160, 312 + 1296, 160 + 759}},
        {1920, 1080, 1, true, {0, 0, 1920, 1080}},  // 1936x1119 clamped to the screen
        {0, 720, 1, false, {}},
        {1280, 0, 1, false, {}},
        {1280, 720, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clientWidth << "x" << c.clientHeight << " windowed "
                                        << int(c.windowed));
        ws.SetWindowStyle(settings.hWnd, kWindowedStyle);  // captioned: a 16x39 frame
        const size_t before = ws.WindowPosCalls().size();
        settings.isWindowed = c.windowed;
        ResizeWindowToClient(settings, c.clientWidth, c.clientHeight, platform::SWP_NOMOVE);
        const auto calls = ws.WindowPosCalls();
        ASSERT_EQ(calls.size(), before + (c.moves ? 1 : 0));
        if (!c.moves) continue;
        const auto& call = calls.back();
        EXPECT_EQ(call.insertAfter, platform::HWND_NOTOPMOST);
        EXPECT_EQ(call.flags, platform::SWP_NOMOVE);
        EXPECT_EQ((Rect{call.x, call.y, call.x + call.width, call.y + call.height}), c.window);
    }
}

// --- applying a display mode ---------------------------------------------------------------

TEST_F(DisplayModesTest, WindowModeTwoTooLargeForTheDesktopIsLoweredClampedAndCentred) {
    DetectMonitor(settings);
    Configure(2, 8);
    quon::impl_jxgl::CVantorRenderer renderer;
    ASSERT_TRUE(ApplyDisplayMode(settings, &renderer));

    EXPECT_EQ(Resolution(), 7u);
    EXPECT_EQ(settings.isWindowed, 1);
    EXPECT_EQ(settings.isScreenSizedBuffer, 0);
    EXPECT_EQ(settings.isChangingMode, 0);
    for (uint32_t i = 8; i <= 10; ++i) EXPECT_EQ(settings.modeTable[i].width, 0) << i;
    EXPECT_EQ(WindowRect(), (Rect{0, 0, 1920, 1080}));
    const auto last = ws.WindowPosCalls().back();
    EXPECT_EQ(last.flags, platform::SWP_SHOWWINDOW | platform::SWP_FRAMECHANGED);
    EXPECT_EQ(ws.GetWindowStyle(settings.hWnd), kWindowedStyle);

    EXPECT_EQ(device->SetupCount(), 1u);
    EXPECT_TRUE(Chain().windowed);
    EXPECT_FALSE(device->IsFullscreen());
    EXPECT_EQ(settings.deviceSetup.runtime.output, -1);
    EXPECT_EQ(Chain().width, 1920u);  // client size in window mode 2
    EXPECT_EQ(Chain().height, 1080u);
    EXPECT_EQ(device->Display().width, 1920);  // the render size
    EXPECT_EQ(device->Display().height, 1080);
    EXPECT_EQ(renderer.RenderWidth(), 1920u);
    EXPECT_EQ(renderer.RenderHeight(), 1080u);
}

TEST_F(DisplayModesTest, ExclusiveFullScreenSetsUpOnTheMonitorOutputWithAMonitorSizedBuffer) {
    DetectMonitor(settings);
    Configure(0, 6);
    g_frameRate.Set(2);
    ASSERT_TRUE(ApplyDisplayMode(settings, nullptr));

    EXPECT_EQ(settings.isWindowed, 0);
    EXPECT_EQ(device->SetupCount(), 1u);
    EXPECT_FALSE(Chain().windowed);
    EXPECT_TRUE(device->IsFullscreen());
    EXPECT_EQ(settings.deviceSetup.runtime.output, static_cast<int32_t>(settings.monitorOutput.output));
    EXPECT_EQ(Chain().width, 1920u);  // the monitor's size
    EXPECT_EQ(Chain().height, 1080u);
    EXPECT_EQ(device->Display().width, 1600);  // drawn at the configured size, then blitted
    EXPECT_EQ(device->Display().height, 900);
    EXPECT_NE(device->OffscreenTarget(), nullptr);
    EXPECT_EQ(device->PresentInterval(), 1);
    // Full screen does not resize the window: no SetWindowPos at all.
    EXPECT_TRUE(ws.WindowPosCalls().empty());
    EXPECT_EQ(ws.GetWindowStyle(settings.hWnd), kFullscreenStyle);
}

TEST_F(DisplayModesTest, FullScreenWithoutADetectedMonitorUsesTheFirstOutputAndTheScreenSize) {
    Configure(0, 7);
    ASSERT_TRUE(ApplyDisplayMode(settings, nullptr));
    EXPECT_EQ(settings.deviceSetup.runtime.output, 0);
    EXPECT_FALSE(Chain().windowed);
    EXPECT_EQ(Chain().width, 1920u);
    EXPECT_EQ(Chain().height, 1080u);
}

TEST_F(DisplayModesTest, MonitorOnTheSecondAdapterRunsFullScreenAsWindowModeOne) {
    const Rect monitor{0, 0, 2560, 1440};
    ws.SetScreenSize(2560, 1440);
    ws.SetDisplay({monitor}, {{{MakeOutput({5000, 0, 6920, 1080}, HeadlessWindowSystem::CommonModes(1920, 1080))}},
                              {{MakeOutput(monitor, HeadlessWindowSystem::CommonModes(2560, 1440))}}});
    DetectMonitor(settings);
    ASSERT_EQ(settings.outputOnFirstAdapter, 0);
    Configure(0, 7);
    ASSERT_TRUE(ApplyDisplayMode(settings, nullptr));

    EXPECT_EQ(settings.isWindowed, 1);
    EXPECT_EQ(settings.isScreenSizedBuffer, 1);
    EXPECT_TRUE(Chain().windowed);
    EXPECT_EQ(settings.deviceSetup.runtime.output, -1);
    EXPECT_EQ(Chain().width, 2560u);  // back buffer of the monitor's size
    EXPECT_EQ(Chain().height, 1440u);
    EXPECT_EQ(device->Display().width, 1920);
    // The window kept the full-screen style until the final resize gave it the windowed
    // style and size: that resize is the only one.
    const auto calls = ws.WindowPosCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].flags, platform::SWP_SHOWWINDOW | platform::SWP_FRAMECHANGED);
    EXPECT_EQ(ws.GetWindowStyle(settings.hWnd), kWindowedStyle);
    Rect client;
    ws.GetClientRect(settings.hWnd, client);
    EXPECT_EQ(client.right - client.left, 1920);
    EXPECT_EQ(client.bottom - client.top, 1080);
}

TEST_F(DisplayModesTest, RefusedFullScreenFallsBackToWindowModeTwoWithFreshSizes) {
    // A very wide desktop keeps index 9 in full screen (as wide as the screen) but a window
    // must drop to 7, so the second reset has to carry the lowered size everywhere.
    ws.SetScreenSize(3840, 1080);
    DetectMonitor(settings);
    Configure(0, 9);
    g_fullscreenAvailable = false;
    settings.isChangingMode = 0;
    ASSERT_TRUE(ApplyDisplayMode(settings, nullptr));

    EXPECT_EQ(GetRegistrySettings().WindowMode, 2u);
    EXPECT_EQ(Resolution(), 7u);
    EXPECT_EQ(settings.isWindowed, 1);
    EXPECT_EQ(settings.isScreenSizedBuffer, 0);
    EXPECT_EQ(settings.isChangingMode, 0);
    EXPECT_EQ(ws.GetWindowStyle(settings.hWnd), kWindowedStyle);

    // Only the fall-back set-up succeeded, with the lowered size everywhere.
    EXPECT_EQ(device->SetupCount(), 1u);
    EXPECT_TRUE(Chain().windowed);
    EXPECT_EQ(settings.deviceSetup.runtime.windowed, 1);
    EXPECT_EQ(settings.deviceSetup.runtime.output, -1);
    EXPECT_EQ(Chain().width, 1920u);
    EXPECT_EQ(Chain().height, 1080u);
    EXPECT_EQ(device->Display().width, 1920);
    EXPECT_EQ(device->Display().height, 1080);
    EXPECT_EQ(test::LastNullGpu()->PresentCount(), 1u);
}

TEST_F(DisplayModesTest, FailedModeChangeReturnsFalseAndClearsTheChangingFlag) {
    struct Case {
        const char* name;
        bool lost;
        uint32_t windowMode;
        int32_t screenWidth;
        uint32_t windowModeAfter;
    };
    const Case cases[] = {
        {"refused in a window", true, 2, 1920, 2},
        {"refused again after the fall-back", true, 0, 1920, 2},
        {"no resolution fits the desktop", false, 2, 600, 2},
    };
    EXPECT_EQ(device->Release(), 0);
    device = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_gpuLost = c.lost;
        jxgl::CGraphicsDevice* local = MakeDevice();
        ASSERT_NE(local, nullptr);
        ws.SetScreenSize(c.screenWidth, c.screenWidth == 600 ? 300 : 1080);
        Configure(c.windowMode, 7);

        EXPECT_FALSE(ApplyDisplayMode(settings, nullptr));
        EXPECT_EQ(settings.isChangingMode, 0);
        EXPECT_EQ(local->SetupCount(), 0u);
        EXPECT_EQ(GetRegistrySettings().WindowMode, c.windowModeAfter);
        // Nothing of the frame after a mode change happened.
        EXPECT_EQ(local->FramesEnded(), 0u);
        EXPECT_FALSE(local->TakeResetDone());
        EXPECT_EQ(local->Release(), 0);
    }
    EXPECT_FALSE(ApplyDisplayMode(settings, nullptr));  // no device at all
    EXPECT_EQ(settings.isChangingMode, 0);
}

TEST_F(DisplayModesTest, ModeChangeClearsOnceLeavesNothingBoundPresentsAndMarksTheReset) {
    DetectMonitor(settings);
    Configure(2, 4);
    const Rect clip{0, 0, 10, 10};
    ws.ClipCursor(&clip);

    for (uint32_t change = 1; change <= 2; ++change) {
        SCOPED_TRACE(change);
        if (test::LastNullGpu() != nullptr) test::LastNullGpu()->ClearCallLog();
        ASSERT_TRUE(ApplyDisplayMode(settings, nullptr));
        // One clear command: the colour target to opaque black, depth 1.0 and stencil 0.
        EXPECT_EQ(CountCalls("ClearRenderTargetView obj 0.000000 0.000000 0.000000 1.000000"), 1u);
        EXPECT_EQ(CountCalls("ClearRenderTargetView"), 1u);
        EXPECT_EQ(CountCalls("ClearDepthStencilView obj 3 1.000000 0"), 1u);
        EXPECT_EQ(test::LastNullGpu()->PresentCount(), change);
        EXPECT_EQ(device->FramesEnded(), change);
        EXPECT_EQ(device->LastEndFrameFlag(), 1u);
        EXPECT_TRUE(device->TakeResetDone());
        EXPECT_FALSE(ws.ClipRect().has_value());
        jxgl::CGraphicsContext* replay = device->ReplayContext();
        EXPECT_EQ(replay->ShaderResource(4, 0), nullptr);
        EXPECT_EQ(replay->IndexBuffer(), nullptr);
        EXPECT_EQ(replay->VertexDeclaration(), nullptr);
        for (uint32_t stream = 0; stream < 32; ++stream) EXPECT_EQ(replay->StreamBuffer(stream), nullptr);
        EXPECT_TRUE(test::LastNullGpu()->Errors().empty()) << test::LastNullGpu()->Errors().front();
        EXPECT_EQ(device->SetupCount(), change);
    }
}

TEST_F(DisplayModesTest, TheFrameLoopPresentsEachFrameOnceTheDisplayIsSetUp) {
    CVantorApplication app;
    // No display yet: the frame loop's frames record and present nothing.
    app.OnRenderFrameBegin();
    app.OnRenderFrameEnd();
    EXPECT_EQ(app.framesPresented, 0u);
    EXPECT_FALSE(EndDisplayFrame());

    DetectMonitor(settings);
    Configure(2, 4);
    ASSERT_TRUE(ApplyDisplayMode(settings, nullptr));
    const uint32_t presentsBefore = test::LastNullGpu()->PresentCount();
    for (uint32_t frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        test::LastNullGpu()->ClearCallLog();
        app.OnRenderFrameBegin();
        app.OnRenderFrameEnd();
        EXPECT_EQ(app.framesPresented, frame);
        EXPECT_EQ(test::LastNullGpu()->PresentCount(), presentsBefore + frame);
        // Each frame starts from opaque black.
        EXPECT_EQ(CountCalls("ClearRenderTargetView obj 0.000000 0.000000 0.000000 1.000000"), 1u);
    }
    EXPECT_TRUE(test::LastNullGpu()->Errors().empty()) << test::LastNullGpu()->Errors().front();
}

/// A desktop GL device (on SDL's offscreen video driver in the test below).
platform::HResult DesktopGlFactory(platform::gpu::IGpuDevice** out) {
    std::string error;
    *out = platform::gpu::CreateGlGpuDevice({.desktop = true}, &error);
    if (*out == nullptr) std::fprintf(stderr, "GL device: %s\n", error.c_str());
    return *out != nullptr ? platform::S_OK : platform::E_FAIL;
}

TEST(DisplayFrameOnGl, ADesktopDeviceSetUpForTheGameWindowPresentsEveryFrameOfTheLoop) {
    std::string why;
    if (!platform::gpu::GlHeadlessAvailable(&why)) GTEST_SKIP() << "no GL 4.5 context: " << why;
    test::OffscreenDesktop desktop;
    if (desktop.windows == nullptr) GTEST_SKIP() << "SDL's offscreen video driver did not start";
    platform::IWindowSystem* windows = desktop.windows.get();
    ASSERT_TRUE(windows->RegisterClass({u"IRONVALE", &TestProc, 101}));
    const platform::WindowHandle window =
        windows->CreateWindow(0, u"IRONVALE", u"IRONVALE SAGA", platform::WS_VISIBLE | platform::WS_CAPTION, 0, 0, 64, 48);
    ASSERT_NE(window, nullptr);
    {
        test::ServicesInBlock services{std::size_t{32} << 20};
        jxgl::DeviceCreateParams params = test::SmallDeviceParams();
        params.gpuFactory = DesktopGlFactory;
        jxgl::CGraphicsDevice* device = jxgl::CreateGraphicsDevice(&params, nullptr);
        if (device == nullptr) {
            windows->DestroyWindow(window);
            GTEST_SKIP() << "no GL 4.5 context on SDL's offscreen driver";
        }
        jxgl::DisplayParams display;
        display.width = display.depthWidth = 64;
        display.height = display.depthHeight = 48;
        display.bufferCount = 1;
        jxgl::DeviceRuntimeParams runtime = params.runtime;
        runtime.window = reinterpret_cast<uint64_t>(window);
        runtime.windowed = 1;
        ASSERT_TRUE(device->Setup(display, &runtime));

        CVantorApplication app;
        for (uint32_t frame = 1; frame <= 3; ++frame) {
            app.OnRenderFrameBegin();
            app.OnRenderFrameEnd();
            EXPECT_EQ(app.framesPresented, frame);
        }
        // What the window was shown: the back buffer, cleared to opaque black.
        const uint8_t black[4] = {0, 0, 0, 0xFF};
        EXPECT_TRUE(test::Compare(test::ReadBack(device->GpuDevice(), device->BackBufferTarget()->texture),
                                  test::SolidImage(64, 48, black), 0, "display_frame_on_gl"));
        EXPECT_EQ(device->Release(), 0);
    }
    EXPECT_TRUE(windows->DestroyWindow(window));
}

TEST_F(DisplayModesTest, RendererAndScreenLayoutsReceiveTheNewSize) {
    DetectMonitor(settings);
    Configure(1, 6);
    CScreenLayoutManager layouts;
    SScreenLayoutEntry* entry = layouts.AddEntry(2, 1);
    entry->instance = std::make_unique<CScreenLayout>();
    entry->loaded = true;
    SetScreenLayoutManager(&layouts);

    // Without an attached object only the render size changes.
    quon::impl_jxgl::CVantorRenderer renderer;
    ASSERT_TRUE(ApplyDisplayMode(settings, &renderer));
    EXPECT_EQ(renderer.RenderWidth(), 1600u);
    EXPECT_EQ(renderer.RenderHeight(), 900u);
    EXPECT_EQ(entry->instance->AdaptCount(), 0u);

    quon::impl_jxgl::CRenderAttachment screen;
    renderer.SetAttachedObject(&screen);
    ASSERT_TRUE(ApplyDisplayMode(settings, &renderer));
    EXPECT_EQ(screen.ScreenWidth(), 1600u);
    EXPECT_EQ(screen.ScreenHeight(), 900u);
    EXPECT_EQ(entry->instance->AdaptCount(), 1u);
    EXPECT_EQ(entry->instance->ScreenWidth(), 1600u);
    EXPECT_EQ(entry->instance->ScreenHeight(), 900u);

    // Window mode 1: screen-sized back buffer, window of the configured client size.
    EXPECT_EQ(Chain().width, 1920u);
    EXPECT_EQ(device->Display().width, 1600);
}

} // namespace

}  // namespace display_modes_test
