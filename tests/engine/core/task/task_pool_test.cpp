// The task pool: classes and the uncached path, lists that pass batches through the depot
// to another pool, requests off the pool's own thread, refused frees, and everything handed
// back to the scheduler's allocator in the end.

#include "engine/core/task/task_pool.h"

#include "tests/engine/core/task_test_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace task_pool_test {

namespace {

using quon::CTaskPool;

constexpr SAllocTag kTag{12393, 0, nullptr};

// Two pools over one arena and depot, as two workers of one scheduler; the test thread
// plays the worker of whichever pool is current.
struct PoolPair {
    PoolPair() {
        first.Attach(arena.Get(), &depot);
        second.Attach(arena.Get(), &depot);
    }
    ~PoolPair() {
        CTaskPool::SetCurrent(nullptr);
        first.Release();
        second.Release();
        CTaskPool::ReleaseDepot(depot, arena.Get());
    }
    test::TaskArena arena;
    quon::STaskPoolDepot depot;
    CTaskPool first;
    CTaskPool second;
};

TEST(TaskPool, BlocksTakeTheirClassAndLargerOrWiderOnesComeFromTheBackingHeap) {
    PoolPair pools;
    CTaskPool::SetCurrent(&pools.first);
    const struct {
        std::uint64_t size, alignment, blockSize;
    } cases[] = {{1, 16, 64}, {64, 16, 64}, {65, 8, 128}, {500, 16, 512}, {513, 16, 0}, {40, 64, 0}};
    for (const auto& c : cases) {
        void* block = pools.first.AllocateAligned(c.size, c.alignment, kTag);
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u) << c.size;
        if (c.blockSize != 0) {
            EXPECT_EQ(pools.first.GetBlockSize(block), c.blockSize) << c.size;
            // A class block starts a cache line: a small task lies on one line.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u) << c.size;
        } else {
            EXPECT_GE(pools.first.GetBlockSize(block), c.size) << c.size;
        }
        pools.first.Free(block);
    }
    // Uncached blocks went straight back; class blocks wait in the list.
    EXPECT_EQ(pools.first.GetCachedCount(), 3u);
    void* again = pools.first.Allocate(60, kTag);
    EXPECT_EQ(pools.first.GetCachedCount(), 2u) << "the cached 64-byte block is taken again";
    pools.first.Free(again);
}

TEST(TaskPool, BlocksFreedOnAnotherWorkerReachTheMakerThroughTheDepot) {
    PoolPair pools;
    constexpr int kBlocks = 200;
    CTaskPool::SetCurrent(&pools.first);
    std::vector<void*> made;
    for (int i = 0; i < kBlocks; ++i) made.push_back(pools.first.Allocate(48, kTag));
    const std::set<void*> madeSet(made.begin(), made.end());

    // The second worker frees them all: it keeps fewer than two batches, the rest go on.
    CTaskPool::SetCurrent(&pools.second);
    for (void* block : made) pools.first.Free(block);
    EXPECT_LT(pools.second.GetCachedCount(), 2 * CTaskPool::kBatch);
    EXPECT_EQ(pools.first.GetCachedCount(), 0u);

    // The first worker makes as many again out of the depot, without the heap; a dry list
    // takes one whole batch at a time.
    CTaskPool::SetCurrent(&pools.first);
    const std::uint64_t used = pools.arena.Used();  // the blocks and the magazines they travel in
    const int fromDepot = kBlocks - static_cast<int>(pools.second.GetCachedCount());
    ASSERT_EQ(pools.depot.counts[0], static_cast<std::uint32_t>(fromDepot));
    void* first = pools.first.Allocate(48, kTag);
    EXPECT_EQ(pools.first.GetCachedCount(), CTaskPool::kBatch - 1);
    EXPECT_EQ(pools.depot.counts[0], static_cast<std::uint32_t>(fromDepot) - CTaskPool::kBatch);
    pools.first.Free(first);
    std::vector<void*> again;
    for (int i = 0; i < fromDepot; ++i) {
        again.push_back(pools.first.Allocate(48, kTag));
        EXPECT_EQ(madeSet.count(again.back()), 1u) << i;
    }
    EXPECT_EQ(pools.arena.Used(), used);
    for (void* block : again) pools.first.Free(block);
}

TEST(TaskPool, OffItsThreadAPoolServesFromTheBackingHeapAndForeignFreesAreRefused) {
    PoolPair pools;
    // No pool is current: requests and frees go to the arena and the depot.
    void* block = pools.first.Allocate(48, kTag);
    ASSERT_NE(block, nullptr);
    EXPECT_GT(pools.arena.Used(), 0u);
    pools.first.Free(block);
    EXPECT_EQ(pools.arena.Used(), 0u);

    CTaskPool::SetCurrent(&pools.first);
    void* cached = pools.first.Allocate(48, kTag);
    CTaskPool::SetCurrent(nullptr);
    pools.first.Free(cached);  // off the workers: into the depot
    EXPECT_EQ(pools.depot.counts[0], 1u);

    // A pointer no pool made (its head bytes are not a pool head) is refused, not freed.
    alignas(16) unsigned char foreign[64] = {};
    const std::uint64_t before = pools.arena.Used();
    pools.first.Free(foreign + 16);
    EXPECT_EQ(pools.arena.Used(), before);
    EXPECT_EQ(pools.first.GetBlockSize(foreign + 16), 0u);
    EXPECT_EQ(pools.depot.counts[0], 1u);

    // The block freed off the workers is a batch of one: the next dry list takes it.
    CTaskPool::SetCurrent(&pools.second);
    EXPECT_EQ(pools.second.Allocate(48, kTag), cached);
    EXPECT_EQ(pools.depot.counts[0], 0u);
    EXPECT_EQ(pools.second.GetCachedCount(), 0u);
    void* fresh = pools.second.Allocate(48, kTag);
    EXPECT_NE(fresh, cached) << "the depot is empty: a new block from the heap";
    pools.second.Free(fresh);
    pools.second.Free(cached);
}

} // namespace

}  // namespace task_pool_test
