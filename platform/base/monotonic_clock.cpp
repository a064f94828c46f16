// The monotonic clock over std::chrono::steady_clock (CLOCK_MONOTONIC on Linux).

#include "platform/base/monotonic_clock.h"

#include <chrono>

namespace platform {

std::uint64_t MonotonicClock::NowNanoseconds() const {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

} // namespace platform
