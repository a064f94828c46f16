#pragma once
// PCTimer: the interval timer every input device keeps for its key and button repeats, and
// GetLocalDateTime, the small local date-time record of the start-up and the save data.
//
//   PCTimer timer{};                 // owners clear the record before initialising it
//   timer.Initialize();
//   ... next frame:
//   double seconds = timer.Tick();   // time since the previous tick
//
// The counter comes from a process-wide time source: the monotonic clock in the game, a
// VirtualClock in tests (SetPCTimerSource). A source with frequency 0 stands for a machine
// without a high-resolution counter: Initialize fails and every Tick answers 0.

#include "platform/os/system/time.h"

#include <cstdint>
#include <functional>

namespace platform {
class Clock;
}

/// HRESULT values of PCTimer::Initialize.
inline constexpr int32_t kTimerOk = 0;
inline constexpr int32_t kTimerFail = static_cast<int32_t>(0x80004005u);

/// Interval timer over the high-resolution counter.
struct PCTimer {
    int64_t frequency = 0;       ///< counts per second
    int64_t lastCounter = 0;     ///< counter at the previous tick
    int64_t currentCounter = 0;  ///< counter at this tick
    int64_t lastDelta = 0;       ///< counts between the last two ticks
    float secondsPerCount = 0;   ///< 1 / frequency
    double lastSeconds = 0;      ///< seconds between the last two ticks
    uint8_t initialised = 0;     ///< 1 after a successful Initialize

    /// Reads the frequency and the counter; kTimerFail (the timer stays uninitialised, a
    /// debug line is written) when there is no high-resolution counter.
    int32_t Initialize();
    /// Seconds since the previous tick (or Initialize); 0 with a debug line when uninitialised.
    double Tick();
};

/// Local date and time (the day of the week is not kept).
struct SDateTime {
    uint16_t year = 0;
    uint16_t month = 0;   ///< 1..12
    uint16_t day = 0;     ///< 1..31
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint32_t microseconds = 0;  ///< milliseconds of the local time x 1000
};

/// Fills `record` from the local wall-clock time: 0, or -1 for a null record.
int32_t GetLocalDateTime(SDateTime* record);

/// Sets the counter source of every PCTimer: `clock` (null: the system counter) read at
/// `frequency` counts per second (0: no high-resolution counter). Tests only; not thread-safe
/// against running timers.
void SetPCTimerSource(const platform::Clock* clock, int64_t frequency);
/// Sets the local time GetLocalDateTime reads (empty: the system's local time). Tests only.
void SetLocalTimeSource(std::function<platform::os::SystemTime()> source);
