#pragma once
// A small engine heap over a vector for the screen-layout tests, with a handle to it.

#include "engine/scl/base/allocator_handle.h"
#include "engine/scl/base/layout_memory.h"

#include <cstdint>
#include <vector>

namespace scl_test {

/// An engine heap of `bytes` over its own block and a counted handle that lives in it.
struct SclTestHeap {
    explicit SclTestHeap(uint64_t bytes = 1u << 16) : block(bytes) {
        heap.Initialize(block.data(), block.size(), 4, 4, 16);
        handle = jxgl::scl::CreateAllocatorHandle(&heap, &heap);
    }
    ~SclTestHeap() {
        jxgl::scl::ReleaseAllocatorHandle(handle);
        heap.Detach();
    }
    SclTestHeap(const SclTestHeap&) = delete;
    SclTestHeap& operator=(const SclTestHeap&) = delete;

    std::vector<unsigned char> block;
    jxgl::CMemoryAllocator heap;
    jxgl::scl::CAllocatorHandle* handle = nullptr;
};

/// A layout memory source over a block of `bytes` from `heap`; the source holds the only
/// reference on the block and lets go of it at the end.
struct SclTestMemory {
    SclTestMemory(SclTestHeap& heap, uint64_t bytes) {
        block = jxgl::scl::CLayoutMemoryBlock::Create(&heap.heap, bytes, 16);
        memory.Init(block, &heap.heap);
        if (block) block->Release();
    }
    ~SclTestMemory() { memory.Release(); }
    SclTestMemory(const SclTestMemory&) = delete;
    SclTestMemory& operator=(const SclTestMemory&) = delete;

    jxgl::scl::CLayoutMemoryBlock* block = nullptr;
    jxgl::scl::SLayoutMemory memory;
};

/// Installs a fallback handle for one test and clears it afterwards.
struct ScopedFallback {
    explicit ScopedFallback(jxgl::scl::CAllocatorHandle* handle) {
        jxgl::scl::SetLayoutFallbackAllocator(handle);
    }
    ~ScopedFallback() { jxgl::scl::SetLayoutFallbackAllocator(nullptr); }
};

} // namespace scl_test
