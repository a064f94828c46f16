#pragma once
// The real clock: the system's monotonic time, unaffected by changes of the wall clock.
//
//   platform::MonotonicClock clock;
//   uint64_t start = clock.NowNanoseconds();

#include "platform/base/clock.h"

namespace platform {

/// Clock backed by the system's monotonic time.
class MonotonicClock final : public Clock {
public:
    std::uint64_t NowNanoseconds() const override;
};

} // namespace platform
