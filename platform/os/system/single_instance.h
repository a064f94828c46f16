#pragma once
// The single-instance guard: at most one game process per user. The guard holds an
// exclusive lock on the file "IRONVALE_MUTEX.lock" in $XDG_RUNTIME_DIR (or, when that is
// unset, in a private per-user folder under the temporary folder). The kernel drops the lock
// when the holder exits or dies, so a crashed game never blocks the next start; a holder that
// lets go normally also removes the file.
//
//   platform::os::SingleInstanceGuard guard;
//   switch (guard.Acquire()) {
//   case platform::os::SingleInstanceGuard::Result::AlreadyHeld: return 0;   // another copy runs
//   case platform::os::SingleInstanceGuard::Result::Failed: ...              // start anyway, or stop
//   case platform::os::SingleInstanceGuard::Result::Acquired: break;
//   }

#include <string>

namespace platform::os {

/// File name of the lock.
inline constexpr char kSingleInstanceLockName[] = "IRONVALE_MUTEX.lock";

/// Holds the process's claim to be the only running instance.
class SingleInstanceGuard {
public:
    /// What Acquire found.
    enum class Result {
        Acquired,    ///< this process now holds the lock (or already did)
        AlreadyHeld, ///< another process holds it
        Failed,      ///< the lock file could not be made or locked
    };

    SingleInstanceGuard() = default;
    /// Releases the lock when held.
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    /// Tries, without waiting, to take the lock.
    Result Acquire();
    /// Gives the lock up and removes the lock file; nothing when not held.
    void Release();
    /// Whether this guard holds the lock.
    bool IsHeld() const { return m_fd >= 0; }

    /// Full path of the lock file; empty when no safe folder for it can be found or made.
    static std::string LockFilePath();

private:
    int m_fd = -1;
    std::string m_path;  // the locked file, removed on release
};

} // namespace platform::os
