#pragma once
// The window system: window classes and windows, the per-thread message queue, message
// boxes, the cursor, system metrics, monitors and the display outputs with their mode
// lists.
//
// The game was written against the desktop window manager's model, and the window
// procedure, display and input code speak it directly: messages keep their numbers and
// WPARAM codes, message boxes answer IDOK/IDYES/IDNO, styles keep their bits. A backend
// turns its own events into these messages. Two backends exist:
//   - headless: a virtual display and monitor, scripted message-box answers, injected
//     messages and an optional close request after N pumped frames (tests and CI);
//   - desktop: SDL2.
// The backend is chosen once at start-up and handed down; engine code never looks it up.
//
//   platform::IWindowSystem& ws = *platform.window;
//   ws.RegisterClass({u"IRONVALE", &WndProc, 101});
//   WindowHandle w = ws.CreateWindow(WS_EX_CLIENTEDGE, u"IRONVALE", u"IRONVALE SAGA", style,
//                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
//   Message m;
//   if (ws.PeekMessage(m, true)) ws.DispatchMessage(m);

#include "platform/base/result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Opaque window handle; null is "no window".
using WindowHandle = struct WindowObject*;
/// Opaque menu handle; null is "no menu".
using MenuHandle = struct MenuObject*;

/// Window procedure: (window, message, WPARAM, LPARAM) -> LRESULT.
using WindowProc = int64_t (*)(WindowHandle, uint32_t, uint64_t, int64_t);

// Message numbers the game handles or sends (values as the game's data and code use them).
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
/// WPARAM of a WM_CLOSE the desktop window system posts on its own behalf rather than for
/// a click: a termination signal (SIGINT, SIGTERM) or the unattended close after N frames.
/// No one may be there to answer a question, so the program closes without asking.
inline constexpr uint64_t kSystemCloseRequest = 4;
inline constexpr uint32_t WM_CANCELMODE = 0x001F;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_ENTERMENULOOP = 0x0211;
inline constexpr uint32_t WM_POWERBROADCAST = 0x0218;

// WM_SIZE WPARAM codes.
inline constexpr uint64_t SIZE_RESTORED = 0;
inline constexpr uint64_t SIZE_MINIMIZED = 1;
inline constexpr uint64_t SIZE_MAXIMIZED = 2;
// WM_ACTIVATE low-word codes.
inline constexpr uint64_t WA_INACTIVE = 0;
inline constexpr uint64_t WA_ACTIVE = 1;
inline constexpr uint64_t WA_CLICKACTIVE = 2;
// WM_POWERBROADCAST code.
inline constexpr uint64_t PBT_APMSUSPEND = 4;

// Message box types and answers.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Window styles.
inline constexpr uint32_t WS_POPUP = 0x80000000u;
inline constexpr uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000u;
inline constexpr uint32_t WS_CAPTION = 0x00C00000u;
inline constexpr uint32_t WS_SYSMENU = 0x00080000u;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000u;
inline constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200u;
inline constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000u);

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos.
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_FRAMECHANGED = 0x0020;
inline constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
/// Insert-after values of SetWindowPos.
inline WindowHandle const HWND_TOP = nullptr;
inline WindowHandle const HWND_NOTOPMOST = reinterpret_cast<WindowHandle>(static_cast<intptr_t>(-2));

// GetSystemMetrics indices.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CMONITORS = 80;

// Display output enumeration results (HRESULT values). S_OK and E_FAIL come from
// platform/base/result.h, so a file may include both headers.
inline constexpr int32_t DXGI_ERROR_NOT_FOUND = static_cast<int32_t>(0x887A0002u);
inline constexpr int32_t DXGI_ERROR_MORE_DATA = static_cast<int32_t>(0x887A0003u);

/// Pixel format code of the display mode lists the game asks for.
inline constexpr uint32_t DXGI_FORMAT_B8G8R8A8_UNORM_SRGB = 91;

/// One queued message.
struct Message {
    WindowHandle window = nullptr;
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

/// Signed rectangle (left, top, right, bottom), right and bottom exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// Signed point.
struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

/// What RegisterClass records of a window class.
struct WindowClassDesc {
    std::u16string name;       ///< class name ("IRONVALE")
    WindowProc procedure = nullptr;
    int iconResource = 0;      ///< icon resource id (101); informational here
};

/// One display mode of an output: size, refresh rate as a fraction, DXGI format code,
/// scan-line ordering and scaling (seven 32-bit fields, 28 bytes).
struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshNumerator = 60;
    uint32_t refreshDenominator = 1;
    uint32_t format = DXGI_FORMAT_B8G8R8A8_UNORM_SRGB;
    uint32_t scanlineOrdering = 0;
    uint32_t scaling = 0;
};

/// Identifies one display output: output `output` of adapter `adapter`.
struct OutputId {
    uint32_t adapter = 0;
    uint32_t output = 0;
    friend bool operator==(const OutputId&, const OutputId&) = default;
};

/// Description of one display output.
struct OutputDesc {
    std::u16string deviceName;
    Rect desktopRect;          ///< the monitor this output drives, in desktop coordinates
    bool attachedToDesktop = true;
};

