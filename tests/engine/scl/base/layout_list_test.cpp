#include "engine/scl/base/layout_list.h"

#include "tests/engine/scl/scl_test_heap.h"

#include <gtest/gtest.h>

#include <vector>

namespace layout_list_test {

using namespace jxgl::scl;
using scl_test::ScopedFallback;
using scl_test::SclTestHeap;

namespace {
using PointerList = CLayoutList<void*>;

std::vector<uintptr_t> Contents(PointerList& list) {
    std::vector<uintptr_t> out;
    for (uint32_t i = 0; i < list.Count(); ++i) out.push_back(reinterpret_cast<uintptr_t>(list.At(i)));
    return out;
}
void* P(uintptr_t v) { return reinterpret_cast<void*>(v); }
} // namespace

TEST(LayoutList, IndexPastTheEndReadsTheSentinelsZeroPayload) {
    SclTestHeap heap;
    PointerList list(heap.handle);
    EXPECT_EQ(list.Query(), 3);
    EXPECT_EQ(list.At(0), nullptr);
    list.Push(P(1));
    EXPECT_EQ(list.At(0), P(1));
    EXPECT_EQ(list.At(1), nullptr);
    EXPECT_EQ(*static_cast<void**>(list.ElementAddress(99)), nullptr);
}

TEST(LayoutList, InsertRemoveSwapAndPopKeepOrder) {
    SclTestHeap heap;
    PointerList list(heap.handle);
    ASSERT_TRUE(list.Reserve(8));
    EXPECT_EQ(list.Flags(), PointerList::kPool | PointerList::kPoolFromOwn);
    for (uintptr_t v : {1, 2, 3}) list.Push(P(v));
    list.InsertAt(0, P(9));
    list.InsertAt(100, P(8));  // clamped to the last position
    list.InsertAt(2, P(7));
    EXPECT_EQ(Contents(list), (std::vector<uintptr_t>{9, 1, 7, 2, 3, 8}));

    const std::pair<int64_t, int64_t> swaps[] = {{0, 1}, {5, 4}, {0, 5}, {-1, 2}, {2, 6}};
    for (auto [i, j] : swaps) list.Swap(i, j);
    EXPECT_EQ(Contents(list), (std::vector<uintptr_t>{3, 9, 7, 2, 8, 1}));

    EXPECT_TRUE(list.RemoveAt(2));
    EXPECT_FALSE(list.RemoveAt(5));
    EXPECT_EQ(list.Pop(), P(1));
    EXPECT_EQ(Contents(list), (std::vector<uintptr_t>{3, 9, 2, 8}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Capacity(), 8u);
}

TEST(LayoutList, NodeBufferListNeverAllocates) {
    SclTestHeap heap;
    PointerList list(heap.handle);
    alignas(PointerList::SNode) unsigned char buffer[sizeof(PointerList::SNode) * 3 + 5];
    const uint32_t blocks = heap.heap.GetUsedBlockCount();
    ASSERT_TRUE(list.UseNodeBuffer(buffer, sizeof buffer));
    EXPECT_FALSE(list.UseNodeBuffer(buffer, sizeof buffer));
    EXPECT_EQ(list.Capacity(), 3u);
    for (uintptr_t v : {1, 2, 3}) EXPECT_TRUE(list.Push(P(v)));
    EXPECT_FALSE(list.Push(P(4)));
    EXPECT_EQ(heap.heap.GetUsedBlockCount(), blocks);
    list.Release();
    EXPECT_EQ(list.Capacity(), 0u);
    EXPECT_EQ(heap.heap.GetUsedBlockCount(), blocks);
}

TEST(LayoutList, GrowthFallsBackAndReleaseFreesEveryNodeWhereItCameFrom) {
    SclTestHeap small(1024);
    SclTestHeap big;
    const uint32_t smallBlocks = small.heap.GetUsedBlockCount();
    const uint32_t bigBlocks = big.heap.GetUsedBlockCount();
    {
        ScopedFallback fallback(big.handle);
        PointerList list(small.handle);
        for (uintptr_t v = 1; v <= 100; ++v) ASSERT_TRUE(list.Push(P(v)));
        EXPECT_EQ(list.Capacity(), 100u);
        EXPECT_GT(big.heap.GetUsedBlockCount(), bigBlocks);
        EXPECT_EQ(list.At(99), P(100));
    }
    EXPECT_EQ(small.heap.GetUsedBlockCount(), smallBlocks);
    EXPECT_EQ(big.heap.GetUsedBlockCount(), bigBlocks);
}

}  // namespace layout_list_test
