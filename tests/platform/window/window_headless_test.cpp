// Tests of the headless window system: queues per thread, posting from other threads,
// the close request after N frames, scripted message boxes, geometry and the display.

#include "platform/window/window_headless.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace window_headless_test {

using namespace platform;

namespace {

struct Seen {
    WindowHandle window;
    uint32_t message;
    uint64_t wParam;
};
std::vector<Seen> g_seen;
HeadlessWindowSystem* g_system = nullptr;

int64_t RecordingProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
    g_seen.push_back({window, message, wParam});
    return g_system->DefWindowProc(window, message, wParam, lParam);
}

class HeadlessWindowSystemTest : public ::testing::Test {
protected:
    HeadlessWindowSystemTest() {
        g_seen.clear();
        g_system = &ws;
        ws.RegisterClass({u"TEST", &RecordingProc, 0});
    }
    ~HeadlessWindowSystemTest() override { g_system = nullptr; }

    WindowHandle MakeWindow(uint32_t style = WS_POPUP | WS_VISIBLE) {
        return ws.CreateWindow(0, u"TEST", u"title", style, 100, 50, 800, 600);
    }

    HeadlessWindowSystem ws;
};

TEST_F(HeadlessWindowSystemTest, WindowLifecycleSendsCreateAndDestroyAndRefusesStaleHandles) {
    EXPECT_EQ(ws.CreateWindow(0, u"NOPE", u"", 0, 0, 0, 10, 10), nullptr);
    const WindowHandle w = MakeWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(ws.IsWindow(w));
    EXPECT_EQ(ws.FindWindow(u"TEST"), w);
    EXPECT_EQ(ws.FindWindow(u"OTHER"), nullptr);
    EXPECT_FALSE(ws.UnregisterClass(u"TEST"));  // a window of the class still exists

    EXPECT_TRUE(ws.DestroyWindow(w));
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, WM_CREATE);
    EXPECT_EQ(g_seen[1].message, WM_DESTROY);
    EXPECT_FALSE(ws.IsWindow(w));
    EXPECT_FALSE(ws.DestroyWindow(w));
    EXPECT_FALSE(ws.PostMessage(w, WM_NULL, 0, 0));
    Rect r;
    EXPECT_FALSE(ws.GetClientRect(w, r));

    // A new window never gets the old handle back.
    const WindowHandle w2 = MakeWindow();
    EXPECT_NE(w2, w);
    EXPECT_FALSE(ws.IsWindow(w));
}

TEST_F(HeadlessWindowSystemTest, DefaultProcedureDestroysOnClose) {
    const WindowHandle w = MakeWindow();
    ASSERT_TRUE(ws.PostMessage(w, WM_CLOSE, 0, 0));
    Message m;
    ASSERT_TRUE(ws.PeekMessage(m, true));
    ws.DispatchMessage(m);
    EXPECT_FALSE(ws.IsWindow(w));
    ASSERT_EQ(ws.DefaultProcCalls().size(), 3u);  // WM_CREATE, WM_CLOSE, WM_DESTROY
    EXPECT_EQ(ws.DefaultProcCalls()[1].message, WM_CLOSE);
}

TEST_F(HeadlessWindowSystemTest, PeekWithoutRemoveLeavesTheMessageAndQueuesKeepOrder) {
    const WindowHandle w = MakeWindow();
    ws.PostMessage(w, WM_SIZE, 1, 0);
    ws.PostQuitMessage(3);
    Message m;
    ASSERT_TRUE(ws.PeekMessage(m, false));
    EXPECT_EQ(m.message, WM_SIZE);
    EXPECT_EQ(ws.PendingMessages(), 2u);
    ASSERT_TRUE(ws.PeekMessage(m, true));
    EXPECT_EQ(m.message, WM_SIZE);
    ASSERT_TRUE(ws.PeekMessage(m, true));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(ws.PeekMessage(m, true));
}

TEST_F(HeadlessWindowSystemTest, ThreadQueuesAreSeparateAndPostMessageFromAnotherThreadReachesTheOwner) {
    const WindowHandle w = MakeWindow();
    constexpr int kPosts = 200;
    std::atomic<bool> otherSawOwnMessage{false};
    std::atomic<bool> otherSawWindowMessage{false};
    std::thread other([&] {
        for (int i = 0; i < kPosts; ++i) ws.PostMessage(w, WM_NULL, static_cast<uint64_t>(i), 0);
        ws.PostQuitMessage(7);  // the other thread's own queue
        Message m;
        while (ws.PeekMessage(m, true)) {
            if (m.message == WM_QUIT) otherSawOwnMessage = true;
            if (m.window == w) otherSawWindowMessage = true;
        }
    });
    other.join();
    EXPECT_TRUE(otherSawOwnMessage);
    EXPECT_FALSE(otherSawWindowMessage);

    Message m;
    int received = 0;
    while (ws.PeekMessage(m, true)) {
        EXPECT_NE(m.message, WM_QUIT);
        EXPECT_EQ(m.wParam, static_cast<uint64_t>(received));
        ++received;
    }
    EXPECT_EQ(received, kPosts);
}

