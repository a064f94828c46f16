#pragma once
// A clock that moves only when told to: tests advance it to make time-based behaviour
// (timeouts, animation steps, network latency) happen at exact, repeatable moments.
//
//   platform::VirtualClock clock;          // starts at 0
//   system.Update(clock);
//   clock.AdvanceMilliseconds(30);
//   system.Update(clock);                  // sees exactly 30 ms pass

#include "platform/base/clock.h"

#include <atomic>

namespace platform {

/// Clock driven by the test; safe to read and advance from several threads.
class VirtualClock final : public Clock {
public:
    /// Starts at `startNanoseconds`.
    explicit VirtualClock(std::uint64_t startNanoseconds = 0);

    std::uint64_t NowNanoseconds() const override;

    /// Moves the time forward by `nanoseconds`.
    void AdvanceNanoseconds(std::uint64_t nanoseconds);
    /// Moves the time forward by `milliseconds`.
    void AdvanceMilliseconds(std::uint64_t milliseconds);
    /// Jumps to `nanoseconds`; a time earlier than now is refused (the clock is monotonic).
    bool SetNanoseconds(std::uint64_t nanoseconds);

private:
    // Relaxed is enough: the time is a single value with no data published alongside it.
    std::atomic<std::uint64_t> m_now;
};

} // namespace platform
