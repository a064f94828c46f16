// The wait machinery. All object state sits under one process-wide mutex. A waiter that
// cannot be satisfied at once links itself into the queue of every object it waits on and
// sleeps on its own condition variable; a signal walks the object's queue in arrival order
// and completes each waiter it can satisfy, until the signal is used up. Each waiter is
// notified while the lock is held, so its condition variable (on its stack) is still alive.

#include "platform/os/thread/waitable.h"

#include "platform/base/log.h"
#include "platform/os/system/time.h"
#include "platform/os/thread/thread.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform::os {

namespace waitable {

std::mutex& WaitLock() {
    static std::mutex lock;
    return lock;
}

} // namespace waitable

using namespace waitable;

struct WaitOperation;

/// One waiter's place in one object's queue.
struct WaitLink {
    WaitOperation* waiter = nullptr;
    WaitableObject* object = nullptr;
    WaitLink* previous = nullptr;
    WaitLink* next = nullptr;
};

/// One blocked call of WaitForMultipleObjects (lives on the waiting thread's stack).
struct WaitOperation {
    std::span<WaitableObject* const> objects;
    bool waitAll = false;
    std::uint32_t threadId = 0;
    bool done = false;
    std::uint32_t result = WAIT_FAILED;
    std::condition_variable wake;
    WaitLink links[MAXIMUM_WAIT_OBJECTS];

    // Completes the wait if its objects allow it now, taking what it consumes.
    bool TrySatisfyLocked() {
        if (waitAll) {
            for (WaitableObject* object : objects) {
                if (!object->IsSignalledLocked(threadId)) return false;
            }
            for (WaitableObject* object : objects) object->AcquireLocked(threadId);
            result = WAIT_OBJECT_0;
            done = true;
            return true;
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]->IsSignalledLocked(threadId)) {
                objects[i]->AcquireLocked(threadId);
                result = WAIT_OBJECT_0 + static_cast<std::uint32_t>(i);
                done = true;
                return true;
            }
        }
        return false;
    }

    void LinkLocked() {
        for (size_t i = 0; i < objects.size(); ++i) {
            WaitLink& link = links[i];
            WaitableObject* object = objects[i];
            link.waiter = this;
            link.object = object;
            link.next = nullptr;
            link.previous = object->m_lastWaiter;
            if (object->m_lastWaiter != nullptr) {
                object->m_lastWaiter->next = &link;
            } else {
                object->m_firstWaiter = &link;
            }
            object->m_lastWaiter = &link;
        }
    }

    void UnlinkLocked() {
        for (size_t i = 0; i < objects.size(); ++i) {
            WaitLink& link = links[i];
            WaitableObject* object = link.object;
            if (link.previous != nullptr) {
                link.previous->next = link.next;
            } else {
                object->m_firstWaiter = link.next;
            }
            if (link.next != nullptr) {
                link.next->previous = link.previous;
            } else {
                object->m_lastWaiter = link.previous;
            }
            link.previous = link.next = nullptr;
        }
    }

    // Earliest moment one of the objects signals by itself, or -1.
    std::int64_t NextSignalTimeLocked() const {
        std::int64_t earliest = -1;
        for (WaitableObject* object : objects) {
            const std::int64_t at = object->NextSignalTimeLocked();
            if (at >= 0 && (earliest < 0 || at < earliest)) earliest = at;
        }
        return earliest;
    }
};

WaitableObject::StateLock::StateLock() { WaitLock().lock(); }
WaitableObject::StateLock::~StateLock() { WaitLock().unlock(); }

WaitableObject::~WaitableObject() {
    assert(m_firstWaiter == nullptr && "waitable object destroyed while a thread waits on it");
}

void WaitableObject::WakeWaitersLocked() {
    // Each completed waiter unlinks only its own links, so the saved `next` stays valid
    // (a waiter never holds two links in one queue: repeated objects are refused).
    for (WaitLink* link = m_firstWaiter; link != nullptr;) {
        WaitLink* next = link->next;
        WaitOperation* waiter = link->waiter;
        if (waiter->TrySatisfyLocked()) {
            waiter->UnlinkLocked();
            waiter->wake.notify_one();
        }
        if (!IsSignalledLocked(0)) break;
        link = next;
    }
}

void WaitableObject::NudgeWaitersLocked() {
    for (WaitLink* link = m_firstWaiter; link != nullptr; link = link->next) {
        link->waiter->wake.notify_one();
    }
}

std::uint32_t WaitForSingleObject(WaitableObject& object, std::uint32_t timeoutMs) {
    WaitableObject* const objects[] = {&object};
    return WaitForMultipleObjects(objects, false, timeoutMs);
}

std::uint32_t WaitForMultipleObjects(std::span<WaitableObject* const> objects, bool waitAll,
                                     std::uint32_t timeoutMs) {
    if (objects.empty() || objects.size() > MAXIMUM_WAIT_OBJECTS) {
        Log(LogLevel::Error, "wait refused: between 1 and 64 objects are allowed");
        return WAIT_FAILED;
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i] == nullptr) {
            Log(LogLevel::Error, "wait refused: null object in the list");
            return WAIT_FAILED;
        }
        if (std::find(objects.begin(), objects.begin() + static_cast<std::ptrdiff_t>(i),
                      objects[i]) != objects.begin() + static_cast<std::ptrdiff_t>(i)) {
            Log(LogLevel::Error, "wait refused: the same object appears twice in the list");
            return WAIT_FAILED;
        }
    }

    WaitOperation wait;
    wait.objects = objects;
    wait.waitAll = waitAll;
    wait.threadId = GetCurrentThreadId();

    const bool unlimited = timeoutMs == INFINITE;
    const std::int64_t deadline =
        unlimited ? -1 : SteadyNowNanoseconds() + static_cast<std::int64_t>(timeoutMs) * 1000000;

    std::unique_lock<std::mutex> lock(WaitLock());
    if (wait.TrySatisfyLocked()) return wait.result;
    if (timeoutMs == 0) return WAIT_TIMEOUT;

    wait.LinkLocked();
    for (;;) {
        std::int64_t wakeAt = wait.NextSignalTimeLocked();
        if (!unlimited && (wakeAt < 0 || deadline < wakeAt)) wakeAt = deadline;
        if (wakeAt < 0) {
            wait.wake.wait(lock);
        } else {
            const std::chrono::steady_clock::time_point at{std::chrono::nanoseconds(wakeAt)};
            wait.wake.wait_until(lock, at);
        }
        if (wait.done) return wait.result;
        // Woken by a timer coming due, a nudge, the deadline or spuriously: look again.
        if (wait.TrySatisfyLocked()) {
            wait.UnlinkLocked();
            return wait.result;
        }
        if (!unlimited && SteadyNowNanoseconds() >= deadline) {
            wait.UnlinkLocked();
            return WAIT_TIMEOUT;
        }
    }
}

} // namespace platform::os