TEST_F(HeadlessWindowSystemTest, ConcurrentPostersThreadsLoseNoMessage) {
    const WindowHandle w = MakeWindow();
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) ws.PostMessage(w, WM_NULL, 0, 0);
        });
    }
    int received = 0;
    Message m;
    while (received < kThreads * kEach) {
        if (ws.PeekMessage(m, true)) ++received;
    }
    for (auto& t : posters) t.join();
    EXPECT_FALSE(ws.PeekMessage(m, true));
}

TEST_F(HeadlessWindowSystemTest, CloseAfterNFramesPostsOneCloseToTheFirstLiveWindow) {
    const WindowHandle first = MakeWindow();
    MakeWindow();
    ws.DestroyWindow(first);
    const WindowHandle second = ws.FindWindow(u"TEST");
    ws.SetCloseAfterFrames(3);
    Message m;
    EXPECT_FALSE(ws.PeekMessage(m, true));
    EXPECT_FALSE(ws.PeekMessage(m, false));  // not a frame
    EXPECT_FALSE(ws.PeekMessage(m, true));
    ASSERT_TRUE(ws.PeekMessage(m, true));   // frame 3
    EXPECT_EQ(m.window, second);
    EXPECT_EQ(m.message, WM_CLOSE);
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_EQ(ws.FramesPumped(), 3u);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(ws.PeekMessage(m, true));
}

TEST_F(HeadlessWindowSystemTest, MessageBoxesUseScriptedAnswersThenDefaultsAndAreRecorded) {
    const WindowHandle w = MakeWindow();
    ws.PushMessageBoxAnswer(IDNO);
    int hookCalls = 0;
    ws.SetMessageBoxHook([&](const HeadlessWindowSystem::MessageBoxRecord& box) {
        ++hookCalls;
        EXPECT_EQ(box.caption, u"cap");
    });
    EXPECT_EQ(ws.MessageBox(w, u"one", u"cap", MB_YESNO), IDNO);
    EXPECT_EQ(ws.MessageBox(w, u"two", u"cap", MB_YESNO), IDYES);
    EXPECT_EQ(ws.MessageBox(nullptr, u"three", u"cap", MB_OK), IDOK);
    EXPECT_EQ(hookCalls, 3);
    const auto boxes = ws.MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].owner, w);
    EXPECT_EQ(boxes[0].text, u"one");
    EXPECT_EQ(boxes[0].type, MB_YESNO);
    EXPECT_EQ(boxes[0].answer, IDNO);
    EXPECT_EQ(boxes[2].owner, nullptr);
    EXPECT_EQ(boxes[2].type, MB_OK);
}

