// Tests of the behaviour-tree system's fixed-size pools: the default table, overflow from an
// exhausted pool to the next and then to the parent, Reallocate, and every Setup refusal.

#include "engine/ai/bt/system/fixed_size_allocator.h"

#include "tests/engine/ai/bt/bt_test_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace fixed_size_allocator_test {

using namespace jxgl;
using bt_test::MallocHeap;

constexpr SAllocTag kTag{kBehaviorTreeRequester, 0, nullptr};

struct DefaultPools : ::testing::Test {
    MallocHeap parent;
    CFixedSizeAllocator pools;
    void SetUp() override {
        ASSERT_TRUE(pools.Setup(CFixedSizeAllocator::kDefaultPools, CFixedSizeAllocator::kDefaultPoolCount, &parent, true));
    }
    void TearDown() override {
        pools.Release();
        EXPECT_EQ(parent.live, 0);
    }
    uint64_t HeaderWord(void* block, int word) {
        uint64_t value;
        std::memcpy(&value, static_cast<uint8_t*>(block) - 16 + 8 * word, 8);
        return value;
    }
};

TEST_F(DefaultPools, HaveTheSevenSizesAndServeTheSmallestFittingPoolSixteenByteAligned) {
    const uint64_t sizes[] = {32, 64, 128, 256, 512, 1024, 4096};
    ASSERT_EQ(pools.GetPoolCount(), 7);
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(pools.GetPoolBlockSize(i), sizes[i]);
    const struct {
        uint64_t request;
        int32_t pool;
    } cases[] = {{0, 0}, {1, 0}, {32, 0}, {33, 1}, {100, 2}, {4096, 6}};
    for (const auto& c : cases) {
        void* block = pools.Allocate(c.request, kTag);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(pools.IsPoolBlock(c.pool, block)) << c.request;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        EXPECT_EQ(HeaderWord(block, 0), sizes[c.pool]);
        pools.Free(block);
        EXPECT_EQ(pools.GetPoolUsedCount(c.pool), 0u);
    }
    EXPECT_EQ(pools.GetDefaultAllocTag().requester, 4302u);
}

TEST_F(DefaultPools, AnExhaustedPoolPassesRequestsToTheNextAndTheLargestToTheParent) {
    std::vector<void*> small;
    for (int i = 0; i < 1024; ++i) small.push_back(pools.Allocate(20, kTag));
    EXPECT_EQ(pools.GetPoolUsedCount(0), 1024u);
    void* next = pools.Allocate(20, kTag);
    EXPECT_TRUE(pools.IsPoolBlock(1, next));

    const int64_t before = parent.live;
    void* large = pools.Allocate(5000, kTag);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(parent.live, before + 1);
    EXPECT_EQ(HeaderWord(large, 0), 5000u);
    EXPECT_EQ(HeaderWord(large, 1), ~uint64_t{0});
    pools.Free(large);
    EXPECT_EQ(parent.live, before);

    for (void* block : small) pools.Free(block);
    pools.Free(next);
    EXPECT_EQ(pools.GetPoolUsedCount(0), 0u);
    EXPECT_EQ(pools.GetPoolUsedCount(1), 0u);
}

TEST_F(DefaultPools, AHandedOutBlockNamesItsPoolAndASecondFreeIsLeftAlone) {
    void* a = pools.Allocate(100, kTag);
    void* b = pools.Allocate(100, kTag);
    EXPECT_EQ(HeaderWord(a, 1), 2u) << "the pool's index while handed out";
    pools.Free(a);
    const int64_t parentBlocks = parent.live;
    pools.Free(a);  // freed twice: neither the pool's count nor the parent sees it
    EXPECT_EQ(pools.GetPoolUsedCount(2), 1u);
    EXPECT_EQ(parent.live, parentBlocks);
    void* c = pools.Allocate(100, kTag);
    void* d = pools.Allocate(100, kTag);
    EXPECT_NE(c, d) << "the free list holds the block once";
    for (void* p : {b, c, d}) pools.Free(p);
    EXPECT_EQ(pools.GetPoolUsedCount(2), 0u);
}

TEST_F(DefaultPools, AFallbackBlockOfAPoolSizeGoesBackToTheParent) {
    std::vector<void*> taken;
    for (int i = 0; i < 32; ++i) taken.push_back(pools.Allocate(4096, kTag));
    const int64_t before = parent.live;
    void* fallback = pools.Allocate(4096, kTag);
    EXPECT_EQ(parent.live, before + 1);
    pools.Free(fallback);
    EXPECT_EQ(parent.live, before);
    EXPECT_EQ(pools.GetPoolUsedCount(6), 32u);
    for (void* block : taken) pools.Free(block);
}

