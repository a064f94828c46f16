// Display modes and window modes on the headless window system's virtual display with the
// null graphics device: the resolution table, the mode table and its tests, monitor
// detection, the choice of resolution for each window mode, window sizing, the device
// reset with its fall-back to a window, the device's clean state after a mode change, and
// the new size reaching the renderer and the screen layouts.

#include "app/display_modes.h"

#include "app/app_settings.h"
#include "app/application.h"
#include "app/registry_settings.h"
#include "engine/gfx/graphics_device.h"
#include "engine/render/vantor_renderer.h"
#include "game/ui/screen_layout_manager.h"
#include "platform/window/window_headless.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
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

class DisplayModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetRegistrySettings() = SRegistrySettings{};
        g_frameRate.Set(1);
        settings = SAppSettings::MakeDefault();
        settings.windowSystem = &ws;
        settings.windowedStyle = kWindowedStyle;
        ws.RegisterClass({u"IRONVALE", &TestProc, 101});
        // Created as a pop-up, as the process entry does.
        settings.hWnd = ws.CreateWindow(platform::WS_EX_CLIENTEDGE, u"IRONVALE", u"IRONVALE SAGA",
                                        kFullscreenStyle, 0, 0, 1920, 1080);
        ASSERT_NE(settings.hWnd, nullptr);
        jxgl::SetGraphicsDevice(&device);
    }
    void TearDown() override {
        jxgl::SetGraphicsDevice(nullptr);
        SetScreenLayoutManager(nullptr);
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

    HeadlessWindowSystem ws;
    SAppSettings settings;
    jxgl::CGraphicsDevice device;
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

    ASSERT_EQ(device.ResetHistory().size(), 1u);
    const jxgl::SResetRecord& reset = device.ResetHistory()[0];
    EXPECT_FALSE(reset.exclusiveFullscreen);
    EXPECT_EQ(reset.block.windowed, 1);
    EXPECT_EQ(reset.block.fullscreenOutput, nullptr);
    EXPECT_EQ(reset.block.displayWidth, 1920u);  // client size in window mode 2
    EXPECT_EQ(reset.block.displayHeight, 1080u);
    EXPECT_EQ(reset.desc.width, 1920u);
    EXPECT_EQ(reset.desc.height2, 1080u);
    EXPECT_EQ(renderer.RenderWidth(), 1920u);
    EXPECT_EQ(renderer.RenderHeight(), 1080u);
}

TEST_F(DisplayModesTest, ExclusiveFullScreenResetsWithTheMonitorOutputAndPassesDeviceValues) {
    DetectMonitor(settings);
    Configure(0, 6);
    device.SetCurrentSettings({87, 4, 5, -2, 0x30});
    g_frameRate.Set(2);
    ASSERT_TRUE(ApplyDisplayMode(settings, nullptr));

    EXPECT_EQ(settings.isWindowed, 0);
    ASSERT_EQ(device.ResetHistory().size(), 1u);
    const jxgl::SResetRecord& reset = device.ResetHistory()[0];
    EXPECT_TRUE(reset.exclusiveFullscreen);
    EXPECT_TRUE(device.IsFullscreen());
    EXPECT_EQ(reset.block.windowed, 0);
    EXPECT_EQ(reset.block.fullscreenOutput, &settings.monitorOutput);
    EXPECT_EQ(reset.block.displayWidth, 1920u);  // the monitor's size
    EXPECT_EQ(reset.block.displayHeight, 1080u);

    const jxgl::SwapChainDesc& d = reset.desc;
    const uint32_t words[12] = {d.width, d.height, d.value3, d.value4, d.deviceValueA, d.vsync,
                                d.deviceValueB, d.deviceValueC, d.width2, d.height2,
                                static_cast<uint32_t>(d.deviceValueD), d.deviceValueE};
    const uint32_t expected[12] = {1600, 900, 3, 1, 87, 1, 4, 5, 1600, 900, 0xFFFFFFFEu, 0x30};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(words[i], expected[i]) << "value " << i + 1;
    EXPECT_EQ(device.RestoreDefaultStatesCount(), 1u);
    // Full screen does not resize the window: no SetWindowPos at all.
    EXPECT_TRUE(ws.WindowPosCalls().empty());
    EXPECT_EQ(ws.GetWindowStyle(settings.hWnd), kFullscreenStyle);
}