TEST_F(HeadlessWindowSystemTest, ClientAreaExcludesTheFrameOnlyForCaptionedWindows) {
    const WindowHandle popup = MakeWindow(WS_POPUP | WS_VISIBLE);
    const WindowHandle framed = MakeWindow(WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
    Rect r;
    ASSERT_TRUE(ws.GetClientRect(popup, r));
    EXPECT_EQ(r, (Rect{0, 0, 800, 600}));
    ASSERT_TRUE(ws.GetClientRect(framed, r));
    EXPECT_EQ(r, (Rect{0, 0, 800 - 16, 600 - 39}));

    Point p{10, 20};
    ASSERT_TRUE(ws.ClientToScreen(framed, p));
    EXPECT_EQ(p, (Point{100 + 8 + 10, 50 + 31 + 20}));
    ASSERT_TRUE(ws.ScreenToClient(framed, p));
    EXPECT_EQ(p, (Point{10, 20}));

    // Style changes move the client area with them.
    ws.SetWindowStyle(framed, WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(ws.GetClientRect(framed, r));
    EXPECT_EQ(r, (Rect{0, 0, 800, 600}));
}

TEST_F(HeadlessWindowSystemTest, GameCallsAreRecorded) {
    const WindowHandle w = MakeWindow();
    EXPECT_TRUE(ws.SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 1296, 759, SWP_FRAMECHANGED));
    EXPECT_TRUE(ws.SetWindowPos(w, HWND_TOP, 5, 6, 0, 0, SWP_NOSIZE));
    Rect r;
    ws.GetWindowRect(w, r);
    EXPECT_EQ(r, (Rect{5, 6, 5 + 1296, 6 + 759}));
    ASSERT_EQ(ws.WindowPosCalls().size(), 2u);
    EXPECT_EQ(ws.WindowPosCalls()[0].insertAfter, HWND_NOTOPMOST);
    EXPECT_EQ(ws.WindowPosCalls()[0].flags, SWP_FRAMECHANGED);

    EXPECT_TRUE(ws.ShowWindow(w, SW_MINIMIZE));
    EXPECT_TRUE(ws.IsIconic(w));
    ws.ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(ws.IsIconic(w));
    ASSERT_EQ(ws.ShowWindowCalls().size(), 2u);
    EXPECT_EQ(ws.ShowWindowCalls()[0].command, SW_MINIMIZE);

    const MenuHandle menu = ws.MakeTestMenu();
    ws.SetMenu(w, menu);
    EXPECT_EQ(ws.GetMenu(w), menu);
    ws.SetForegroundWindow(w);
    EXPECT_EQ(ws.ForegroundWindow(), w);
    EXPECT_EQ(ws.GetLastActivePopup(w), w);

    EXPECT_EQ(ws.ShowCursor(false), -1);
    EXPECT_EQ(ws.ShowCursor(false), -2);
    EXPECT_EQ(ws.ShowCursor(true), -1);
    EXPECT_EQ(ws.CursorDisplayCount(), -1);
    ws.SetCursorVisible(false);
    EXPECT_FALSE(ws.CursorVisible());
}

TEST_F(HeadlessWindowSystemTest, ClipCursorHoldsTheCursorInsideUntilFreed) {
    ws.SetCursorPos({5, 5});
    const Rect clip{100, 100, 200, 150};
    ws.ClipCursor(&clip);
    EXPECT_EQ(ws.ClipRect(), clip);
    Point p;
    ws.GetCursorPos(p);
    EXPECT_EQ(p, (Point{100, 100}));
    ws.SetCursorPos({500, 500});
    ws.GetCursorPos(p);
    EXPECT_EQ(p, (Point{199, 149}));  // right and bottom are exclusive
    ws.ClipCursor(nullptr);
    EXPECT_FALSE(ws.ClipRect().has_value());
    ws.SetCursorPos({500, 500});
    ws.GetCursorPos(p);
    EXPECT_EQ(p, (Point{500, 500}));
    EXPECT_EQ(ws.ClipCursorCalls(), 2u);
}

TEST_F(HeadlessWindowSystemTest, DefaultDisplayIsOneScreenSizedMonitorWithCommonModes) {
    EXPECT_EQ(ws.GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(ws.GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_EQ(ws.GetSystemMetrics(SM_CMONITORS), 1);
    ASSERT_EQ(ws.EnumMonitors().size(), 1u);
    EXPECT_EQ(ws.EnumMonitors()[0], (Rect{0, 0, 1920, 1080}));

    OutputDesc desc;
    ASSERT_EQ(ws.GetOutputDesc({0, 0}, desc), S_OK);
    EXPECT_EQ(desc.desktopRect, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(ws.GetOutputDesc({0, 1}, desc), DXGI_ERROR_NOT_FOUND);
    EXPECT_EQ(ws.GetOutputDesc({1, 0}, desc), DXGI_ERROR_NOT_FOUND);

    uint32_t count = 0;
    ASSERT_EQ(ws.GetDisplayModeList({0, 0}, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, count, nullptr), S_OK);
    ASSERT_GT(count, 3u);
    std::vector<DisplayMode> modes(count);
    ASSERT_EQ(ws.GetDisplayModeList({0, 0}, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, count, modes.data()), S_OK);
    EXPECT_EQ(modes.back().width, 1920u);
    EXPECT_EQ(modes.back().height, 1080u);
    for (const DisplayMode& m : modes) EXPECT_LE(m.width, 1920u);

    // A short buffer gets what fits and says there is more; another format has no modes.
    uint32_t two = 2;
    EXPECT_EQ(ws.GetDisplayModeList({0, 0}, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, two, modes.data()),
              DXGI_ERROR_MORE_DATA);
    EXPECT_EQ(two, 2u);
    uint32_t other = 99;
    EXPECT_EQ(ws.GetDisplayModeList({0, 0}, 28, other, nullptr), S_OK);
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(ws.GetDisplayModeList({0, 3}, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, other, nullptr),
              DXGI_ERROR_NOT_FOUND);
}

TEST_F(HeadlessWindowSystemTest, SetScreenSizeRebuildsTheDisplayAndRefusesNonsense) {
    ws.SetScreenSize(1280, 720);
    EXPECT_EQ(ws.GetSystemMetrics(SM_CXSCREEN), 1280);
    uint32_t count = 0;
    ws.GetDisplayModeList({0, 0}, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, count, nullptr);
    std::vector<DisplayMode> modes(count);
    ws.GetDisplayModeList({0, 0}, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, count, modes.data());
    EXPECT_EQ(modes.back().width, 1280u);
    EXPECT_EQ(modes.back().height, 720u);

    ws.SetScreenSize(0, -5);
    EXPECT_EQ(ws.GetSystemMetrics(SM_CXSCREEN), 1280);

    HeadlessWindowSystem::Adapter second;
    second.outputs.push_back({{u"B", {1280, 0, 2560, 1024}, true}, {}});
    ws.SetDisplay({{0, 0, 1280, 720}, {1280, 0, 2560, 1024}}, {{}, second});
    EXPECT_EQ(ws.GetSystemMetrics(SM_CMONITORS), 2);
    OutputDesc desc;
    EXPECT_EQ(ws.GetOutputDesc({0, 0}, desc), DXGI_ERROR_NOT_FOUND);
    ASSERT_EQ(ws.GetOutputDesc({1, 0}, desc), S_OK);
    EXPECT_EQ(desc.desktopRect.left, 1280);
}

}  // namespace

}  // namespace window_headless_test
