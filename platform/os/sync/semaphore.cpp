// Counting semaphores over the shared wait machinery.

#include "platform/os/sync/semaphore.h"

#include "platform/base/log.h"
#include "platform/os/system/fault_injection.h"

namespace platform::os {

std::unique_ptr<Semaphore> Semaphore::Create(std::int32_t initialCount, std::int32_t maximumCount) {
    if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount) {
        Log(LogLevel::Error, "semaphore refused: counts must satisfy 0 <= initial <= maximum, maximum >= 1");
        return nullptr;
    }
    if (ConsumeInjectedCreationFailure(OsObjectKind::Semaphore)) {
        Log(LogLevel::Warning, "semaphore creation failed (injected)");
        return nullptr;
    }
    return std::unique_ptr<Semaphore>(new Semaphore(initialCount, maximumCount));
}

bool Semaphore::Release(std::int32_t count, std::int32_t* previousCount) {
    StateLock lock;
    if (previousCount != nullptr) *previousCount = m_count;
    if (count < 1 || count > m_maximum - m_count) {
        Log(LogLevel::Warning, "semaphore release refused: it would pass the maximum count");
        return false;
    }
    m_count += count;
    WakeWaitersLocked();
    return true;
}

std::uint32_t Semaphore::Wait(std::uint32_t timeoutMs) { return WaitForSingleObject(*this, timeoutMs); }

std::int32_t Semaphore::Count() const {
    StateLock lock;
    return m_count;
}

bool Semaphore::IsSignalledLocked(std::uint32_t) { return m_count > 0; }

void Semaphore::AcquireLocked(std::uint32_t) { --m_count; }

} // namespace platform::os
