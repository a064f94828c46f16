#pragma once
// SGraphicsSettings: the effective graphics settings as the shell reads them, filled from the
// selected quality preset by the game views. The frame timing reads the frame-rate field, the
// render set-up the two effect switches.
//
//   if (const SGraphicsSettings* g = g_graphicsSettings) divisor = g->frameRate;

#include <cstdint>

struct SGraphicsSettings {
    int32_t frameRate = 0;     ///< 0 or 1: 60 frames per second, 2: 30, 3: 20; others count as 1
    int32_t effectSwitchA = 0; ///< non-zero turns render feature 0x20000 off
    int32_t effectSwitchB = 0; ///< non-zero turns render feature 0x1000000 off
    uint32_t resolutionIndex = 0;  ///< the registry's resolution index, rewritten every frame
    uint16_t cameraValue = 0;      ///< copied into the camera tuning record every frame
    uint8_t values[54] = {};       ///< the rest of the preset's values
};

/// The process-wide record; null while no preset was applied.
inline SGraphicsSettings* g_graphicsSettings = nullptr;
/// Set while the screen is split between two players.
inline bool g_splitScreenActive = false;
/// Whether the screen is split between two players.
inline bool IsSplitScreenActive() { return g_splitScreenActive; }
