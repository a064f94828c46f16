#pragma once
// The sound library's operating-system layer: one error vocabulary for the OS services the
// library uses (locks, events, waits, threads), over the platform OS layer.
//
//   Jxsl2CriticalSectionLock lock;                    // embedded by value, used through Jxsl2Lock
//   Jxsl2ScopedLock held{1, &lock}; lock.Lock(); ... Jxsl2ScopedLockRelease(held);
//   Jxsl2ThreadRecord record; Jxsl2InitThreadRecord(record);
//   Jxsl2CreateThread(record, Entry, arg, 1 /*suspended*/, 0, 0, u"JXSL2HLUpdate");
//   Jxsl2ResumeThread(record); ... Jxsl2JoinThread(record, nullptr);
//
// Results: 0 success; -1 bad argument; -2 not signalled (poll); -3 timed out; -5 the OS
// refused; -16 the record already holds a thread; -27 the record holds no thread.
#include "platform/os/sync/critical_section.h"
#include "platform/os/sync/rw_lock.h"

#include <cstdint>

namespace platform::os {
class Event;
class Thread;
} // namespace platform::os

namespace quon {

inline constexpr std::int32_t kJxsl2Ok = 0;
inline constexpr std::int32_t kJxsl2BadArgument = -1;
inline constexpr std::int32_t kJxsl2NotSignalled = -2;
inline constexpr std::int32_t kJxsl2TimedOut = -3;
inline constexpr std::int32_t kJxsl2OsFailure = -5;
inline constexpr std::int32_t kJxsl2AlreadyExists = -16;
inline constexpr std::int32_t kJxsl2NotInitialised = -27;

/// The library's lock interface; slot order: destroy, Lock, Unlock.
class Jxsl2Lock {
public:
    virtual ~Jxsl2Lock() = default;
    virtual std::int32_t Lock() = 0;
    virtual std::int32_t Unlock() = 0;
};

/// Recursive lock, embedded by value in every locked library object.
class Jxsl2CriticalSectionLock final : public Jxsl2Lock {
public:
    std::int32_t Lock() override;
    std::int32_t Unlock() override;

private:
    platform::os::CriticalSection m_section;
};

/// {owned, lock}: a taken lock, released by Jxsl2ScopedLockRelease while owned.
struct Jxsl2ScopedLock {
    std::uint8_t owned = 0;
    Jxsl2Lock* lock = nullptr;
};
/// Calls the lock's Unlock when the record owns it.
void Jxsl2ScopedLockRelease(Jxsl2ScopedLock& scoped);

/// RAII form of the scoped lock record.
class Jxsl2Locked {
public:
    explicit Jxsl2Locked(Jxsl2Lock& lock) : m_scoped{1, &lock} { lock.Lock(); }
    ~Jxsl2Locked() { Jxsl2ScopedLockRelease(m_scoped); }
    Jxsl2Locked(const Jxsl2Locked&) = delete;
    Jxsl2Locked& operator=(const Jxsl2Locked&) = delete;
    Jxsl2ScopedLock& Record() { return m_scoped; }

private:
    Jxsl2ScopedLock m_scoped;
};

/// Slim reader/writer lock held by value.
using Jxsl2SRWLock = platform::os::RwLock;
std::int32_t Jxsl2AcquireSRWLockShared(Jxsl2SRWLock& lock);
std::int32_t Jxsl2ReleaseSRWLockShared(Jxsl2SRWLock& lock);
std::int32_t Jxsl2AcquireSRWLockExclusive(Jxsl2SRWLock& lock);
std::int32_t Jxsl2ReleaseSRWLockExclusive(Jxsl2SRWLock& lock);

/// An event handle field: null means none.
using Jxsl2EventHandle = platform::os::Event*;
/// Creates an unnamed event (the label serves diagnostics only); -5 and a null field on failure.
std::int32_t Jxsl2CreateEvent(Jxsl2EventHandle& handle, bool initialState, bool manualReset, const char16_t* label);
/// Closes the event and clears the field; -5 (field kept) when there is none.
std::int32_t Jxsl2CloseHandle(Jxsl2EventHandle& handle);
std::int32_t Jxsl2SetEvent(Jxsl2EventHandle handle);
std::int32_t Jxsl2ResetEvent(Jxsl2EventHandle handle);
/// 0 signalled, -2 not signalled, -5 no event; never blocks.
std::int32_t Jxsl2PollEvent(Jxsl2EventHandle handle);
/// Time-out 0 waits without limit; 0 signalled, -3 timed out, -5 no event.
std::int32_t Jxsl2WaitEvent(Jxsl2EventHandle handle, std::uint32_t timeoutMs);
std::int32_t Jxsl2Sleep(std::uint32_t milliseconds);

/// Entry of a library thread.
using Jxsl2ThreadEntry = std::uint32_t (*)(void* argument);

/// The state of one library thread; all zero before its first thread.
struct Jxsl2ThreadRecord {
    platform::os::Thread* handle = nullptr;
    std::uint32_t threadId = 0;
    Jxsl2ThreadEntry entry = nullptr;
    void* argument = nullptr;
    std::int32_t exitCode = 0;
    char name[32] = {};
};

/// Clears every field (a record that still holds a thread must be joined first).
void Jxsl2InitThreadRecord(Jxsl2ThreadRecord& record);
/// Flag bit 0: created suspended (resume with Jxsl2ResumeThread). Priority: one of the Windows
/// levels -15, -2, -1, 0, 1, 2, 15; stack 0 or at least 16384. -1 for a bad priority or stack,
/// -16 when the record holds a thread, -5 when the thread cannot be made.
std::int32_t Jxsl2CreateThread(Jxsl2ThreadRecord& record, Jxsl2ThreadEntry entry, void* argument,
                               std::uint32_t flags, std::int32_t priority, std::uint32_t stackSize,
                               const char16_t* name);
bool Jxsl2IsThreadCreated(const Jxsl2ThreadRecord& record);
/// Lets a suspended thread run; -5 without a thread.
std::int32_t Jxsl2ResumeThread(Jxsl2ThreadRecord& record);
/// Waits for the thread, keeps its exit code and clears the handle; -27 without a thread.
std::int32_t Jxsl2JoinThread(Jxsl2ThreadRecord& record, std::int32_t* exitCode);
/// The OS layer names threads when it makes them; kept for the callers that name the calling
/// thread again.
void Jxsl2SetThreadName(std::uint32_t threadId, const char* name);

} // namespace quon
