#include "app/application/process_entry.h"

#include "app/shell/app_globals.h"
#include "game/memory/app_memory_allocator.h"
#include "app/shell/app_settings.h"
#include "app/application/application.h"
#include "app/shell/window_proc.h"
#include "engine/core/memory/memory_allocator.h"
#include "platform/base/unicode.h"
#include "platform/fs/settings_store.h"
#include "platform/os/system/memory_pool.h"
#include "platform/os/system/single_instance.h"
#include "platform/platform.h"
#include "engine/online/data_store.h"
#include "platform/store/store.h"
#include "platform/window/window_system.h"

#include <cinttypes>
#include <cstdio>
#include <optional>
#include <cstring>

namespace {

constexpr char16_t kWindowClassName[] = u"IRONVALE";
constexpr char kWindowTitle[] = "IRONVALE SAGA";
constexpr char kInstanceGuardName[] = "IRONVALE_MUTEX";
constexpr int kIconResource = 101;

/// The pool heap: a plain engine heap over the process pool with 64 KiB pages, used only
/// by the process entry before the application starts threads and after they ended.
jxgl::CMemoryAllocator g_poolHeap;

/// Any non-null value: the module instance the window class is registered for.
int g_moduleInstance;

platform::IWindowSystem* g_windowSystem = nullptr;

bool IsPresent(const char* text, size_t position) { return std::strlen(text) > position; }

} // namespace

bool ParseLobbyArguments(const char* commandLine, const char** connect, const char** lobby) {
    *connect = nullptr;
    *lobby = nullptr;
    if (commandLine == nullptr) return false;
    if (const char* match = std::strstr(commandLine, "+connect ")) {
        const size_t at = static_cast<size_t>(match - commandLine) + 9;
        if (IsPresent(commandLine, at)) *connect = commandLine + at;
    }
    if (const char* match = std::strstr(commandLine, "+connect_lobby ")) {
        const size_t at = static_cast<size_t>(match - commandLine) + 15;
        if (IsPresent(commandLine, at)) *lobby = commandLine + at;
    }
    return *connect != nullptr || *lobby != nullptr;
}

void ReadLobbyId(platform::Platform& platform, const char* commandLine) {
    const char* connect = nullptr;
    const char* lobby = nullptr;
    char launch[1024] = {};
    if (!ParseLobbyArguments(commandLine, &connect, &lobby) && platform.store != nullptr) {
        // The buffer keeps a terminating zero whatever the store writes.
        const int written = platform.store->GetLaunchCommandLine(launch, sizeof launch - 1);
        if (written >= 1) {
            if (const char* match = std::strstr(launch, "+connect_lobby ")) {
                const size_t at = static_cast<size_t>(match - launch) + 15;
                if (IsPresent(launch, at)) lobby = launch + at;
            }
        }
    }
    if (lobby == nullptr) return;
    g_connectLobbyId = 0;
    unsigned long long id = 0;
    if (std::sscanf(lobby, "%llu", &id) == 1) g_connectLobbyId = id;
}

void PumpOneMessage() {
    if (g_windowSystem == nullptr) return;
    platform::Message message;
    if (g_windowSystem->PeekMessage(message, true)) {
        g_windowSystem->TranslateMessage(message);
        g_windowSystem->DispatchMessage(message);
    }
}

namespace {

/// Carves the ten application heaps out of the pool heap: heaps 0..8 by the size table,
/// heap 9 from the largest block that is left. A heap whose block cannot be had stays unset.
void CarveApplicationHeaps(const uint64_t* sizes) {
    const SAllocTag tag{kGameRequester, 0, nullptr};
    for (int32_t i = 0; i < kAppHeapCount; ++i) {
        if (sizes[i] == 0) continue;
        // The pool's pages are fresh from the system and read as zero: no zero-fill, so
        // the untouched part of a heap is never committed.
        if (void* block = g_poolHeap.AllocateAligned(sizes[i], 16, tag)) {
            GetAppHeap(i).Initialize(block, sizes[i], i);
        }
    }
    const uint64_t rest = g_poolHeap.GetLargestFreeSize();
    if (rest != 0) {
        if (void* block = g_poolHeap.AllocateAligned(rest, 16, tag)) {
            GetAppHeap(kAppHeapCount - 1).Initialize(block, rest, kAppHeapCount - 1);
        }
    }
}

void ReleaseProcessPool() {
    TeardownAppHeaps();
    g_poolHeap.Detach();
    SProcessPool& pool = GetProcessPool();
    if (pool.base != nullptr) {
        platform::os::ReleaseMemoryPool(pool.base, pool.size);
        pool.base = nullptr;
        pool.size = 0;
    }
}

} // namespace

