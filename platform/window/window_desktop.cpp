// The desktop window system on SDL2. SDL window events become the messages the game's
// window procedure expects; message boxes, the cursor, monitors and display modes go
// through SDL's own calls. SDL's video functions are only called from the thread that
// created the window system (the main thread); other threads may only PostMessage.
//
// What SDL cannot give is answered the way the game copes with its absence: there are no
// menus (the handle is only kept), and FindWindow cannot see other processes' windows.

#include "platform/window/window_system.h"

#include "platform/base/log.h"
#include "platform/base/unicode.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

namespace {

/// The GL driver a GL-capable window loads ("*_dri.so", with the compiler library under it)
/// is otherwise unloaded with the display's last window and loaded again for the next one.
/// Pinning it keeps it for the process: no reload per window, and what the driver keeps in
/// its own globals stays reachable (an unloaded driver's blocks read as leaks).
void PinGraphicsDrivers() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            const char* name = info->dlpi_name;
            if (name != nullptr && std::strstr(name, "_dri.so") != nullptr)
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

void LogError(const std::string& what) {
    Log(LogLevel::Error, "window (desktop): " + what + ": " + SDL_GetError());
}

constexpr int32_t kDefaultWidth = 1280;
constexpr int32_t kDefaultHeight = 720;

/// Packs a client size the way WM_SIZE carries it.
int64_t PackSize(int width, int height) {
    return static_cast<int64_t>((static_cast<uint32_t>(width) & 0xFFFFu) |
                                ((static_cast<uint32_t>(height) & 0xFFFFu) << 16));
}

/// Whether a mode list for this format can be answered with SDL's 32-bit modes.
bool IsEightBitColourFormat(uint32_t format) {
    // R8G8B8A8 (28, 29) and B8G8R8A8 (87, 91), linear and sRGB.
    return format == 28 || format == 29 || format == 87 || format == 91;
}

class DesktopWindowSystem final : public IWindowSystem {
public:
    DesktopWindowSystem() : m_videoThread(std::this_thread::get_id()) {}

