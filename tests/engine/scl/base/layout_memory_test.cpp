#include "engine/scl/base/layout_memory.h"

#include "tests/engine/scl/scl_test_heap.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace layout_memory_test {

using namespace jxgl::scl;

TEST(LayoutMemory, BlockRoundsToTheAlignment) {
    scl_test::SclTestHeap heap;
    CLayoutMemoryBlock* empty = CLayoutMemoryBlock::Create(&heap.heap, 0, 16);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->PayloadSize(), 0u);
    empty->Release();
    EXPECT_EQ(CLayoutMemoryBlock::Create(&heap.heap, 16, 0), nullptr);
    EXPECT_EQ(CLayoutMemoryBlock::Create(&heap.heap, 1u << 20, 16), nullptr) << "larger than the heap";
    CLayoutMemoryBlock* block = CLayoutMemoryBlock::Create(&heap.heap, 100, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->PayloadSize(), 112u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block->PayloadStart()) % 16, 0u);
    EXPECT_GE(block->PayloadStart(), reinterpret_cast<unsigned char*>(block) + sizeof(*block));
    block->Release();
    EXPECT_EQ(heap.heap.GetUsedSizeByTag(40), heap.heap.GetBlockSize(heap.handle)) << "only the handle is left";
}

TEST(LayoutMemory, CarvingPadsToTheAlignmentThenFallsBackForGood) {
    scl_test::SclTestHeap heap;
    {
        scl_test::SclTestMemory source(heap, 32);
        CLayoutMemoryBlock* block = source.block;
        SLayoutMemory& memory = source.memory;
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(memory.Mode(), 0);

        void* first = memory.Allocate(8, kLayoutTag);
        EXPECT_EQ(first, block->PayloadStart());
        // The next free byte is 8 past a multiple of 16: the padding comes first.
        void* second = memory.AllocateAligned(16, 16, kLayoutTag);
        EXPECT_EQ(second, block->PayloadStart() + 16);
        EXPECT_EQ(block->Used(), 32u);
        EXPECT_EQ(block->PeekRefCount(), 3);

        void* third = memory.AllocateAligned(1, 1, kLayoutTag);
        ASSERT_NE(third, nullptr);
        EXPECT_FALSE(block->Contains(third));
        EXPECT_EQ(memory.Mode(), 1);
        memory.Free(third, 1);
        memory.Free(second, 0);
        memory.Free(first, 0);
        EXPECT_EQ(block->PeekRefCount(), 1);
    }
    EXPECT_EQ(heap.heap.GetUsedBlockCount(), 1u) << "only the handle is left";
}

TEST(LayoutMemory, PaddingAloneBeyondTheCapacityGoesToTheHeap) {
    scl_test::SclTestHeap heap;
    scl_test::SclTestMemory source(heap, 16);
    CLayoutMemoryBlock* block = source.block;
    SLayoutMemory& memory = source.memory;
    ASSERT_NE(block, nullptr);
    void* carved = memory.Allocate(9, kLayoutTag);
    // 9 used, padding to 32 would pass the 16-byte capacity.
    void* aligned = memory.AllocateAligned(1, 32, kLayoutTag);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(block->Used(), 9u);
    EXPECT_EQ(memory.Mode(), 1);
    // Mode 1 stays even for a request that would fit now.
    void* small = memory.Allocate(1, kLayoutTag);
    EXPECT_FALSE(block->Contains(small));
    memory.Free(small, 1);
    memory.Free(aligned, 1);
    memory.Free(carved, 0);
}

TEST(LayoutMemory, FreeingOutsideThePayloadInModeZeroDoesNothing) {
    scl_test::SclTestHeap heap;
    CLayoutMemoryBlock* block = CLayoutMemoryBlock::Create(&heap.heap, 64, 16);
    SLayoutMemory memory;
    memory.Init(block, &heap.heap);
    int outside = 0;
    memory.Free(&outside, 0);
    memory.Free(block->PayloadStart() + block->PayloadSize(), 0);
    EXPECT_EQ(block->PeekRefCount(), 2);
    memory.Free(block->PayloadStart(), 7);
    EXPECT_EQ(block->PeekRefCount(), 2);
    block->Release();
    memory.Release();
}

TEST(LayoutMemory, CarvedObjectsKeepTheBlockAliveAfterTheSourceLetsGo) {
    scl_test::SclTestHeap heap;
    const uint32_t before = heap.heap.GetUsedBlockCount();
    CLayoutMemoryBlock* block = CLayoutMemoryBlock::Create(&heap.heap, 64, 16);
    SLayoutMemory memory;
    memory.Init(block, &heap.heap);
    block->Release();
    void* object = memory.AllocateAligned(16, 16, kLayoutTag);
    memory.Release();
    EXPECT_EQ(heap.heap.GetUsedBlockCount(), before + 1);
    // Whoever frees the object later names the block through a source that still holds it.
    SLayoutMemory again;
    again.block = block;
    again.Free(object, 0);
    EXPECT_EQ(heap.heap.GetUsedBlockCount(), before);
}

TEST(LayoutMemory, WithoutABlockEverythingComesFromTheHeap) {
    scl_test::SclTestHeap heap;
    SLayoutMemory memory;
    memory.Init(nullptr, &heap.heap);
    EXPECT_EQ(memory.Mode(), 1);
    void* p = memory.AllocateAligned(24, 16, kLayoutTag);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heap.heap.GetBlockTag(p)->requester, 40u);
    memory.Free(p, 1);
    SLayoutMemory none;
    none.Init(nullptr, nullptr);
    EXPECT_EQ(none.Allocate(8, kLayoutTag), nullptr);
}

} // namespace layout_memory_test
