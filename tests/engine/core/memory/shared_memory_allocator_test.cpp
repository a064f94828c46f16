// The shared allocator: size classes and page fills of the small-block region, the fallback
// to backing allocators, reallocation in place and moved, region exhaustion and a missing
// region, the backing index, and many threads allocating and freeing at once.

#include "engine/core/memory/shared_memory_allocator.h"

#include "engine/core/base/bit_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace shared_memory_allocator_test {

namespace {

using Small = quon::CSharedMemoryAllocator<16, 16, 8, 8, 16>;
using Large = quon::CSharedMemoryAllocator<16, 16, 8, 8, 256>;

constexpr SAllocTag kTag{7, 0, nullptr};

// A thread-safe engine heap over memory of its own, counting the requests it is asked for.
class TestHeap final : public jxgl::IMemoryAllocator {
    // Defined first: the operations below deduce their results from it.
    template <typename F>
    auto Locked(F f) {
        std::lock_guard<std::mutex> hold(m_mutex);
        return f();
    }

public:
    explicit TestHeap(std::uint64_t bytes) : m_memory(new char[bytes]) {
        m_heap.Initialize(m_memory.get(), bytes, 4, 4, 16);
    }

    std::uint64_t GetLargestFreeSize() override { return Locked([&] { return m_heap.GetLargestFreeSize(); }); }
    std::uint64_t GetUsedSizeByTag(std::uint16_t r) override { return Locked([&] { return m_heap.GetUsedSizeByTag(r); }); }
    std::uint64_t GetUsedSize() override { return Locked([&] { return m_heap.GetUsedSize(); }); }
    std::uint64_t GetHeapSize() override { return Locked([&] { return m_heap.GetHeapSize(); }); }
    void* Allocate(std::uint64_t size, const SAllocTag& tag) override {
        ++requests;
        return Locked([&] { return m_heap.Allocate(size, tag); });
    }
    void* AllocateAligned(std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) override {
        ++requests;
        return Locked([&] { return m_heap.AllocateAligned(size, alignment, tag); });
    }
    void* Reallocate(void* p, std::uint64_t size, const SAllocTag& tag) override {
        ++requests;
        return Locked([&] { return m_heap.Reallocate(p, size, tag); });
    }
    void* ReallocateAligned(void* p, std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) override {
        ++requests;
        return Locked([&] { return m_heap.ReallocateAligned(p, size, alignment, tag); });
    }
    void Free(void* p) override {
        Locked([&] {
            m_heap.Free(p);
            return 0;
        });
    }
    std::uint32_t GetUsedBlockCount() override { return Locked([&] { return m_heap.GetUsedBlockCount(); }); }
    std::uint64_t GetPeakUsedSize() override { return Locked([&] { return m_heap.GetPeakUsedSize(); }); }
    std::uint64_t ResetPeakUsedSize() override { return Locked([&] { return m_heap.ResetPeakUsedSize(); }); }
    std::uint64_t GetBlockSize(const void* p) override { return Locked([&] { return m_heap.GetBlockSize(p); }); }
    bool IsThreadSafe() override { return true; }
    SAllocTag* GetBlockTag(const void* p) override { return Locked([&] { return m_heap.GetBlockTag(p); }); }
    bool Contains(const void* p) override { return Locked([&] { return m_heap.Contains(p); }); }

    std::atomic<int> requests{0};

private:

    std::unique_ptr<char[]> m_memory;
    jxgl::CMemoryAllocator m_heap;
    std::mutex m_mutex;
};

// A small-variant allocator over a heap at index 15 with room for the 2 MiB region and more.
struct SmallFixture {
    explicit SmallFixture(std::uint64_t heapBytes = 4u << 20) : heap(heapBytes) {
        jxgl::IMemoryAllocator* backing[16] = {};
        backing[15] = &heap;
        shared = std::make_unique<Small>(backing);
    }
    char* Region() const { return static_cast<char*>(const_cast<void*>(shared->GetSentinelBlock())) - 31 * 4096 - 31 * 16; }