    ~DesktopWindowSystem() override {
        for (auto& [id, window] : m_windows) SDL_DestroyWindow(window.sdl);
        m_windows.clear();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // --- classes and windows ---------------------------------------------------------
    bool RegisterClass(const WindowClassDesc& desc) override {
        if (desc.name.empty()) return false;
        return m_classes.emplace(desc.name, desc).second;
    }
    bool FindClass(std::u16string_view className) const override {
        return m_classes.find(className) != m_classes.end();
    }
    bool UnregisterClass(std::u16string_view className) override {
        const auto it = m_classes.find(className);
        if (it == m_classes.end()) return false;
        m_classes.erase(it);
        return true;
    }
    WindowHandle FindWindow(std::u16string_view) override {
        // Windows of other processes cannot be seen through SDL; the single-instance guard
        // is what keeps a second game from running.
        return nullptr;
    }

    WindowHandle CreateWindow(uint32_t, std::u16string_view className, std::u16string_view title,
                              uint32_t style, int32_t x, int32_t y, int32_t width,
                              int32_t height) override {
        const auto cls = m_classes.find(className);
        if (cls == m_classes.end()) {
            Log(LogLevel::Warning, "window (desktop): CreateWindow refused: class \"" +
                                       ToUtf8(className) + "\" is not registered");
            return nullptr;
        }
        // GL-capable, so the graphics device can present into it.
        Uint32 flags = SDL_WINDOW_OPENGL;
        if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
        if ((style & WS_VISIBLE) == 0) flags |= SDL_WINDOW_HIDDEN;
        const int px = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
        const int py = y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
        const int w = (width == CW_USEDEFAULT || width <= 0) ? kDefaultWidth : width;
        const int h = (height == CW_USEDEFAULT || height <= 0) ? kDefaultHeight : height;
        SDL_Window* sdl = SDL_CreateWindow(ToUtf8(title).c_str(), px, py, w, h, flags);
        if (sdl == nullptr) {
            LogError("SDL_CreateWindow failed");
            return nullptr;
        }
        PinGraphicsDrivers();
        const uint32_t id = SDL_GetWindowID(sdl);
        DesktopWindow& window = m_windows[id];
        window.sdl = sdl;
        window.procedure = cls->second.procedure;
        window.style = style;
        const WindowHandle handle = ToHandle(id);
        if (window.procedure != nullptr) window.procedure(handle, WM_CREATE, 0, 0);
        return handle;
    }

    bool DestroyWindow(WindowHandle handle) override {
        DesktopWindow* window = Find(handle);
        if (window == nullptr || window->destroying) return false;
        window->destroying = true;
        if (window->procedure != nullptr) window->procedure(handle, WM_DESTROY, 0, 0);
        window = Find(handle);
        if (window == nullptr) return true;
        SDL_DestroyWindow(window->sdl);
        m_windows.erase(ToId(handle));
        return true;
    }

    bool IsWindow(WindowHandle handle) const override {
        return m_windows.find(ToId(handle)) != m_windows.end();
    }

    // --- messages --------------------------------------------------------------------
    bool PostMessage(WindowHandle window, uint32_t message, uint64_t wParam,
                     int64_t lParam) override {
        std::lock_guard lock(m_queueMutex);
        // Windows belong to the video thread; a null window posts to the calling thread.
        const std::thread::id thread = window == nullptr ? std::this_thread::get_id() : m_videoThread;
        m_queues[thread].push_back({window, message, wParam, lParam});
        return true;
    }

    void PostQuitMessage(int exitCode) override {
        std::lock_guard lock(m_queueMutex);
        m_queues[std::this_thread::get_id()].push_back(
            {nullptr, WM_QUIT, static_cast<uint64_t>(static_cast<int64_t>(exitCode)), 0});
    }

    void SetCloseAfterFrames(uint32_t frames) override {
        m_closeAfterFrames = frames;
        m_closeSent = false;
    }

    bool PeekMessage(Message& out, bool remove) override {
        if (std::this_thread::get_id() == m_videoThread) {
            PumpNativeEvents();
            if (remove) CountPumpedFrame();
        }
        std::lock_guard lock(m_queueMutex);
        std::deque<Message>& queue = m_queues[std::this_thread::get_id()];
        if (queue.empty()) return false;
        out = queue.front();
        if (remove) queue.pop_front();
        return true;
    }

    void TranslateMessage(const Message&) override {}

    int64_t DispatchMessage(const Message& message) override {
        return SendMessage(message.window, message.message, message.wParam, message.lParam);
    }

    int64_t SendMessage(WindowHandle handle, uint32_t message, uint64_t wParam,
                        int64_t lParam) override {
        DesktopWindow* window = Find(handle);
        if (window == nullptr) return 0;
        if (window->procedure == nullptr) return DefWindowProc(handle, message, wParam, lParam);
        return window->procedure(handle, message, wParam, lParam);
    }

    int64_t DefWindowProc(WindowHandle handle, uint32_t message, uint64_t, int64_t) override {
        if (message == WM_CLOSE) DestroyWindow(handle);
        if (message == WM_SETCURSOR) SetCursorVisible(true);
        return 0;
    }

    // --- message boxes and cursor -------------------------------------------------------
    int MessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption,
                   uint32_t type) override {
        const bool yesNo = (type & 0xFu) == MB_YESNO;
        const std::string text8 = ToUtf8(text);
        const std::string caption8 = ToUtf8(caption);
        SDL_MessageBoxButtonData buttons[2] = {};
        int buttonCount = 0;
        if (yesNo) {
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
            buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
            buttonCount = 2;
        } else {
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                          IDOK, "OK"};
            buttonCount = 1;
        }
        SDL_MessageBoxData data = {};
        data.flags = yesNo ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
        const DesktopWindow* window = Find(owner);
        data.window = window == nullptr ? nullptr : window->sdl;
        data.title = caption8.c_str();
        data.message = text8.c_str();
        data.numbuttons = buttonCount;
        data.buttons = buttons;
        int answer = -1;
        if (SDL_ShowMessageBox(&data, &answer) != 0) LogError("SDL_ShowMessageBox failed");
        // A box that could not be shown, or was closed without a button, confirms nothing.
        if (answer <= 0) return yesNo ? IDNO : IDOK;
        return answer;
    }

    int ShowCursor(bool show) override {
        m_cursorCount += show ? 1 : -1;
        ApplyCursor();
        return m_cursorCount;
    }

    bool ClipCursor(const Rect* rect) override {
        DesktopWindow* window = FirstWindow();
        if (window == nullptr) return rect == nullptr;
#if SDL_VERSION_ATLEAST(2, 0, 18)
        if (rect == nullptr) return SDL_SetWindowMouseRect(window->sdl, nullptr) == 0;
        int wx = 0;
        int wy = 0;
        SDL_GetWindowPosition(window->sdl, &wx, &wy);
        const SDL_Rect local = {rect->left - wx, rect->top - wy, rect->right - rect->left,
                                rect->bottom - rect->top};
        if (SDL_SetWindowMouseRect(window->sdl, &local) != 0) {
            LogError("SDL_SetWindowMouseRect failed");
            return false;
        }
        return true;
#else
        SDL_SetWindowGrab(window->sdl, rect != nullptr ? SDL_TRUE : SDL_FALSE);
        return true;
#endif
    }

