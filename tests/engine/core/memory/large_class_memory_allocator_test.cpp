// The large-class heap: the class mapping with its three large-block classes, the upward
// class search, aligned blocks, merging on free, and the answers of the heap itself.

#include "engine/core/memory/large_class_memory_allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace large_class_memory_allocator_test {

namespace {

constexpr SAllocTag kTag{12393, 0, nullptr};
constexpr uint64_t kHeader = 32;

// A heap of 16 classes with class shift 4 over `bytes` bytes of its own.
struct LargeClassHeap {
    explicit LargeClassHeap(uint64_t bytes) : memory(new char[bytes + 4096]) {
        // A page-aligned base, so that block addresses (and aligned gaps) are the same on
        // every run.
        char* base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(memory.get()) + 4095) & ~uintptr_t{4095});
        EXPECT_TRUE(heap.Initialize(base, bytes, 4, 4, 16));
    }
    std::unique_ptr<char[]> memory;
    jxgl::CLargeClassMemoryAllocator heap;
};

TEST(LargeClassHeap, FreeBlocksAreFiledByTheLargeClassMapping) {
    struct Case {
        uint64_t payload;
        uint32_t expected;
    };
    // 16 classes, class shift 4: small payloads by size up to class 12, then one class each
    // for [16 KiB, 64 KiB), [64 KiB, 10 MiB) and from 10 MiB on.
    const Case cases[] = {
        {0, 0},         {16, 1},        {100, 6},       {191, 11},      {192, 12},
        {1000, 12},     {0x3FFF, 12},   {0x4000, 13},   {20000, 13},    {0xFFFF, 13},
        {0x10000, 14},  {100000, 14},   {0x9FFFFF, 14}, {0xA00000, 15}, {16u << 20, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jxgl::CLargeClassMemoryAllocator::LargeClassOf(c.payload, 4, 16), c.expected)
            << "payload " << c.payload;
    }
    // Fewer than four classes: every block still lands in a class that exists.
    EXPECT_EQ(jxgl::CLargeClassMemoryAllocator::LargeClassOf(1000, 4, 2), 0u);
    EXPECT_EQ(jxgl::CLargeClassMemoryAllocator::LargeClassOf(0xA00000, 4, 2), 1u);
}

// Lays out [a: 1000][keep][b: 20000][keep][rest, a large block], frees a (class 12) and b
// (class 13), and checks that requests search upward from their own class.
void ExpectUpwardClassSearch(jxgl::CLargeClassMemoryAllocator& heap) {
    void* a = heap.Allocate(1008, kTag);
    void* keep1 = heap.Allocate(16, kTag);
    void* b = heap.Allocate(20000, kTag);
    void* keep2 = heap.Allocate(16, kTag);
    ASSERT_TRUE(a && keep1 && b && keep2);
    heap.Free(a);  // class 12
    heap.Free(b);  // class 13

    // 100 bytes (112 once rounded, class 7): classes 7..11 are empty, class 12 holds a's
    // block. The plain engine heap would cut the block of the highest class instead.
    void* c = heap.Allocate(100, kTag);
    EXPECT_EQ(c, a);
    // 2000 bytes (class 12): a's remainder of 864 bytes is too small, class 13 holds b.
    void* d = heap.Allocate(2000, kTag);
    EXPECT_EQ(d, b);
    // 30000 bytes: class 13's remainder is too small; the rest of the heap serves it.
    void* e = heap.Allocate(30000, kTag);
    ASSERT_NE(e, nullptr);
    EXPECT_GT(e, keep2);

    for (void* p : {c, d, e, keep1, keep2}) heap.Free(p);
    EXPECT_EQ(heap.GetUsedSize(), 0u);
    EXPECT_EQ(heap.GetUsedBlockCount(), 0u);
    EXPECT_EQ(heap.GetLargestFreeSize(), heap.GetHeapSize() - kHeader);
}

TEST(LargeClassHeap, ARequestWhoseClassIsEmptyTakesTheFirstLargerClassThatHoldsABlock) {
    LargeClassHeap h(1u << 20);
    ExpectUpwardClassSearch(h.heap);
}

