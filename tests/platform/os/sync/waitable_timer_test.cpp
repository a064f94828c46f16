// Waitable timers: one-shot and periodic signals, cancel, manual reset.

#include "platform/os/sync/waitable_timer.h"

#include "platform/os/system/time.h"

#include <gtest/gtest.h>

namespace waitable_timer_test {

namespace {

using namespace platform::os;

std::int64_t ElapsedMs(std::int64_t start) {
    return (GetPerformanceCounter() - start) * 1000 / GetPerformanceFrequency();
}

TEST(WaitableTimerTest, OneShotSignalsOnceAfterItsDelay) {
    auto timer = WaitableTimer::Create(EventReset::Auto);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Wait(0), WAIT_TIMEOUT); // never set
    const std::int64_t start = GetPerformanceCounter();
    timer->Set(25, 0);
    EXPECT_EQ(timer->Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(timer->Wait(5000), WAIT_OBJECT_0);
    EXPECT_GE(ElapsedMs(start), 25);
    EXPECT_EQ(timer->Wait(40), WAIT_TIMEOUT);
}

TEST(WaitableTimerTest, PeriodicSignalsEveryPeriodUntilCancelled) {
    auto timer = WaitableTimer::Create(EventReset::Auto);
    ASSERT_NE(timer, nullptr);
    const std::int64_t start = GetPerformanceCounter();
    timer->Set(10, 10);
    for (int tick = 0; tick < 4; ++tick) {
        ASSERT_EQ(timer->Wait(5000), WAIT_OBJECT_0) << "tick " << tick;
    }
    EXPECT_GE(ElapsedMs(start), 40);
    timer->Cancel();
    EXPECT_EQ(timer->Wait(40), WAIT_TIMEOUT);
}

TEST(WaitableTimerTest, ManualResetStaysSignalledUntilSetAgain) {
    auto timer = WaitableTimer::Create(EventReset::Manual);
    ASSERT_NE(timer, nullptr);
    timer->Set(0, 0);
    EXPECT_EQ(timer->Wait(1000), WAIT_OBJECT_0);
    EXPECT_EQ(timer->Wait(0), WAIT_OBJECT_0);
    timer->Set(10000, 0);
    EXPECT_EQ(timer->Wait(0), WAIT_TIMEOUT);
}

} // namespace

}  // namespace waitable_timer_test