    void SetCursorVisible(bool visible) override {
        m_cursorVisible = visible;
        ApplyCursor();
    }

    bool GetCursorPos(Point& out) override {
        int x = 0;
        int y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        out = {x, y};
        return true;
    }

    // --- geometry and state -----------------------------------------------------------
    int GetSystemMetrics(int index) override {
        SDL_Rect bounds = {};
        switch (index) {
        case SM_CXSCREEN:
            return SDL_GetDisplayBounds(0, &bounds) == 0 ? bounds.w : 0;
        case SM_CYSCREEN:
            return SDL_GetDisplayBounds(0, &bounds) == 0 ? bounds.h : 0;
        case SM_CMONITORS:
            return std::max(SDL_GetNumVideoDisplays(), 0);
        default:
            return 0;
        }
    }

    bool GetClientRect(WindowHandle handle, Rect& out) override {
        const DesktopWindow* window = Find(handle);
        if (window == nullptr) return false;
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window->sdl, &w, &h);
        out = {0, 0, w, h};
        return true;
    }

    bool GetWindowRect(WindowHandle handle, Rect& out) override {
        const DesktopWindow* window = Find(handle);
        if (window == nullptr) return false;
        int x = 0, y = 0, w = 0, h = 0;
        int top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowPosition(window->sdl, &x, &y);
        SDL_GetWindowSize(window->sdl, &w, &h);
        SDL_GetWindowBordersSize(window->sdl, &top, &left, &bottom, &right);
        out = {x - left, y - top, x + w + right, y + h + bottom};
        return true;
    }

    bool ClientToScreen(WindowHandle handle, Point& point) override {
        const DesktopWindow* window = Find(handle);
        if (window == nullptr) return false;
        int x = 0, y = 0;
        SDL_GetWindowPosition(window->sdl, &x, &y);
        point.x += x;
        point.y += y;
        return true;
    }

    bool ScreenToClient(WindowHandle handle, Point& point) override {
        const DesktopWindow* window = Find(handle);
        if (window == nullptr) return false;
        int x = 0, y = 0;
        SDL_GetWindowPosition(window->sdl, &x, &y);
        point.x -= x;
        point.y -= y;
        return true;
    }

    bool SetWindowPos(WindowHandle handle, WindowHandle, int32_t x, int32_t y, int32_t width,
                      int32_t height, uint32_t flags) override {
        DesktopWindow* window = Find(handle);
        if (window == nullptr) return false;
        // The game gives the outer rectangle; SDL places and sizes the client area.
        int top = 0, left = 0, bottom = 0, right = 0;
        if ((window->style & WS_CAPTION) == WS_CAPTION) {
            SDL_GetWindowBordersSize(window->sdl, &top, &left, &bottom, &right);
        }
        if ((flags & SWP_NOSIZE) == 0) {
            SDL_SetWindowSize(window->sdl, std::max(width - left - right, 1),
                              std::max(height - top - bottom, 1));
        }
        if ((flags & SWP_NOMOVE) == 0) SDL_SetWindowPosition(window->sdl, x + left, y + top);
        if ((flags & SWP_SHOWWINDOW) != 0) {
            SDL_ShowWindow(window->sdl);
            window->style |= WS_VISIBLE;
        }
        return true;
    }

    uint32_t GetWindowStyle(WindowHandle handle) override {
        const DesktopWindow* window = Find(handle);
        if (window == nullptr) return 0;
        uint32_t style = window->style & ~WS_MINIMIZE;
        if ((SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) != 0) style |= WS_MINIMIZE;
        return style;
    }

    uint32_t SetWindowStyle(WindowHandle handle, uint32_t style) override {
        DesktopWindow* window = Find(handle);
        if (window == nullptr) return 0;
        const uint32_t previous = window->style;
        window->style = style;
        SDL_SetWindowBordered(window->sdl, (style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
        if ((style & WS_VISIBLE) != 0) {
            SDL_ShowWindow(window->sdl);
        } else {
            SDL_HideWindow(window->sdl);
        }
        return previous;
    }

    MenuHandle GetMenu(WindowHandle handle) override {
        const DesktopWindow* window = Find(handle);
        return window == nullptr ? nullptr : window->menu;
    }

    bool SetMenu(WindowHandle handle, MenuHandle menu) override {
        DesktopWindow* window = Find(handle);
        if (window == nullptr) return false;
        window->menu = menu;
        return true;
    }

    bool ShowWindow(WindowHandle handle, int command) override {
        DesktopWindow* window = Find(handle);
        if (window == nullptr) return false;
        const bool wasVisible = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) != 0;
        switch (command) {
        case SW_HIDE:
            SDL_HideWindow(window->sdl);
            window->style &= ~WS_VISIBLE;
            break;
        case SW_MINIMIZE:
            SDL_MinimizeWindow(window->sdl);
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
            SDL_ShowWindow(window->sdl);
            SDL_RestoreWindow(window->sdl);
            window->style |= WS_VISIBLE;
            break;
        case SW_SHOW:
            SDL_ShowWindow(window->sdl);
            window->style |= WS_VISIBLE;
            break;
        default:
            break;
        }
        return wasVisible;
    }

    bool IsIconic(WindowHandle handle) override {
        const DesktopWindow* window = Find(handle);
        return window != nullptr && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) != 0;
    }

    bool SetForegroundWindow(WindowHandle handle) override {
        DesktopWindow* window = Find(handle);
        if (window == nullptr) return false;
        SDL_RaiseWindow(window->sdl);
        return true;
    }

    WindowHandle GetLastActivePopup(WindowHandle handle) override {
        return Find(handle) == nullptr ? nullptr : handle;
    }

    // --- monitors and outputs ----------------------------------------------------------
    std::vector<Rect> EnumMonitors() override {
        std::vector<Rect> monitors;
        const int count = SDL_GetNumVideoDisplays();
        for (int i = 0; i < count; ++i) {
            SDL_Rect b = {};
            if (SDL_GetDisplayBounds(i, &b) == 0) monitors.push_back({b.x, b.y, b.x + b.w, b.y + b.h});
        }
        return monitors;
    }

    int32_t GetOutputDesc(OutputId id, OutputDesc& out) override {
        // One adapter; one output per display.
        const int count = SDL_GetNumVideoDisplays();
        if (id.adapter != 0 || count <= 0 || id.output >= static_cast<uint32_t>(count)) {
            return DXGI_ERROR_NOT_FOUND;
        }
        const int display = static_cast<int>(id.output);
        SDL_Rect b = {};
        if (SDL_GetDisplayBounds(display, &b) != 0) {
            LogError("SDL_GetDisplayBounds failed");
            return E_FAIL;
        }
        const char* name = SDL_GetDisplayName(display);
        out.deviceName = ToUtf16(name != nullptr ? name : "");
        out.desktopRect = {b.x, b.y, b.x + b.w, b.y + b.h};
        out.attachedToDesktop = true;
        return S_OK;
    }

    int32_t GetDisplayModeList(OutputId id, uint32_t format, uint32_t& count,
                               DisplayMode* modes) override {
        const int displays = SDL_GetNumVideoDisplays();
        if (id.adapter != 0 || displays <= 0 || id.output >= static_cast<uint32_t>(displays)) {
            return DXGI_ERROR_NOT_FOUND;
        }
        std::vector<DisplayMode> all;
        if (IsEightBitColourFormat(format)) {
            const int display = static_cast<int>(id.output);
            const int n = SDL_GetNumDisplayModes(display);
            for (int i = 0; i < n; ++i) {
                SDL_DisplayMode sdl = {};
                if (SDL_GetDisplayMode(display, i, &sdl) != 0) continue;
                if (SDL_BITSPERPIXEL(sdl.format) < 24 || sdl.w <= 0 || sdl.h <= 0) continue;
                DisplayMode mode;
                mode.width = static_cast<uint32_t>(sdl.w);
                mode.height = static_cast<uint32_t>(sdl.h);
                mode.refreshNumerator = static_cast<uint32_t>(std::max(sdl.refresh_rate, 0));
                mode.refreshDenominator = 1;
                mode.format = format;
                all.push_back(mode);
            }
        }
        // SDL lists largest first and may repeat a size per pixel format; the game expects
        // the smallest first, each once.
        std::sort(all.begin(), all.end(), [](const DisplayMode& a, const DisplayMode& b) {
            if (a.width != b.width) return a.width < b.width;
            if (a.height != b.height) return a.height < b.height;
            return a.refreshNumerator < b.refreshNumerator;
        });
        all.erase(std::unique(all.begin(), all.end(),
                              [](const DisplayMode& a, const DisplayMode& b) {
                                  return a.width == b.width && a.height == b.height &&
                                         a.refreshNumerator == b.refreshNumerator;
                              }),
                  all.end());
        const uint32_t available = static_cast<uint32_t>(all.size());
        if (modes == nullptr) {
            count = available;
            return S_OK;
        }
        const uint32_t written = std::min(count, available);
        std::copy_n(all.begin(), written, modes);
        count = written;
        return written < available ? DXGI_ERROR_MORE_DATA : S_OK;
    }

