#pragma once
// Waitable mutexes: owned by one thread at a time, re-entered by their owner (each
// acquisition needs one Release), and usable in WaitForMultipleObjects beside events.
// For plain mutual exclusion inside one subsystem a CriticalSection is lighter.
//
//   auto mutex = platform::os::Mutex::Create(false);
//   if (mutex->Lock(100) == platform::os::WAIT_OBJECT_0) { ...; mutex->Release(); }

#include "platform/os/thread/waitable.h"

#include <memory>

namespace platform::os {

/// A recursive, owned, waitable lock.
class Mutex final : public WaitableObject {
public:
    /// A new mutex, owned by the calling thread when `initiallyOwned`; null on failure.
    static std::unique_ptr<Mutex> Create(bool initiallyOwned);

    /// Acquires the mutex (again, when the caller owns it): WAIT_OBJECT_0 or WAIT_TIMEOUT.
    std::uint32_t Lock(std::uint32_t timeoutMs);
    /// Gives back one acquisition; refused (false) when the caller is not the owner.
    bool Release();

private:
    explicit Mutex(std::uint32_t owner) : m_owner(owner), m_depth(owner != 0 ? 1 : 0) {}

    bool IsSignalledLocked(std::uint32_t waiterId) override;
    void AcquireLocked(std::uint32_t waiterId) override;

    std::uint32_t m_owner; // thread id, 0 when free; guarded by the wait lock
    std::uint32_t m_depth; // acquisitions by the owner; guarded by the wait lock
};

} // namespace platform::os
