#pragma once
// The play timer the save stamp reads: two marks in whole seconds and two bytes that say the
// second mark is active and suspended. The application's frame timing owns it; the save
// stamp adds the seconds since the marks to the play time and resets them.
//
//   ResetPlayTimerMarks();                      // at a new game or load
//   uint32_t elapsed = PlayTimerNow() - GetPlayTimer().firstMark;

#include <cstdint>

/// The play timer state.
struct SPlayTimer {
    uint32_t firstMark = 0;    ///< whole seconds
    uint32_t secondMark = 0;   ///< whole seconds
    uint8_t secondActive = 0;  ///< the second mark counts
    uint8_t suspended = 0;     ///< the second mark is paused
};

/// The process's play timer.
SPlayTimer& GetPlayTimer();
/// The current time in whole seconds (the time counter; a test may install its own source).
uint32_t PlayTimerNow();
/// Installs the seconds source (null: the steady clock).
void SetPlayTimerSource(uint32_t (*source)());
/// Sets both marks to the current time and answers it.
uint32_t ResetPlayTimerMarks();
