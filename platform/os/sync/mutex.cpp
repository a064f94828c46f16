// Waitable mutexes over the shared wait machinery. Ownership is by thread id, which the
// wait machinery passes in for the waiting thread, since a signal may complete another
// thread's wait.

#include "platform/os/sync/mutex.h"

#include "platform/base/log.h"
#include "platform/os/system/fault_injection.h"
#include "platform/os/thread/thread.h"

namespace platform::os {

std::unique_ptr<Mutex> Mutex::Create(bool initiallyOwned) {
    if (ConsumeInjectedCreationFailure(OsObjectKind::Mutex)) {
        Log(LogLevel::Warning, "mutex creation failed (injected)");
        return nullptr;
    }
    return std::unique_ptr<Mutex>(new Mutex(initiallyOwned ? GetCurrentThreadId() : 0));
}

std::uint32_t Mutex::Lock(std::uint32_t timeoutMs) { return WaitForSingleObject(*this, timeoutMs); }

bool Mutex::Release() {
    StateLock lock;
    if (m_owner == 0 || m_owner != GetCurrentThreadId()) {
        Log(LogLevel::Error, "mutex release refused: the calling thread does not own it");
        return false;
    }
    if (--m_depth == 0) {
        m_owner = 0;
        WakeWaitersLocked();
    }
    return true;
}

bool Mutex::IsSignalledLocked(std::uint32_t waiterId) { return m_owner == 0 || m_owner == waiterId; }

void Mutex::AcquireLocked(std::uint32_t waiterId) {
    m_owner = waiterId;
    ++m_depth;
}

} // namespace platform::os
