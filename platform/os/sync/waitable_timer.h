#pragma once
// Waitable timers: signal once after a delay, or periodically. Nothing runs in the
// background; a waiter sleeps until the timer's due time and the timer signals when
// looked at after that moment. A periodic timer that was not waited on for several periods
// signals once, then keeps its phase (missed periods are not queued).
//
//   auto tick = platform::os::WaitableTimer::Create(platform::os::EventReset::Auto);
//   tick->Set(30, 30);                                  // first after 30 ms, then every 30 ms
//   while (running) if (tick->Wait(120) == platform::os::WAIT_OBJECT_0) CountTick();

#include "platform/os/sync/event.h"

#include <memory>

namespace platform::os {

/// A waitable timer on the monotonic clock.
class WaitableTimer final : public WaitableObject {
public:
    /// A new, inactive timer; an auto-reset timer releases one wait per signal, a
    /// manual-reset one stays signalled until set again. Null on failure.
    static std::unique_ptr<WaitableTimer> Create(EventReset reset);

    /// Arms the timer, unsignalled, to signal `dueMs` from now and then every `periodMs`
    /// (0: once).
    void Set(std::uint32_t dueMs, std::uint32_t periodMs);
    /// Disarms the timer; its signalled state is left as it is.
    void Cancel();
    /// Waits for the timer: WAIT_OBJECT_0 or WAIT_TIMEOUT.
    std::uint32_t Wait(std::uint32_t timeoutMs);

private:
    explicit WaitableTimer(EventReset reset) : m_reset(reset) {}

    bool IsSignalledLocked(std::uint32_t waiterId) override;
    void AcquireLocked(std::uint32_t waiterId) override;
    std::int64_t NextSignalTimeLocked() const override;

    const EventReset m_reset;
    // Guarded by the wait lock.
    bool m_armed = false;
    bool m_signalled = false;
    std::int64_t m_dueNs = 0;    // steady-clock nanoseconds
    std::int64_t m_periodNs = 0; // 0: one-shot
};

} // namespace platform::os
