#pragma once
// Locks that live inside the words they guard, with no operating-system lock object behind
// them: the object system keeps its hot paths (lookups, reference counts, set-up polling)
// free of kernel calls and allocations with these.
//
// Bit lock: one or more bits of a 32-bit word that also carries other state. A caller takes
// its bits once none of them is set and clears exactly those bits again; the other bits of
// the word are never disturbed. A zero word is an unlocked lock; nothing is re-entrant.
//
//   std::atomic<uint32_t> state{0};
//   uint32_t before = quon::AcquireBitLock(state, 0x80000000u);   // before has bit 31 clear
//   ... touch what bit 31 guards ...
//   quon::ReleaseBitLock(state, 0x80000000u);
//
// Reader/writer word: 0 free, n > 0 readers inside, the sign bit alone a writer inside.
//
//   std::atomic<int32_t> tableLock{0};
//   quon::AcquireSharedLock(tableLock, context);   // context: the task's, or null
//   ... search ...
//   quon::ReleaseSharedLock(tableLock);
//
// Waiting: a plain thread (null task context) spins and backs off with SpinBackOff; a
// scheduler task (non-null context) never sleeps but runs other ready tasks through
// CTaskContext::HelpWhileWaiting.
//
// Memory order: taking a lock is an acquire compare-exchange, giving it back a release
// compare-exchange or subtraction, so everything written inside a lock is visible to the next
// holder. Spinning reads are relaxed: they only decide when to try the exchange again.

#include <atomic>
#include <cstdint>

namespace quon {

class CTaskContext;

/// The writer's value of a reader/writer word: the sign bit alone.
inline constexpr std::int32_t kExclusiveLockValue = INT32_MIN;

/// How the engine's waits sleep: `milliseconds` 0 yields the rest of the time slice.
using SleepFunction = void (*)(std::uint32_t milliseconds);

/// Installs the sleep routine behind YieldThread and SleepMicroseconds (null restores the
/// platform's own) and returns the one it replaces. Tests install a counter here.
SleepFunction SetSleepFunction(SleepFunction sleeper);

/// Sleeps `microseconds` rounded up to whole milliseconds (0 sleeps 0 ms, 1..1000 sleep 1 ms,
/// 1001 sleeps 2 ms).
void SleepMicroseconds(std::uint32_t microseconds);

/// Gives up the rest of the time slice (Sleep(0)).
void YieldThread();

/// One failed try of a spin-wait: counts it in `tries` (never reset by the caller during one
/// wait) and, at every 4096th try, yields below 16384 tries and sleeps 1 ms from then on.
void SpinBackOff(std::uint32_t& tries);

/// Waits until no bit of `mask` is set in `word`, sets them all in one compare-exchange and
/// returns the word's value just before (mask bits clear). Never fails, never times out.
std::uint32_t AcquireBitLock(std::atomic<std::uint32_t>& word, std::uint32_t mask);

/// AcquireBitLock for a caller that is a scheduler task: runs other ready tasks while it
/// waits instead of sleeping. `context` must not be null.
void AcquireBitLockHelping(std::atomic<std::uint32_t>& word, std::uint32_t mask,
                           CTaskContext* context);

/// Gives a bit lock back: clears exactly the bits of `mask`, keeping every other bit as the
/// word holds it at that moment.
void ReleaseBitLock(std::atomic<std::uint32_t>& word, std::uint32_t mask);

/// Enters a reader/writer word as a reader; waits while a writer is inside.
/// `context` is the caller's task context, or null for a plain thread.
void AcquireSharedLock(std::atomic<std::int32_t>& word, CTaskContext* context);

/// Leaves a reader/writer word taken with AcquireSharedLock.
void ReleaseSharedLock(std::atomic<std::int32_t>& word);

/// Enters a reader/writer word as the writer once no reader and no writer is inside.
/// Readers are not held off meanwhile (no writer preference).
void AcquireExclusiveLock(std::atomic<std::int32_t>& word, CTaskContext* context);

/// Leaves a reader/writer word taken with AcquireExclusiveLock.
void ReleaseExclusiveLock(std::atomic<std::int32_t>& word);

} // namespace quon
