#pragma once
// CLargeClassMemoryAllocator: the engine heap with separate size classes for large blocks.
// Blocks from 16 KiB up live in the top three classes (below 64 KiB, below 10 MiB, the
// rest), so small requests never scan them, and a request searches upward from its own
// class to the highest non-empty one instead of looking only at the highest. The block
// layout, tags and every other operation are those of jxgl::CMemoryAllocator.
//
// With class shift k and C classes, a free block of payload s lives in class
//   s <  0x4000: min(s >> k, C - 4)      0x10000 <= s < 0xA00000: C - 2
//   s < 0x10000: C - 3                   s >= 0xA00000:           C - 1
// (with fewer than 4 classes every value is held at 0 or above).
//
//   CLargeClassMemoryAllocator heap;
//   heap.Initialize(block, blockSize, 4, 4, 16);
//   void* p = heap.Allocate(20000, SAllocTag{12393, 0, nullptr});
//
// The heap has no state of its own: it is a CMemoryAllocator built with the large-class
// rule, so Initialize, Reset and Detach through either class keep one set of lists.
// Not thread-safe: CLockObjectMemoryAllocator wraps it in a shared lock object.

#include "engine/core/memory/memory_allocator.h"

namespace jxgl {

/// The engine heap with three large-block classes and an upward class search.
class CLargeClassMemoryAllocator : public CMemoryAllocator {
public:
    /// A heap that is not set up, filing its blocks by the large-class rule.
    constexpr CLargeClassMemoryAllocator() : CMemoryAllocator(SizeClassRule::LargeClasses) {}
    ~CLargeClassMemoryAllocator() override = default;

    /// The class of a free block of `payload` bytes (see the file comment).
    using CMemoryAllocator::LargeClassOf;
};

} // namespace jxgl

using jxgl::CLargeClassMemoryAllocator;
