#pragma once
// The library heap: a two-ended first-fit heap over one memory region the caller owns. The
// heap object sits at the region's first 8-byte boundary; blocks follow it, each with a
// 56-byte header. Allocations with the placement flag grow from the low end, the others from
// the high end; frees coalesce at once. Every slot runs under the heap's own lock.
//
//   alignas(8) static std::byte region[1 << 20];
//   Jxsl2Heap* heap = Jxsl2Heap::Construct(region, sizeof region);
//   void* p = heap->Alloc(100, 16, false, nullptr);
//   heap->Free(p);
//   heap->~Jxsl2Heap();                         // the region stays the caller's
#include "engine/sound/core/allocator.h"
#include "engine/sound/core/os_layer.h"

#include <cstddef>

namespace quon {

/// The header at the start of every block.
struct Jxsl2HeapBlock {
    Jxsl2HeapBlock* self;      // the header's own address
    void* heap;                // owning heap
    std::uint32_t size;        // block bytes, header included
    std::uint32_t userOffset;  // block start to the pointer handed out
    std::uint32_t requested;   // 0: free
    std::uint32_t reserved0;
    Jxsl2HeapBlock* prev;
    Jxsl2HeapBlock* next;
    std::uint32_t reserved1;
    std::uint32_t offsetWord;  // the word before a pointer handed out at the header's end
};
static_assert(sizeof(Jxsl2HeapBlock) == 56);

/// Bytes from the heap object's start to the first block (at least).
inline constexpr std::uint32_t kJxsl2HeapObjectReserve = 152;

class Jxsl2Heap final : public IJxsl2Allocator {
public:
    /// Builds a heap over [memory, memory + size); null when the region cannot hold the heap
    /// object. A region too small for one block gives a heap without free blocks.
    static Jxsl2Heap* Construct(void* memory, std::uint32_t size);

    void* Alloc(std::uint32_t size, std::uint32_t alignment, bool bottomUp, std::int32_t* result) override;
    std::int32_t Free(void* memory) override;
    std::uint32_t GetAllocSize(const void* memory) override;
    std::int32_t GetStatistics(Jxsl2AllocatorStatistics& statistics) override;
    ~Jxsl2Heap() override = default;

    /// The region as given.
    void* RegionStart() const { return m_region; }
    /// Links of the heap registry.
    Jxsl2Heap* registryPrev = nullptr;
    Jxsl2Heap* registryNext = nullptr;

private:
    Jxsl2Heap(void* region, std::uint32_t size) : m_region(region), m_regionSize(size) {}
    Jxsl2HeapBlock* LiveBlock(const void* memory) const;
    void UnlinkFree(Jxsl2HeapBlock* block);
    void InsertFree(Jxsl2HeapBlock* block);
    Jxsl2HeapBlock* Split(Jxsl2HeapBlock* block, std::uint32_t at);
    void* Take(Jxsl2HeapBlock* block, std::byte* user, std::uint32_t size);

    Jxsl2CriticalSectionLock m_lock;
    void* m_region;
    std::uint32_t m_regionSize;
    Jxsl2HeapBlock* m_usedHead = nullptr;
    Jxsl2HeapBlock* m_usedTail = nullptr;
    Jxsl2HeapBlock* m_freeHead = nullptr;
    Jxsl2HeapBlock* m_freeTail = nullptr;
    std::uint32_t m_usedCount = 0;
    std::uint32_t m_usedBytes = 0;
    std::uint32_t m_freeCount = 0;
    std::uint32_t m_freeBytes = 0;
    std::uint32_t m_failed = 0;
};

} // namespace quon
