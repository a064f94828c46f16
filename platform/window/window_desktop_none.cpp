// The desktop window system of a build without SDL2: there is no display to open, so the
// factory answers null and the caller falls back to the headless backend.

#include "platform/window/window_system.h"

#include "platform/base/log.h"

namespace platform {

std::unique_ptr<IWindowSystem> CreateDesktopWindowSystem() {
    Log(LogLevel::Error, "window (desktop): this build has no SDL2; no display can be opened");
    return nullptr;
}

} // namespace platform
