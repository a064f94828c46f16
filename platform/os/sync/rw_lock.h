#pragma once
// Reader/writer locks: many readers at once, or one writer alone. Not recursive: a thread
// that already holds the lock must not acquire it again in either mode.
//
//   platform::os::RwLock lock;
//   lock.AcquireShared();    ... read ...   lock.ReleaseShared();
//   lock.AcquireExclusive(); ... write ...  lock.ReleaseExclusive();

#include <shared_mutex>

namespace platform::os {

/// A slim reader/writer lock.
class RwLock {
public:
    RwLock() = default;
    RwLock(const RwLock&) = delete;
    RwLock& operator=(const RwLock&) = delete;

    /// Blocks until no other thread holds the lock, then holds it alone.
    void AcquireExclusive() { m_lock.lock(); }
    /// Takes the lock alone without blocking; false when it is held in any mode.
    bool TryAcquireExclusive() { return m_lock.try_lock(); }
    /// Gives back an exclusive hold.
    void ReleaseExclusive() { m_lock.unlock(); }

    /// Blocks while a writer holds the lock, then holds it shared.
    void AcquireShared() { m_lock.lock_shared(); }
    /// Takes a shared hold without blocking; false while a writer holds the lock.
    bool TryAcquireShared() { return m_lock.try_lock_shared(); }
    /// Gives back a shared hold.
    void ReleaseShared() { m_lock.unlock_shared(); }

private:
    std::shared_mutex m_lock;
};

} // namespace platform::os
