#pragma once
// The engine allocator interface and the standard engine heap.
//
// Every heap of the engine and the game implements jxgl::IMemoryAllocator. The standard
// heap, jxgl::CMemoryAllocator, manages one block of memory its owner hands in; it never
// asks the system for memory, and a request it cannot meet answers null after telling the
// process-wide allocation-failure handler.
//
//   jxgl::CMemoryAllocator heap;
//   heap.Initialize(block, blockSize, 4, 4, 16);    // 16-byte granules, 16 size classes
//   void* p = heap.Allocate(100, SAllocTag{48, 0, nullptr});
//   heap.Free(p);
//   heap.Detach();                                  // the block goes back to its owner
//
// Layout of the managed block: the free-list heads (8 bytes per size class) sit at its
// start; the first block starts at the next granule boundary. Each block begins with a
// header of 32 bytes rounded up to the granule:
//   +0  previous block (the one physically before it; null for the first)
//   +8  payload size, signed: positive while free, negated while in use
//   +16 free: previous and next free-list links / used: the 16-byte SAllocTag
// and its payload follows the header. Blocks tile the area up to the end address.
// A free block of payload s lives in size class min(s >> class shift, class count - 1),
// and a request is served from the highest non-empty class. The large-class heap
// (large_class_memory_allocator.h) is this heap built with the other size-class rule:
// the rule is part of the heap's one state, so Initialize, Reset and every operation file
// blocks by it whether called through the derived class or a CMemoryAllocator reference.
//
// CMemoryAllocator holds no lock: share one between threads only behind a lock.

#include "engine/core/memory/alloc_tag.h"

#include <cstdint>

namespace jxgl {

class IMemoryAllocator;

/// Told about every request a heap could not meet. One handler serves the whole process;
/// it runs on the failing thread, inside the heap's own lock when the heap has one, so it
/// must not call the heap that failed.
class IAllocationFailureHandler {
public:
    virtual ~IAllocationFailureHandler() = default;
    /// An Allocate of `size` bytes failed on `heap`.
    virtual void AllocationFailed(uint64_t size, const SAllocTag& tag, IMemoryAllocator* heap) = 0;
    /// An AllocateAligned failed (also called after AllocationFailed for small alignments).
    virtual void AlignedAllocationFailed(uint64_t size, uint64_t alignment, const SAllocTag& tag,
                                         IMemoryAllocator* heap) = 0;
    /// A Reallocate of `address` to `size` bytes failed; the old block is untouched.
    virtual void ReallocationFailed(void* address, uint64_t size, const SAllocTag& tag,
                                    IMemoryAllocator* heap) = 0;
    /// A ReallocateAligned failed; the old block is untouched.
    virtual void AlignedReallocationFailed(void* address, uint64_t size, uint64_t alignment,
                                           const SAllocTag& tag, IMemoryAllocator* heap) = 0;
};

/// With `keep` false installs `handler` (null removes it); answers the handler in force
/// afterwards. SetAllocationFailureHandler(nullptr, true) only reads it.
IAllocationFailureHandler* SetAllocationFailureHandler(IAllocationFailureHandler* handler, bool keep);

/// The engine allocator interface. Sizes are bytes, 64-bit. Operations stay in this order:
/// other heaps and wrappers forward them one for one.
class IMemoryAllocator {
public:
    virtual ~IMemoryAllocator() = default;

    /// Payload bytes of the largest free block of the highest non-empty size class.
    virtual uint64_t GetLargestFreeSize() = 0;
    /// Payload bytes of used blocks whose requester's low 16 bits equal `requester`.
    virtual uint64_t GetUsedSizeByTag(uint16_t requester) = 0;
    /// Payload bytes of all used blocks.
    virtual uint64_t GetUsedSize() = 0;
    /// Bytes the heap manages (0 while not set up).
    virtual uint64_t GetHeapSize() = 0;
    /// A block of at least `size` bytes at the heap's granule alignment, or null.
    virtual void* Allocate(uint64_t size, const SAllocTag& tag) = 0;
    /// Allocate, then the first `size` bytes set to zero.
    virtual void* AllocateZeroed(uint64_t size, const SAllocTag& tag);
    /// A block whose address is a multiple of `alignment` (a power of two), or null.
    virtual void* AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) = 0;
    /// AllocateAligned, then the first `size` bytes set to zero.
    virtual void* AllocateAlignedZeroed(uint64_t size, uint64_t alignment, const SAllocTag& tag);
    /// Grows or re-tags `address` (null allocates). On failure null, old block kept.
    virtual void* Reallocate(void* address, uint64_t size, const SAllocTag& tag) = 0;
    /// Reallocate that also keeps or establishes `alignment`.
    virtual void* ReallocateAligned(void* address, uint64_t size, uint64_t alignment,
                                    const SAllocTag& tag) = 0;
    /// Returns a block to the heap; null is ignored.
    virtual void Free(void* address) = 0;
    /// Number of used blocks; all ones while the heap is not set up.
    virtual uint32_t GetUsedBlockCount() = 0;
    /// Highest GetUsedSize since set-up or the last ResetPeakUsedSize.
    virtual uint64_t GetPeakUsedSize() = 0;
    /// Lowers the peak to the current use and answers it.
    virtual uint64_t ResetPeakUsedSize() = 0;
    /// Payload bytes of the used block at `address`.
    virtual uint64_t GetBlockSize(const void* address) = 0;
    /// Whether several threads may call this heap at once.
    virtual bool IsThreadSafe() = 0;
    /// The tag kept in the header of the used block at `address`.
    virtual SAllocTag* GetBlockTag(const void* address) = 0;
    /// The heap that really holds the blocks; null when the interface has none to name.
    virtual IMemoryAllocator* GetBaseAllocator() { return nullptr; }
    /// Whether blocks carry headers this interface can answer about.
    virtual bool IsBlockAllocator() { return false; }
    /// Whether `address` lies in the heap's block area.
    virtual bool Contains(const void* /*address*/) { return false; }
};

