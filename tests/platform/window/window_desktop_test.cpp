// Tests of the desktop window system on SDL's offscreen video driver (no display needed):
// the unattended close after N pumped frames, and a termination signal reaching the game
// as a close request instead of being swallowed.

#include "platform/window/window_system.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <vector>

namespace window_desktop_test {

using namespace platform;

std::vector<uint32_t> g_messages;

int64_t RecordingProc(WindowHandle, uint32_t message, uint64_t, int64_t) {
    g_messages.push_back(message);
    return 0;
}

class DesktopWindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        g_messages.clear();
        ws = CreateDesktopWindowSystem();
        if (ws == nullptr) GTEST_SKIP() << "SDL's offscreen video driver is not available";
        ASSERT_TRUE(ws->RegisterClass({u"TEST", &RecordingProc, 0}));
        window = ws->CreateWindow(0, u"TEST", u"test", WS_POPUP, 0, 0, 64, 64);
        if (window == nullptr) GTEST_SKIP() << "the offscreen driver cannot make a window here";
    }

    /// Pumps one frame and dispatches what it brought; the messages the procedure saw.
    std::vector<uint32_t> PumpFrame() {
        g_messages.clear();
        Message message{};
        while (ws->PeekMessage(message, true)) ws->DispatchMessage(message);
        return g_messages;
    }

    static bool Has(const std::vector<uint32_t>& seen, uint32_t message) {
        for (const uint32_t m : seen)
            if (m == message) return true;
        return false;
    }

    std::unique_ptr<IWindowSystem> ws;
    WindowHandle window = nullptr;
};

TEST_F(DesktopWindowSystemTest, CloseAfterFramesPostsOneCloseOnTheNthFrame) {
    ws->SetCloseAfterFrames(3);
    // Every PeekMessage with remove counts; a frame that finds its queue empty calls it once.
    EXPECT_FALSE(Has(PumpFrame(), WM_CLOSE));
    EXPECT_FALSE(Has(PumpFrame(), WM_CLOSE));
    EXPECT_TRUE(Has(PumpFrame(), WM_CLOSE));
    EXPECT_FALSE(Has(PumpFrame(), WM_CLOSE));  // once only
}

TEST_F(DesktopWindowSystemTest, TerminationSignalBecomesACloseRequest) {
    // SDL answers SIGTERM with a quit event when it owns the signal; without that the
    // game would never hear of it (the signal is taken and the frame loop runs on).
    struct sigaction current{};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
    if (current.sa_handler == SIG_DFL) GTEST_SKIP() << "SDL did not take SIGTERM here";
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(Has(PumpFrame(), WM_CLOSE));
}

} // namespace window_desktop_test
