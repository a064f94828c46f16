// The category adapter: every operation reaches the shared allocator's category 15, whatever
// backing index is current, and the plain operations reach the target without a category.

#include "engine/core/memory/shared_allocator_category_adapter.h"

#include "engine/core/memory/locked_memory_allocator.h"
#include "engine/core/memory/shared_memory_allocator.h"
#include "platform/os/sync/critical_section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace shared_allocator_category_adapter_test {

namespace {

using Small = quon::CSharedMemoryAllocator<16, 16, 8, 8, 16>;

// A thread-safe engine heap over memory of its own.
struct OwnedHeap {
    explicit OwnedHeap(std::uint64_t bytes) : memory(new char[bytes]), heap(lock) {
        heap.Initialize(memory.get(), bytes, 4, 4, 16);
    }
    std::unique_ptr<char[]> memory;
    platform::os::CriticalSection lock;
    jxgl::CLockedMemoryAllocator heap;
};

// Category 15 supplies the region; category 3 is another heap and is made current, so a
// request that wrongly followed the current index would land there.
struct AdapterFixture {
    AdapterFixture() : category15(4u << 20), category3(1u << 20) {
        jxgl::IMemoryAllocator* backing[16] = {};
        backing[3] = &category3.heap;
        backing[15] = &category15.heap;
        shared = std::make_unique<Small>(backing);
        shared->SetAllocatorIndex(3);
    }
    OwnedHeap category15;
    OwnedHeap category3;
    std::unique_ptr<Small> shared;
};

constexpr SAllocTag kTag{12393, 0, nullptr};

TEST(SharedAllocatorCategoryAdapter, AllocationsUseCategory15WhateverIndexIsCurrent) {
    AdapterFixture f;
    quon::CSharedAllocatorCategoryAdapter adapter(f.shared.get());
    const std::uint64_t regionBytes = f.category15.heap.GetUsedSize();

    void* large = adapter.Allocate(4000, kTag);
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(f.category15.heap.Contains(large));
    EXPECT_EQ(f.category3.heap.GetUsedSize(), 0u);
    EXPECT_EQ(adapter.GetBlockSize(large), 4000u);
    ASSERT_NE(adapter.GetBlockTag(large), nullptr);
    EXPECT_EQ(adapter.GetBlockTag(large)->requester, 12393u);
    EXPECT_EQ(adapter.GetUsedSize(), regionBytes + 4000);
    EXPECT_EQ(adapter.GetHeapSize(), f.category15.heap.GetHeapSize());
    EXPECT_EQ(adapter.GetUsedBlockCount(), 2u);  // the region and this block
    EXPECT_EQ(adapter.GetLargestFreeSize(), f.category15.heap.GetLargestFreeSize());

    // Small requests still come from the region; aligned ones above 16 from category 15.
    void* small = adapter.AllocateZeroed(20, kTag);
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(f.shared->IsSmallBlock(small));
    EXPECT_EQ(adapter.GetBlockSize(small), 32u);
    void* aligned = adapter.AllocateAlignedZeroed(256, 256, kTag);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 256, 0u);
    EXPECT_TRUE(f.category15.heap.Contains(aligned));
    EXPECT_EQ(static_cast<unsigned char*>(aligned)[255], 0);

    // Reallocation stays in category 15, in place when the block fits and moved otherwise.
    std::memset(large, 0x5A, 4000);
    void* grown = adapter.Reallocate(large, 8000, kTag);
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(f.category15.heap.Contains(grown));
    EXPECT_EQ(static_cast<unsigned char*>(grown)[3999], 0x5A);
    void* moved = adapter.ReallocateAligned(small, 100, 16, kTag);
    EXPECT_NE(moved, small);
    EXPECT_EQ(adapter.GetBlockSize(moved), 112u);

    adapter.Free(grown);
    adapter.Free(moved);
    adapter.Free(aligned);
    EXPECT_EQ(adapter.GetUsedSize(), regionBytes);
    EXPECT_EQ(f.category3.heap.GetUsedBlockCount(), 0u);
    EXPECT_EQ(f.shared->GetAllocatorIndex(), 3u);  // the adapter never changes the index
}

TEST(SharedAllocatorCategoryAdapter, QueriesPassTheLow16BitsAndPeaksOfCategory15) {
    AdapterFixture f;
    quon::CSharedAllocatorCategoryAdapter adapter(f.shared.get());
    // Requester 0x10030 accounts as 0x0030 (48): only the low 16 bits take part.
    void* block = adapter.Allocate(1024, SAllocTag{0x10030, 0, nullptr});
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(adapter.GetUsedSizeByTag(static_cast<std::uint16_t>(0x10030)), 1024u);
    EXPECT_EQ(adapter.GetUsedSizeByTag(48), 1024u);

    const std::uint64_t peak = adapter.GetPeakUsedSize();
    EXPECT_EQ(peak, f.category15.heap.GetPeakUsedSize());
    adapter.Free(block);
    EXPECT_EQ(adapter.ResetPeakUsedSize(), adapter.GetUsedSize());
    EXPECT_LT(adapter.GetPeakUsedSize(), peak);
}

TEST(SharedAllocatorCategoryAdapter, PlainOperationsReachTheTargetWithoutACategory) {
    AdapterFixture f;
    quon::CSharedAllocatorCategoryAdapter adapter(f.shared.get());
    EXPECT_TRUE(adapter.IsThreadSafe());
    EXPECT_EQ(adapter.GetTarget(), f.shared.get());
    // The shared allocator's own answers: no base heap, no block allocator, Contains false.
    EXPECT_EQ(adapter.GetBaseAllocator(), f.shared->GetBaseAllocator());
    EXPECT_FALSE(adapter.IsBlockAllocator());
    void* block = adapter.Allocate(4000, kTag);
    EXPECT_FALSE(adapter.Contains(block));
    adapter.Free(block);
}

TEST(SharedAllocatorCategoryAdapter, WithoutATargetEverythingFailsQuietly) {
    quon::CSharedAllocatorCategoryAdapter adapter(nullptr);
    EXPECT_EQ(adapter.Allocate(16, kTag), nullptr);
    EXPECT_EQ(adapter.Reallocate(nullptr, 16, kTag), nullptr);
    EXPECT_EQ(adapter.GetUsedSize(), 0u);
    EXPECT_EQ(adapter.GetUsedBlockCount(), 0xFFFFFFFFu);
    EXPECT_EQ(adapter.GetBlockTag(&adapter), nullptr);
    adapter.Free(&adapter);  // ignored
}

} // namespace

}  // namespace shared_allocator_category_adapter_test