int WinMain(platform::Platform& platform, const SProcessEntryConfig& config,
            const char* commandLine, SProcessEntryResult& result) {
    platform::IWindowSystem& windows = *platform.window;
    g_windowSystem = &windows;

    // 1. Single instance.
    platform::os::SingleInstanceGuard guard;
    switch (guard.Acquire()) {
    case platform::os::SingleInstanceGuard::Result::Acquired:
        break;
    case platform::os::SingleInstanceGuard::Result::AlreadyHeld:
        result.end = EProcessEnd::AlreadyRunning;
        result.howItEnded = "another instance is running";
        return 0;
    default:
        result.end = EProcessEnd::InstanceGuardFailed;
        result.howItEnded = "the single-instance guard could not be made";
        return 0;
    }

    // 2. (COM needs no initialisation here.) 3. Another instance's window.
    if (platform::WindowHandle other = windows.FindWindow(kWindowClassName)) {
        platform::WindowHandle popup = windows.GetLastActivePopup(other);
        if (windows.IsIconic(other)) windows.ShowWindow(other, platform::SW_RESTORE);
        windows.SetForegroundWindow(other);
        if (popup != nullptr) windows.SetForegroundWindow(popup);
        result.end = EProcessEnd::OtherWindowFound;
        result.howItEnded = "another instance's window was brought to the front";
        return 0;
    }

    // 4.-6. Language, store platform, lobby.
    g_languageCode = 0;
    if (platform.store == nullptr || !platform.store->Init()) {
        result.end = EProcessEnd::StoreFailed;
        result.howItEnded = "the store platform did not start";
        return 0;
    }
    ReadLobbyId(platform, commandLine);
    // The remote data store lives while the store platform runs.
    std::optional<CDX11DataStore> dataStore(std::in_place, platform.store.get());
    SetDataStore(&*dataStore);

    // 7. The settings record, built once for the process.
    static SAppSettings s_appSettings = SAppSettings::MakeDefault();
    s_appSettings = SAppSettings::MakeDefault();
    g_appSettings = &s_appSettings;
    SAppSettings& settings = s_appSettings;
    settings.windowSystem = &windows;

    // 8.-12. Window class and window. The window is always created as a popup; the
    // configured window mode is applied by the display code later.
    settings.windowedStyle = kWindowedStyle;
    const uint32_t creationStyle = settings.isWindowed ? kWindowedStyle : kFullscreenStyle;
    settings.hInstance = &g_moduleInstance;
    if (!windows.FindClass(kWindowClassName)) {
        windows.RegisterClass({kWindowClassName, &WndProc, kIconResource});
    }
    const std::u16string title = platform::ToUtf16(kWindowTitle);
    settings.hWnd = windows.CreateWindow(platform::WS_EX_CLIENTEDGE, kWindowClassName, title,
                                         creationStyle, platform::CW_USEDEFAULT,
                                         platform::CW_USEDEFAULT, platform::CW_USEDEFAULT,
                                         platform::CW_USEDEFAULT);
    int exitCode = 0;
    if (settings.hWnd == nullptr) {
        std::fprintf(stderr, "ironvale: the game window could not be created\n");
        result.end = EProcessEnd::WindowFailed;
        result.howItEnded = "the window could not be created";
        exitCode = 1;
    } else {
        // 13.
        PumpOneMessage();

        // 14.-16. The process pool and the application heaps.
        SProcessPool& pool = GetProcessPool();
        pool.size = config.poolSize;
        pool.base = platform::os::ReserveMemoryPool(config.poolSize);
        if (pool.base == nullptr) {
            std::fprintf(stderr, "ironvale: the process memory pool (%" PRIu64
                                 " bytes) could not be reserved\n",
                         config.poolSize);
            pool.size = 0;
            result.end = EProcessEnd::PoolFailed;
            result.howItEnded = "the process memory pool could not be reserved";
            exitCode = 1;
        } else {
            g_poolHeap.Initialize(pool.base, pool.size, 16, 4, 16);
            CarveApplicationHeaps(config.heapSizes != nullptr ? config.heapSizes
                                                                : kAppHeapSizes);

            // 17. The application.
            g_application.windowSystem = &windows;
            g_application.inputSystem = platform.input.get();
            g_application.frameLimit = config.frameLimit;
            g_application.store = platform.store.get();
            const bool initialized = config.initialize != nullptr
                                         ? config.initialize(config.initializeContext)
                                         : g_application.Initialize();
            if (initialized) {
                g_application.Run();
                g_application.Shutdown();
                result.end = EProcessEnd::Ran;
                result.framesRun = g_application.framesRun.load();
                result.framesPresented = g_application.framesPresented;
                result.howItEnded = DescribeRunEnd(g_application.runEnd);
            } else {
                result.end = EProcessEnd::InitializeFailed;
                const EStartupStep step = g_application.startupReport.failedStep;
                result.howItEnded = step == EStartupStep::None
                                        ? std::string("the application did not initialise")
                                        : std::string("the start-up failed: ") + DescribeStartupStep(step);
                std::fprintf(stderr, "ironvale: %s\n", result.howItEnded.c_str());
                exitCode = 1;
            }
        }
    }

    // 18.-19. Heaps and pool.
    ReleaseProcessPool();

    // 20. Window and class.
    if (settings.hWnd != nullptr) {
        windows.DestroyWindow(settings.hWnd);
        settings.hWnd = nullptr;
    }
    if (settings.hInstance != nullptr) {
        windows.UnregisterClass(kWindowClassName);
        settings.hInstance = nullptr;
    }

    // 21. Settings pointer, store, guard.
    g_appSettings = nullptr;
    SetDataStore(nullptr);
    dataStore.reset();
    platform.store->Shutdown();
    guard.Release();
    g_windowSystem = nullptr;
    return exitCode;
}
