#pragma once
// The application's frame timing and render settings: the frame divisor taken from the
// graphics settings, the step of one frame (measured and clamped while a stage is shown), and
// the 17-word render settings record the engine's render set-up receives each frame.
//
//   uint32_t divisor = FrameDivisorFromField(g_graphicsSettings);   // 1, 2 or 3
//   float step = 1.0f / float(60 / divisor);
//   if (stageActive) step = MeasuredFrameStep(step, now - last, ticksPerSecond);

#include <cstdint>

struct SGraphicsSettings;

/// Divisor of 60 frames per second from the frame-rate field: 2 and 3 as they are, anything
/// else (no record, negative, 0, 1, above 3) 1.
uint32_t FrameDivisorFromField(const SGraphicsSettings* settings);

/// The step of a frame while a stage is shown: the elapsed time in seconds (ticks over the
/// tick rate, kept to whole milliseconds' precision as the game always did), never less than
/// one frame (`step`) and never more than four.
float MeasuredFrameStep(float step, uint64_t elapsedTicks, uint64_t ticksPerSecond);

/// The render settings record the application hands the engine (17 32-bit words).
struct SRenderSettings {
    uint32_t featureMask = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 1;
    uint64_t word4 = 0;
    uint64_t words5[3] = {~0ull, ~0ull, ~0ull};
    uint32_t word8 = ~0u;
    float frameStep = 1.0f / 60.0f;
    uint32_t splitBits = 0;   ///< 0x1C0 while the screen is split between two players
    uint32_t word11 = ~0u;
    uint32_t word12 = 1;
};

/// Feature bits that are always off.
inline constexpr uint32_t kAlwaysOffFeatures = 0xFF5BBFFFu;
/// Feature bits that may be on.
inline constexpr uint32_t kAllFeatures = 0x3FFFFFFu;

/// What the render settings depend on besides the record's constants.
struct SRenderSettingsInputs {
    bool stageActive = false;
    bool uiAllowsFeatures = false;  ///< the UI manager's slot-12 object exists with flag bit 2
    uint32_t requestFlags = 0;
    const SGraphicsSettings* graphics = nullptr;
    float frameRate = 60.0f;
    bool eventScene = false;        ///< an event scene is running
    bool eventDropsFeature2 = false;///< its feature switch byte is set
    float eventStep = 0.0f;         ///< its step value
    bool splitScreen = false;
};

/// The record of one frame (see the application's render settings hook).
SRenderSettings MakeRenderSettings(const SRenderSettingsInputs& inputs);
/// The form handed to the main view at start-up and shutdown: mask 0, word 3 0, step 1/60.
SRenderSettings MakeStartupRenderSettings();
