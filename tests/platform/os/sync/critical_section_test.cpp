// Critical sections: recursive entry, try-enter from another thread, mutual exclusion.

#include "platform/os/sync/critical_section.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace critical_section_test {

namespace {

using platform::os::CriticalSection;

bool TryEnterFromOtherThread(CriticalSection& section) {
    bool entered = false;
    std::thread other([&] {
        entered = section.TryEnter();
        if (entered) section.Leave();
    });
    other.join();
    return entered;
}

TEST(CriticalSectionLockTest, OwnerReentersAndOthersEnterAfterTheLastLeave) {
    CriticalSection section;
    section.Enter();
    EXPECT_TRUE(section.TryEnter());
    EXPECT_FALSE(TryEnterFromOtherThread(section));
    section.Leave();
    EXPECT_FALSE(TryEnterFromOtherThread(section));
    section.Leave();
    EXPECT_TRUE(TryEnterFromOtherThread(section));
}

TEST(CriticalSectionLockTest, KeepsCountersExactUnderContention) {
    CriticalSection section;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                std::lock_guard<CriticalSection> guard(section);
                ++counter;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(counter, 40000);
}

} // namespace

}  // namespace critical_section_test
