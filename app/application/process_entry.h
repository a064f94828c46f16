#pragma once
// The process entry of the game: single instance, store start-up, lobby id, the settings
// record, the window, the process pool and its ten application heaps, the application's
// Initialize/Run/Shutdown, and the teardown in reverse order.
//
//   platform::Platform platform = platform::CreatePlatform(options.headless);
//   SProcessEntryConfig config;              // real sizes by default
//   SProcessEntryResult result;
//   int code = WinMain(platform, config, commandLine, result);

#include <cstdint>
#include <string>

namespace platform {
struct Platform;
}

/// Sizes of the process pool and the ten application heaps. The program uses the real
/// sizes; tests use scaled ones.
struct SProcessEntryConfig {
    uint64_t poolSize = 1415577600;        ///< 1350 MiB
    const uint64_t* heapSizes = nullptr;   ///< ten sizes; null: kAppHeapSizes
    uint32_t frameLimit = 0;               ///< stop the frame loop after this many frames (0: none)
    /// When set, called in place of the application's Initialize (tests look at the heaps
    /// here); its answer decides whether Run and Shutdown follow.
    bool (*initialize)(void* context) = nullptr;
    void* initializeContext = nullptr;
};

/// How the process entry ended, for the run report and the tests.
enum class EProcessEnd : uint8_t {
    Ran,                  ///< the application ran and the process tore down normally
    InitializeFailed,     ///< the application's Initialize answered false; teardown ran
    AlreadyRunning,       ///< another instance holds the single-instance guard
    InstanceGuardFailed,  ///< the guard could not be made
    OtherWindowFound,     ///< a window of the game's class existed; it was brought to the front
    StoreFailed,          ///< the store platform client did not start (silent exit)
    WindowFailed,         ///< the window could not be created (error, non-zero exit)
    PoolFailed,           ///< the process pool could not be reserved (error, non-zero exit)
};

struct SProcessEntryResult {
    EProcessEnd end = EProcessEnd::Ran;
    uint32_t framesRun = 0;
    uint32_t framesPresented = 0;  ///< frames whose graphics the device presented
    std::string howItEnded;  ///< one line for the run report
};

/// Parses the lobby arguments of a command line. `connect` and `lobby` point into the
/// command line (after "+connect " and "+connect_lobby ") or are null; true when either
/// is not null.
bool ParseLobbyArguments(const char* commandLine, const char** connect, const char** lobby);

/// Reads the lobby to join from the command line, falling back to the store's launch
/// command line when the command line has neither "+connect " nor "+connect_lobby ".
/// Sets g_connectLobbyId when a lobby value was found.
void ReadLobbyId(platform::Platform& platform, const char* commandLine);

/// Removes at most one pending message of the thread and dispatches it.
void PumpOneMessage();

/// The process entry. Answers the process exit code: 0 on every other path the game
/// defines, 1 when the window or the process pool cannot be had or the application's start-up
/// failed (one line on stderr).
int WinMain(platform::Platform& platform, const SProcessEntryConfig& config,
            const char* commandLine, SProcessEntryResult& result);
