#include "engine/sound/core/library_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace library_heap_test {

using namespace quon;

struct SRegion {
    explicit SRegion(std::uint32_t size) : bytes(size + 8) {}
    void* Start() { return reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(bytes.data()) + 7) & ~std::uintptr_t{7}); }
    std::vector<std::byte> bytes;
};

Jxsl2AllocatorStatistics Stats(Jxsl2Heap* heap) {
    Jxsl2AllocatorStatistics s;
    heap->GetStatistics(s);
    return s;
}

TEST(SoundLibraryHeap, ATinyRegionFitsNoAllocationAndCountsEveryFailure) {
    SRegion region(161);
    Jxsl2Heap* heap = Jxsl2Heap::Construct(region.Start(), 161);
    ASSERT_NE(heap, nullptr);
    std::int32_t result = 0;
    EXPECT_EQ(heap->Alloc(1, 8, true, &result), nullptr);
    EXPECT_EQ(result, -51);
    EXPECT_EQ(heap->Alloc(1, 8, false, nullptr), nullptr);
    EXPECT_EQ(Stats(heap).failedAllocations, 2u);
    EXPECT_EQ(Stats(heap).usedBlocks, 0u);
    EXPECT_EQ(heap->Alloc(0, 8, true, &result), nullptr);
    EXPECT_EQ(result, -1);
    heap->~Jxsl2Heap();
}

TEST(SoundLibraryHeap, AlignmentsRiseToEightAndToPowersOfTwo) {
    SRegion region(65536);
    Jxsl2Heap* heap = Jxsl2Heap::Construct(region.Start(), 65536);
    struct SCase {
        std::uint32_t asked, used;
    };
    for (const SCase c : {SCase{3, 8}, SCase{24, 32}, SCase{1, 8}, SCase{64, 64}}) {
        for (bool bottomUp : {true, false}) {
            void* p = heap->Alloc(13, c.asked, bottomUp, nullptr);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.used, 0u) << "alignment " << c.asked;
            EXPECT_EQ(heap->GetAllocSize(p), 13u);
        }
    }
    heap->~Jxsl2Heap();
}

TEST(SoundLibraryHeap, FreesCoalesceBackToOneBlock) {
    SRegion region(65536);
    Jxsl2Heap* heap = Jxsl2Heap::Construct(region.Start(), 65536);
    const Jxsl2AllocatorStatistics initial = Stats(heap);
    ASSERT_EQ(initial.freeBlocks, 1u);
    void* low = heap->Alloc(1000, 8, true, nullptr);   // from the bottom
    void* high1 = heap->Alloc(1000, 8, false, nullptr); // from the top
    void* high2 = heap->Alloc(1000, 8, false, nullptr);
    ASSERT_TRUE(low && high1 && high2);
    EXPECT_LT(low, high2);
    EXPECT_LT(high2, high1);
    EXPECT_EQ(heap->Free(high1), 0);
    EXPECT_EQ(Stats(heap).freeBlocks, 2u) << "the top block is not next to the middle free space";
    EXPECT_EQ(heap->Free(high2), 0);
    EXPECT_EQ(Stats(heap).freeBlocks, 1u);
    EXPECT_EQ(heap->Free(low), 0);
    const Jxsl2AllocatorStatistics end = Stats(heap);
    EXPECT_EQ(end.freeBlocks, 1u);
    EXPECT_EQ(end.freeBytes, initial.freeBytes);
    EXPECT_EQ(end.usedBytes, 0u);
    EXPECT_EQ(end.usedBlocks, 0u);
    heap->~Jxsl2Heap();
}

TEST(SoundLibraryHeap, RefusesDoubleForeignAndWildFrees) {
    SRegion a(8192);
    SRegion b(8192);
    Jxsl2Heap* heapA = Jxsl2Heap::Construct(a.Start(), 8192);
    Jxsl2Heap* heapB = Jxsl2Heap::Construct(b.Start(), 8192);
    void* p = heapA->Alloc(100, 8, true, nullptr);
    void* q = heapB->Alloc(100, 8, true, nullptr);
    EXPECT_EQ(heapB->Free(p), -1);
    EXPECT_EQ(heapB->GetAllocSize(p), 0u);
    EXPECT_EQ(heapA->Free(static_cast<std::byte*>(p) + 8), -1);
    EXPECT_EQ(heapA->Free(static_cast<std::byte*>(p) + 3), -1);
    std::uint64_t onStack = 0;
    EXPECT_EQ(heapA->Free(&onStack), -1);
    EXPECT_EQ(heapA->Free(p), 0);
    EXPECT_EQ(heapA->Free(p), -1);
    EXPECT_EQ(heapB->Free(q), 0);
    heapA->~Jxsl2Heap();
    heapB->~Jxsl2Heap();
}

TEST(SoundLibraryHeap, RandomMixKeepsTheBooksBalanced) {
    SRegion region(1 << 20);
    Jxsl2Heap* heap = Jxsl2Heap::Construct(region.Start(), 1 << 20);
    const std::uint32_t freeAtStart = Stats(heap).freeBytes;
    std::vector<void*> live;
    std::uint32_t seed = 1;
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 1103515245u + 12345u;
        if (live.empty() || (seed >> 16) % 3 != 0) {
            void* p = heap->Alloc(1 + (seed >> 8) % 700, 8u << ((seed >> 4) % 4), ((seed >> 3) & 1) != 0, nullptr);
            if (p != nullptr) {
                std::memset(p, 0xAB, heap->GetAllocSize(p));
                live.push_back(p);
            }
        } else {
            const std::size_t at = (seed >> 5) % live.size();
            ASSERT_EQ(heap->Free(live[at]), 0);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
        }
        const Jxsl2AllocatorStatistics s = Stats(heap);
        ASSERT_EQ(s.usedBytes + s.freeBytes, freeAtStart);
        ASSERT_EQ(s.usedBlocks, live.size());
    }
    for (void* p : live) ASSERT_EQ(heap->Free(p), 0);
    EXPECT_EQ(Stats(heap).freeBlocks, 1u);
    heap->~Jxsl2Heap();
}

} // namespace library_heap_test
