// Events: auto-reset releases one wait per signal, manual-reset releases every wait until
// reset, across threads too.

#include "platform/os/sync/event.h"

#include "platform/os/system/time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace event_test {

namespace {

using namespace platform::os;

TEST(EventTest, AutoResetClosesAfterOneWait) {
    auto event = Event::Create(EventReset::Auto, true);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(event->Wait(0), WAIT_TIMEOUT);
    event->Set();
    event->Set(); // signals do not pile up
    EXPECT_EQ(event->Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(event->Wait(0), WAIT_TIMEOUT);
}

TEST(EventTest, ManualResetStaysOpenUntilReset) {
    auto event = Event::Create(EventReset::Manual, false);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->Wait(0), WAIT_TIMEOUT);
    event->Set();
    EXPECT_EQ(event->Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(event->Wait(0), WAIT_OBJECT_0);
    EXPECT_TRUE(event->IsSignalled());
    event->Reset();
    EXPECT_EQ(event->Wait(0), WAIT_TIMEOUT);
}

TEST(EventTest, WaitTimesOutAfterItsTimeout) {
    auto event = Event::Create(EventReset::Auto, false);
    ASSERT_NE(event, nullptr);
    const std::int64_t start = GetPerformanceCounter();
    EXPECT_EQ(event->Wait(30), WAIT_TIMEOUT);
    const std::int64_t elapsedMs = (GetPerformanceCounter() - start) * 1000 / GetPerformanceFrequency();
    EXPECT_GE(elapsedMs, 30);
}

// Starts `count` threads that each wait once on `event` (bounded) and count successes.
struct Waiters {
    std::atomic<int> released{0};
    std::vector<std::thread> threads;

    Waiters(Event& event, int count) {
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([&] {
                if (event.Wait(10000) == WAIT_OBJECT_0) released.fetch_add(1);
            });
        }
    }
    ~Waiters() {
        for (std::thread& thread : threads) thread.join();
    }
    // Waits (bounded) until `n` waiters are released.
    bool ReachesCount(int n) {
        for (int i = 0; i < 5000 && released.load() < n; ++i) Sleep(1);
        return released.load() == n;
    }
};

TEST(EventThreadTest, AutoResetSignalReleasesExactlyOneWaiter) {
    auto event = Event::Create(EventReset::Auto, false);
    ASSERT_NE(event, nullptr);
    Waiters waiters(*event, 3);
    Sleep(30); // let them block
    for (int n = 1; n <= 3; ++n) {
        event->Set();
        EXPECT_TRUE(waiters.ReachesCount(n));
        Sleep(10);
        EXPECT_EQ(waiters.released.load(), n);
    }
    EXPECT_FALSE(event->IsSignalled());
}

TEST(EventThreadTest, ManualResetSignalReleasesEveryWaiter) {
    auto event = Event::Create(EventReset::Manual, false);
    ASSERT_NE(event, nullptr);
    Waiters waiters(*event, 4);
    Sleep(30);
    event->Set();
    EXPECT_TRUE(waiters.ReachesCount(4));
    EXPECT_TRUE(event->IsSignalled());
}

} // namespace

}  // namespace event_test
