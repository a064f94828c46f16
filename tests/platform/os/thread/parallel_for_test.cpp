// Tests of the parallel-for.

#include "platform/os/thread/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <mutex>
#include <vector>

namespace parallel_for_test {

TEST(ParallelFor, RunsEveryIndexExactlyOnceWhateverTheThreadCount) {
    for (std::uint32_t threads : {0u, 1u, 2u, 4u, 64u}) {
        for (std::uint64_t count : {0ull, 1ull, 3ull, 257ull}) {
            std::vector<std::atomic<int>> hits(count);
            platform::os::ParallelFor(count, threads, [&](std::uint64_t i) { hits[i].fetch_add(1); });
            for (std::uint64_t i = 0; i < count; ++i) EXPECT_EQ(hits[i].load(), 1) << threads << " threads, index " << i;
        }
    }
}

TEST(ParallelFor, OneThreadRunsInOrderOnTheCaller) {
    std::vector<std::uint64_t> order;
    const std::thread::id caller = std::this_thread::get_id();
    bool allOnCaller = true;
    platform::os::ParallelFor(5, 1, [&](std::uint64_t i) {
        order.push_back(i);
        allOnCaller = allOnCaller && std::this_thread::get_id() == caller;
    });
    EXPECT_EQ(order, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(allOnCaller);
}

TEST(ParallelFor, UsesMoreThanOneThreadWhenAsked) {
    std::mutex lock;
    std::set<std::thread::id> seen;
    std::atomic<int> waiting{0};
    platform::os::ParallelFor(2, 2, [&](std::uint64_t) {
        {
            std::lock_guard<std::mutex> guard(lock);
            seen.insert(std::this_thread::get_id());
        }
        // Both bodies wait (bounded) for each other, so they must have run side by side.
        waiting.fetch_add(1);
        for (int spin = 0; spin < 2000000 && waiting.load() < 2; ++spin) std::this_thread::yield();
    });
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace parallel_for_test