/// The window system of one process. Every call but PostMessage is made from the thread
/// that owns the window (the main thread); each thread has its own message queue.
class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;

    // --- window classes and windows -------------------------------------------------
    /// Registers a class; false when a class of that name exists.
    virtual bool RegisterClass(const WindowClassDesc& desc) = 0;
    /// True when a class of that name is registered.
    virtual bool FindClass(std::u16string_view className) const = 0;
    /// Removes a class; false when there is none of that name.
    virtual bool UnregisterClass(std::u16string_view className) = 0;
    /// A window of the class owned by any process of this user on this display, or null.
    virtual WindowHandle FindWindow(std::u16string_view className) = 0;
    /// Creates a window of a registered class; null when the class is unknown or the
    /// backend cannot make one.
    virtual WindowHandle CreateWindow(uint32_t exStyle, std::u16string_view className,
                                      std::u16string_view title, uint32_t style, int32_t x,
                                      int32_t y, int32_t width, int32_t height) = 0;
    /// Sends WM_DESTROY to the window's procedure, then destroys it; false for an unknown window.
    virtual bool DestroyWindow(WindowHandle window) = 0;
    /// Whether the handle names a live window.
    virtual bool IsWindow(WindowHandle window) const = 0;

    // --- messages -----------------------------------------------------------------
    /// Queues a message for the thread that owns the window. Safe from any thread.
    virtual bool PostMessage(WindowHandle window, uint32_t message, uint64_t wParam,
                             int64_t lParam) = 0;
    /// Queues WM_QUIT with the exit code on the calling thread's queue.
    virtual void PostQuitMessage(int exitCode) = 0;
    /// Takes (remove) or looks at the next message of the calling thread's queue. The
    /// backend first turns pending native events into messages.
    virtual bool PeekMessage(Message& out, bool remove) = 0;
    /// Queues WM_CLOSE for the first live window once, when the count of frames pumped on
    /// the window thread (PeekMessage with remove) reaches `frames`, so an unattended run
    /// ends. WPARAM 0 (a user's close) on the headless system, whose scripted boxes answer
    /// the question that brings; kSystemCloseRequest on the desktop. 0 switches it off.
    virtual void SetCloseAfterFrames(uint32_t frames) = 0;
    /// Keyboard translation step of the message loop (no-op where there is none).
    virtual void TranslateMessage(const Message& message) = 0;
    /// Calls the window procedure of the message's window; 0 when it has none.
    virtual int64_t DispatchMessage(const Message& message) = 0;
    /// Calls the window procedure at once (same thread).
    virtual int64_t SendMessage(WindowHandle window, uint32_t message, uint64_t wParam,
                                int64_t lParam) = 0;
    /// Default handling of a message (WM_CLOSE destroys the window, as the default does).
    virtual int64_t DefWindowProc(WindowHandle window, uint32_t message, uint64_t wParam,
                                  int64_t lParam) = 0;

    // --- message boxes and cursor ------------------------------------------------------
    /// Modal box; answers IDOK, IDYES or IDNO.
    virtual int MessageBox(WindowHandle owner, std::u16string_view text,
                           std::u16string_view caption, uint32_t type) = 0;
    /// Changes the cursor display count by +1 or -1 and returns the new count; the cursor
    /// shows while the count is 0 or more. The count starts at 0.
    virtual int ShowCursor(bool show) = 0;
    /// Confines the cursor to the rectangle (screen coordinates), or frees it for null.
    virtual bool ClipCursor(const Rect* rect) = 0;
    /// Shows the class's arrow cursor (true) or none (false) over the window.
    virtual void SetCursorVisible(bool visible) = 0;
    /// Cursor position in screen coordinates.
    virtual bool GetCursorPos(Point& out) = 0;

    // --- geometry and state ---------------------------------------------------------
    /// SM_CXSCREEN, SM_CYSCREEN (primary screen size), SM_CMONITORS; 0 for others.
    virtual int GetSystemMetrics(int index) = 0;
    virtual bool GetClientRect(WindowHandle window, Rect& out) = 0;
    virtual bool GetWindowRect(WindowHandle window, Rect& out) = 0;
    virtual bool ClientToScreen(WindowHandle window, Point& point) = 0;
    virtual bool ScreenToClient(WindowHandle window, Point& point) = 0;
    /// Moves and sizes the window (outer size); flags as SWP_*.
    virtual bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x,
                              int32_t y, int32_t width, int32_t height, uint32_t flags) = 0;
    virtual uint32_t GetWindowStyle(WindowHandle window) = 0;
    /// Sets the style; answers the previous one.
    virtual uint32_t SetWindowStyle(WindowHandle window, uint32_t style) = 0;
    virtual MenuHandle GetMenu(WindowHandle window) = 0;
    virtual bool SetMenu(WindowHandle window, MenuHandle menu) = 0;
    /// SW_* command; answers whether the window was visible before.
    virtual bool ShowWindow(WindowHandle window, int command) = 0;
    virtual bool IsIconic(WindowHandle window) = 0;
    virtual bool SetForegroundWindow(WindowHandle window) = 0;
    /// The window's last active pop-up, or the window itself when it has none.
    virtual WindowHandle GetLastActivePopup(WindowHandle window) = 0;

    // --- monitors and display outputs -------------------------------------------------
    /// Desktop rectangles of all monitors, first monitor first.
    virtual std::vector<Rect> EnumMonitors() = 0;
    /// Describes output `id`; DXGI_ERROR_NOT_FOUND past the last adapter or output.
    virtual int32_t GetOutputDesc(OutputId id, OutputDesc& out) = 0;
    /// Mode list of an output for a format. With `modes` null only `count` is written;
    /// otherwise at most `count` modes are written and `count` becomes the number written.
    virtual int32_t GetDisplayModeList(OutputId id, uint32_t format, uint32_t& count,
                                       DisplayMode* modes) = 0;
};

/// Creates the headless backend (see window_headless.h for its test controls).
std::unique_ptr<IWindowSystem> CreateHeadlessWindowSystem();
/// Creates the SDL2 backend; null (with a logged reason) when no display can be opened.
std::unique_ptr<IWindowSystem> CreateDesktopWindowSystem();

} // namespace platform
