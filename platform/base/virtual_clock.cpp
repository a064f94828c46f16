// The test-driven clock.

#include "platform/base/virtual_clock.h"

#include "platform/base/log.h"

namespace platform {

VirtualClock::VirtualClock(std::uint64_t startNanoseconds) : m_now(startNanoseconds) {}

std::uint64_t VirtualClock::NowNanoseconds() const {
    return m_now.load(std::memory_order_relaxed);
}

void VirtualClock::AdvanceNanoseconds(std::uint64_t nanoseconds) {
    m_now.fetch_add(nanoseconds, std::memory_order_relaxed);
}

void VirtualClock::AdvanceMilliseconds(std::uint64_t milliseconds) {
    AdvanceNanoseconds(milliseconds * 1000000u);
}

bool VirtualClock::SetNanoseconds(std::uint64_t nanoseconds) {
    std::uint64_t now = m_now.load(std::memory_order_relaxed);
    do {
        if (nanoseconds < now) {
            Log(LogLevel::Warning, "virtual clock: refused to move backwards");
            return false;
        }
    } while (!m_now.compare_exchange_weak(now, nanoseconds, std::memory_order_relaxed));
    return true;
}

} // namespace platform