TEST_F(DisplayModesTest, FullScreenWithoutADetectedMonitorUsesTheFirstOutputAndTheScreenSize) {
    Configure(0, 7);
    ASSERT_TRUE(ApplyDisplayMode(settings, nullptr));
    const jxgl::SResetRecord& reset = device.ResetHistory().back();
    ASSERT_NE(reset.block.fullscreenOutput, nullptr);
    EXPECT_EQ(*reset.block.fullscreenOutput, (platform::OutputId{0, 0}));
    EXPECT_EQ(reset.block.displayWidth, 1920u);
    EXPECT_EQ(reset.block.displayHeight, 1080u);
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
    const jxgl::SResetRecord& reset = device.ResetHistory().back();
    EXPECT_FALSE(reset.exclusiveFullscreen);
    EXPECT_EQ(reset.block.windowed, 1);
    EXPECT_EQ(reset.block.fullscreenOutput, nullptr);
    EXPECT_EQ(reset.block.displayWidth, 2560u);  // back buffer of the monitor's size
    EXPECT_EQ(reset.block.displayHeight, 1440u);
    EXPECT_EQ(reset.desc.width, 1920u);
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
    device.SetResetPolicy(jxgl::EResetPolicy::RefuseExclusiveFullscreen);
    settings.isChangingMode = 0;
    ASSERT_TRUE(ApplyDisplayMode(settings, nullptr));

    EXPECT_EQ(GetRegistrySettings().WindowMode, 2u);
    EXPECT_EQ(Resolution(), 7u);
    EXPECT_EQ(settings.isWindowed, 1);
    EXPECT_EQ(settings.isScreenSizedBuffer, 0);
    EXPECT_EQ(settings.isChangingMode, 0);
    EXPECT_EQ(ws.GetWindowStyle(settings.hWnd), kWindowedStyle);

    ASSERT_EQ(device.ResetHistory().size(), 2u);
    const jxgl::SResetRecord& refused = device.ResetHistory()[0];
    EXPECT_TRUE(refused.exclusiveFullscreen);
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.desc.width, 3840u);

    const jxgl::SResetRecord& fallback = device.ResetHistory()[1];
    EXPECT_TRUE(fallback.accepted);
    EXPECT_FALSE(fallback.exclusiveFullscreen);
    EXPECT_EQ(fallback.block.windowed, 1);
    EXPECT_EQ(fallback.block.fullscreenOutput, nullptr);
    EXPECT_EQ(fallback.block.displayWidth, 1920u);
    EXPECT_EQ(fallback.block.displayHeight, 1080u);
    EXPECT_EQ(fallback.desc.width, 1920u);
    EXPECT_EQ(fallback.desc.height, 1080u);
    EXPECT_EQ(fallback.desc.width2, 1920u);
    EXPECT_EQ(fallback.desc.height2, 1080u);
    EXPECT_EQ(device.RestoreDefaultStatesCount(), 1u);
}

