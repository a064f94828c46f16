#include "platform/platform.h"

#include "platform/fs/file_settings_store.h"
#include "platform/input/headless_input.h"
#include "platform/store/headless_store.h"
#include "platform/store/local_store.h"
#include "platform/store/store.h"
#include "platform/window/window_headless.h"
#include "platform/window/window_system.h"

namespace platform {

Platform::Platform() = default;
Platform::~Platform() = default;
Platform::Platform(Platform&&) noexcept = default;
Platform& Platform::operator=(Platform&&) noexcept = default;

Platform CreatePlatform(const PlatformOptions& options, std::string* notice) {
    Platform platform;
    platform.headless = options.headless;
    if (!options.headless) {
        platform.window = CreateDesktopWindowSystem();
        if (platform.window == nullptr) {
            if (notice != nullptr) *notice = "no display could be opened; running headless";
            platform.headless = true;
        }
    }
    if (platform.headless) {
        auto window = std::make_unique<HeadlessWindowSystem>();
        window->SetCloseAfterFrames(options.closeAfterFrames);
        platform.window = std::move(window);
        platform.store = std::make_unique<HeadlessStore>();
        platform.input = std::make_unique<input::HeadlessInput>();
    } else {
        platform.window->SetCloseAfterFrames(options.closeAfterFrames);
        platform.store = CreateLocalStore();
        platform.input = input::CreateSdlInput();
        if (platform.input == nullptr) platform.input = std::make_unique<input::HeadlessInput>();
    }
    platform.registry = std::make_unique<FileSettingsStore>(FileSettingsStore::DefaultPath());
    return platform;
}

} // namespace platform
