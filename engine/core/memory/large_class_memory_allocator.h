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
// Not thread-safe: CLockObjectMemoryAllocator wraps it in a shared lock object.
// Lay the heap out and reset it through this class (not through a CMemoryAllocator
// reference): its own bookkeeping follows Initialize, Reset and Detach.

#include "engine/core/memory/memory_allocator.h"

namespace jxgl {

/// The engine heap with three large-block classes and an upward class search.
class CLargeClassMemoryAllocator : public CMemoryAllocator {
public:
    CLargeClassMemoryAllocator() = default;
    ~CLargeClassMemoryAllocator() override = default;

    /// As CMemoryAllocator::Initialize, with blocks filed by the large-class mapping.
    bool Initialize(void* base, uint64_t size, uint32_t granularityShift, uint32_t classShift,
                    uint32_t classCount);
    /// Makes the whole area one free block again.
    void Reset();
    /// Lets go of the memory; allocations fail afterwards.
    void Detach();

    /// The class of a free block of `payload` bytes (see the file comment).
    static uint32_t LargeClassOf(uint64_t payload, uint32_t classShift, uint32_t classCount);

    uint64_t GetLargestFreeSize() override;
    uint64_t GetUsedSize() override;
    void* Allocate(uint64_t size, const SAllocTag& tag) override;
    void* AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) override;
    void Free(void* address) override;
    uint64_t GetPeakUsedSize() override;
    uint64_t ResetPeakUsedSize() override;

private:
    using BlockHeader = SHeapBlockHeader;
    template <class Heap>
    friend struct HeapBlockList;  // the block list operations (heap_block_list.h)

    uint32_t ClassOf(uint64_t payload) const { return LargeClassOf(payload, m_classShift, m_classCount); }
    BlockHeader* UsedBlockAt(const void* address) const;
    bool LowerHint();
    bool RequestFor(uint64_t size, uint64_t& request) const;

    // The layout CMemoryAllocator::Initialize computed (the base keeps its own copy to
    // itself), and this heap's own class lists, hint and use.
    char* m_base = nullptr;  // null: not set up
    uint64_t m_granule = 0;
    uint64_t m_headerSize = 0;
    uint64_t m_usableSize = 0;
    char* m_firstBlock = nullptr;
    char* m_end = nullptr;
    BlockHeader** m_heads = nullptr;
    uint32_t m_classShift = 0;
    uint32_t m_classCount = 0;
    uint32_t m_hint = 0;
    uint64_t m_peakUsed = 0;
    uint64_t m_used = 0;
};

} // namespace jxgl

using jxgl::CLargeClassMemoryAllocator;
