// Reader/writer locks: readers share, a writer is alone, and readers never see a half-done
// write.

#include "platform/os/sync/rw_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace rw_lock_test {

namespace {

using platform::os::RwLock;

template <typename F>
bool FromOtherThread(F&& attempt) {
    bool result = false;
    std::thread other([&] { result = attempt(); });
    other.join();
    return result;
}

TEST(RwLockTest, ReadersShareAndWritersAreAlone) {
    RwLock lock;
    lock.AcquireShared();
    EXPECT_TRUE(FromOtherThread([&] {
        const bool ok = lock.TryAcquireShared();
        if (ok) lock.ReleaseShared();
        return ok;
    }));
    EXPECT_FALSE(FromOtherThread([&] { return lock.TryAcquireExclusive(); }));
    lock.ReleaseShared();

    lock.AcquireExclusive();
    EXPECT_FALSE(FromOtherThread([&] { return lock.TryAcquireShared(); }));
    EXPECT_FALSE(FromOtherThread([&] { return lock.TryAcquireExclusive(); }));
    lock.ReleaseExclusive();
    EXPECT_TRUE(FromOtherThread([&] {
        const bool ok = lock.TryAcquireExclusive();
        if (ok) lock.ReleaseExclusive();
        return ok;
    }));
}

TEST(RwLockTest, ReadersNeverSeeAHalfDoneWrite) {
    RwLock lock;
    long first = 0, second = 0; // invariant under the lock: equal
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                lock.AcquireExclusive();
                ++first;
                ++second;
                lock.ReleaseExclusive();
            }
        });
    }
    for (int r = 0; r < 3; ++r) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                lock.AcquireShared();
                if (first != second) torn.store(true);
                lock.ReleaseShared();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_FALSE(torn.load());
    EXPECT_EQ(first, 10000);
}

} // namespace

}  // namespace rw_lock_test