TEST_F(DisplayModesTest, FailedModeChangeReturnsFalseAndClearsTheChangingFlag) {
    struct Case {
        const char* name;
        jxgl::EResetPolicy policy;
        uint32_t windowMode;
        int32_t screenWidth;
        size_t resets;
        uint32_t windowModeAfter;
    };
    const Case cases[] = {
        {"refused in a window", jxgl::EResetPolicy::RefuseAll, 2, 1920, 1, 2},
        {"refused again after the fall-back", jxgl::EResetPolicy::RefuseAll, 0, 1920, 2, 2},
        {"no resolution fits the desktop", jxgl::EResetPolicy::Accept, 2, 600, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jxgl::CGraphicsDevice local;
        jxgl::SetGraphicsDevice(&local);
        local.SetResetPolicy(c.policy);
        ws.SetScreenSize(c.screenWidth, c.screenWidth == 600 ? 300 : 1080);
        Configure(c.windowMode, 7);
        local.BindResource(4, 0, 1, 1);
        const size_t recorded = local.CommandStream().Size();

        EXPECT_FALSE(ApplyDisplayMode(settings, nullptr));
        EXPECT_EQ(settings.isChangingMode, 0);
        EXPECT_EQ(local.ResetHistory().size(), c.resets);
        EXPECT_EQ(GetRegistrySettings().WindowMode, c.windowModeAfter);
        // Nothing of the clean-up after a reset happened.
        EXPECT_EQ(local.CommandStream().Size(), recorded);
        EXPECT_EQ(local.FramesEnded(), 0u);
        EXPECT_FALSE(local.TakeResetDone());
    }
    jxgl::SetGraphicsDevice(nullptr);
    EXPECT_FALSE(ApplyDisplayMode(settings, nullptr));
    EXPECT_EQ(settings.isChangingMode, 0);
}

TEST_F(DisplayModesTest, ModeChangeLeavesTheDeviceUnboundClearedAndMarkedReset) {
    DetectMonitor(settings);
    Configure(2, 4);
    device.BindResource(4, 0, 77, 0x1234);
    device.BindResource(4, 1, 78, 0x1235);  // only slot 0 of group 4 is cleared
    device.SetTexture(3, 5, 0xABC);
    device.SetTexture(31, 0, 1);
    device.SetTexture(7, 2, 0);  // cached value without a resource counts as set
    device.SetStateHandle(jxgl::EStateHandle::Command41, 9);
    device.SetStateHandle(jxgl::EStateHandle::Command42, 10);
    device.CommandStream().Take();
    const Rect clip{0, 0, 10, 10};
    ws.ClipCursor(&clip);

    ASSERT_TRUE(ApplyDisplayMode(settings, nullptr));
    const std::vector<uint32_t> expected = {
        0x0004001Eu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0,  // group 4, slot 0: handle -1, value 0
        0x00030028u, 0, 0, 0,                         // texture slots 3, 7 and 31: null
        0x00070028u, 0, 0, 0,
        0x001F0028u, 0, 0, 0,
        0x0000002Au, 0, 0,                            // state handles 42 then 41: none
        0x00000029u, 0, 0,
        0x003F0000u, 0xFF000000u,                     // clear the mask 63 to opaque black,
        0x00000004u, std::bit_cast<uint32_t>(1.0f), 0,  // depth 1.0, stencil 0
    };
    EXPECT_EQ(device.LastFrameCommands(), expected);
    EXPECT_EQ(device.LastEndFrameFlag(), 1u);
    EXPECT_TRUE(device.TakeResetDone());
    EXPECT_EQ(device.ScissorRect(), (jxgl::SDeviceRect{0, 0, 1280, 720}));
    EXPECT_FALSE(ws.ClipRect().has_value());
    EXPECT_EQ(device.ResourceBinding(4, 0)->pending, 0u);
    EXPECT_EQ(device.ResourceBinding(4, 1)->id, 78);
    EXPECT_FALSE(device.TextureSlot(3)->IsSet());

    // A second change finds nothing bound: only the clear is recorded.
    ASSERT_TRUE(ApplyDisplayMode(settings, nullptr));
    const std::vector<uint32_t> clearOnly(expected.end() - 5, expected.end());
    EXPECT_EQ(device.LastFrameCommands(), clearOnly);
}

TEST_F(DisplayModesTest, ClearGroup4Slot0RecordsOnlyWhenSomethingIsBound) {
    struct Case {
        int64_t id;
        uint64_t resource;
        bool records;
    };
    const Case cases[] = {{-1, 0, false}, {5, 0, true}, {-1, 8, true}, {5, 8, true}};
    for (const Case& c : cases) {
        jxgl::CGraphicsDevice local;
        jxgl::SResourceBindingCache* binding = local.ResourceBinding(4, 0);
        binding->id = c.id;
        binding->resource = c.resource;
        binding->pending = 3;
        ClearGroup4Slot0Binding(local);
        EXPECT_EQ(local.CommandStream().Size(), c.records ? 5u : 0u) << c.id << " " << c.resource;
        EXPECT_EQ(binding->id, -1);
        EXPECT_EQ(binding->resource, 0u);
        EXPECT_EQ(binding->pending, c.records ? 0u : 3u);
    }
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
    const jxgl::SResetRecord& reset = device.ResetHistory().back();
    EXPECT_EQ(reset.block.displayWidth, 1920u);
    EXPECT_EQ(reset.desc.width, 1600u);
}

} // namespace

}  // namespace display_modes_test
