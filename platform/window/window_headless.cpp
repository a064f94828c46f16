// The headless window system: virtual windows and display, per-thread queues, scripted
// message boxes. One mutex guards all state; window procedures are always called with the
// mutex released, because they call back into the window system.

#include "platform/window/window_headless.h"

#include "platform/base/log.h"
#include "platform/base/unicode.h"

#include <algorithm>
#include <string>
#include <utility>

namespace platform {

namespace {

// Handles are serial numbers, never addresses: a stale handle can be recognised and is
// never read through. They start high and step by 16 so they never look like small ints.
constexpr uintptr_t kFirstWindowHandle = 0x10000;
constexpr uintptr_t kFirstMenuHandle = 0x20000000;
constexpr uintptr_t kHandleStep = 0x10;

WindowHandle ToHandle(uintptr_t id) { return reinterpret_cast<WindowHandle>(id); }
uintptr_t ToId(WindowHandle handle) { return reinterpret_cast<uintptr_t>(handle); }

void Refuse(const std::string& what) { Log(LogLevel::Warning, "window (headless): " + what); }

} // namespace

struct HeadlessWindowSystem::VirtualWindow {
    uintptr_t id = 0;
    std::u16string className;
    std::u16string title;
    WindowProc procedure = nullptr;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    Rect rect;  // outer rectangle, screen coordinates
    MenuHandle menu = nullptr;
    std::thread::id owner;
    bool destroying = false;
};

std::unique_ptr<IWindowSystem> CreateHeadlessWindowSystem() {
    return std::make_unique<HeadlessWindowSystem>();
}

HeadlessWindowSystem::HeadlessWindowSystem() { SetScreenSize(1920, 1080); }

HeadlessWindowSystem::~HeadlessWindowSystem() = default;

// --- test controls ----------------------------------------------------------------

std::vector<DisplayMode> HeadlessWindowSystem::CommonModes(int32_t maxWidth, int32_t maxHeight) {
    static constexpr std::pair<uint32_t, uint32_t> kSizes[] = {
        {640, 480},   {800, 600},   {1024, 768},  {1280, 720},  {1280, 1024},
        {1366, 768},  {1600, 900},  {1920, 1080}, {2560, 1440}, {3840, 2160},
    };
    std::vector<DisplayMode> modes;
    for (const auto& [w, h] : kSizes) {
        if (static_cast<int64_t>(w) > maxWidth || static_cast<int64_t>(h) > maxHeight) continue;
        DisplayMode mode;
        mode.width = w;
        mode.height = h;
        modes.push_back(mode);
    }
    return modes;
}

void HeadlessWindowSystem::SetScreenSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        Refuse("screen size " + std::to_string(width) + "x" + std::to_string(height) +
               " refused: both sides must be positive");
        return;
    }
    Output output;
    output.desc.deviceName = u"\\\\.\\DISPLAY1";
    output.desc.desktopRect = {0, 0, width, height};
    output.modes = CommonModes(width, height);
    Adapter adapter;
    adapter.outputs.push_back(std::move(output));

    std::lock_guard lock(m_mutex);
    m_screenWidth = width;
    m_screenHeight = height;
    m_monitors = {Rect{0, 0, width, height}};
    m_adapters = {std::move(adapter)};
}

void HeadlessWindowSystem::SetDisplay(std::vector<Rect> monitors, std::vector<Adapter> adapters) {
    std::lock_guard lock(m_mutex);
    m_monitors = std::move(monitors);
    m_adapters = std::move(adapters);
}

void HeadlessWindowSystem::PushMessageBoxAnswer(int answer) {
    std::lock_guard lock(m_mutex);
    m_boxAnswers.push_back(answer);
}

void HeadlessWindowSystem::SetMessageBoxHook(std::function<void(const MessageBoxRecord&)> hook) {
    std::lock_guard lock(m_mutex);
    m_boxHook = std::move(hook);
}

bool HeadlessWindowSystem::InjectMessage(WindowHandle window, uint32_t message, uint64_t wParam,
                                         int64_t lParam) {
    std::lock_guard lock(m_mutex);
    if (window == nullptr) return QueueFor(std::this_thread::get_id(), {nullptr, message, wParam, lParam});
    const VirtualWindow* target = FindLive(window);
    if (target == nullptr) return false;
    return QueueFor(target->owner, {window, message, wParam, lParam});
}

void HeadlessWindowSystem::SetCloseAfterFrames(uint32_t frames) {
    std::lock_guard lock(m_mutex);
    m_closeAfterFrames = frames;
    m_closeSent = false;
}

