#include "engine/sound/core/os_layer.h"

#include "platform/os/sync/event.h"
#include "platform/os/thread/thread.h"

#include <chrono>
#include <thread>

namespace quon {
namespace os_layer {

// The Windows thread priorities the library accepts, with the OS layer's priority index of each.
int PriorityIndex(std::int32_t priority) {
    switch (priority) {
    case -15: return 0;
    case -2: return 1;
    case -1: return 2;
    case 0: return 3;
    case 1: return 4;
    case 2: return 5;
    case 15: return 6;
    default: return -1;
    }
}

} // namespace os_layer

std::int32_t Jxsl2CriticalSectionLock::Lock() {
    m_section.Enter();
    return kJxsl2Ok;
}

std::int32_t Jxsl2CriticalSectionLock::Unlock() {
    m_section.Leave();
    return kJxsl2Ok;
}

void Jxsl2ScopedLockRelease(Jxsl2ScopedLock& scoped) {
    if (scoped.owned != 0 && scoped.lock != nullptr) scoped.lock->Unlock();
}

std::int32_t Jxsl2AcquireSRWLockShared(Jxsl2SRWLock& lock) {
    lock.AcquireShared();
    return kJxsl2Ok;
}
std::int32_t Jxsl2ReleaseSRWLockShared(Jxsl2SRWLock& lock) {
    lock.ReleaseShared();
    return kJxsl2Ok;
}
std::int32_t Jxsl2AcquireSRWLockExclusive(Jxsl2SRWLock& lock) {
    lock.AcquireExclusive();
    return kJxsl2Ok;
}
std::int32_t Jxsl2ReleaseSRWLockExclusive(Jxsl2SRWLock& lock) {
    lock.ReleaseExclusive();
    return kJxsl2Ok;
}

std::int32_t Jxsl2CreateEvent(Jxsl2EventHandle& handle, bool initialState, bool manualReset, const char16_t* label) {
    (void)label;
    std::unique_ptr<platform::os::Event> event = platform::os::Event::Create(
        manualReset ? platform::os::EventReset::Manual : platform::os::EventReset::Auto, initialState);
    handle = event.release();
    return handle != nullptr ? kJxsl2Ok : kJxsl2OsFailure;
}

std::int32_t Jxsl2CloseHandle(Jxsl2EventHandle& handle) {
    if (handle == nullptr) return kJxsl2OsFailure;
    delete handle;
    handle = nullptr;
    return kJxsl2Ok;
}

std::int32_t Jxsl2SetEvent(Jxsl2EventHandle handle) {
    if (handle == nullptr) return kJxsl2OsFailure;
    handle->Set();
    return kJxsl2Ok;
}

std::int32_t Jxsl2ResetEvent(Jxsl2EventHandle handle) {
    if (handle == nullptr) return kJxsl2OsFailure;
    handle->Reset();
    return kJxsl2Ok;
}

std::int32_t Jxsl2PollEvent(Jxsl2EventHandle handle) {
    if (handle == nullptr) return kJxsl2OsFailure;
    const std::uint32_t result = handle->Wait(0);
    if (result == platform::os::WAIT_OBJECT_0) return kJxsl2Ok;
    return result == platform::os::WAIT_TIMEOUT ? kJxsl2NotSignalled : kJxsl2OsFailure;
}

std::int32_t Jxsl2WaitEvent(Jxsl2EventHandle handle, std::uint32_t timeoutMs) {
    if (handle == nullptr) return kJxsl2OsFailure;
    const std::uint32_t result = handle->Wait(timeoutMs == 0 ? platform::os::INFINITE : timeoutMs);
    if (result == platform::os::WAIT_OBJECT_0) return kJxsl2Ok;
    return result == platform::os::WAIT_TIMEOUT ? kJxsl2TimedOut : kJxsl2OsFailure;
}

std::int32_t Jxsl2Sleep(std::uint32_t milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    return kJxsl2Ok;
}

void Jxsl2InitThreadRecord(Jxsl2ThreadRecord& record) { record = Jxsl2ThreadRecord{}; }

std::int32_t Jxsl2CreateThread(Jxsl2ThreadRecord& record, Jxsl2ThreadEntry entry, void* argument,
                               std::uint32_t flags, std::int32_t priority, std::uint32_t stackSize,
                               const char16_t* name) {
    const int priorityIndex = os_layer::PriorityIndex(priority);
    if (priorityIndex < 0) return kJxsl2BadArgument;
    if (stackSize != 0 && stackSize < 16384) return kJxsl2BadArgument;
    if (record.handle != nullptr) return kJxsl2AlreadyExists;
    record.entry = entry;
    record.argument = argument;
    if (name != nullptr) {
        int i = 0;
        for (; i < 31 && name[i] != 0; ++i) {
            const char16_t c = name[i];
            record.name[i] = (c >= 32 && c <= 126) ? static_cast<char>(c) : '_';
        }
        record.name[i] = 0;
    } else {
        std::snprintf(record.name, sizeof record.name, "%s", "JXSL2_Noname");
    }
    platform::os::ThreadDef def;
    Jxsl2ThreadRecord* target = &record;
    def.entry = [target] {
        Jxsl2SetThreadName(0xFFFFFFFFu, target->name);
        const std::int32_t code = static_cast<std::int32_t>(target->entry(target->argument));
        target->exitCode = code;
        return static_cast<std::uint32_t>(code);
    };
    def.stackSize = stackSize;
    def.priorityIndex = priorityIndex;
    def.name = record.name;
    std::unique_ptr<platform::os::Thread> thread = platform::os::Thread::Create(std::move(def));
    // A thread that cannot be made is reported, never taken for a running one.
    if (!thread) return kJxsl2OsFailure;
    record.threadId = thread->Id();
    record.handle = thread.release();
    if ((flags & 1u) == 0) record.handle->Start();
    return kJxsl2Ok;
}

bool Jxsl2IsThreadCreated(const Jxsl2ThreadRecord& record) { return record.handle != nullptr; }

std::int32_t Jxsl2ResumeThread(Jxsl2ThreadRecord& record) {
    if (record.handle == nullptr) return kJxsl2OsFailure;
    record.handle->Start(); // a thread already running stays as it is
    return kJxsl2Ok;
}

std::int32_t Jxsl2JoinThread(Jxsl2ThreadRecord& record, std::int32_t* exitCode) {
    if (record.handle == nullptr) return kJxsl2NotInitialised;
    const std::int32_t code = static_cast<std::int32_t>(record.handle->Join());
    delete record.handle;
    record.handle = nullptr;
    record.exitCode = code;
    if (exitCode != nullptr) *exitCode = code;
    return kJxsl2Ok;
}

void Jxsl2SetThreadName(std::uint32_t threadId, const char* name) { (void)threadId, (void)name; }

} // namespace quon
