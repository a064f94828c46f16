#pragma once
// Objects a thread can block on, and the waits over them: one object, or up to 64 at once
// waiting for any or for all. Results and limits keep their Windows values because engine
// code compares against them (WAIT_OBJECT_0 + index, WAIT_TIMEOUT, WAIT_FAILED, INFINITE).
//
//   auto done = platform::os::Event::Create(platform::os::EventReset::Manual, false);
//   platform::os::WaitableObject* all[] = {done.get(), thread->ExitSignal()};
//   switch (platform::os::WaitForMultipleObjects(all, /*waitAll=*/false, 100)) {
//   case platform::os::WAIT_OBJECT_0 + 0: ...  // done was set
//   case platform::os::WAIT_TIMEOUT: ...
//   }
//
// Every object's state lives under one process-wide lock, which is what makes a wait for
// all objects atomic: either all are taken at once or none is. Waiters are queued per
// object in arrival order and a signal hands itself to the first waiter it satisfies.
// Destroying an object while a thread waits on it is a programmer error.

#include <cstdint>
#include <span>

namespace platform::os {

/// Timeout meaning "no limit".
inline constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;
/// Result of a satisfied wait; a wait for any object adds the index of the object.
inline constexpr std::uint32_t WAIT_OBJECT_0 = 0x0u;
/// Result of a wait whose timeout passed first.
inline constexpr std::uint32_t WAIT_TIMEOUT = 0x102u;
/// Result of a refused wait (no objects, too many, a null or a repeated object).
inline constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFFu;
/// Most objects one wait can take.
inline constexpr std::uint32_t MAXIMUM_WAIT_OBJECTS = 64;

struct WaitLink;

/// Base of every object a thread can wait on (events, semaphores, mutexes, timers, the end
/// of a thread). Not copyable or movable: waiters hold its address.
class WaitableObject {
public:
    WaitableObject(const WaitableObject&) = delete;
    WaitableObject& operator=(const WaitableObject&) = delete;
    virtual ~WaitableObject();

protected:
    WaitableObject() = default;

    /// Holds the process-wide wait lock; derived classes change their state only under it.
    class StateLock {
    public:
        StateLock();
        ~StateLock();
        StateLock(const StateLock&) = delete;
        StateLock& operator=(const StateLock&) = delete;
    };

    /// Whether a wait by thread `waiterId` would be satisfied now (wait lock held). May
    /// update time-driven state, hence not const.
    virtual bool IsSignalledLocked(std::uint32_t waiterId) = 0;
    /// Takes what a satisfied wait by `waiterId` consumes: resets an auto-reset event,
    /// decrements a semaphore, takes ownership of a mutex (wait lock held).
    virtual void AcquireLocked(std::uint32_t waiterId) = 0;
    /// Steady-clock nanoseconds at which the object will signal by itself, or -1.
    virtual std::int64_t NextSignalTimeLocked() const { return -1; }

    /// Hands the object's new signal to the queued waiters it satisfies (wait lock held).
    void WakeWaitersLocked();
    /// Makes every queued waiter re-read its wake time (wait lock held).
    void NudgeWaitersLocked();

private:
    friend struct WaitOperation;
    WaitLink* m_firstWaiter = nullptr;
    WaitLink* m_lastWaiter = nullptr;
};

/// Waits until `object` is signalled: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
std::uint32_t WaitForSingleObject(WaitableObject& object, std::uint32_t timeoutMs);

/// Waits for any (lowest index wins) or all of 1..64 distinct objects: WAIT_OBJECT_0 + index
/// (any), WAIT_OBJECT_0 (all), WAIT_TIMEOUT, or WAIT_FAILED for a refused object list.
std::uint32_t WaitForMultipleObjects(std::span<WaitableObject* const> objects, bool waitAll,
                                     std::uint32_t timeoutMs);

} // namespace platform::os
