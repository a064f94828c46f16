#pragma once
// Act time: the per-frame time scale of the act system, the timers that advance by it and
// the act clock. Every act timer advances by ActTickFrames() = TickFrameCount x the previous
// frame's scale, so a paused battle (scale 0) stands still. The character jobs' frame count
// and the act system's timers use this one helper.
//
// Written by UpdateActTime and the setters on the main thread; read from battle threads and
// character jobs without a lock (atomics with relaxed order: each value is read on its own).

#include <cstdint>

/// The act clock's cap: ten hours at 60 frames per second.
inline constexpr float kActClockCap = 2160000.0f;

/// A timed speed modifier of the move-set machines.
struct SActSpeedModifier {
    float startDuration = 0.0f;
    float remaining = 0.0f;
    float factor = 1.0f;
    int32_t mode = 0;
};

/// The 60 Hz frames the application advanced this tick (clamped to 1..4).
void SetTickFrameCount(uint32_t frames);
uint32_t GetTickFrameCount();
/// The frames every act timer advances this frame: TickFrameCount x previous scale.
float ActTickFrames();
/// The scale of this frame (1 at frame start; the battle frame and pause code multiply it).
float GetActTimeScale();
void MultiplyActTimeScale(float factor);
/// The scale of the previous frame.
float GetPreviousActTimeScale();
/// Forces the previous scale (the battle's hold rule of UpdateActTime).
void SetPreviousActTimeScale(float scale);

/// Start of an act frame: the previous scale takes the current one, the current becomes 1,
/// and the three speed modifiers count down by ActTickFrames() (switched off at 0).
/// `hold` forces the previous scale to 0 (acts stand still this frame).
void UpdateActTime(bool hold);
/// Sets modifier A (0), B (1) or C (2); ClearSpeedModifier switches one off.
void SetSpeedModifier(int32_t which, float duration, float factor, int32_t mode);
void ClearSpeedModifier(int32_t which);
SActSpeedModifier GetSpeedModifier(int32_t which);

/// The act clock (scaled frames since battle start, capped) and the act frame counter.
float GetActClock();
uint32_t GetActFrameCounter();
/// One frame of the clock: counter + 1, clock + previous scale (capped).
void AdvanceActClock();
/// Back to the battle start: clock and counter 0, both scales 1, modifiers off.
void ResetActTime();
