#pragma once
// The buffer of a layout array or stack and its growth rule.
//
// The storage keeps two handles: the container's own counted handle and the handle the
// current buffer came from. A new buffer comes from the own handle and starts zeroed. A
// buffer grows in place through its source when it can; when the own allocator refuses, the
// storage moves to the process-wide fallback (copying the old block) and keeps the fallback
// as its source until the buffer is freed. Elements are relocated byte-wise, so element
// types hold no pointers into themselves.

#include "engine/scl/base/allocator_handle.h"

#include <cstdint>

namespace jxgl::scl {

/// The buffer, counts and allocator binding shared by CLayoutArray and CLayoutStack.
struct SLayoutStorage {
    CAllocatorHandle* own = nullptr;     ///< counted; the allocator the container grows from
    CAllocatorHandle* source = nullptr;  ///< counted; where `buffer` came from
    uint64_t count = 0;
    uint64_t capacity = 0;
    void* buffer = nullptr;

    /// Makes the buffer hold `newCapacity` elements of `elementSize` bytes. False, with the
    /// storage unchanged, when no allocator can serve it.
    bool Resize(uint64_t newCapacity, uint64_t elementSize);
    /// Frees the buffer to its source and clears count, capacity and buffer.
    void FreeBuffer();
    /// Replaces the own handle (counted; null allowed).
    void BindAllocator(CAllocatorHandle* handle);
};

/// The growth step of a full table: (count + 1 - capacity) rounded up to 64 elements.
inline uint64_t LayoutTableGrowStep(uint64_t count, uint64_t capacity) {
    const uint64_t missing = count + 1 - capacity;
    return (missing + 63) / 64 * 64;
}

} // namespace jxgl::scl
