#pragma once
// Critical sections: the engine's everyday lock. Recursive (the owner may enter again and
// leaves once per entry), not waitable, never fails to create.
//
//   platform::os::CriticalSection lock;
//   lock.Enter(); ...; lock.Leave();
//   if (lock.TryEnter()) { ...; lock.Leave(); }

#include <mutex>

namespace platform::os {

/// A recursive lock for one process.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    /// Blocks until the calling thread owns the section (at once when it already does).
    void Enter() { m_lock.lock(); }
    /// Enters without blocking; false when another thread owns the section.
    bool TryEnter() { return m_lock.try_lock(); }
    /// Leaves one entry; the section is free after as many leaves as entries.
    void Leave() { m_lock.unlock(); }

    // Standard lock names, so std::lock_guard and std::unique_lock work too.
    void lock() { Enter(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex m_lock;
};

} // namespace platform::os
