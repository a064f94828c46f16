#pragma once
// quon::CLinearRegionAllocator: the shared memory interface over one fixed region whose
// allocations only advance a counter. A caller takes one block from another heap, builds the
// allocator over it on its own stack, hands it to code that makes many small arrays for one
// task (scene set-up, displayset parameter binding), then drops it and frees the block whole.
//
//   quon::CLinearRegionAllocator region(block, blockSize);
//   void* a = region.Allocate(100, tag);   // 16-byte header + 112 bytes
//   region.Free(a);                        // nothing: the region comes back in one piece
//
// Every block has a 16-byte header holding the requested size (GetRegionBlockSize); blocks
// start 16-byte aligned relative to the base. Any number of threads may allocate at once: the
// used count changes only by compare-exchange.

#include "engine/core/memory/shared_memory_allocator.h"

#include <atomic>
#include <cstdint>

namespace quon {

class CLinearRegionAllocator final : public ISharedMemoryAllocator {
public:
    /// Requests of this many bytes or more fail.
    static constexpr std::uint64_t kSizeLimit = 0x7FFFFFFFFFFFFFEFull;
    /// Bytes of a block's header.
    static constexpr std::uint64_t kHeaderBytes = 16;

    /// Over [base, base + capacity); nothing is allocated.
    CLinearRegionAllocator(void* base, std::uint32_t capacity) : m_base(static_cast<std::uint8_t*>(base)), m_capacity(capacity) {}
    /// Releases nothing of the region.
    ~CLinearRegionAllocator() override = default;

    /// Bytes consumed so far (headers and alignment included).
    std::uint32_t GetUsed() const { return m_used.load(std::memory_order_acquire); }
    /// Bytes of the region.
    std::uint32_t GetCapacity() const { return m_capacity; }
    /// The size stored in a block's header; 0 for null.
    static std::uint64_t GetRegionBlockSize(const void* block);
    /// The caller-owned word behind the allocator's fields.
    void* GetUserData() { return &m_userData; }

    std::uint64_t GetLargestFreeSize() override { return m_capacity - GetUsed(); }
    std::uint64_t GetUsedSizeByTag(std::uint16_t) override { return GetUsed(); }
    std::uint64_t GetUsedSize() override { return GetUsed(); }
    std::uint64_t GetHeapSize() override { return m_capacity; }
    /// size rounded to ((size + 31) & ~15) bytes with its header; null when it does not fit.
    /// Inline: callers make many small arrays in a row.
    void* Allocate(std::uint64_t size, const SAllocTag&) override {
        if (m_base == nullptr || size >= kSizeLimit) return nullptr;
        const std::int64_t at = Advance((size + 31u) & ~std::uint64_t{15});
        if (at < 0) return nullptr;
        std::uint8_t* block = m_base + at;
        *reinterpret_cast<std::uint64_t*>(block) = size;  // blocks are 16-byte aligned
        return block + kHeaderBytes;
    }
    /// Skips to the alignment first (the skipped bytes stay consumed).
    void* AllocateAligned(std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) override;
    /// A new block with the old one's first bytes; null for a null block (never a first block).
    void* Reallocate(void* address, std::uint64_t size, const SAllocTag& tag) override;
    void* ReallocateAligned(void* address, std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) override;
    /// Nothing: memory comes back only with the region.
    void Free(void*) override {}
    std::uint32_t GetUsedBlockCount() override { return GetUsed(); }
    std::uint64_t GetPeakUsedSize() override { return GetUsed(); }
    std::uint64_t ResetPeakUsedSize() override { return GetUsed(); }
    std::uint64_t GetBlockSize(const void* address) override { return GetRegionBlockSize(address); }
    bool IsThreadSafe() override { return true; }
    SAllocTag* GetBlockTag(const void*) override { return nullptr; }

    std::uint32_t SetAllocatorIndex(std::uint32_t) override { return 0; }
    std::uint32_t GetAllocatorIndex() override { return 0; }
    std::uint64_t GetPageSize() override { return 0; }
    std::uint32_t GetPageCount() override { return 0; }
    std::uint32_t GetUsedPageCount() override { return 0; }
    std::uint64_t GetSmallBlockGranularity() override { return 15; }
    std::uint64_t GetLargestSmallBlockSize() override { return 0; }
    bool IsSmallBlock(const void*) override { return false; }
    std::uint64_t GetLargestFreeSizeAt(std::uint32_t) override { return GetLargestFreeSize(); }
    std::uint64_t GetTagUsedSizeAt(std::uint32_t, std::uint16_t) override { return GetUsed(); }
    std::uint64_t GetUsedSizeAt(std::uint32_t) override { return GetUsed(); }
    std::uint64_t GetTotalSizeAt(std::uint32_t) override { return m_capacity; }
    std::uint32_t GetUsedBlockCountAt(std::uint32_t) override { return GetUsed(); }
    std::uint64_t GetPeakUsedSizeAt(std::uint32_t) override { return GetUsed(); }
    std::uint64_t ResetPeakUsedSizeAt(std::uint32_t) override { return GetUsed(); }
    void* AllocateAt(std::uint32_t, std::uint64_t size, const SAllocTag& tag) override { return Allocate(size, tag); }
    void* AllocateZeroedAt(std::uint32_t, std::uint64_t size, const SAllocTag& tag) override {
        return AllocateZeroed(size, tag);
    }
    void* AllocateAlignedAt(std::uint32_t, std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) override {
        return AllocateAligned(size, alignment, tag);
    }
    void* AllocateAlignedZeroedAt(std::uint32_t, std::uint64_t size, std::uint64_t alignment,
                                  const SAllocTag& tag) override {
        return AllocateAlignedZeroed(size, alignment, tag);
    }
    void* ReallocateAt(std::uint32_t, void* address, std::uint64_t size, const SAllocTag& tag) override {
        return Reallocate(address, size, tag);
    }
    void* ReallocateAlignedAt(std::uint32_t, void* address, std::uint64_t size, std::uint64_t alignment,
                              const SAllocTag& tag) override {
        return ReallocateAligned(address, size, alignment, tag);
    }
    void FreeAt(std::uint32_t, void*) override {}
    std::uint64_t GetAllocationSizeAt(std::uint32_t, const void* address) override { return GetRegionBlockSize(address); }
    SAllocTag* GetAllocationTagAt(std::uint32_t, const void*) override { return nullptr; }
    bool ContainsAt(std::uint32_t, const void* address) override { return Contains(address); }
    bool Contains(const void* address) override;

private:
    // Advances the used count by `bytes` when it fits; answers the old count or -1. Relaxed
    // load, acq_rel exchange: the winner alone writes the bytes it advanced over, and a reader
    // of the used count (acquire) sees the header written before the next advance.
    std::int64_t Advance(std::uint64_t bytes) {
        std::uint32_t used = m_used.load(std::memory_order_relaxed);
        while (used + bytes <= m_capacity) {
            if (m_used.compare_exchange_weak(used, static_cast<std::uint32_t>(used + bytes), std::memory_order_acq_rel,
                                             std::memory_order_relaxed)) {
                return used;
            }
        }
        return -1;
    }
    // Skips to where a block's payload would meet `alignment`; false when that passes the end.
    bool SkipToAlignment(std::uint64_t alignment);

    std::uint8_t* m_base;
    std::atomic<std::uint32_t> m_used{0};
    std::uint32_t m_capacity;
    std::uint64_t m_userData = 0;
};

} // namespace quon
