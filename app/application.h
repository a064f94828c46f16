#pragma once
// CVantorApplication: the game's application object. The process entry calls Initialize,
// then Run and Shutdown when Initialize succeeded.
//
// Today the object holds what the shell needs of it: the request word, the frame-rate
// values and a frame loop that pumps one window message per turn until the window is
// gone. The engine start-up, the engine main loop and the per-frame hooks grow here.

#include "engine/render/render_application.h"

#include <atomic>
#include <cstdint>

namespace platform {
class IWindowSystem;
namespace input {
class IInputSystem;
}
}
namespace quon {
class CQuonSystem;
}

/// Bits of CVantorApplication::requestFlags.
inline constexpr uint32_t kRequestQuit = 0x1;          ///< WM_QUIT seen: the loop ends after this turn
inline constexpr uint32_t kRequestDisplayReset = 0x100;///< apply the display mode again

/// Process-wide frame-rate values: divisor 1, 2 or 3 and the rate 60 / divisor, each kept
/// twice as the frame code reads them from two places.
struct SFrameRateValues {
    uint32_t divisor[2] = {1, 1};
    uint32_t rate[2] = {60, 60};
    float rateF[2] = {60.0f, 60.0f};

    /// Publishes a divisor (1, 2 or 3) and its rate to both copies.
    void Set(uint32_t frameDivisor);
};
extern SFrameRateValues g_frameRate;

/// How a run of the frame loop ended, for the run report.
enum class ERunEnd : uint8_t {
    NotRun,         ///< Run was never called
    WindowClosed,   ///< the close protocol destroyed the window and WM_QUIT arrived
    QuitRequested,  ///< WM_QUIT arrived without the window being destroyed first
    FrameLimit,     ///< the frame limit given at start-up was reached
};

class CVantorApplication final : public quon::impl_jxgl::IApplication {
public:
    /// Sets up the application; false skips Run and Shutdown.
    bool Initialize();
    /// Runs the frame loop until the window is gone or WM_QUIT arrives.
    void Run();
    /// Tears down what Initialize set up.
    void Shutdown();

    /// Atomically sets bits of the request word.
    void SetRequest(uint32_t bits) { requestFlags.fetch_or(bits, std::memory_order_acq_rel); }
    /// Atomically clears bits of the request word and answers whether any was set.
    bool TakeRequest(uint32_t bits) {
        return (requestFlags.fetch_and(~bits, std::memory_order_acq_rel) & bits) != 0;
    }
    /// Whether the engine system exists (set up by the engine start-up).
    bool HasEngineSystem() const { return system != nullptr; }

    /// Renderer requests are always allowed.
    bool AllowRendererRequest(uint32_t request, uint32_t valueA, uint64_t valueB) override {
        (void)request, (void)valueA, (void)valueB;
        return true;
    }
    /// The renderer's graphics frame has begun / is about to end.
    void OnRenderFrameBegin() override { ++renderFramesBegun; }
    void OnRenderFrameEnd() override { ++renderFramesEnded; }

    quon::CQuonSystem* system = nullptr;
    /// 1 while a stage is active (the renderer tints the scene otherwise).
    std::atomic<uint8_t> stageActive{0};
    uint32_t renderFramesBegun = 0;
    uint32_t renderFramesEnded = 0;
    /// Request and state bits; other threads read them, so every change is atomic.
    std::atomic<uint32_t> requestFlags{0};

    // Shell-side run state (set by the process entry, read for the run report).
    platform::IWindowSystem* windowSystem = nullptr;
    /// The input system the global systems start-up hands the input layer (may be null).
    platform::input::IInputSystem* inputSystem = nullptr;
    uint32_t frameLimit = 0;     ///< 0: no limit
    uint32_t framesRun = 0;
    uint32_t closingFrames = 0;  ///< frames since g_appClosing was seen
    ERunEnd runEnd = ERunEnd::NotRun;
};

/// One line for the run report.
const char* DescribeRunEnd(ERunEnd end);

/// The single application object.
extern CVantorApplication g_application;
