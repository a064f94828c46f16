// Semaphores: counts stay within 0..maximum, waits take one unit, releases wake as many
// waiters as units.

#include "platform/os/sync/semaphore.h"

#include "platform/os/system/time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace semaphore_test {

namespace {

using namespace platform::os;

TEST(SemaphoreTest, RefusesInvalidCounts) {
    const struct {
        std::int32_t initial, maximum;
    } cases[] = {{0, 0}, {-1, 4}, {5, 4}, {0, -3}};
    for (const auto& c : cases) {
        EXPECT_EQ(Semaphore::Create(c.initial, c.maximum), nullptr) << c.initial << "/" << c.maximum;
    }
    EXPECT_NE(Semaphore::Create(4, 4), nullptr);
}

TEST(SemaphoreTest, WaitsTakeUnitsAndReleaseStopsAtTheMaximum) {
    auto semaphore = Semaphore::Create(2, 3);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(semaphore->Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(semaphore->Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(semaphore->Wait(0), WAIT_TIMEOUT);
    std::int32_t previous = -1;
    EXPECT_TRUE(semaphore->Release(2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(semaphore->Release(2, &previous)); // 2 + 2 > 3: refused, count unchanged
    EXPECT_EQ(previous, 2);
    EXPECT_EQ(semaphore->Count(), 2);
    EXPECT_FALSE(semaphore->Release(0));
    EXPECT_FALSE(semaphore->Release(-1));
    EXPECT_TRUE(semaphore->Release(1));
    EXPECT_EQ(semaphore->Count(), 3);
}

TEST(SemaphoreConcurrencyTest, ReleaseWakesOneWaiterPerUnit) {
    auto semaphore = Semaphore::Create(0, 8);
    ASSERT_NE(semaphore, nullptr);
    std::atomic<int> passed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 5; ++i) {
        threads.emplace_back([&] {
            if (semaphore->Wait(3000) == WAIT_OBJECT_0) passed.fetch_add(1);
        });
    }
    Sleep(30);
    semaphore->Release(3);
    for (int i = 0; i < 5000 && passed.load() < 3; ++i) Sleep(1);
    Sleep(10);
    EXPECT_EQ(passed.load(), 3);
    EXPECT_EQ(semaphore->Count(), 0);
    semaphore->Release(2);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(passed.load(), 5);
}

} // namespace

}  // namespace semaphore_test
