#pragma once
// A small engine heap over a vector for the screen-layout tests, with a handle to it.

#include "engine/scl/allocator_handle.h"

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

/// Installs a fallback handle for one test and clears it afterwards.
struct ScopedFallback {
    explicit ScopedFallback(jxgl::scl::CAllocatorHandle* handle) {
        jxgl::scl::SetLayoutFallbackAllocator(handle);
    }
    ~ScopedFallback() { jxgl::scl::SetLayoutFallbackAllocator(nullptr); }
};

} // namespace scl_test
