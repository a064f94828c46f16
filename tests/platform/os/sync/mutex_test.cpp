// Waitable mutexes: re-entry by the owner, exclusion of other threads, release only by the
// owner, and use inside a wait for several objects.

#include "platform/os/sync/mutex.h"

#include "platform/os/sync/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace mutex_test {

namespace {

using namespace platform::os;

std::uint32_t LockFromOtherThread(Mutex& mutex, std::uint32_t timeoutMs, bool release) {
    std::uint32_t result = WAIT_FAILED;
    std::thread other([&] {
        result = mutex.Lock(timeoutMs);
        if (result == WAIT_OBJECT_0 && release) mutex.Release();
    });
    other.join();
    return result;
}

TEST(MutexLockTest, OwnerReentersAndOthersWaitUntilTheLastRelease) {
    auto mutex = Mutex::Create(true);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(mutex->Lock(0), WAIT_OBJECT_0); // depth 2
    EXPECT_EQ(LockFromOtherThread(*mutex, 20, true), WAIT_TIMEOUT);
    EXPECT_TRUE(mutex->Release());
    EXPECT_EQ(LockFromOtherThread(*mutex, 20, true), WAIT_TIMEOUT);
    EXPECT_TRUE(mutex->Release());
    EXPECT_FALSE(mutex->Release()); // no longer the owner
    EXPECT_EQ(LockFromOtherThread(*mutex, 20, true), WAIT_OBJECT_0);
}

TEST(MutexLockTest, OnlyTheOwnerMayRelease) {
    auto mutex = Mutex::Create(false);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(LockFromOtherThread(*mutex, 0, false), WAIT_OBJECT_0); // that thread keeps it
    EXPECT_FALSE(mutex->Release());
    EXPECT_EQ(mutex->Lock(10), WAIT_TIMEOUT);
}

TEST(MutexLockTest, WaitingThreadGetsTheMutexOnRelease) {
    auto mutex = Mutex::Create(true);
    auto waiting = Event::Create(EventReset::Manual, false);
    ASSERT_NE(mutex, nullptr);
    std::atomic<std::uint32_t> result{WAIT_FAILED};
    std::thread other([&] {
        WaitableObject* list[] = {waiting.get(), mutex.get()};
        result.store(WaitForMultipleObjects(list, false, 10000));
        if (result.load() == WAIT_OBJECT_0 + 1) mutex->Release();
    });
    mutex->Release();
    other.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0 + 1);
}

} // namespace

}  // namespace mutex_test
