#pragma once
// Events: the signal a thread sleeps on. An auto-reset event releases exactly one wait per
// Set and then closes by itself (workers' wake-up signals, a thread's start gate); a
// manual-reset event stays open, releasing every wait, until Reset (done flags).
//
//   auto wake = platform::os::Event::Create(platform::os::EventReset::Auto, false);
//   // worker:  wake->Wait(platform::os::INFINITE);
//   // poster:  wake->Set();

#include "platform/os/thread/waitable.h"

#include <memory>

namespace platform::os {

/// Whether a satisfied wait closes the event again.
enum class EventReset { Auto, Manual };

/// A waitable two-state signal.
class Event final : public WaitableObject {
public:
    /// A new event, or null when creation fails (injected failures included).
    static std::unique_ptr<Event> Create(EventReset reset, bool initiallySignalled);

    /// Signals the event: an auto-reset event releases one waiter (or the next wait),
    /// a manual-reset event releases all until Reset.
    void Set();
    /// Closes the event.
    void Reset();
    /// Whether the event is signalled right now (for tests and diagnostics).
    bool IsSignalled() const;
    /// Waits for the event: WAIT_OBJECT_0 or WAIT_TIMEOUT.
    std::uint32_t Wait(std::uint32_t timeoutMs);

    /// The event's reset kind.
    EventReset ResetKind() const { return m_reset; }

private:
    Event(EventReset reset, bool signalled) : m_reset(reset), m_signalled(signalled) {}

    bool IsSignalledLocked(std::uint32_t waiterId) override;
    void AcquireLocked(std::uint32_t waiterId) override;

    const EventReset m_reset;
    bool m_signalled; // guarded by the wait lock
};

} // namespace platform::os