struct SHeapBlockHeader;
template <class Heap>
struct HeapBlockList;

/// The standard engine heap: boundary-tagged blocks with segregated free lists by size
/// class, over one block of memory owned by the caller. Not thread-safe.
class CMemoryAllocator : public IMemoryAllocator {
public:
    /// A heap that is not set up: every allocation fails, every query answers 0.
    constexpr CMemoryAllocator() = default;
    /// Leaves the managed memory to its owner.
    ~CMemoryAllocator() override = default;

    CMemoryAllocator(const CMemoryAllocator&) = delete;
    CMemoryAllocator& operator=(const CMemoryAllocator&) = delete;

    /// Lays the heap over [base, base + size): granule 2^granularityShift bytes (3..32),
    /// size classes of 2^max(classShift, granularityShift) bytes, `classCount` lists (>= 1).
    /// False (logged, heap unchanged) when the parameters are out of range or the block
    /// cannot hold the list heads and one block of one granule.
    bool Initialize(void* base, uint64_t size, uint32_t granularityShift, uint32_t classShift,
                    uint32_t classCount);
    /// Makes the whole area one free block again; use and peak return to 0.
    void Reset();
    /// Lets go of the memory: afterwards allocations fail through the handler, Free does
    /// nothing, queries answer 0 and GetUsedBlockCount all ones.
    void Detach();
    /// Whether Initialize laid the heap over a block (and Detach has not run since).
    bool IsInitialized() const { return m_base != nullptr; }

    uint64_t GetLargestFreeSize() override;
    uint64_t GetUsedSizeByTag(uint16_t requester) override;
    uint64_t GetUsedSize() override;
    uint64_t GetHeapSize() override;
    void* Allocate(uint64_t size, const SAllocTag& tag) override;
    void* AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) override;
    void* Reallocate(void* address, uint64_t size, const SAllocTag& tag) override;
    void* ReallocateAligned(void* address, uint64_t size, uint64_t alignment,
                            const SAllocTag& tag) override;
    void Free(void* address) override;
    uint32_t GetUsedBlockCount() override;
    uint64_t GetPeakUsedSize() override;
    uint64_t ResetPeakUsedSize() override;
    uint64_t GetBlockSize(const void* address) override;
    /// False: callers that share a heap wrap it in a lock.
    bool IsThreadSafe() override { return false; }
    SAllocTag* GetBlockTag(const void* address) override;
    /// Itself: this heap holds its blocks.
    IMemoryAllocator* GetBaseAllocator() override { return this; }
    /// True.
    bool IsBlockAllocator() override { return true; }
    /// first block <= address < end, for a set-up heap and a non-null address.
    bool Contains(const void* address) override;

protected:
    /// How free blocks are filed and where a request starts its search.
    enum class SizeClassRule : uint8_t {
        /// Class min(s >> class shift, count - 1); a request looks only at the highest
        /// non-empty class.
        Plain,
        /// Three top classes for blocks from 16 KiB (see LargeClassOf); a request searches
        /// upward from its own class to the highest non-empty one.
        LargeClasses,
    };

    /// A heap that is not set up and files its blocks by `rule`.
    explicit constexpr CMemoryAllocator(SizeClassRule rule) : m_rule(rule) {}

    /// The class of a free block of `payload` bytes under SizeClassRule::LargeClasses:
    /// s < 0x4000: min(s >> k, C - 4); s < 0x10000: C - 3; s < 0xA00000: C - 2; else C - 1
    /// (held at 0 and above when there are fewer than four classes).
    static uint32_t LargeClassOf(uint64_t payload, uint32_t classShift, uint32_t classCount);

private:
    using BlockHeader = SHeapBlockHeader;
    template <class Heap>
    friend struct HeapBlockList;  // the block list operations (heap_block_list.h)

    uint32_t ClassOf(uint64_t payload) const;
    bool LowerHint();
    uint32_t FirstClassToSearch(uint64_t request) const;
    uint64_t RoundToGranule(uint64_t size) const;
    BlockHeader* UsedBlockAt(const void* address, const char* operation) const;

    uint64_t m_granule = 0;
    uint64_t m_usableSize = 0;
    uint64_t m_headerSize = 0;
    char* m_base = nullptr;           // null: not set up
    char* m_firstBlock = nullptr;
    char* m_end = nullptr;
    BlockHeader** m_heads = nullptr;  // one list head per size class, at m_base
    uint32_t m_classShift = 0;
    uint32_t m_classCount = 0;
    uint32_t m_hint = 0;              // every class above it is empty
    uint64_t m_peakUsed = 0;
    uint64_t m_used = 0;              // payload bytes of used blocks
    SizeClassRule m_rule = SizeClassRule::Plain;
};

} // namespace jxgl

// Engine and game code name the failure handler without the namespace.
using jxgl::IAllocationFailureHandler;
using jxgl::SetAllocationFailureHandler;
