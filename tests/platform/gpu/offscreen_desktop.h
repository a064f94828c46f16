#pragma once
// Test support: the desktop window layer on SDL's offscreen video driver, which makes GL
// windows without a display, for tests that present into a real window.
//
//   test::OffscreenDesktop desktop;
//   if (desktop.windows == nullptr) GTEST_SKIP() << "SDL's offscreen video driver did not start";

#include "platform/window/window_system.h"

#include <cstdlib>
#include <memory>

namespace test {

/// Points SDL at its offscreen driver while it lives and makes the desktop window system
/// (null when that driver does not start).
struct OffscreenDesktop {
    OffscreenDesktop() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        windows = platform::CreateDesktopWindowSystem();
    }
    ~OffscreenDesktop() {
        windows.reset();
        unsetenv("SDL_VIDEODRIVER");
    }
    OffscreenDesktop(const OffscreenDesktop&) = delete;
    OffscreenDesktop& operator=(const OffscreenDesktop&) = delete;

    std::unique_ptr<platform::IWindowSystem> windows;
};

} // namespace test
