#include "engine/scl/base/layout_array.h"

#include "tests/engine/scl/scl_test_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace layout_array_test {

using namespace jxgl::scl;
using scl_test::ScopedFallback;
using scl_test::SclTestHeap;

namespace {

// A builder-style record holding a nested array.
struct SRecordWithName {
    explicit SRecordWithName(CAllocatorHandle* h = nullptr) : name(h) {}
    uint32_t id = 0;
    CLayoutArray<uint16_t> name;
};

std::vector<uint32_t> Contents(CLayoutArray<uint32_t>& array) {
    return std::vector<uint32_t>(array.Data(), array.Data() + array.Count());
}

} // namespace

TEST(LayoutArray, NewArrayIgnoresAppendsUntilItHasStorage) {
    SclTestHeap heap;
    CLayoutArray<uint32_t> array(heap.handle);
    EXPECT_EQ(array.Mode(), -1);
    EXPECT_FALSE(array.Push(1));
    EXPECT_EQ(array.Count(), 0u);
    ASSERT_TRUE(array.Grow(4));
    EXPECT_EQ(array.Mode(), 0);
    EXPECT_EQ(array.Capacity(), 4u);
    EXPECT_TRUE(array.Push(1));
    EXPECT_EQ(heap.heap.GetBlockTag(array.Data())->requester, kLayoutRequester);
}

TEST(LayoutArray, EleventhElementRaisesCapacityToTwentyAndKeepsContents) {
    SclTestHeap heap;
    CLayoutArray<uint32_t> array(heap.handle);
    ASSERT_TRUE(array.Reserve(10));
    for (uint32_t i = 0; i < 11; ++i) ASSERT_TRUE(array.Push(i));
    EXPECT_EQ(array.Capacity(), 20u);
    EXPECT_EQ(array.CapacityInBytes(), 80u);
    EXPECT_EQ(Contents(array), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(array.Pop(), 10u);
    EXPECT_EQ(array.Count(), 10u);
}

TEST(LayoutArray, WrappedBufferNeverGrowsAndIsLeftToItsOwner) {
    SclTestHeap heap;
    uint32_t outside[3] = {0xAA, 0xBB, 0xCC};
    CLayoutArray<uint32_t> array(heap.handle);
    const uint32_t blocks = heap.heap.GetUsedBlockCount();
    ASSERT_TRUE(array.Wrap(outside, 2));
    EXPECT_TRUE(array.Push(1));
    EXPECT_TRUE(array.Push(2));
    EXPECT_FALSE(array.Push(3));
    EXPECT_FALSE(array.Grow(5));
    EXPECT_FALSE(array.Reserve(50));
    EXPECT_EQ(array.Capacity(), 2u);
    EXPECT_EQ(outside[2], 0xCCu);
    EXPECT_EQ(array.ReleaseStorage(), 0);
    EXPECT_EQ(array.Mode(), -1);
    EXPECT_EQ(outside[0], 1u);
    EXPECT_EQ(outside[1], 2u);
    EXPECT_EQ(heap.heap.GetUsedBlockCount(), blocks);
}

TEST(LayoutArray, ReleaseStorageAnswersThePreviousModeWithoutABuffer) {
    CLayoutArray<uint32_t> array;
    EXPECT_EQ(array.ReleaseStorage(), -1);
    EXPECT_FALSE(array.Grow(1));  // no allocator: mode 0, no buffer
    EXPECT_EQ(array.ReleaseStorage(), 0);
    EXPECT_EQ(array.Mode(), -1);
}

TEST(LayoutArray, SwapOutsideTheCountDoesNothing) {
    SclTestHeap heap;
    CLayoutArray<uint32_t> array(heap.handle);
    array.Reserve(4);
    for (uint32_t v : {10u, 20u, 30u}) array.Push(v);
    const std::pair<int64_t, int64_t> ignored[] = {{-1, 0}, {0, -1}, {0, 3}, {3, 1}};
    for (auto [i, j] : ignored) {
        array.Swap(i, j);
        EXPECT_EQ(Contents(array), (std::vector<uint32_t>{10, 20, 30})) << i << "," << j;
    }
    array.Swap(0, 2);
    EXPECT_EQ(Contents(array), (std::vector<uint32_t>{30, 20, 10}));
}

TEST(LayoutArray, GrowthMovesToTheFallbackWhenTheOwnHeapIsFull) {
    SclTestHeap small(1024);
    SclTestHeap big;
    ScopedFallback fallback(big.handle);
    CLayoutArray<uint32_t> array(small.handle);
    array.Reserve(8);
    for (uint32_t i = 0; i < 200; ++i) ASSERT_TRUE(array.Push(i)) << i;
    EXPECT_EQ(array.BufferSource(), big.handle);
    EXPECT_TRUE(big.heap.Contains(array.Data()));
    for (uint32_t i = 0; i < 200; ++i) ASSERT_EQ(array[i], i);

    const uint32_t bigBlocks = big.heap.GetUsedBlockCount();
    array.ReleaseStorage();
    EXPECT_EQ(big.heap.GetUsedBlockCount(), bigBlocks - 1);
    EXPECT_EQ(big.handle->PeekRefCount(), 2);  // the fallback slot and the test's own
}

TEST(LayoutArray, FailedGrowthDropsTheElementAndKeepsTheArray) {
    SclTestHeap small(1024);
    CLayoutArray<uint32_t> array(small.handle);
    array.Reserve(8);
    uint32_t pushed = 0;
    while (array.Push(pushed) && pushed < 10000) ++pushed;
    ASSERT_LT(pushed, 10000u);
    EXPECT_EQ(array.Count(), pushed);
    EXPECT_EQ(array.Capacity(), pushed);
    for (uint32_t i = 0; i < pushed; ++i) ASSERT_EQ(array[i], i);
}

TEST(LayoutArray, ByteSizeOverflowIsRefused) {
    SclTestHeap heap;
    CLayoutArray<uint64_t> array(heap.handle);
    EXPECT_FALSE(array.Reserve(std::numeric_limits<uint64_t>::max() / 4));
    EXPECT_EQ(array.Capacity(), 0u);
}

TEST(LayoutArray, CompoundElementsCopyNestedArraysByValueAndFreeThem) {
    SclTestHeap heap;
    const uint32_t blocks = heap.heap.GetUsedBlockCount();
    {
        CLayoutArray<SRecordWithName> table(heap.handle);
        table.Reserve(1);
        SRecordWithName record(heap.handle);
        record.name.Reserve(2);
        record.name.Push(u'a');
        record.id = 7;
        for (int i = 0; i < 70; ++i) ASSERT_TRUE(table.Push(record));
        EXPECT_EQ(table.Capacity(), 129u);  // 1, then two 64-element steps
        record.name[0] = u'b';
        EXPECT_EQ(table[69].name[0], u'a');
        EXPECT_NE(table[69].name.Data(), record.name.Data());

        CLayoutArray<SRecordWithName> copy(table);
        EXPECT_EQ(copy.Count(), 70u);
        EXPECT_EQ(copy[3].id, 7u);
        copy.Swap(0, 1);
        SRecordWithName last = copy.Pop();
        EXPECT_EQ(last.name[0], u'a');
    }
    EXPECT_EQ(heap.heap.GetUsedBlockCount(), blocks);
}

}  // namespace layout_array_test
