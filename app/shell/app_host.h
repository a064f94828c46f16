#pragma once
// What the layers below the application object see of it: the bits of its request word, the
// process-wide frame-rate values and IAppHost, the few questions the shell and the global game
// systems ask of the application. The application object installs itself as the host before
// the process entry runs; without a host (tests of a single layer) there is no engine system,
// no stage and no request word, and requests go nowhere.
//
//   if (IAppHost* host = GetAppHost(); host != nullptr && host->HasEngineSystem()) {
//       host->SetRequest(kRequestDisplayReset);
//   }

#include <cstdint>

namespace platform::input {
class IInputSystem;
}
namespace quon {
class CQuonSystem;
}

/// Bits of the application's request word.
inline constexpr uint32_t kRequestQuit = 0x1;          ///< WM_QUIT seen: the loop ends after this turn
inline constexpr uint32_t kRequestHoldA = 0x2;         ///< hold A taken (render lock owned)
inline constexpr uint32_t kRequestHoldB = 0x4;         ///< hold B taken (render lock owned)
inline constexpr uint32_t kRequestStageLoaded = 0x8;   ///< a stage was loaded: reset the player cameras
inline constexpr uint32_t kRequestNoFeature100 = 0x10; ///< render feature 0x100 off
inline constexpr uint32_t kRequestLayoutSplit = 0x20;  ///< the screen split changed
inline constexpr uint32_t kRequestLayoutAlt = 0x40;    ///< the other camera layout
inline constexpr uint32_t kRequestResetViewTime = 0x80;///< the main view's pending time to 0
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

/// The application as the layers below it reach it.
class IAppHost {
public:
    /// Whether the engine system exists.
    virtual bool HasEngineSystem() const = 0;
    /// The engine system (null before start-up and after shutdown).
    virtual quon::CQuonSystem* GetEngineSystem() const = 0;
    /// Atomically sets bits of the request word.
    virtual void SetRequest(uint32_t bits) = 0;
    /// Atomically clears bits of the request word and answers whether any was set.
    virtual bool TakeRequest(uint32_t bits) = 0;
    /// Whether a stage is active.
    virtual bool IsStageActive() const = 0;
    /// The input system the process entry handed the application (may be null).
    virtual platform::input::IInputSystem* GetInputSystem() const = 0;
    /// Counts one more frame of the closing game and answers the count.
    virtual uint32_t CountClosingFrame() = 0;
    /// Starts the count of closing frames again.
    virtual void ResetClosingFrames() = 0;

protected:
    ~IAppHost() = default;
};

/// The installed host, null without one.
IAppHost* GetAppHost();
/// Installs (or, with null, removes) the host; it must outlive its use.
void SetAppHost(IAppHost* host);
