#pragma once
// The allocator interface through which the sound library takes all its memory, with the
// statistics record it reports to the monitor.
#include <cstdint>

namespace quon {

/// Six statistics words: region size, used bytes, free bytes, used blocks, free blocks,
/// failed allocations.
struct Jxsl2AllocatorStatistics {
    std::uint32_t regionSize = 0;
    std::uint32_t usedBytes = 0;
    std::uint32_t freeBytes = 0;
    std::uint32_t usedBlocks = 0;
    std::uint32_t freeBlocks = 0;
    std::uint32_t failedAllocations = 0;
};

/// Memory for the library: slots Alloc, Free, GetAllocSize, GetStatistics, destroy.
class IJxsl2Allocator {
public:
    /// `bottomUp`: the placement flag. Null on failure; `result` (optional) 0, -1 or -51.
    virtual void* Alloc(std::uint32_t size, std::uint32_t alignment, bool bottomUp, std::int32_t* result) = 0;
    /// 0; -1 when the pointer is not a live block of this allocator.
    virtual std::int32_t Free(void* memory) = 0;
    /// The requested size of a live block, else 0.
    virtual std::uint32_t GetAllocSize(const void* memory) = 0;
    virtual std::int32_t GetStatistics(Jxsl2AllocatorStatistics& statistics) = 0;
    virtual ~IJxsl2Allocator() = default;
};

} // namespace quon
