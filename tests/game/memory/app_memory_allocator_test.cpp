// Tests of the application heaps: claiming indices, the per-heap class counts, accounting
// by requester, teardown, the CMemoryBase mix-in, concurrent use and the pool's exit handler.

#include "game/memory/app_memory_allocator.h"

#include "platform/os/system/memory_pool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace app_memory_allocator_test {

namespace {

constexpr SAllocTag kGameTag{kGameRequester, 0, nullptr};

struct Block {
    explicit Block(size_t size) : bytes(new (std::align_val_t{64}) char[size]), size(size) {}
    ~Block() { ::operator delete[](bytes, std::align_val_t{64}); }
    char* bytes;
    size_t size;
};

// The heaps are process-wide: every test leaves them all torn down.
class AppHeapTest : public ::testing::Test {
protected:
    void TearDown() override { TeardownAppHeaps(); }
};

TEST_F(AppHeapTest, HeapsStartUnsetAndFailEveryAllocation) {
    for (int32_t i = 0; i < kAppHeapCount; ++i) {
        CAppMemoryAllocator& heap = GetAppHeap(i);
        EXPECT_EQ(heap.GetIndex(), kNoAppHeap);
        EXPECT_EQ(heap.Allocate(16, kGameTag), nullptr);
        EXPECT_EQ(heap.GetUsedBlockCount(), UINT32_MAX);
        EXPECT_EQ(heap.GetHeapSize(), 0u);
        EXPECT_TRUE(heap.IsThreadSafe());
        EXPECT_TRUE(heap.IsBlockAllocator());
        EXPECT_EQ(heap.GetBaseAllocator(), nullptr);
    }
    EXPECT_EQ(&GetAppHeap(0), &GetAppHeap(0));
    EXPECT_NE(&GetAppHeap(0), &GetAppHeap(1));
}

TEST_F(AppHeapTest, InitializeRefusesIndicesOutsideTheTable) {
    Block block(4096);
    for (int32_t index : {-1, 10, 11, INT32_MAX}) {
        EXPECT_FALSE(GetAppHeap(0).Initialize(block.bytes, block.size, index)) << index;
    }
    EXPECT_EQ(GetAppHeap(0).GetIndex(), kNoAppHeap);
    EXPECT_EQ(GetAppHeap(0).Allocate(16, kGameTag), nullptr);

    // A stray index answers a heap that can never be set up.
    CAppMemoryAllocator& stray = GetAppHeap(12);
    EXPECT_FALSE(stray.Initialize(block.bytes, block.size, 3));
    EXPECT_EQ(stray.Allocate(16, kGameTag), nullptr);
    stray.Free(block.bytes);
    EXPECT_TRUE(GetAppHeap(3).Initialize(block.bytes, block.size, 3));  // 3 was not claimed
}

TEST_F(AppHeapTest, AClaimedIndexIsRefusedAndBothHeapsStayAsTheyWere) {
    Block first(4096), second(4096);
    ASSERT_TRUE(GetAppHeap(0).Initialize(first.bytes, first.size, 0));
    void* kept = GetAppHeap(0).Allocate(100, kGameTag);
    ASSERT_NE(kept, nullptr);

    EXPECT_FALSE(GetAppHeap(1).Initialize(second.bytes, second.size, 0));
    EXPECT_EQ(GetAppHeap(1).GetIndex(), kNoAppHeap);
    EXPECT_EQ(GetAppHeap(1).Allocate(16, kGameTag), nullptr);
    EXPECT_EQ(GetAppHeap(0).GetIndex(), 0);
    EXPECT_EQ(GetAppHeap(0).GetBlockSize(kept), 112u);
    EXPECT_EQ(GetAppHeap(0).GetUsedBlockCount(), 1u);
    EXPECT_TRUE(GetAppHeap(0).Contains(kept));
    EXPECT_FALSE(GetAppHeap(0).Contains(second.bytes + 256));

    // A heap already set up is not laid over a second block under a free index.
    EXPECT_FALSE(GetAppHeap(0).Initialize(second.bytes, second.size, 2));
    EXPECT_EQ(GetAppHeap(0).GetBlockSize(kept), 112u);
    EXPECT_TRUE(GetAppHeap(2).Initialize(second.bytes, second.size, 2));  // 2 stayed free
}

TEST_F(AppHeapTest, HeapsSixAndNineKeepAllFreeBlocksOnOneList) {
    // With one class the list heads take 8 bytes (the first block starts at 16); with
    // sixteen they take 128.
    const std::pair<int32_t, uint64_t> cases[] = {{0, 4096 - 128}, {5, 4096 - 128},
                                                  {6, 4096 - 16},  {9, 4096 - 16}};
    std::vector<std::unique_ptr<Block>> blocks;
    for (const auto& [index, usable] : cases) {
        blocks.push_back(std::make_unique<Block>(4096));
        char* base = blocks.back()->bytes;
        CAppMemoryAllocator& heap = GetAppHeap(index);
        ASSERT_TRUE(heap.Initialize(base, 4096, index));
        EXPECT_EQ(heap.GetHeapSize(), usable) << index;

        // Free a small block between two used ones: with one class it joins the list of
        // the large tail block at head 0.
        void* small = heap.Allocate(16, kGameTag);
        heap.Allocate(16, kGameTag);
        heap.Free(small);
        void* head0 = *reinterpret_cast<void**>(base);
        EXPECT_EQ(head0 == static_cast<char*>(small) - 32, usable == 4096 - 16) << index;
    }
}

TEST_F(AppHeapTest, UsedSizeByTagCountsTheGamesBlocksByTheLow16Bits) {
    Block block(16384);
    CAppMemoryAllocator& heap = GetAppHeap(0);
    ASSERT_TRUE(heap.Initialize(block.bytes, block.size, 0));
    heap.Allocate(100, kGameTag);                                        // 112
    heap.AllocateZeroed(40, SAllocTag{kGameRequester + 3 * 65536, 0, nullptr});  // 48
    heap.AllocateAligned(64, 256, kGameTag);                             // 64
    heap.Allocate(500, SAllocTag{12393, 0, nullptr});                    // 512
    EXPECT_EQ(heap.GetUsedSizeByTag(48), 112u + 48 + 64);
    EXPECT_EQ(heap.GetUsedSizeByTag(12393), 512u);
    EXPECT_EQ(heap.GetUsedSize(), 112u + 48 + 64 + 512);
}

TEST_F(AppHeapTest, TeardownDetachesAndReleasesTheIndex) {
    Block a(4096), b(4096);
    for (int32_t i = 0; i < kAppHeapCount; ++i) {
        ASSERT_TRUE(GetAppHeap(i).Initialize(a.bytes, a.size, i));  // memory reused: torn down below
        void* p = GetAppHeap(i).Allocate(64, kGameTag);
        ASSERT_NE(p, nullptr);
        GetAppHeap(i).Teardown();
        EXPECT_EQ(GetAppHeap(i).GetIndex(), kNoAppHeap);
        EXPECT_EQ(GetAppHeap(i).Allocate(16, kGameTag), nullptr);
        EXPECT_EQ(GetAppHeap(i).Reallocate(p, 128, kGameTag), nullptr);
        GetAppHeap(i).Free(p);
        EXPECT_EQ(GetAppHeap(i).GetUsedBlockCount(), UINT32_MAX);
        EXPECT_EQ(GetAppHeap(i).GetUsedSize(), 0u);
        EXPECT_FALSE(GetAppHeap(i).Contains(p));
    }
    // The indices are free again.
    EXPECT_TRUE(GetAppHeap(4).Initialize(b.bytes, b.size, 4));
    TeardownAppHeaps();
    EXPECT_EQ(GetAppHeap(4).GetUsedBlockCount(), UINT32_MAX);
}

struct Widget : CMemoryBase<3> {
    int values[10] = {};
};

struct alignas(256) AlignedWidget : CMemoryBase<3> {
    int value = 7;
};

TEST_F(AppHeapTest, MemoryBaseClassesLiveInTheirHeap) {
    EXPECT_EQ(new Widget, nullptr);  // heap 3 not set up: null, no constructor runs

    Block block(16384);
    CAppMemoryAllocator& heap = GetAppHeap(3);
    ASSERT_TRUE(heap.Initialize(block.bytes, block.size, 3));
    Widget* widget = new Widget;
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(heap.Contains(widget));
    EXPECT_EQ(heap.GetBlockTag(widget)->requester, kGameRequester);
    EXPECT_EQ(heap.GetBlockSize(widget), 48u);

    AlignedWidget* aligned = new AlignedWidget;
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
    EXPECT_EQ(aligned->value, 7);
    EXPECT_EQ(heap.GetUsedBlockCount(), 2u);

    delete widget;
    delete aligned;
    EXPECT_EQ(heap.GetUsedSize(), 0u);

    alignas(Widget) char storage[sizeof(Widget)];
    Widget* placed = new (storage) Widget;
    EXPECT_FALSE(heap.Contains(placed));
    placed->~Widget();
}

TEST_F(AppHeapTest, ConcurrencyHeapsServeManyThreads) {
    std::vector<std::unique_ptr<Block>> blocks;
    for (int32_t i = 0; i < 2; ++i) {
        blocks.push_back(std::make_unique<Block>(1 << 20));
        ASSERT_TRUE(GetAppHeap(i).Initialize(blocks.back()->bytes, blocks.back()->size, i));
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            CAppMemoryAllocator& heap = GetAppHeap(t % 2);
            std::vector<void*> held;
            for (int round = 0; round < 2000; ++round) {
                if (void* p = heap.Allocate(16 + (round * 37 + t) % 500, kGameTag)) {
                    static_cast<char*>(p)[0] = static_cast<char>(t);
                    held.push_back(p);
                }
                if (held.size() > 20) {
                    heap.Free(held.front());
                    held.erase(held.begin());
                }
            }
            for (void* p : held) heap.Free(p);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(GetAppHeap(i).GetUsedBlockCount(), 0u);
        EXPECT_EQ(GetAppHeap(i).GetUsedSize(), 0u);
        EXPECT_EQ(GetAppHeap(i).GetLargestFreeSize(), GetAppHeap(i).GetHeapSize() - 32);
    }
}

// Runs from the exit handlers once the pool's own handler is done.
void ReportHeapAfterExit() {
    CAppMemoryAllocator& heap = GetAppHeap(0);
    const bool detached = heap.GetUsedBlockCount() == UINT32_MAX &&
                          heap.Allocate(16, kGameTag) == nullptr && GetProcessPool().base == nullptr;
    std::fputs(detached ? "heap detached before the pool was released\n" : "heap still attached\n",
               stderr);
}

// An exit while the pool is still held tears the heaps down before the pool goes back, so
// a late Free or Allocate cannot reach released memory.
TEST_F(AppHeapTest, ExitWithThePoolHeldDetachesTheHeapsFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the pool is made below
    EXPECT_EXIT(
        {
            std::atexit(ReportHeapAfterExit);  // runs after the pool's handler, made later
            SProcessPool& pool = GetProcessPool();
            pool.size = 1 << 20;
            pool.base = platform::os::ReserveMemoryPool(pool.size);
            if (pool.base == nullptr || !GetAppHeap(0).Initialize(pool.base, pool.size, 0)) std::abort();
            GetAppHeap(0).Allocate(64, kGameTag);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "heap detached before the pool was released");
}

} // namespace

}  // namespace app_memory_allocator_test