void HeadlessWindowSystem::SetCursorPos(Point point) {
    std::lock_guard lock(m_mutex);
    m_cursor = point;
    ClampCursor();
}

MenuHandle HeadlessWindowSystem::MakeTestMenu() {
    std::lock_guard lock(m_mutex);
    return reinterpret_cast<MenuHandle>(kFirstMenuHandle + kHandleStep * ++m_menuSerial);
}

std::vector<HeadlessWindowSystem::MessageBoxRecord> HeadlessWindowSystem::MessageBoxes() const {
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

std::vector<HeadlessWindowSystem::WindowPosRecord> HeadlessWindowSystem::WindowPosCalls() const {
    std::lock_guard lock(m_mutex);
    return m_windowPosCalls;
}

std::vector<HeadlessWindowSystem::ShowWindowRecord> HeadlessWindowSystem::ShowWindowCalls() const {
    std::lock_guard lock(m_mutex);
    return m_showWindowCalls;
}

std::vector<Message> HeadlessWindowSystem::DefaultProcCalls() const {
    std::lock_guard lock(m_mutex);
    return m_defaultProcCalls;
}

std::optional<Rect> HeadlessWindowSystem::ClipRect() const {
    std::lock_guard lock(m_mutex);
    return m_clip;
}

uint32_t HeadlessWindowSystem::ClipCursorCalls() const {
    std::lock_guard lock(m_mutex);
    return m_clipCalls;
}

int HeadlessWindowSystem::CursorDisplayCount() const {
    std::lock_guard lock(m_mutex);
    return m_cursorCount;
}

bool HeadlessWindowSystem::CursorVisible() const {
    std::lock_guard lock(m_mutex);
    return m_cursorVisible;
}

WindowHandle HeadlessWindowSystem::ForegroundWindow() const {
    std::lock_guard lock(m_mutex);
    return m_foreground;
}

uint32_t HeadlessWindowSystem::FramesPumped() const {
    std::lock_guard lock(m_mutex);
    return m_framesPumped;
}

size_t HeadlessWindowSystem::WindowCount() const {
    std::lock_guard lock(m_mutex);
    return m_windows.size();
}

size_t HeadlessWindowSystem::PendingMessages() const {
    std::lock_guard lock(m_mutex);
    const auto it = m_queues.find(std::this_thread::get_id());
    return it == m_queues.end() ? 0 : it->second.size();
}

// --- private helpers (lock held) -----------------------------------------------------

HeadlessWindowSystem::VirtualWindow* HeadlessWindowSystem::FindLive(WindowHandle window) const {
    if (window == nullptr) return nullptr;
    const uintptr_t id = ToId(window);
    for (const auto& w : m_windows) {
        if (w->id == id) return w.get();
    }
    return nullptr;
}

Rect HeadlessWindowSystem::ClientRectOf(const VirtualWindow& window) const {
    int32_t width = window.rect.right - window.rect.left;
    int32_t height = window.rect.bottom - window.rect.top;
    if ((window.style & WS_CAPTION) == WS_CAPTION) {
        width -= kFrameLeft + kFrameRight;
        height -= kFrameTop + kFrameBottom;
    }
    return {0, 0, std::max(width, 0), std::max(height, 0)};
}

Point HeadlessWindowSystem::ClientOriginOf(const VirtualWindow& window) const {
    if ((window.style & WS_CAPTION) == WS_CAPTION) {
        return {window.rect.left + kFrameLeft, window.rect.top + kFrameTop};
    }
    return {window.rect.left, window.rect.top};
}

void HeadlessWindowSystem::ClampCursor() {
    if (!m_clip) return;
    // Right and bottom are exclusive: the last reachable pixel is one inside them.
    m_cursor.x = std::clamp(m_cursor.x, m_clip->left, std::max(m_clip->left, m_clip->right - 1));
    m_cursor.y = std::clamp(m_cursor.y, m_clip->top, std::max(m_clip->top, m_clip->bottom - 1));
}

bool HeadlessWindowSystem::QueueFor(std::thread::id thread, const Message& message) {
    m_queues[thread].push_back(message);
    return true;
}

// --- classes and windows -------------------------------------------------------------

bool HeadlessWindowSystem::RegisterClass(const WindowClassDesc& desc) {
    std::lock_guard lock(m_mutex);
    if (desc.name.empty()) {
        Refuse("RegisterClass refused: empty class name");
        return false;
    }
    return m_classes.emplace(desc.name, desc).second;
}

bool HeadlessWindowSystem::FindClass(std::u16string_view className) const {
    std::lock_guard lock(m_mutex);
    return m_classes.find(className) != m_classes.end();
}

bool HeadlessWindowSystem::UnregisterClass(std::u16string_view className) {
    std::lock_guard lock(m_mutex);
    const auto it = m_classes.find(className);
    if (it == m_classes.end()) return false;
    for (const auto& w : m_windows) {
        if (w->className == className) {
            Refuse("UnregisterClass refused: a window of the class still exists");
            return false;
        }
    }
    m_classes.erase(it);
    return true;
}

WindowHandle HeadlessWindowSystem::FindWindow(std::u16string_view className) {
    std::lock_guard lock(m_mutex);
    for (const auto& w : m_windows) {
        if (w->className == className && !w->destroying) return ToHandle(w->id);
    }
    return nullptr;
}

WindowHandle HeadlessWindowSystem::CreateWindow(uint32_t exStyle, std::u16string_view className,
                                                std::u16string_view title, uint32_t style,
                                                int32_t x, int32_t y, int32_t width,
                                                int32_t height) {
    WindowHandle handle = nullptr;
    WindowProc procedure = nullptr;
    {
        std::lock_guard lock(m_mutex);
        const auto cls = m_classes.find(className);
        if (cls == m_classes.end()) {
            Refuse("CreateWindow refused: class \"" + ToUtf8(className) + "\" is not registered");
            return nullptr;
        }
        auto window = std::make_unique<VirtualWindow>();
        // Never reused, so a handle kept after DestroyWindow never names a newer window.
        window->id = kFirstWindowHandle + kHandleStep * ++m_windowSerial;
        window->className = std::u16string(className);
        window->title = std::u16string(title);
        window->procedure = cls->second.procedure;
        window->style = style;
        window->exStyle = exStyle;
        const int32_t left = x == CW_USEDEFAULT ? 0 : x;
        const int32_t top = y == CW_USEDEFAULT ? 0 : y;
        const int32_t w = (width == CW_USEDEFAULT || width < 0) ? m_screenWidth : width;
        const int32_t h = (height == CW_USEDEFAULT || height < 0) ? m_screenHeight : height;
        window->rect = {left, top, left + w, top + h};
        window->owner = std::this_thread::get_id();
        handle = ToHandle(window->id);
        procedure = window->procedure;
        m_windows.push_back(std::move(window));
    }
    if (procedure != nullptr) procedure(handle, WM_CREATE, 0, 0);
    return handle;
}

bool HeadlessWindowSystem::DestroyWindow(WindowHandle window) {
    WindowProc procedure = nullptr;
    {
        std::lock_guard lock(m_mutex);
        VirtualWindow* target = FindLive(window);
        if (target == nullptr || target->destroying) return false;
        // Marked first, so a DestroyWindow from inside WM_DESTROY does not recurse.
        target->destroying = true;
        procedure = target->procedure;
    }
    if (procedure != nullptr) procedure(window, WM_DESTROY, 0, 0);
    std::lock_guard lock(m_mutex);
    const uintptr_t id = ToId(window);
    std::erase_if(m_windows, [id](const auto& w) { return w->id == id; });
    if (m_foreground == window) m_foreground = nullptr;
    return true;
}

bool HeadlessWindowSystem::IsWindow(WindowHandle window) const {
    std::lock_guard lock(m_mutex);
    return FindLive(window) != nullptr;
}

// --- messages --------------------------------------------------------------------------

bool HeadlessWindowSystem::PostMessage(WindowHandle window, uint32_t message, uint64_t wParam,
                                       int64_t lParam) {
    return InjectMessage(window, message, wParam, lParam);
}

void HeadlessWindowSystem::PostQuitMessage(int exitCode) {
    std::lock_guard lock(m_mutex);
    QueueFor(std::this_thread::get_id(),
             {nullptr, WM_QUIT, static_cast<uint64_t>(static_cast<int64_t>(exitCode)), 0});
}

bool HeadlessWindowSystem::PeekMessage(Message& out, bool remove) {
    std::lock_guard lock(m_mutex);
    std::deque<Message>& queue = m_queues[std::this_thread::get_id()];
    if (remove) {
        ++m_framesPumped;
        if (m_closeAfterFrames != 0 && !m_closeSent && m_framesPumped >= m_closeAfterFrames) {
            for (const auto& w : m_windows) {
                if (w->destroying) continue;
                m_closeSent = true;
                QueueFor(w->owner, {ToHandle(w->id), WM_CLOSE, 0, 0});
                break;
            }
        }
    }
    if (queue.empty()) return false;
    out = queue.front();
    if (remove) queue.pop_front();
    return true;
}

void HeadlessWindowSystem::TranslateMessage(const Message&) {}

int64_t HeadlessWindowSystem::DispatchMessage(const Message& message) {
    return SendMessage(message.window, message.message, message.wParam, message.lParam);
}

int64_t HeadlessWindowSystem::SendMessage(WindowHandle window, uint32_t message, uint64_t wParam,
                                          int64_t lParam) {
    WindowProc procedure = nullptr;
    {
        std::lock_guard lock(m_mutex);
        const VirtualWindow* target = FindLive(window);
        if (target == nullptr) return 0;
        procedure = target->procedure;
    }
    if (procedure == nullptr) return DefWindowProc(window, message, wParam, lParam);
    return procedure(window, message, wParam, lParam);
}

int64_t HeadlessWindowSystem::DefWindowProc(WindowHandle window, uint32_t message, uint64_t wParam,
                                            int64_t lParam) {
    {
        std::lock_guard lock(m_mutex);
        m_defaultProcCalls.push_back({window, message, wParam, lParam});
        if (message == WM_SETCURSOR) m_cursorVisible = true;  // the class's arrow cursor
    }
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

// --- message boxes and cursor ----------------------------------------------------------

int HeadlessWindowSystem::MessageBox(WindowHandle owner, std::u16string_view text,
                                     std::u16string_view caption, uint32_t type) {
    MessageBoxRecord record;
    std::function<void(const MessageBoxRecord&)> hook;
    {
        std::lock_guard lock(m_mutex);
        record.owner = owner;
        record.text = std::u16string(text);
        record.caption = std::u16string(caption);
        record.type = type;
        if (!m_boxAnswers.empty()) {
            record.answer = m_boxAnswers.front();
            m_boxAnswers.pop_front();
        } else {
            record.answer = (type & 0xFu) == MB_YESNO ? IDYES : IDOK;
        }
        m_boxes.push_back(record);
        hook = m_boxHook;
    }
    if (hook) hook(record);
    return record.answer;
}

int HeadlessWindowSystem::ShowCursor(bool show) {
    std::lock_guard lock(m_mutex);
    m_cursorCount += show ? 1 : -1;
    return m_cursorCount;
}

bool HeadlessWindowSystem::ClipCursor(const Rect* rect) {
    std::lock_guard lock(m_mutex);
    ++m_clipCalls;
    if (rect == nullptr) {
        m_clip.reset();
        return true;
    }
    m_clip = *rect;
    ClampCursor();
    return true;
}

void HeadlessWindowSystem::SetCursorVisible(bool visible) {
    std::lock_guard lock(m_mutex);
    m_cursorVisible = visible;
}

bool HeadlessWindowSystem::GetCursorPos(Point& out) {
    std::lock_guard lock(m_mutex);
    out = m_cursor;
    return true;
}

// --- geometry and state ----------------------------------------------------------------

int HeadlessWindowSystem::GetSystemMetrics(int index) {
    std::lock_guard lock(m_mutex);
    switch (index) {
    case SM_CXSCREEN: return m_screenWidth;
    case SM_CYSCREEN: return m_screenHeight;
    case SM_CMONITORS: return static_cast<int>(m_monitors.size());
    default: return 0;
    }
}

bool HeadlessWindowSystem::GetClientRect(WindowHandle window, Rect& out) {
    std::lock_guard lock(m_mutex);
    const VirtualWindow* target = FindLive(window);
    if (target == nullptr) return false;
    out = ClientRectOf(*target);
    return true;
}

bool HeadlessWindowSystem::GetWindowRect(WindowHandle window, Rect& out) {
    std::lock_guard lock(m_mutex);
    const VirtualWindow* target = FindLive(window);
    if (target == nullptr) return false;
    out = target->rect;
    return true;
}

bool HeadlessWindowSystem::ClientToScreen(WindowHandle window, Point& point) {
    std::lock_guard lock(m_mutex);
    const VirtualWindow* target = FindLive(window);
    if (target == nullptr) return false;
    const Point origin = ClientOriginOf(*target);
    point.x += origin.x;
    point.y += origin.y;
    return true;
}

bool HeadlessWindowSystem::ScreenToClient(WindowHandle window, Point& point) {
    std::lock_guard lock(m_mutex);
    const VirtualWindow* target = FindLive(window);
    if (target == nullptr) return false;
    const Point origin = ClientOriginOf(*target);
    point.x -= origin.x;
    point.y -= origin.y;
    return true;
}

bool HeadlessWindowSystem::SetWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x,
                                        int32_t y, int32_t width, int32_t height, uint32_t flags) {
    std::lock_guard lock(m_mutex);
    VirtualWindow* target = FindLive(window);
    if (target == nullptr) return false;
    m_windowPosCalls.push_back({window, insertAfter, x, y, width, height, flags});
    Rect& r = target->rect;
    if ((flags & SWP_NOMOVE) == 0) {
        const int32_t w = r.right - r.left;
        const int32_t h = r.bottom - r.top;
        r = {x, y, x + w, y + h};
    }
    if ((flags & SWP_NOSIZE) == 0) {
        r.right = r.left + std::max(width, 0);
        r.bottom = r.top + std::max(height, 0);
    }
    if ((flags & SWP_SHOWWINDOW) != 0) target->style |= WS_VISIBLE;
    return true;
}

uint32_t HeadlessWindowSystem::GetWindowStyle(WindowHandle window) {
    std::lock_guard lock(m_mutex);
    const VirtualWindow* target = FindLive(window);
    return target == nullptr ? 0 : target->style;
}

uint32_t HeadlessWindowSystem::SetWindowStyle(WindowHandle window, uint32_t style) {
    std::lock_guard lock(m_mutex);
    VirtualWindow* target = FindLive(window);
    if (target == nullptr) return 0;
    return std::exchange(target->style, style);
}

MenuHandle HeadlessWindowSystem::GetMenu(WindowHandle window) {
    std::lock_guard lock(m_mutex);
    const VirtualWindow* target = FindLive(window);
    return target == nullptr ? nullptr : target->menu;
}

bool HeadlessWindowSystem::SetMenu(WindowHandle window, MenuHandle menu) {
    std::lock_guard lock(m_mutex);
    VirtualWindow* target = FindLive(window);
    if (target == nullptr) return false;
    target->menu = menu;
    return true;
}

bool HeadlessWindowSystem::ShowWindow(WindowHandle window, int command) {
    std::lock_guard lock(m_mutex);
    VirtualWindow* target = FindLive(window);
    if (target == nullptr) return false;
    m_showWindowCalls.push_back({window, command});
    const bool wasVisible = (target->style & WS_VISIBLE) != 0;
    switch (command) {
    case SW_HIDE:
        target->style &= ~WS_VISIBLE;
        break;
    case SW_MINIMIZE:
        target->style |= WS_VISIBLE | WS_MINIMIZE;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        target->style = (target->style | WS_VISIBLE) & ~WS_MINIMIZE;
        break;
    case SW_SHOW:
        target->style |= WS_VISIBLE;
        break;
    default:
        break;
    }
    return wasVisible;
}

bool HeadlessWindowSystem::IsIconic(WindowHandle window) {
    std::lock_guard lock(m_mutex);
    const VirtualWindow* target = FindLive(window);
    return target != nullptr && (target->style & WS_MINIMIZE) != 0;
}

bool HeadlessWindowSystem::SetForegroundWindow(WindowHandle window) {
    std::lock_guard lock(m_mutex);
    if (FindLive(window) == nullptr) return false;
    m_foreground = window;
    return true;
}

WindowHandle HeadlessWindowSystem::GetLastActivePopup(WindowHandle window) {
    std::lock_guard lock(m_mutex);
    return FindLive(window) == nullptr ? nullptr : window;
}

// --- monitors and outputs --------------------------------------------------------------

std::vector<Rect> HeadlessWindowSystem::EnumMonitors() {
    std::lock_guard lock(m_mutex);
    return m_monitors;
}

int32_t HeadlessWindowSystem::GetOutputDesc(OutputId id, OutputDesc& out) {
    std::lock_guard lock(m_mutex);
    if (id.adapter >= m_adapters.size() || id.output >= m_adapters[id.adapter].outputs.size()) {
        return DXGI_ERROR_NOT_FOUND;
    }
    out = m_adapters[id.adapter].outputs[id.output].desc;
    return S_OK;
}

int32_t HeadlessWindowSystem::GetDisplayModeList(OutputId id, uint32_t format, uint32_t& count,
                                                 DisplayMode* modes) {
    std::lock_guard lock(m_mutex);
    if (id.adapter >= m_adapters.size() || id.output >= m_adapters[id.adapter].outputs.size()) {
        return DXGI_ERROR_NOT_FOUND;
    }
    const std::vector<DisplayMode>& all = m_adapters[id.adapter].outputs[id.output].modes;
    uint32_t available = 0;
    for (const DisplayMode& m : all) available += m.format == format ? 1 : 0;
    if (modes == nullptr) {
        count = available;
        return S_OK;
    }
    uint32_t written = 0;
    for (const DisplayMode& m : all) {
        if (m.format != format) continue;
        if (written == count) break;
        modes[written++] = m;
    }
    count = written;
    return written < available ? DXGI_ERROR_MORE_DATA : S_OK;
}

} // namespace platform
