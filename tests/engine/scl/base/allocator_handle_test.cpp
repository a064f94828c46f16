#include "engine/scl/base/allocator_handle.h"

#include "tests/engine/scl/scl_test_heap.h"

#include <gtest/gtest.h>

namespace allocator_handle_test {

using namespace jxgl::scl;
using scl_test::SclTestHeap;

TEST(AllocatorHandle, LastReleaseFreesTheHandleToTheAllocatorItLivesIn) {
    SclTestHeap home;
    SclTestHeap serving;
    const uint32_t homeBlocks = home.heap.GetUsedBlockCount();
    const uint32_t servingBlocks = serving.heap.GetUsedBlockCount();

    CAllocatorHandle* handle = CreateAllocatorHandle(&home.heap, &serving.heap);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->PeekRefCount(), 1);
    EXPECT_EQ(home.heap.GetUsedBlockCount(), homeBlocks + 1);
    EXPECT_EQ(home.heap.GetBlockTag(handle)->requester, kLayoutRequester);

    void* block = handle->Allocate(64);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(serving.heap.Contains(block));
    handle->Free(block);

    RetainAllocatorHandle(handle);
    EXPECT_EQ(handle->Release(), 1);
    EXPECT_EQ(home.heap.GetUsedBlockCount(), homeBlocks + 1);
    EXPECT_EQ(handle->Release(), 0);
    EXPECT_EQ(home.heap.GetUsedBlockCount(), homeBlocks);
    EXPECT_EQ(serving.heap.GetUsedBlockCount(), servingBlocks);
}

TEST(AllocatorHandle, CreationFailsWithoutAllocatorsOrRoom) {
    SclTestHeap heap;
    EXPECT_EQ(CreateAllocatorHandle(nullptr, &heap.heap), nullptr);
    EXPECT_EQ(CreateAllocatorHandle(&heap.heap, nullptr), nullptr);
    jxgl::CMemoryAllocator unset;
    EXPECT_EQ(CreateAllocatorHandle(&unset, &heap.heap), nullptr);
}

TEST(AllocatorHandle, FallbackHoldsOneReferenceUntilReplaced) {
    SclTestHeap a;
    SclTestHeap b;
    SetLayoutFallbackAllocator(a.handle);
    EXPECT_EQ(a.handle->PeekRefCount(), 2);
    SetLayoutFallbackAllocator(b.handle);
    EXPECT_EQ(a.handle->PeekRefCount(), 1);
    EXPECT_EQ(LayoutFallbackAllocator(), b.handle);
    SetLayoutFallbackAllocator(b.handle);
    EXPECT_EQ(b.handle->PeekRefCount(), 2);
    SetLayoutFallbackAllocator(nullptr);
    EXPECT_EQ(b.handle->PeekRefCount(), 1);
    EXPECT_EQ(LayoutFallbackAllocator(), nullptr);
}

}  // namespace allocator_handle_test
