// The 16-byte front: alignments below 16 are raised, requests follow the shared
// allocator's current backing index, and moved blocks keep the caller's tag.

#include "engine/core/memory/allocator_front16.h"

#include "engine/core/memory/locked_memory_allocator.h"
#include "engine/core/memory/shared_memory_allocator.h"
#include "platform/os/sync/critical_section.h"

#include <gtest/gtest.h>

#include <memory>

namespace allocator_front16_test {

namespace {

constexpr SAllocTag kTag{12393, 0, nullptr};

TEST(AllocatorFront16, EveryBlockIs16ByteAlignedFromTheCurrentBackingIndex) {
    std::unique_ptr<char[]> memory15(new char[4u << 20]), memory2(new char[1u << 20]);
    platform::os::CriticalSection lock15, lock2;
    jxgl::CLockedMemoryAllocator heap15(lock15), heap2(lock2);
    ASSERT_TRUE(heap15.Initialize(memory15.get(), 4u << 20, 4, 4, 16));
    ASSERT_TRUE(heap2.Initialize(memory2.get(), 1u << 20, 4, 4, 16));
    jxgl::IMemoryAllocator* backing[16] = {};
    backing[2] = &heap2;
    backing[15] = &heap15;
    auto shared = std::make_unique<quon::CSharedMemoryAllocatorSmall>(backing);
    jxgl::CAllocatorFront16 front(shared.get());
    EXPECT_TRUE(front.IsThreadSafe());

    void* small = front.Allocate(24, kTag);
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(shared->IsSmallBlock(small));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 16, 0u);
    EXPECT_EQ(front.GetBlockSize(small), 32u);
    void* lowAligned = front.AllocateAligned(200, 4, kTag);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lowAligned) % 16, 0u);
    void* wide = front.AllocateAligned(100, 256, kTag);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 256, 0u);

    // Large requests follow the current index.
    shared->SetAllocatorIndex(2);
    void* onTwo = front.Allocate(1000, kTag);
    EXPECT_TRUE(heap2.Contains(onTwo));
    EXPECT_EQ(front.GetUsedSize(), heap2.GetUsedSize());
    // A small block that must grow keeps the caller's tag (the aligned form).
    void* grown = front.Reallocate(small, 500, SAllocTag{30, 0, nullptr});
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(heap2.Contains(grown));
    EXPECT_EQ(front.GetBlockTag(grown)->requester, 30u);
    front.Free(grown);
    front.Free(onTwo);
    shared->SetAllocatorIndex(15);
    front.Free(lowAligned);
    front.Free(wide);
    EXPECT_EQ(heap2.GetUsedSize(), 0u);
    EXPECT_EQ(heap15.GetUsedSize(), quon::CSharedMemoryAllocatorSmall::kRegionSize);

    jxgl::CAllocatorFront16 none(nullptr);
    EXPECT_EQ(none.Allocate(16, kTag), nullptr);
    EXPECT_FALSE(none.IsThreadSafe());
}

} // namespace

}  // namespace allocator_front16_test