TEST(LargeClassHeap, SetUpThroughTheEngineHeapKeepsOneStateAndTheLargeClassRule) {
    LargeClassHeap h(1u << 20);
    jxgl::CLargeClassMemoryAllocator& heap = h.heap;
    jxgl::CMemoryAllocator& engineHeap = heap;

    // A Reset through the engine heap empties the heap the derived class sees...
    void* held = heap.Allocate(5000, kTag);
    ASSERT_NE(held, nullptr);
    engineHeap.Reset();
    EXPECT_EQ(heap.GetUsedSize(), 0u);
    EXPECT_EQ(heap.GetUsedBlockCount(), 0u);
    EXPECT_EQ(heap.GetLargestFreeSize(), heap.GetHeapSize() - kHeader);
    // ...and files what it frees later by the large-class rule.
    ExpectUpwardClassSearch(heap);

    // The same after a Detach and an Initialize through the engine heap.
    void* base = h.memory.get();
    engineHeap.Detach();
    EXPECT_EQ(heap.Allocate(16, kTag), nullptr);
    ASSERT_TRUE(engineHeap.Initialize(base, 1u << 20, 4, 4, 16));
    EXPECT_EQ(heap.GetUsedSize(), 0u);
    ExpectUpwardClassSearch(heap);
}

TEST(LargeClassHeap, TheLargestFreeSizeIsTheLargestBlockOfTheHighestNonEmptyClass) {
    LargeClassHeap h(24u << 20);
    jxgl::CLargeClassMemoryAllocator& heap = h.heap;
    EXPECT_EQ(heap.GetLargestFreeSize(), heap.GetHeapSize() - kHeader);  // one class-15 block
    // Leave a 100000-byte hole (class 14) and take everything after it.
    void* hole = heap.Allocate(100000, kTag);
    void* fence = heap.Allocate(16, kTag);
    void* rest = heap.Allocate(heap.GetLargestFreeSize(), kTag);
    ASSERT_TRUE(hole && fence && rest);
    EXPECT_EQ(heap.GetLargestFreeSize(), 0u);
    heap.Free(hole);
    EXPECT_EQ(heap.GetLargestFreeSize(), 100000u);
    heap.Free(rest);
    EXPECT_GT(heap.GetLargestFreeSize(), 16u << 20);
    heap.Free(fence);
    EXPECT_EQ(heap.GetLargestFreeSize(), heap.GetHeapSize() - kHeader);
}

TEST(LargeClassHeap, AlignedBlocksKeepTheFrontUsableAndSmallAlignmentsTakeThePlainPath) {
    LargeClassHeap h(1u << 20);
    jxgl::CLargeClassMemoryAllocator& heap = h.heap;
    void* first = heap.Allocate(48, kTag);
    void* aligned = heap.AllocateAligned(1000, 4096, kTag);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 4096, 0u);
    EXPECT_EQ(heap.GetBlockSize(aligned), 1008u);
    ASSERT_NE(heap.GetBlockTag(aligned), nullptr);
    EXPECT_EQ(heap.GetBlockTag(aligned)->requester, 12393u);
    // The skipped front is a free block: a small request lands between the two.
    void* front = heap.Allocate(64, kTag);
    EXPECT_GT(front, first);
    EXPECT_LT(front, aligned);

    void* plain = heap.AllocateAligned(40, 16, kTag);
    EXPECT_EQ(heap.GetBlockSize(plain), 48u);
    EXPECT_EQ(heap.AllocateAligned(64, 24, kTag), nullptr) << "not a power of two";
    EXPECT_EQ(heap.AllocateAligned(64, uint64_t{1} << 40, kTag), nullptr) << "larger than the heap";

    for (void* p : {first, aligned, front, plain}) heap.Free(p);
    EXPECT_EQ(heap.GetUsedBlockCount(), 0u);
    EXPECT_EQ(heap.GetLargestFreeSize(), heap.GetHeapSize() - kHeader);
}

