#pragma once
// SCameraTuning: the game's camera tuning record. The global systems make it at their late
// start, the game flow writes the graphics settings' 16-bit value into it every frame and the
// renderer stores the frame value at each frame begin; the views read both during the frame.
//
//   if (SCameraTuning* tuning = g_cameraTuning) tuning->frameValue = value;

#include <cstdint>

struct SCameraTuning {
    float scale = 1.0f;
    uint32_t mode = 1;
    uint32_t target = 0xFFFFFFFFu;
    uint16_t graphicsValue = 0;   ///< from the effective graphics settings
    uint32_t frameValue = 0;      ///< stored by the renderer at frame begin
};

/// The process-wide record; null before the late start and after the early stop.
inline SCameraTuning* g_cameraTuning = nullptr;
