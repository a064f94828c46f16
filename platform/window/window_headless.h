#pragma once
// HeadlessWindowSystem: the window system without a display, for tests and CI.
//
// It keeps a virtual display (primary screen, monitors, one or more adapters with outputs
// and mode lists), virtual windows with their style, rectangle, menu and visibility, one
// message queue per thread, and records what the game asked of it so a test can check it.
// Geometry calls change the virtual window and are recorded but send no messages: a test
// injects WM_SIZE, WM_ACTIVATE and the like itself.
//
//   platform::HeadlessWindowSystem ws;            // 1920x1080, one monitor, one output
//   ws.PushMessageBoxAnswer(platform::IDNO);      // the next box answers "No"
//   ws.SetCloseAfterFrames(3);                    // the 3rd pumped frame brings WM_CLOSE
//   ... run the code under test ...
//   EXPECT_EQ(ws.MessageBoxes().size(), 1u);
//
// A "frame" is one PeekMessage call with remove, whether it found a message or not.
// Client area: a window whose style has WS_CAPTION has a frame of kFrameLeft/kFrameTop/
// kFrameRight/kFrameBottom pixels around its client area (16 x 39 in all); other windows
// are all client area.

#include "platform/window/window_system.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class HeadlessWindowSystem : public IWindowSystem {
public:
    /// Frame widths of a captioned window (left + right = 16, top + bottom = 39).
    static constexpr int32_t kFrameLeft = 8;
    static constexpr int32_t kFrameRight = 8;
    static constexpr int32_t kFrameTop = 31;
    static constexpr int32_t kFrameBottom = 8;

    /// One display output: its description and its modes (any format the mode carries).
    struct Output {
        OutputDesc desc;
        std::vector<DisplayMode> modes;
    };
    /// One display adapter with its outputs.
    struct Adapter {
        std::vector<Output> outputs;
    };
    /// One message box the game showed.
    struct MessageBoxRecord {
        WindowHandle owner = nullptr;
        std::u16string text;
        std::u16string caption;
        uint32_t type = 0;
        int answer = 0;
    };
    /// One SetWindowPos call as the game made it.
    struct WindowPosRecord {
        WindowHandle window = nullptr;
        WindowHandle insertAfter = nullptr;
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        uint32_t flags = 0;
    };
    /// One ShowWindow call.
    struct ShowWindowRecord {
        WindowHandle window = nullptr;
        int command = 0;
    };

    /// A virtual display of 1920x1080 (see SetScreenSize).
    HeadlessWindowSystem();
    ~HeadlessWindowSystem() override;
    HeadlessWindowSystem(const HeadlessWindowSystem&) = delete;
    HeadlessWindowSystem& operator=(const HeadlessWindowSystem&) = delete;

    // --- test controls: the virtual display -----------------------------------------
    /// Rebuilds the default display for a primary screen of this size: one monitor at
    /// (0, 0), one adapter with one output covering it, and the common modes (640x480 up
    /// to 3840x2160) that fit the screen, at 60 Hz in DXGI_FORMAT_B8G8R8A8_UNORM_SRGB.
    void SetScreenSize(int32_t width, int32_t height);
    /// Replaces the monitors and the adapters; the primary screen size stays as it is.
    void SetDisplay(std::vector<Rect> monitors, std::vector<Adapter> adapters);
    /// The common modes that fit a screen of this size, smallest first.
    static std::vector<DisplayMode> CommonModes(int32_t maxWidth, int32_t maxHeight);

    // --- test controls: input --------------------------------------------------------
    /// Answers the next message box with `answer` (first pushed, first used). With no
    /// answer queued a box answers IDYES for MB_YESNO and IDOK otherwise.
    void PushMessageBoxAnswer(int answer);
    /// Called while each box is "open" (after it is recorded, before it answers), so a
    /// test can look at the game's state during the box. Empty to remove.
    void SetMessageBoxHook(std::function<void(const MessageBoxRecord&)> hook);
    /// Queues a message on the queue of the window's thread as if the system sent it; a
    /// null window queues it on the calling thread. False for a window that is gone.
    bool InjectMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
    /// Queues WM_CLOSE (WPARAM 0) for the first live window once, when the pumped-frame
    /// count reaches `frames` (before that frame looks at its queue). Counts from the start
    /// of the window system, not from this call. 0 switches it off.
    void SetCloseAfterFrames(uint32_t frames) override;
    /// Moves the cursor (screen coordinates); held inside the clip rectangle when one is set.
    void SetCursorPos(Point point);
    /// A distinct menu handle for a test to attach with SetMenu.
    MenuHandle MakeTestMenu();

    // --- test controls: what the game did ---------------------------------------------
    std::vector<MessageBoxRecord> MessageBoxes() const;
    std::vector<WindowPosRecord> WindowPosCalls() const;
    std::vector<ShowWindowRecord> ShowWindowCalls() const;
    /// Every message the default procedure received, in order.
    std::vector<Message> DefaultProcCalls() const;
    /// The current clip rectangle; empty while the cursor is free.
    std::optional<Rect> ClipRect() const;
    /// Number of ClipCursor calls so far.
    uint32_t ClipCursorCalls() const;
    /// The cursor display count (see ShowCursor).
    int CursorDisplayCount() const;
    /// Whether the class cursor shows over the window (SetCursorVisible).
    bool CursorVisible() const;
    WindowHandle ForegroundWindow() const;
    /// Frames pumped so far (PeekMessage calls with remove).
    uint32_t FramesPumped() const;
    /// Number of live windows.
    size_t WindowCount() const;
    /// Messages waiting on the calling thread's queue.
    size_t PendingMessages() const;

    // --- IWindowSystem ----------------------------------------------------------------
    bool RegisterClass(const WindowClassDesc& desc) override;
    bool FindClass(std::u16string_view className) const override;
    bool UnregisterClass(std::u16string_view className) override;
    WindowHandle FindWindow(std::u16string_view className) override;
    WindowHandle CreateWindow(uint32_t exStyle, std::u16string_view className,
                              std::u16string_view title, uint32_t style, int32_t x, int32_t y,
                              int32_t width, int32_t height) override;
    bool DestroyWindow(WindowHandle window) override;
    bool IsWindow(WindowHandle window) const override;

    bool PostMessage(WindowHandle window, uint32_t message, uint64_t wParam,
                     int64_t lParam) override;
    void PostQuitMessage(int exitCode) override;
    bool PeekMessage(Message& out, bool remove) override;
    void TranslateMessage(const Message& message) override;
    int64_t DispatchMessage(const Message& message) override;
    int64_t SendMessage(WindowHandle window, uint32_t message, uint64_t wParam,
                        int64_t lParam) override;
    int64_t DefWindowProc(WindowHandle window, uint32_t message, uint64_t wParam,
                          int64_t lParam) override;

    int MessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption,
                   uint32_t type) override;
    int ShowCursor(bool show) override;
    bool ClipCursor(const Rect* rect) override;
    void SetCursorVisible(bool visible) override;
    bool GetCursorPos(Point& out) override;

    int GetSystemMetrics(int index) override;
    bool GetClientRect(WindowHandle window, Rect& out) override;
    bool GetWindowRect(WindowHandle window, Rect& out) override;
    bool ClientToScreen(WindowHandle window, Point& point) override;
    bool ScreenToClient(WindowHandle window, Point& point) override;
    bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y,
                      int32_t width, int32_t height, uint32_t flags) override;
    uint32_t GetWindowStyle(WindowHandle window) override;
    uint32_t SetWindowStyle(WindowHandle window, uint32_t style) override;
    MenuHandle GetMenu(WindowHandle window) override;
    bool SetMenu(WindowHandle window, MenuHandle menu) override;
    bool ShowWindow(WindowHandle window, int command) override;
    bool IsIconic(WindowHandle window) override;
    bool SetForegroundWindow(WindowHandle window) override;
    WindowHandle GetLastActivePopup(WindowHandle window) override;

    std::vector<Rect> EnumMonitors() override;
    int32_t GetOutputDesc(OutputId id, OutputDesc& out) override;
    int32_t GetDisplayModeList(OutputId id, uint32_t format, uint32_t& count,
                               DisplayMode* modes) override;

