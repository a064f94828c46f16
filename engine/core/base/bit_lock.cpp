// Bit locks, reader/writer words and the spin-wait back-off shared by every engine wait.

#include "engine/core/base/bit_lock.h"

#include "engine/core/base/task_context.h"
#include "platform/os/system/time.h"

#include <cassert>

namespace quon {

namespace {

// Sleep(0) yields the processor; other values sleep whole milliseconds.
void PlatformSleep(std::uint32_t milliseconds) { platform::os::Sleep(milliseconds); }

// Relaxed is enough: the pointer names code, and no data is published along with it.
std::atomic<SleepFunction> g_sleep{&PlatformSleep};

void CallSleep(std::uint32_t milliseconds) { g_sleep.load(std::memory_order_relaxed)(milliseconds); }

// A helping turn as every lock wait takes it: a fresh wake flag of 1, tasks down to one level
// below the waiting task admitted.
void HelpOnce(CTaskContext* context) {
    std::uint8_t wakeOtherWorker = 1;
    context->HelpWhileWaiting(&wakeOtherWorker, false);
}

// One wait of the reader/writer word: a helping turn for a task, Sleep(0) for a plain thread.
void WaitOnce(CTaskContext* context) {
    if (context != nullptr) {
        HelpOnce(context);
    } else {
        YieldThread();
    }
}

constexpr std::uint32_t kBackOffPeriodMask = 4096 - 1;
constexpr std::uint32_t kYieldingTries = 16384;
constexpr std::uint32_t kLongSleepMicroseconds = 50;

} // namespace

SleepFunction SetSleepFunction(SleepFunction sleeper) {
    return g_sleep.exchange(sleeper != nullptr ? sleeper : &PlatformSleep,
                            std::memory_order_relaxed);
}

void SleepMicroseconds(std::uint32_t microseconds) {
    // 64-bit so the round-up cannot wrap near the top of the range.
    const std::uint64_t milliseconds = (std::uint64_t{microseconds} + 999) / 1000;
    CallSleep(static_cast<std::uint32_t>(milliseconds));
}

void YieldThread() { CallSleep(0); }

void SpinBackOff(std::uint32_t& tries) {
    ++tries;
    if ((tries & kBackOffPeriodMask) != 0) return;
    if (tries < kYieldingTries) {
        YieldThread();
    } else {
        SleepMicroseconds(kLongSleepMicroseconds);
    }
}

std::uint32_t AcquireBitLock(std::atomic<std::uint32_t>& word, std::uint32_t mask) {
    // Relaxed reads only decide when to try; the exchange that takes the lock is acquire so
    // the previous holder's writes (released by ReleaseBitLock) are visible to this one.
    std::uint32_t value = word.load(std::memory_order_relaxed);
    std::uint32_t tries = 0;
    for (;;) {
        while ((value & mask) != 0) {
            SpinBackOff(tries);
            value = word.load(std::memory_order_relaxed);
        }
        // On failure (any bit of the word changed) the exchange hands back the new value and
        // the wait goes on with the same try count.
        if (word.compare_exchange_weak(value, value | mask, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
            return value;
        }
    }
}

void AcquireBitLockHelping(std::atomic<std::uint32_t>& word, std::uint32_t mask,
                           CTaskContext* context) {
    assert(context != nullptr);
    std::uint32_t value = word.load(std::memory_order_relaxed);
    for (;;) {
        while ((value & mask) != 0) {
            HelpOnce(context);
            value = word.load(std::memory_order_relaxed);
        }
        // Acquire for the same reason as in AcquireBitLock.
        if (word.compare_exchange_strong(value, value | mask, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
            return;
        }
        HelpOnce(context);
    }
}

void ReleaseBitLock(std::atomic<std::uint32_t>& word, std::uint32_t mask) {
    // Release publishes what was written under the lock to the next acquirer. The loop keeps
    // bits that other owners change concurrently.
    std::uint32_t value = word.load(std::memory_order_relaxed);
    while (!word.compare_exchange_weak(value, value & ~mask, std::memory_order_release,
                                       std::memory_order_relaxed)) {
    }
}

void AcquireSharedLock(std::atomic<std::int32_t>& word, CTaskContext* context) {
    // Acquire on the entering add pairs with the writer's release; the undo publishes nothing
    // and may be relaxed.
    std::int32_t result = word.fetch_add(1, std::memory_order_acquire) + 1;
    while (result < 0) {
        word.fetch_sub(1, std::memory_order_relaxed);
        WaitOnce(context);
        result = word.fetch_add(1, std::memory_order_acquire) + 1;
    }
}

void ReleaseSharedLock(std::atomic<std::int32_t>& word) {
    // Release: a writer that enters after this reader sees everything the reader did, and the
    // reader's reads are ordered before the writer's writes.
    word.fetch_sub(1, std::memory_order_release);
}

void AcquireExclusiveLock(std::atomic<std::int32_t>& word, CTaskContext* context) {
    // Acquire pairs with the releases of the last readers and of the last writer.
    std::int32_t expected = 0;
    while (!word.compare_exchange_strong(expected, kExclusiveLockValue, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
        WaitOnce(context);
        expected = 0;
    }
}

void ReleaseExclusiveLock(std::atomic<std::int32_t>& word) {
    // Readers that arrive while the writer is inside add and remove 1 right away, so the word
    // returns to the writer's value within a few instructions; no yield is needed.
    std::int32_t expected = kExclusiveLockValue;
    while (!word.compare_exchange_weak(expected, 0, std::memory_order_release,
                                       std::memory_order_relaxed)) {
        assert(expected < 0 && "ReleaseExclusiveLock without the writer's hold");
        expected = kExclusiveLockValue;
    }
}

} // namespace quon
