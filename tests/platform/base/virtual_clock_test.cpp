// Clocks: the virtual clock moves only when told and never backwards; the monotonic clock
// never goes backwards either.

#include "platform/base/monotonic_clock.h"
#include "platform/base/virtual_clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace virtual_clock_test {

namespace {

TEST(VirtualClockTest, MovesOnlyWhenAdvancedAndNeverBackwards) {
    platform::VirtualClock clock(500);
    const platform::Clock& base = clock;
    EXPECT_EQ(base.NowNanoseconds(), 500u);
    clock.AdvanceMilliseconds(30);
    EXPECT_EQ(base.NowNanoseconds(), 30000500u);
    EXPECT_EQ(base.NowMilliseconds(), 30u);
    EXPECT_FALSE(clock.SetNanoseconds(10));
    EXPECT_EQ(base.NowNanoseconds(), 30000500u);
    EXPECT_TRUE(clock.SetNanoseconds(1000000000));
    EXPECT_EQ(base.NowMilliseconds(), 1000u);
}

TEST(VirtualClockConcurrencyTest, AdvancesFromManyThreadsAddUp) {
    platform::VirtualClock clock;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) clock.AdvanceNanoseconds(3);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(clock.NowNanoseconds(), 12000u);
}

TEST(MonotonicClockTest, NeverGoesBackwards) {
    platform::MonotonicClock clock;
    std::uint64_t last = clock.NowNanoseconds();
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t now = clock.NowNanoseconds();
        ASSERT_GE(now, last);
        last = now;
    }
}

} // namespace

}  // namespace virtual_clock_test