private:
    struct VirtualWindow;

    VirtualWindow* FindLive(WindowHandle window) const;  // lock held
    Rect ClientRectOf(const VirtualWindow& window) const;  // lock held
    Point ClientOriginOf(const VirtualWindow& window) const; // lock held
    void ClampCursor();                                     // lock held
    bool QueueFor(std::thread::id thread, const Message& message);  // lock held

    mutable std::mutex m_mutex;
    int32_t m_screenWidth = 1920;
    int32_t m_screenHeight = 1080;
    std::vector<Rect> m_monitors;
    std::vector<Adapter> m_adapters;
    std::map<std::u16string, WindowClassDesc, std::less<>> m_classes;
    // Windows in creation order; a destroyed window is removed, so a stale handle is
    // refused instead of being read.
    std::vector<std::unique_ptr<VirtualWindow>> m_windows;
    std::map<std::thread::id, std::deque<Message>> m_queues;
    std::deque<int> m_boxAnswers;
    std::function<void(const MessageBoxRecord&)> m_boxHook;
    std::vector<MessageBoxRecord> m_boxes;
    std::vector<WindowPosRecord> m_windowPosCalls;
    std::vector<ShowWindowRecord> m_showWindowCalls;
    std::vector<Message> m_defaultProcCalls;
    std::optional<Rect> m_clip;
    uint32_t m_clipCalls = 0;
    Point m_cursor;
    int m_cursorCount = 0;
    bool m_cursorVisible = true;
    WindowHandle m_foreground = nullptr;
    uint32_t m_framesPumped = 0;
    uint32_t m_closeAfterFrames = 0;
    bool m_closeSent = false;
    uintptr_t m_windowSerial = 0;
    uintptr_t m_menuSerial = 0;
};

} // namespace platform
