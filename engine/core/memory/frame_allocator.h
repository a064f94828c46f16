#pragma once
// CFrameAllocator: the object system's frame allocator, for temporary buffers that do not
// fit on the stack (scratch poses, mark arrays) and live at most until the end of a frame.
// Blocks are cut from one arena by an atomic bump, so any number of threads allocate at
// once without a lock; a request the arena cannot hold goes to the backing allocator (when
// one is given), so a busy frame never fails for want of arena room. Free of an arena block
// only counts it; Reset at the frame's end rewinds the arena once every arena block is back.
//
//   jxgl::CFrameAllocator frame(arena, arenaBytes, &engineHeap);
//   void* scratch = frame.Allocate(4096, jxgl::SAllocTag{12393, 0, nullptr});   // any thread
//   frame.Free(scratch);
//   frame.Reset();   // between frames
//
// Every arena block carries a 16-byte header {payload size, requester tag} in front of it,
// so GetBlockSize and GetBlockTag answer for arena blocks as for heap blocks.

#include "engine/core/memory/memory_allocator.h"

#include <atomic>
#include <cstdint>

namespace jxgl {

/// A lock-free linear arena with a backing allocator for overflow. IsThreadSafe answers
/// true when the backing allocator is thread-safe (or absent).
class CFrameAllocator final : public IMemoryAllocator {
public:
    /// An arena over [base, base + size) (the caller owns the memory); `backing` (may be
    /// null) serves what the arena cannot hold.
    CFrameAllocator(void* base, uint64_t size, IMemoryAllocator* backing);
    ~CFrameAllocator() override = default;

    CFrameAllocator(const CFrameAllocator&) = delete;
    CFrameAllocator& operator=(const CFrameAllocator&) = delete;

    /// Rewinds the arena when no arena block is outstanding; answers whether it did. Call it
    /// between frames, when no other thread allocates.
    bool Reset();
    /// Arena blocks handed out and not yet freed.
    uint32_t GetOutstandingArenaBlocks() const { return m_outstanding.load(std::memory_order_acquire); }

    uint64_t GetLargestFreeSize() override;
    uint64_t GetUsedSizeByTag(uint16_t requester) override;
    uint64_t GetUsedSize() override;
    uint64_t GetHeapSize() override { return m_size; }
    void* Allocate(uint64_t size, const SAllocTag& tag) override { return AllocateAligned(size, 16, tag); }
    void* AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) override;
    void* Reallocate(void* address, uint64_t size, const SAllocTag& tag) override {
        return ReallocateAligned(address, size, 16, tag);
    }
    void* ReallocateAligned(void* address, uint64_t size, uint64_t alignment, const SAllocTag& tag) override;
    void Free(void* address) override;
    uint32_t GetUsedBlockCount() override;
    uint64_t GetPeakUsedSize() override { return m_peak.load(std::memory_order_relaxed); }
    uint64_t ResetPeakUsedSize() override;
    uint64_t GetBlockSize(const void* address) override;
    bool IsThreadSafe() override { return m_backing == nullptr || m_backing->IsThreadSafe(); }
    SAllocTag* GetBlockTag(const void* address) override;
    IMemoryAllocator* GetBaseAllocator() override { return m_backing; }
    /// Whether `address` lies in the arena.
    bool Contains(const void* address) override;

private:
    struct SArenaHeader {
        uint64_t size;
        uint32_t requester;
        uint32_t reserved;
    };
    static_assert(sizeof(SArenaHeader) == 16);

    SArenaHeader* HeaderOf(const void* address) const;

    unsigned char* m_base;
    uint64_t m_size;
    IMemoryAllocator* m_backing;
    // The bump offset; fetch_add hands each caller its own range, relaxed is enough because
    // no other memory is published through it.
    std::atomic<uint64_t> m_offset{0};
    // Arena blocks outstanding; acq_rel so that a Reset that sees 0 also sees every free.
    std::atomic<uint32_t> m_outstanding{0};
    std::atomic<uint64_t> m_peak{0};
};

} // namespace jxgl