TEST_F(DefaultPools, ReallocateKeepsSmallerSizesAndMovesGrowingBlocksWithTheirBytes) {
    void* block = pools.Allocate(32, kTag);
    std::memset(block, 0x5A, 32);
    EXPECT_EQ(pools.Reallocate(block, 16, kTag), block);
    EXPECT_EQ(pools.Reallocate(block, 32, kTag), block);
    void* moved = pools.Reallocate(block, 48, kTag);
    ASSERT_NE(moved, block);
    EXPECT_TRUE(pools.IsPoolBlock(1, moved));
    EXPECT_EQ(pools.GetPoolUsedCount(0), 0u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(static_cast<uint8_t*>(moved)[i], 0x5A);
    void* grown = pools.Reallocate(moved, 10000, kTag);  // to the parent
    for (int i = 0; i < 32; ++i) EXPECT_EQ(static_cast<uint8_t*>(grown)[i], 0x5A);
    EXPECT_EQ(pools.GetPoolUsedCount(1), 0u);
    pools.Free(grown);
    void* fresh = pools.Reallocate(nullptr, 8, kTag);
    EXPECT_TRUE(pools.IsPoolBlock(0, fresh));
    pools.Free(fresh);
}

TEST_F(DefaultPools, AFailedReallocateKeepsTheOldBlock) {
    void* block = pools.Allocate(32, kTag);
    std::memset(block, 7, 32);
    parent.failAfter = 0;
    EXPECT_EQ(pools.Reallocate(block, 8000, kTag), nullptr);
    parent.failAfter = -1;
    EXPECT_EQ(static_cast<uint8_t*>(block)[31], 7);
    EXPECT_EQ(pools.GetPoolUsedCount(0), 1u);
    pools.Free(block);
}

TEST(FixedSizeAllocator, WithoutFallbackAnExhaustedTableAnswersNull) {
    MallocHeap parent;
    CFixedSizeAllocator pools;
    const PoolSpec table[] = {{64, 2, 4}};
    ASSERT_TRUE(pools.Setup(table, 1, &parent, false));
    void* a = pools.Allocate(10, kTag);
    void* b = pools.Allocate(64, kTag);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(pools.Allocate(1, kTag), nullptr);
    EXPECT_EQ(pools.Allocate(65, kTag), nullptr);
    pools.Free(a);
    pools.Free(b);
    pools.Release();
    EXPECT_EQ(parent.live, 0);
}

TEST(FixedSizeAllocator, AlignedRequestsUseOnlyPoolsOfThatAlignment) {
    MallocHeap parent;
    CFixedSizeAllocator pools;
    const PoolSpec table[] = {{48, 4, 0}, {256, 4, 7}};
    ASSERT_TRUE(pools.Setup(table, 2, &parent, true));
    void* plain = pools.Allocate(40, kTag);
    EXPECT_TRUE(pools.IsPoolBlock(0, plain));
    void* aligned = pools.AllocateAligned(40, 128, kTag);
    EXPECT_TRUE(pools.IsPoolBlock(1, aligned));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 128, 0u);
    EXPECT_EQ(pools.AllocateAligned(40, 48, kTag), nullptr);  // not a power of two
    void* large = pools.AllocateAligned(400, 64, kTag);        // no pool: the parent
    EXPECT_FALSE(pools.IsPoolBlock(0, large) || pools.IsPoolBlock(1, large));
    for (void* block : {plain, aligned, large}) pools.Free(block);
    pools.Release();
    EXPECT_EQ(parent.live, 0);
}

TEST(FixedSizeAllocator, SetupRefusesBadTablesBeforeAllocatingAnything) {
    const struct {
        const char* why;
        PoolSpec spec;
    } cases[] = {
        {"block size 0", {0, 4, 0}},
        {"block count 0", {64, 0, 4}},
        {"block size not above the alignment", {16, 4, 4}},
        {"alignment exponent out of range", {64, 4, 64}},
        {"storage size wraps to 16 bytes", {(uint64_t{1} << 32) - 32, uint64_t{1} << 32, 4}},
    };
    for (const auto& c : cases) {
        MallocHeap parent;
        CFixedSizeAllocator pools;
        const PoolSpec table[] = {{64, 4, 4}, c.spec};
        EXPECT_FALSE(pools.Setup(table, 2, &parent, true)) << c.why;
        EXPECT_EQ(parent.live, 0) << c.why;
    }
    MallocHeap parent;
    CFixedSizeAllocator pools;
    EXPECT_FALSE(pools.Setup(nullptr, 1, &parent, true));
    EXPECT_FALSE(pools.Setup(CFixedSizeAllocator::kDefaultPools, 0, &parent, true));
    EXPECT_FALSE(pools.Setup(CFixedSizeAllocator::kDefaultPools, -1, &parent, true));
    EXPECT_EQ(parent.live, 0);
}

TEST(FixedSizeAllocator, AFailedStorageRequestReturnsEverythingTaken) {
    for (int64_t served = 0; served <= 15; ++served) {
        MallocHeap parent;
        CFixedSizeAllocator pools;
        parent.failAfter = served;
        const bool ok = pools.Setup(CFixedSizeAllocator::kDefaultPools, 7, &parent, true);
        if (ok) pools.Release();
        EXPECT_EQ(parent.live, 0) << served;
        EXPECT_EQ(ok, served >= 1 + 7 + 7) << served;
    }
}

} // namespace fixed_size_allocator_test