private:
    struct DesktopWindow {
        SDL_Window* sdl = nullptr;
        WindowProc procedure = nullptr;
        uint32_t style = 0;
        MenuHandle menu = nullptr;
        bool destroying = false;
    };

    // Handles carry SDL's window id (never 0), so a stale handle is recognised.
    static WindowHandle ToHandle(uint32_t id) {
        return reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(id));
    }
    static uint32_t ToId(WindowHandle handle) {
        const uintptr_t raw = reinterpret_cast<uintptr_t>(handle);
        return raw > UINT32_MAX ? 0 : static_cast<uint32_t>(raw);
    }

    DesktopWindow* Find(WindowHandle handle) {
        const auto it = m_windows.find(ToId(handle));
        return it == m_windows.end() ? nullptr : &it->second;
    }
    const DesktopWindow* Find(WindowHandle handle) const {
        const auto it = m_windows.find(ToId(handle));
        return it == m_windows.end() ? nullptr : &it->second;
    }
    DesktopWindow* FirstWindow() {
        return m_windows.empty() ? nullptr : &m_windows.begin()->second;
    }

    void ApplyCursor() {
        SDL_ShowCursor(m_cursorCount >= 0 && m_cursorVisible ? SDL_ENABLE : SDL_DISABLE);
    }

    void Post(uint32_t windowId, uint32_t message, uint64_t wParam, int64_t lParam) {
        std::lock_guard lock(m_queueMutex);
        m_queues[m_videoThread].push_back({ToHandle(windowId), message, wParam, lParam});
    }

    /// The unattended-run close: WM_CLOSE to the oldest live window, once.
    void CountPumpedFrame() {
        ++m_framesPumped;
        if (m_closeAfterFrames == 0 || m_closeSent || m_framesPumped < m_closeAfterFrames) return;
        for (const auto& [id, window] : m_windows) {
            if (window.destroying) continue;
            m_closeSent = true;
            Post(id, WM_CLOSE, kSystemCloseRequest, 0);
            break;
        }
    }

    /// Turns pending SDL events into the messages the window procedure expects.
    void PumpNativeEvents() {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_QUIT) {
                // A termination signal (SDL turns SIGINT and SIGTERM into this) or the
                // desktop asking the program to quit: every window is asked to close, so the
                // game shuts down in order instead of ignoring the request.
                for (const auto& [id, window] : m_windows) {
                    if (!window.destroying) Post(id, WM_CLOSE, kSystemCloseRequest, 0);
                }
                continue;
            }
            if (event.type != SDL_WINDOWEVENT) continue;
            const uint32_t id = event.window.windowID;
            if (m_windows.find(id) == m_windows.end()) continue;
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                Post(id, WM_CLOSE, 0, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                Post(id, WM_ACTIVATE, WA_ACTIVE, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                Post(id, WM_ACTIVATE, WA_INACTIVE, 0);
                Post(id, WM_KILLFOCUS, 0, 0);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                Post(id, WM_SIZE, SIZE_RESTORED, PackSize(event.window.data1, event.window.data2));
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                Post(id, WM_SIZE, SIZE_MINIMIZED, 0);
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED: {
                int w = 0, h = 0;
                SDL_GetWindowSize(m_windows[id].sdl, &w, &h);
                const uint64_t kind =
                    event.window.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED;
                Post(id, WM_SIZE, kind, PackSize(w, h));
                break;
            }
            default:
                break;
            }
        }
    }

    const std::thread::id m_videoThread;
    std::map<std::u16string, WindowClassDesc, std::less<>> m_classes;
    std::map<uint32_t, DesktopWindow> m_windows;  // by SDL window id; first = oldest
    std::mutex m_queueMutex;                      // guards m_queues only
    std::map<std::thread::id, std::deque<Message>> m_queues;
    int m_cursorCount = 0;
    bool m_cursorVisible = true;
    uint32_t m_closeAfterFrames = 0;  // 0: never
    uint32_t m_framesPumped = 0;
    bool m_closeSent = false;
};

} // namespace

std::unique_ptr<IWindowSystem> CreateDesktopWindowSystem() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LogError("no display: SDL video could not start");
        return nullptr;
    }
    return std::make_unique<DesktopWindowSystem>();
}

} // namespace platform