TEST(LargeClassHeap, ReallocationAndTagsWorkThroughTheEngineHeapOperations) {
    LargeClassHeap h(1u << 20);
    jxgl::CLargeClassMemoryAllocator& heap = h.heap;
    auto* p = static_cast<unsigned char*>(heap.Allocate(100, kTag));
    std::memset(p, 0xA5, 100);
    EXPECT_EQ(heap.Reallocate(p, 90, SAllocTag{48, 0, nullptr}), p) << "fits: kept";
    EXPECT_EQ(heap.GetBlockTag(p)->requester, 48u);
    void* keep = heap.Allocate(16, kTag);
    auto* q = static_cast<unsigned char*>(heap.Reallocate(p, 30000, kTag));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_EQ(q[99], 0xA5);
    EXPECT_EQ(heap.GetUsedSizeByTag(12393), 30000u + 16u);
    EXPECT_EQ(heap.GetUsedBlockCount(), 2u);
    heap.Free(q);
    heap.Free(keep);
    EXPECT_EQ(heap.GetPeakUsedSize(), 112u + 16u + 30000u);  // before the old block went
    EXPECT_EQ(heap.ResetPeakUsedSize(), 0u);
}

TEST(LargeClassHeap, AnswersOfTheHeapAndOfAHeapNotLaidOut) {
    jxgl::CLargeClassMemoryAllocator idle;
    EXPECT_FALSE(idle.IsThreadSafe());
    EXPECT_TRUE(idle.IsBlockAllocator());
    EXPECT_EQ(idle.GetBaseAllocator(), &idle);
    EXPECT_EQ(idle.Allocate(16, kTag), nullptr);
    EXPECT_EQ(idle.AllocateAligned(16, 256, kTag), nullptr);
    EXPECT_EQ(idle.GetLargestFreeSize(), 0u);
    EXPECT_EQ(idle.GetUsedSize(), 0u);
    idle.Free(&idle);  // nothing

    LargeClassHeap h(4096);
    char outside[64];
    h.heap.Free(outside);  // refused, heap intact
    void* p = h.heap.Allocate(16, kTag);
    h.heap.Free(p);
    h.heap.Free(p);  // a second free is refused
    EXPECT_EQ(h.heap.GetUsedBlockCount(), 0u);
    h.heap.Detach();
    EXPECT_EQ(h.heap.Allocate(16, kTag), nullptr);
}

TEST(LargeClassHeap, RandomizedRunKeepsContentsAndEndsWithOneFreeBlock) {
    LargeClassHeap h(4u << 20);
    jxgl::CLargeClassMemoryAllocator& heap = h.heap;
    std::mt19937 random(12345);
    struct Live {
        unsigned char* p;
        uint64_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    uint64_t used = 0;
    const uint64_t sizes[] = {1, 16, 100, 1000, 5000, 20000, 70000, 300000};
    for (int step = 0; step < 4000; ++step) {
        if (live.empty() || random() % 3 != 0) {
            const uint64_t size = sizes[random() % std::size(sizes)] + random() % 64;
            const uint64_t alignment = random() % 4 == 0 ? (uint64_t{16} << (random() % 8)) : 16;
            auto* p = static_cast<unsigned char*>(heap.AllocateAligned(size, alignment, kTag));
            if (p == nullptr) continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
            const auto fill = static_cast<unsigned char>(step);
            std::memset(p, fill, size);
            live.push_back({p, size, fill});
            used += heap.GetBlockSize(p);
        } else {
            const size_t i = random() % live.size();
            const Live block = live[i];
            for (uint64_t b = 0; b < block.size; b += 97) ASSERT_EQ(block.p[b], block.fill);
            used -= heap.GetBlockSize(block.p);
            heap.Free(block.p);
            live[i] = live.back();
            live.pop_back();
        }
        ASSERT_EQ(heap.GetUsedSize(), used);
    }
    for (const Live& block : live) heap.Free(block.p);
    EXPECT_EQ(heap.GetUsedBlockCount(), 0u);
    EXPECT_EQ(heap.GetLargestFreeSize(), heap.GetHeapSize() - kHeader);
}

} // namespace

}  // namespace large_class_memory_allocator_test
