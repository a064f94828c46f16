// Events over the shared wait machinery.

#include "platform/os/sync/event.h"

#include "platform/base/log.h"
#include "platform/os/system/fault_injection.h"

namespace platform::os {

std::unique_ptr<Event> Event::Create(EventReset reset, bool initiallySignalled) {
    if (ConsumeInjectedCreationFailure(OsObjectKind::Event)) {
        Log(LogLevel::Warning, "event creation failed (injected)");
        return nullptr;
    }
    return std::unique_ptr<Event>(new Event(reset, initiallySignalled));
}

void Event::Set() {
    StateLock lock;
    m_signalled = true;
    WakeWaitersLocked();
}

void Event::Reset() {
    StateLock lock;
    m_signalled = false;
}

bool Event::IsSignalled() const {
    StateLock lock;
    return m_signalled;
}

std::uint32_t Event::Wait(std::uint32_t timeoutMs) { return WaitForSingleObject(*this, timeoutMs); }

bool Event::IsSignalledLocked(std::uint32_t) { return m_signalled; }

void Event::AcquireLocked(std::uint32_t) {
    if (m_reset == EventReset::Auto) m_signalled = false;
}

} // namespace platform::os
