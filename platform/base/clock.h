#pragma once
// The time source the engine reads. Code that measures or waits on time takes a Clock&
// handed down at start-up, so tests can run it on a VirtualClock they advance by hand,
// while the game runs on the MonotonicClock.
//
//   void Tick(const platform::Clock& clock) { uint64_t now = clock.NowNanoseconds(); ... }

#include <cstdint>

namespace platform {

/// A source of monotonic time in nanoseconds from an arbitrary origin.
class Clock {
public:
    virtual ~Clock() = default;

    /// Current time; never goes backwards.
    virtual std::uint64_t NowNanoseconds() const = 0;

    /// Current time in whole milliseconds.
    std::uint64_t NowMilliseconds() const { return NowNanoseconds() / 1000000u; }
};

} // namespace platform
