#pragma once
// The platform of one process: the backend of every platform module, chosen once at
// start-up and handed down. `--headless` (or IRONVALE_HEADLESS=1) picks every headless
// backend; tests always use them.
//
//   platform::Platform platform = platform::CreatePlatform({.headless = true});
//   WinMain(platform, ...);

#include <memory>
#include <string>

namespace platform {

class IWindowSystem;
class ISettingsStore;
class IStore;
namespace input {
class IInputSystem;
}

struct PlatformOptions {
    bool headless = false;
    /// Post a close request to the window after this many pumped frames (0: never), so an
    /// unattended run ends the way a user's close would.
    unsigned closeAfterFrames = 0;
};

struct Platform {
    Platform();
    ~Platform();
    Platform(Platform&&) noexcept;
    Platform& operator=(Platform&&) noexcept;

    bool headless = false;
    std::unique_ptr<IWindowSystem> window;
    std::unique_ptr<ISettingsStore> registry;
    std::unique_ptr<IStore> store;
    std::unique_ptr<input::IInputSystem> input;
};

/// Builds the platform. A desktop backend that cannot start (no display) falls back to
/// the headless one with a logged notice; `error` names what could not be had at all.
Platform CreatePlatform(const PlatformOptions& options, std::string* notice = nullptr);

} // namespace platform
