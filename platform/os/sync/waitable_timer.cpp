// Waitable timers: state advances lazily when the wait machinery looks at the timer.

#include "platform/os/sync/waitable_timer.h"

#include "platform/base/log.h"
#include "platform/os/system/time.h"
#include "platform/os/system/fault_injection.h"

#include <chrono>

namespace platform::os {

namespace waitable_timer {

} // namespace waitable_timer

using namespace waitable_timer;

std::unique_ptr<WaitableTimer> WaitableTimer::Create(EventReset reset) {
    if (ConsumeInjectedCreationFailure(OsObjectKind::Timer)) {
        Log(LogLevel::Warning, "timer creation failed (injected)");
        return nullptr;
    }
    return std::unique_ptr<WaitableTimer>(new WaitableTimer(reset));
}

void WaitableTimer::Set(std::uint32_t dueMs, std::uint32_t periodMs) {
    StateLock lock;
    m_signalled = false;
    m_armed = true;
    m_dueNs = SteadyNowNanoseconds() + static_cast<std::int64_t>(dueMs) * 1000000;
    m_periodNs = static_cast<std::int64_t>(periodMs) * 1000000;
    NudgeWaitersLocked();
}

void WaitableTimer::Cancel() {
    StateLock lock;
    m_armed = false;
    NudgeWaitersLocked();
}

std::uint32_t WaitableTimer::Wait(std::uint32_t timeoutMs) { return WaitForSingleObject(*this, timeoutMs); }

bool WaitableTimer::IsSignalledLocked(std::uint32_t) {
    if (m_armed) {
        const std::int64_t now = SteadyNowNanoseconds();
        if (now >= m_dueNs) {
            m_signalled = true;
            if (m_periodNs > 0) {
                const std::int64_t missed = (now - m_dueNs) / m_periodNs;
                m_dueNs += (missed + 1) * m_periodNs;
            } else {
                m_armed = false;
            }
        }
    }
    return m_signalled;
}

void WaitableTimer::AcquireLocked(std::uint32_t) {
    if (m_reset == EventReset::Auto) m_signalled = false;
}

std::int64_t WaitableTimer::NextSignalTimeLocked() const { return m_armed ? m_dueNs : -1; }

} // namespace platform::os