    TestHeap heap;
    std::unique_ptr<Small> shared;
};

TEST(SharedMemoryAllocatorTest, ConstructionTakesThePageAndSentinelItDescribes) {
    SmallFixture f;
    Small& shared = *f.shared;
    EXPECT_EQ(shared.GetUsedPageCount(), 1u);
    EXPECT_EQ(shared.GetStatusWord(), Small::kPoolHasRoom);
    EXPECT_EQ(shared.GetAllocatorIndex(), 15u);
    EXPECT_EQ(shared.GetPageSize(), 4096u);
    EXPECT_EQ(shared.GetPageCount(), 512u);
    EXPECT_EQ(shared.GetLargestSmallBlockSize(), 128u);
    EXPECT_TRUE(shared.IsThreadSafe());
    // The region is one block of the backing heap, tagged as the object system's.
    EXPECT_EQ(f.heap.GetUsedSize(), Small::kRegionSize);
    char* region = f.Region();
    EXPECT_TRUE(f.heap.Contains(region));
    ASSERT_NE(shared.GetBlockTag(shared.GetSentinelBlock()), nullptr);
    EXPECT_EQ(shared.GetBlockTag(shared.GetSentinelBlock())->requester, 12393u);
    // The highest bit of the first pool word and of the first page word: page 31, element 31.
    EXPECT_TRUE(shared.IsSmallBlock(region));
    EXPECT_TRUE(shared.IsSmallBlock(region + Small::kRegionSize - 1));
    EXPECT_FALSE(shared.IsSmallBlock(region + Small::kRegionSize));
    EXPECT_FALSE(shared.IsSmallBlock(nullptr));

    // The next 16-byte blocks come from the same page, downwards.
    void* next = shared.Allocate(16, kTag);
    EXPECT_EQ(next, region + 31 * 4096 + 30 * 16);
    shared.Free(next);

    f.shared.reset();
    EXPECT_EQ(f.heap.GetUsedSize(), 0u);
}

TEST(SharedMemoryAllocatorTest, RequestsGoToTheirSizeClassAndLargerOnesToTheBackingHeap) {
    SmallFixture f;
    const struct {
        std::uint64_t request;
        std::uint64_t blockSize;
        bool small;
    } cases[] = {{0, 16, true},    {1, 16, true},     {16, 16, true},    {17, 32, true},
                 {20, 32, true},   {33, 48, true},    {48, 48, true},    {100, 112, true},
                 {127, 128, true}, {128, 128, true},  {129, 144, false}, {4000, 4000, false}};
    for (const auto& c : cases) {
        const int before = f.heap.requests.load();
        void* block = f.shared->Allocate(c.request, kTag);
        ASSERT_NE(block, nullptr) << c.request;
        EXPECT_EQ(f.shared->IsSmallBlock(block), c.small) << c.request;
        EXPECT_EQ(f.shared->GetBlockSize(block), c.blockSize) << c.request;
        EXPECT_EQ(f.heap.requests.load() - before, c.small ? 0 : 1) << c.request;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
        std::memset(block, 0xA5, c.request);
        if (!c.small) {
            EXPECT_EQ(f.shared->GetBlockTag(block)->requester, kTag.requester);
        }
        f.shared->Free(block);
    }
    f.shared->FlushThreadFront();
    EXPECT_EQ(f.shared->GetUsedPageCount(), 1u);
    EXPECT_EQ(f.heap.GetUsedSize(), Small::kRegionSize);
}

TEST(SharedMemoryAllocatorTest, PagesFillToTheirElementCountAndReturnToThePoolWhenEmpty) {
    SmallFixture f;
    const struct {
        std::uint64_t size;
        std::uint32_t perPage;
    } cases[] = {{16, 256}, {48, 85}, {80, 51}, {112, 36}, {128, 32}};
    for (const auto& c : cases) {
        const std::uint32_t pagesBefore = f.shared->GetUsedPageCount();
        // The sentinel's page has room for 255 more 16-byte blocks.
        const std::uint32_t firstPageRoom = c.size == 16 ? 255 : c.perPage;
        std::vector<void*> blocks;
        std::set<void*> distinct;
        for (std::uint32_t i = 0; i < firstPageRoom; ++i) {
            blocks.push_back(f.shared->Allocate(c.size, kTag));
            distinct.insert(blocks.back());
        }
        EXPECT_EQ(f.shared->GetUsedPageCount(), pagesBefore + (c.size == 16 ? 0 : 1)) << c.size;
        blocks.push_back(f.shared->Allocate(c.size, kTag));  // one more opens a new page
        distinct.insert(blocks.back());
        EXPECT_EQ(f.shared->GetUsedPageCount(), pagesBefore + (c.size == 16 ? 1 : 2)) << c.size;
        EXPECT_EQ(distinct.size(), blocks.size());
        for (void* block : blocks) {
            // Every element lies whole inside one page.
            const std::uint64_t inPage = (static_cast<char*>(block) - f.Region()) % 4096;
            EXPECT_LE(inPage + c.size, 4096u);
            EXPECT_EQ(inPage % c.size, 0u);
        }
        for (void* block : blocks) f.shared->Free(block);
        f.shared->FlushThreadFront();
        EXPECT_EQ(f.shared->GetUsedPageCount(), pagesBefore) << c.size;
    }
}

TEST(SharedMemoryAllocatorTest, RetiredPageServesAnotherClassAfterwards) {
    SmallFixture f;
    std::vector<void*> blocks;
    for (int i = 0; i < 32; ++i) blocks.push_back(f.shared->Allocate(128, kTag));
    char* page = static_cast<char*>(blocks.front());
    for (void* block : blocks) f.shared->Free(block);
    f.shared->FlushThreadFront();
    // The emptied page goes back to the pool and is taken again for 48-byte blocks, with its
    // bitmap tail reset: 85 elements, none beyond the page.
    std::vector<void*> again;
    for (int i = 0; i < 85; ++i) again.push_back(f.shared->Allocate(48, kTag));
    EXPECT_EQ(f.shared->GetUsedPageCount(), 2u);
    for (void* block : again) {
        EXPECT_EQ((static_cast<char*>(block) - f.Region()) / 4096, (page - f.Region()) / 4096);
        EXPECT_EQ(f.shared->GetBlockSize(block), 48u);
    }
    for (void* block : again) f.shared->Free(block);
}

TEST(SharedMemoryAllocatorTest, ReallocationKeepsABlockThatFitsAndMovesOneThatDoesNot) {
    SmallFixture f;
    Small& shared = *f.shared;
    void* fresh = shared.Reallocate(nullptr, 20, kTag);
    EXPECT_EQ(shared.GetBlockSize(fresh), 32u);
    shared.Free(fresh);

    auto* block = static_cast<unsigned char*>(shared.Allocate(20, kTag));
    for (int i = 0; i < 32; ++i) block[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(shared.GetBlockSize(block), 32u);
    EXPECT_EQ(shared.Reallocate(block, 30, kTag), block);
    EXPECT_EQ(shared.ReallocateAligned(block, 32, 64, kTag), block);  // alignment not looked at

    auto* moved = static_cast<unsigned char*>(shared.Reallocate(block, 40, kTag));
    ASSERT_NE(moved, block);
    EXPECT_EQ(shared.GetBlockSize(moved), 48u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(moved[i], i + 1);
    // The old element is free again: the next 32-byte request takes it back.
    EXPECT_EQ(shared.Allocate(32, kTag), block);
    shared.Free(block);

    // Out of the region: the moved block is retagged as the game's, the At form keeps the tag.
    auto* big = static_cast<unsigned char*>(shared.Reallocate(moved, 200, kTag));
    ASSERT_FALSE(shared.IsSmallBlock(big));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(big[i], i + 1);
    EXPECT_EQ(shared.GetBlockTag(big)->requester, 48u);
    void* tagged = shared.ReallocateAt(15, shared.Allocate(100, kTag), 300, kTag);
    EXPECT_EQ(shared.GetBlockTag(tagged)->requester, kTag.requester);

    // A backing block grows through its owner.
    void* bigger = shared.Reallocate(big, 5000, kTag);
    EXPECT_EQ(shared.GetBlockSize(bigger), 5008u);
    shared.Free(bigger);
    shared.Free(tagged);

    int unowned = 0;
    EXPECT_EQ(shared.Reallocate(&unowned, 64, kTag), nullptr);
    shared.FlushThreadFront();
    EXPECT_EQ(shared.GetUsedPageCount(), 1u);
    EXPECT_EQ(f.heap.GetUsedSize(), Small::kRegionSize);
}

TEST(SharedMemoryAllocatorTest, AFullRegionFallsBackToTheBackingHeapUntilAPageIsFreed) {
    SmallFixture f;
    Small& shared = *f.shared;
    std::vector<void*> blocks;
    for (std::uint32_t i = 0; i < 511 * 32; ++i) {
        blocks.push_back(shared.Allocate(128, kTag));
        ASSERT_TRUE(shared.IsSmallBlock(blocks.back())) << i;
    }
    EXPECT_EQ(shared.GetUsedPageCount(), 512u);
    EXPECT_EQ(shared.GetStatusWord() & Small::kPoolHasRoom, Small::kPoolHasRoom);

    const int before = f.heap.requests.load();
    void* fallback = shared.Allocate(64, kTag);
    EXPECT_FALSE(shared.IsSmallBlock(fallback));
    EXPECT_EQ(f.heap.requests.load() - before, 1);
    EXPECT_EQ(shared.GetStatusWord() & Small::kPoolHasRoom, 0u);
    // No backing allocator at the index: a small request finds nothing at all.
    EXPECT_EQ(shared.AllocateAt(3, 64, kTag), nullptr);

    for (int i = 0; i < 32; ++i) shared.Free(blocks[i]);  // the whole first page
    shared.FlushThreadFront();
    EXPECT_EQ(shared.GetStatusWord() & Small::kPoolHasRoom, Small::kPoolHasRoom);
    EXPECT_EQ(shared.GetUsedPageCount(), 511u);
    void* again = shared.Allocate(64, kTag);
    EXPECT_TRUE(shared.IsSmallBlock(again));

    shared.Free(again);
    shared.Free(fallback);
    for (std::size_t i = 32; i < blocks.size(); ++i) shared.Free(blocks[i]);
    shared.FlushThreadFront();
    EXPECT_EQ(shared.GetUsedPageCount(), 1u);
    EXPECT_EQ(f.heap.GetUsedSize(), Small::kRegionSize);
}

TEST(SharedMemoryAllocatorTest, WithoutARegionEveryRequestGoesToTheBackingHeap) {
    // Too small a heap for the 2 MiB region.
    SmallFixture f(1u << 20);
    Small& shared = *f.shared;
    EXPECT_EQ(shared.GetSentinelBlock(), nullptr);
    EXPECT_EQ(shared.GetUsedPageCount(), 0u);
    EXPECT_EQ(shared.GetStatusWord(), 0u);
    void* block = shared.Allocate(16, kTag);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(shared.IsSmallBlock(block));
    EXPECT_TRUE(f.heap.Contains(block));
    EXPECT_EQ(shared.GetBlockSize(block), 16u);
    void* moved = shared.Reallocate(block, 64, kTag);
    EXPECT_EQ(shared.GetBlockSize(moved), 64u);
    shared.Free(moved);
    EXPECT_EQ(f.heap.GetUsedSize(), 0u);

    // No backing allocators at all: nothing to serve, nothing to crash on.
    Small none(nullptr);
    EXPECT_EQ(none.Allocate(16, kTag), nullptr);
    EXPECT_EQ(none.Allocate(1000, kTag), nullptr);
    EXPECT_EQ(none.GetUsedBlockCount(), 0xFFFFFFFFu);
    none.Free(nullptr);
}

TEST(SharedMemoryAllocatorTest, OversizedRequestsAreRefusedWithoutAskingTheBackingHeap) {
    SmallFixture f;
    const int before = f.heap.requests.load();
    EXPECT_EQ(f.shared->Allocate(0x7FFFFFFFFFFFFFF7ull, kTag), nullptr);
    EXPECT_EQ(f.shared->Allocate(~0ull, kTag), nullptr);
    EXPECT_EQ(f.shared->AllocateAligned(~0ull, 4096, kTag), nullptr);
    EXPECT_EQ(f.heap.requests.load(), before);
}

TEST(SharedMemoryAllocatorTest, FreeIgnoresForeignPointersAndSecondFrees) {
    SmallFixture f;
    Small& shared = *f.shared;
    int foreign = 0;
    shared.Free(&foreign);
    EXPECT_EQ(shared.GetBlockSize(&foreign), 0u);
    EXPECT_EQ(shared.GetBlockTag(&foreign), nullptr);

    void* a = shared.Allocate(64, kTag);
    void* b = shared.Allocate(64, kTag);
    shared.Free(a);
    shared.Free(a);  // refused: the element waits in this thread's front already
    shared.Free(static_cast<char*>(b) + 8);  // refused: not an element start
    shared.Free(f.Region() + 100 * 4096);  // refused: the page is in the pool
    // Had the second free counted, a would be handed out twice.
    void* c = shared.Allocate(64, kTag);
    void* d = shared.Allocate(64, kTag);
    EXPECT_NE(c, b);
    EXPECT_NE(d, b);
    EXPECT_NE(c, d);
    shared.Free(c);
    shared.Free(d);
    shared.FlushThreadFront();
    shared.Free(c);  // refused: the element is back in its page
    // Had that free counted, the page would retire while b is still out.
    EXPECT_EQ(shared.GetUsedPageCount(), 2u);
    EXPECT_TRUE(shared.IsSmallBlock(shared.Allocate(64, kTag)));
    EXPECT_EQ(shared.GetUsedPageCount(), 2u);
    shared.Free(b);
    shared.FlushThreadFront();
    EXPECT_EQ(shared.GetUsedPageCount(), 2u);  // the block taken above is still out
}

// Frees are checked by a word freed blocks carry; a live block whose own data happens to
// spell that word is still freed (and handed out again), not refused.
TEST(SharedMemoryAllocatorTest, ALiveBlockHoldingAFreeMarkIsStillFreed) {
    SmallFixture f;
    Small& shared = *f.shared;
    // Marks of a block in a thread's front and of one back in its page (see the allocator).
    const std::uint64_t marks[] = {0x6A09E667F3BCC909ull, 0xBB67AE8584CAA73Bull};
    for (std::uint64_t mark : marks) {
        void* keep = shared.Allocate(32, kTag);  // keeps the page in use
        void* block = shared.Allocate(32, kTag);
        const std::uint64_t word = mark ^ reinterpret_cast<std::uintptr_t>(block);
        std::memcpy(block, &word, sizeof(word));
        shared.Free(block);
        EXPECT_EQ(shared.Allocate(32, kTag), block) << std::hex << mark;
        shared.Free(block);
        shared.Free(keep);
        shared.FlushThreadFront();
        EXPECT_EQ(shared.GetUsedPageCount(), 1u) << "only the sentinel's page is left";
    }
}

TEST(SharedMemoryAllocatorTest, AClassTakesItsLowestPageWithRoom) {
    // Three full pages of 128-byte blocks; the pool hands out pages 30, 29 and 28 in turn, so
    // the last run came from page 28. Blocks 5, 40 and 70 lie in pages 30, 29 and 28.
    struct Case {
        const char* name;
        std::vector<int> freed;     // in this order
        std::vector<int> expected;  // handed out again in this order
    };
    const Case cases[] = {
        // The last run's page among them: it is also the lowest.
        {"pages 30 and 28", {5, 70}, {70, 5}},
        // Neither is the last run's page: only the lowest-page rule picks 29, whichever was
        // freed last (a last-freed-first or last-run-first rule would not).
        {"pages 29 and 30, the lower freed first", {40, 5}, {40, 5}},
        {"pages 30 and 29, the lower freed last", {5, 40}, {40, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallFixture f;
        Small& shared = *f.shared;
        std::vector<char*> blocks;
        for (int i = 0; i < 3 * 32; ++i) blocks.push_back(static_cast<char*>(shared.Allocate(128, kTag)));
        auto pageOf = [&](const void* block) { return (static_cast<const char*>(block) - f.Region()) / 4096; };
        ASSERT_EQ(pageOf(blocks[0]), 30);
        ASSERT_EQ(pageOf(blocks[40]), 29);
        ASSERT_EQ(pageOf(blocks[95]), 28);
        for (int i : c.freed) shared.Free(blocks[i]);
        shared.FlushThreadFront();  // back in their pages
        for (int i : c.expected) EXPECT_EQ(shared.Allocate(128, kTag), blocks[i]) << "block " << i;
        // None has room now: a fresh page.
        EXPECT_EQ(pageOf(shared.Allocate(128, kTag)), 27);
    }
}

TEST(SharedMemoryAllocatorTest, AnEmptyFrontAsksThePageOfItsLastRunFirst) {
    SmallFixture f;
    Small& shared = *f.shared;
    std::vector<char*> blocks;  // pages 30, 29 and 28, full
    for (int i = 0; i < 3 * 32; ++i) blocks.push_back(static_cast<char*>(shared.Allocate(128, kTag)));
    shared.Free(blocks[40]);
    shared.FlushThreadFront();
    EXPECT_EQ(shared.Allocate(128, kTag), blocks[40]) << "the only page with room: 29";
    // Page 29 served the last run: it is asked before the lower page 28.
    shared.Free(blocks[41]);
    shared.Free(blocks[70]);
    shared.FlushThreadFront();
    EXPECT_EQ(shared.Allocate(128, kTag), blocks[41]);
    EXPECT_EQ(shared.Allocate(128, kTag), blocks[70]) << "then the lowest page with room";
}

TEST(SharedMemoryAllocatorConcurrency, BlocksFreedByAnotherThreadAreReused) {
    SmallFixture f;
    Small& shared = *f.shared;
    constexpr int kBlocks = 32 * 64;  // 32 full pages of 64-byte blocks
    std::vector<void*> first;
    for (int i = 0; i < kBlocks; ++i) first.push_back(shared.Allocate(64, kTag));
    const std::uint32_t pagesAtPeak = shared.GetUsedPageCount();
    const std::set<void*> firstSet(first.begin(), first.end());

    // Another thread frees them all and stays alive: the pages are this thread's, so the
    // blocks go straight back to them, where this thread finds every one.
    std::atomic<bool> freed{false};
    std::atomic<bool> finish{false};
    std::thread other([&] {
        for (void* block : first) shared.Free(block);
        freed = true;
        while (!finish) std::this_thread::yield();
    });
    while (!freed) std::this_thread::yield();
    std::vector<void*> second;
    for (int i = 0; i < kBlocks; ++i) {
        second.push_back(shared.Allocate(64, kTag));
        EXPECT_EQ(firstSet.count(second.back()), 1u) << i;
    }
    EXPECT_EQ(shared.GetUsedPageCount(), pagesAtPeak);

    // When it ends, nothing of it is left behind: every page but the sentinel's comes free.
    finish = true;
    other.join();
    for (void* block : second) shared.Free(block);
    shared.FlushThreadFront();
    EXPECT_EQ(shared.GetUsedPageCount(), 1u);
}

// A thread parked with 40 blocks of 128 bytes: page 30 full, page 29 with 16 of its 32
// elements taken (8 of them waiting in the thread's front).
struct ParkedOwner {
    explicit ParkedOwner(Small& shared) : thread([&] {
        for (int i = 0; i < 40; ++i) blocks.push_back(shared.Allocate(128, kTag));
        filled = true;
        while (!finish) std::this_thread::yield();
    }) {
        while (!filled) std::this_thread::yield();
    }
    void End() {
        finish = true;
        if (thread.joinable()) thread.join();
    }
    // Ends the thread, frees its blocks and `mine`, and checks that only the sentinel's page
    // is left once this thread's front is handed back.
    void EndAndFreeAll(Small& shared, const std::vector<void*>& mine) {
        End();
        for (void* block : blocks) shared.Free(block);
        for (void* block : mine) shared.Free(block);
        shared.FlushThreadFront();
        EXPECT_EQ(shared.GetUsedPageCount(), 1u);
    }
    std::vector<void*> blocks;
    std::atomic<bool> filled{false};
    std::atomic<bool> finish{false};
    std::thread thread;
};

TEST(SharedMemoryAllocatorConcurrency, ALiveThreadsPagesServeOnlyItUntilItEnds) {
    SmallFixture f;
    Small& shared = *f.shared;
    auto pageOf = [&](const void* block) { return (static_cast<const char*>(block) - f.Region()) / 4096; };
    ParkedOwner other(shared);
    // Page 29 has room but is the other thread's: this thread opens a page of its own.
    std::vector<void*> mine{shared.Allocate(128, kTag)};
    EXPECT_EQ(pageOf(mine[0]), 28);
    for (int i = 0; i < 31; ++i) mine.push_back(shared.Allocate(128, kTag));
    EXPECT_EQ(pageOf(mine.back()), 28) << "page 28 is full now";

    // The thread ends: its cached blocks go back and its pages are nobody's, so the lowest
    // page with room serves this thread again.
    other.End();
    mine.push_back(shared.Allocate(128, kTag));
    EXPECT_EQ(pageOf(mine.back()), 29);
    EXPECT_EQ(std::count(other.blocks.begin(), other.blocks.end(), mine.back()), 0);
    other.EndAndFreeAll(shared, mine);
}

TEST(SharedMemoryAllocatorConcurrency, AFullRegionTakesFromAnotherThreadsPagesBeforeTheBackingHeap) {
    SmallFixture f;
    Small& shared = *f.shared;
    ParkedOwner other(shared);
    auto pageOf = [&](const void* block) { return (static_cast<const char*>(block) - f.Region()) / 4096; };
    // Every page the pool has left, filled by this thread.
    std::vector<void*> mine;
    int strays = 0;
    for (int i = 0; i < 509 * 32; ++i) {
        mine.push_back(shared.Allocate(128, kTag));
        if (!shared.IsSmallBlock(mine.back()) || pageOf(mine.back()) == 29) ++strays;
    }
    EXPECT_EQ(strays, 0);
    const int before = f.heap.requests.load();
    // Page 29 has 16 free elements: they serve before any request reaches the backing heap.
    for (int i = 0; i < 16; ++i) {
        mine.push_back(shared.Allocate(128, kTag));
        EXPECT_EQ(pageOf(mine.back()), 29) << i;
        EXPECT_EQ(std::count(other.blocks.begin(), other.blocks.end(), mine.back()), 0);
    }
    EXPECT_EQ(f.heap.requests.load(), before);
    EXPECT_EQ(shared.GetStatusWord() & Small::kPoolHasRoom, 0u);
    void* fallback = shared.Allocate(128, kTag);
    EXPECT_FALSE(shared.IsSmallBlock(fallback)) << "the other thread's front is its own";
    shared.Free(fallback);
    other.EndAndFreeAll(shared, mine);
}

// A free from another thread goes straight back to the block's page; one of a block that
// waits in its owner's front must not, or the block would be handed out twice.
TEST(SharedMemoryAllocatorConcurrency, AnotherThreadsFreeOfACachedBlockIsRefused) {
    SmallFixture f;
    Small& shared = *f.shared;
    std::vector<void*> blocks;  // page 30, full
    for (int i = 0; i < 32; ++i) blocks.push_back(shared.Allocate(128, kTag));
    shared.Free(blocks[5]);  // waits in this thread's front
    std::thread([&] { shared.Free(blocks[5]); }).join();
    EXPECT_EQ(shared.Allocate(128, kTag), blocks[5]);
    void* next = shared.Allocate(128, kTag);
    EXPECT_NE(next, blocks[5]) << "handed out twice";
    shared.Free(next);
    for (void* block : blocks) shared.Free(block);
    shared.FlushThreadFront();
    EXPECT_EQ(shared.GetUsedPageCount(), 1u);
}

TEST(SharedMemoryAllocatorTest, AlignedRequestsAboveSixteenGoToTheBackingHeap) {
    SmallFixture f;
    void* sixteen = f.shared->AllocateAligned(64, 16, kTag);
    EXPECT_TRUE(f.shared->IsSmallBlock(sixteen));
    void* page = f.shared->AllocateAlignedZeroed(64, 4096, kTag);
    EXPECT_FALSE(f.shared->IsSmallBlock(page));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(page) % 4096, 0u);
    EXPECT_EQ(static_cast<unsigned char*>(page)[63], 0);
    auto* zeroed = static_cast<unsigned char*>(f.shared->AllocateZeroedAt(15, 100, kTag));
    EXPECT_TRUE(std::all_of(zeroed, zeroed + 100, [](unsigned char b) { return b == 0; }));
    f.shared->Free(sixteen);
    f.shared->Free(page);
    f.shared->FreeAt(15, zeroed);
    EXPECT_EQ(f.heap.GetUsedSize(), Small::kRegionSize);
}

TEST(SharedMemoryAllocatorTest, BackingIndexOperationsAndAbsentAllocators) {
    SmallFixture f;
    Small& shared = *f.shared;
    EXPECT_EQ(shared.SetAllocatorIndex(4), 15u);
    EXPECT_EQ(shared.GetAllocatorIndex(), 4u);
    // Index 4 is absent: queries give their empty answers, large requests nothing.
    EXPECT_EQ(shared.GetUsedSize(), 0u);
    EXPECT_EQ(shared.GetHeapSize(), 0u);
    EXPECT_EQ(shared.GetUsedBlockCount(), 0xFFFFFFFFu);
    EXPECT_EQ(shared.ResetPeakUsedSize(), 0u);
    EXPECT_EQ(shared.Allocate(500, kTag), nullptr);
    EXPECT_FALSE(shared.ContainsAt(4, shared.GetSentinelBlock()));
    void* small = shared.Allocate(20, kTag);
    EXPECT_TRUE(shared.IsSmallBlock(small));
    EXPECT_EQ(shared.GetAllocationSizeAt(4, small), 32u);
    shared.Free(small);

    shared.PushAllocatorIndex(15);
    EXPECT_EQ(shared.GetUsedSize(), Small::kRegionSize);
    EXPECT_EQ(shared.GetTagUsedSizeAt(15, 12393), Small::kRegionSize);
    EXPECT_EQ(shared.PopAllocatorIndex(), 4u);
    EXPECT_EQ(shared.GetAllocatorIndex(), 4u);
    // An unpaired pop changes nothing.
    EXPECT_EQ(shared.PopAllocatorIndex(), 4u);
    EXPECT_EQ(shared.GetAllocatorIndex(), 4u);
    // An index past the table is refused as a change but still pairs with its pop.
    shared.PushAllocatorIndex(16);
    EXPECT_EQ(shared.GetAllocatorIndex(), 4u);
    EXPECT_EQ(shared.PopAllocatorIndex(), 4u);
    EXPECT_EQ(shared.SetAllocatorIndex(99), 4u);
    EXPECT_EQ(shared.GetAllocatorIndex(), 4u);
    EXPECT_EQ(shared.GetLargestFreeSizeAt(99), 0u);
    EXPECT_EQ(shared.AllocateAt(99, 1000, kTag), nullptr);
    EXPECT_EQ(shared.SetAllocatorIndex(15), 4u);
}

TEST(SharedMemoryAllocatorTest, LargeVariantServesFromItsOwnRegion) {
    TestHeap heap(Large::kRegionSize + (1u << 20));
    jxgl::IMemoryAllocator* backing[16] = {};
    backing[15] = &heap;
    auto shared = std::make_unique<Large>(backing);
    EXPECT_EQ(shared->GetPageCount(), 8192u);
    EXPECT_EQ(heap.GetUsedSize(), 32u << 20);
    void* block = shared->Allocate(128, kTag);
    EXPECT_TRUE(shared->IsSmallBlock(block));
    shared->Free(block);
    shared.reset();
    EXPECT_EQ(heap.GetUsedSize(), 0u);
}

TEST(SharedMemoryAllocatorConcurrency, PushWaitsUntilTheOutstandingPushIsPopped) {
    SmallFixture f;
    static std::atomic<bool> s_waiting;
    s_waiting = false;
    const quon::SleepFunction previous =
        quon::SetSleepFunction([](std::uint32_t) { s_waiting = true; });
    f.shared->PushAllocatorIndex(3);
    std::thread other([&] {
        f.shared->PushAllocatorIndex(5);  // backs off until the first push is popped
        EXPECT_EQ(f.shared->GetAllocatorIndex(), 5u);
        EXPECT_EQ(f.shared->PopAllocatorIndex(), 15u);
    });
    while (!s_waiting.load()) std::this_thread::yield();
    EXPECT_EQ(f.shared->GetAllocatorIndex(), 3u);
    EXPECT_EQ(f.shared->PopAllocatorIndex(), 15u);
    other.join();
    quon::SetSleepFunction(previous);
    EXPECT_EQ(f.shared->GetAllocatorIndex(), 15u);
}

// Threads allocate, fill, check and free blocks of random sizes (small and large), with
// reallocations, so pages fill, retire and change class under contention.
TEST(SharedMemoryAllocatorConcurrency, ThreadsAllocatingAndFreeingKeepEveryBlockIntact) {
    SmallFixture f(8u << 20);
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::atomic<int> corrupt{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(1234u + t);
            struct Held {
                unsigned char* block;
                std::uint64_t size;
                unsigned char fill;
            };
            std::vector<Held> held;
            auto check = [&](const Held& h) {
                for (std::uint64_t i = 0; i < h.size; ++i) {
                    if (h.block[i] != h.fill) {
                        ++corrupt;
                        return;
                    }
                }
            };
            for (int round = 0; round < kRounds; ++round) {
                const unsigned action = random() % 8;
                if (held.size() > 64 || (action < 3 && !held.empty())) {
                    const std::size_t i = random() % held.size();
                    check(held[i]);
                    f.shared->Free(held[i].block);
                    held[i] = held.back();
                    held.pop_back();
                } else if (action == 3 && !held.empty()) {
                    Held& h = held[random() % held.size()];
                    check(h);
                    const std::uint64_t size = 1 + random() % 160;
                    auto* moved = static_cast<unsigned char*>(f.shared->Reallocate(h.block, size, kTag));
                    if (moved == nullptr) {
                        ++failed;
                        continue;
                    }
                    // The kept bytes survive; the block is refilled with a new pattern.
                    for (std::uint64_t i = 0; i < std::min(size, h.size); ++i) {
                        if (moved[i] != h.fill) ++corrupt;
                    }
                    h = Held{moved, size, static_cast<unsigned char>(random())};
                    std::memset(h.block, h.fill, h.size);
                } else {
                    const std::uint64_t size = (random() % 16 == 0) ? 129 + random() % 2000 : 1 + random() % 128;
                    auto* block = static_cast<unsigned char*>(f.shared->Allocate(size, kTag));
                    if (block == nullptr) {
                        ++failed;
                        continue;
                    }
                    held.push_back(Held{block, size, static_cast<unsigned char>(random())});
                    std::memset(block, held.back().fill, size);
                }
            }
            for (const Held& h : held) {
                check(h);
                f.shared->Free(h.block);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(corrupt.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(f.shared->GetUsedPageCount(), 1u);
    EXPECT_EQ(f.heap.GetUsedSize(), Small::kRegionSize);
}

// Two threads allocate and mark blocks that two others check and free, while the makers
// keep allocating from the same pages: frees from other threads land on pages their owners
// take from at the same time. No block is handed out twice, and every page comes back.
TEST(SharedMemoryAllocatorConcurrency, BlocksFreedOnOtherThreadsWhileTheirOwnersAllocateAreHandedOutOnce) {
    SmallFixture f;
    constexpr int kMakers = 2;
    constexpr int kBlocksPerMaker = 20000;
    // A block and the mark its maker wrote into it: a block handed out again meanwhile has
    // another thread's mark.
    using Marked = std::pair<std::uint32_t*, std::uint32_t>;
    std::mutex lock;
    std::vector<Marked> passed;
    std::atomic<int> makersDone{0};
    std::atomic<int> overlaps{0};
    auto checkAndFree = [&](const Marked& m) {
        if (m.first[0] != m.second) ++overlaps;
        f.shared->Free(m.first);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kMakers; ++t) {
        threads.emplace_back([&, t] {
            std::vector<Marked> kept;  // freed by this thread, a little later
            for (int i = 0; i < kBlocksPerMaker; ++i) {
                const Marked m{static_cast<std::uint32_t*>(f.shared->Allocate(16u * (1 + i % 8), kTag)),
                               static_cast<std::uint32_t>(t << 24 | i)};
                m.first[0] = m.second;
                if (i % 4 == 0) {
                    kept.push_back(m);
                } else {
                    std::lock_guard<std::mutex> hold(lock);
                    passed.push_back(m);
                }
                if (kept.size() == 16) {
                    for (const Marked& own : kept) checkAndFree(own);
                    kept.clear();
                }
            }
            for (const Marked& own : kept) checkAndFree(own);
            ++makersDone;
        });
    }
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (;;) {
                std::vector<Marked> taken;
                {
                    std::lock_guard<std::mutex> hold(lock);
                    taken.swap(passed);
                }
                if (taken.empty()) {
                    if (makersDone == kMakers) return;
                    std::this_thread::yield();
                    continue;
                }
                for (const Marked& m : taken) checkAndFree(m);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const Marked& m : passed) checkAndFree(m);
    EXPECT_EQ(overlaps.load(), 0);
    f.shared->FlushThreadFront();
    EXPECT_EQ(f.shared->GetUsedPageCount(), 1u);
}

// Every thread drains and refills the same few classes so pages keep being retired and
// taken again while others look at them.
TEST(SharedMemoryAllocatorConcurrency, PagesRetiredUnderContentionNeverHandOutTheSameBlockTwice) {
    SmallFixture f;
    constexpr int kThreads = 4;
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                const std::uint64_t size = 16u * (1 + (round + t) % 8);
                std::vector<std::uint32_t*> blocks;
                for (int i = 0; i < 40; ++i) {
                    auto* block = static_cast<std::uint32_t*>(f.shared->Allocate(size, kTag));
                    block[0] = static_cast<std::uint32_t>(t * 1000000 + round * 100 + i);
                    blocks.push_back(block);
                }
                for (int i = 0; i < 40; ++i) {
                    if (blocks[i][0] != static_cast<std::uint32_t>(t * 1000000 + round * 100 + i)) ++overlaps;
                    f.shared->Free(blocks[i]);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(f.shared->GetUsedPageCount(), 1u);
}

} // namespace

}  // namespace shared_memory_allocator_test
