#pragma once
// CFixedSizeAllocator: the memory source of the behaviour-tree system. A small table of pools,
// each handing out blocks of one fixed size from one block of storage taken from a parent heap
// at set-up, so loading trees and making instances neither fragment nor lock the parent.
// Requests no pool can serve go to the parent when the fallback flag is on.
//
//   jxgl::CFixedSizeAllocator pools;
//   pools.Setup(jxgl::CFixedSizeAllocator::kDefaultPools, 7, &heap, true);   // 32 .. 4096 bytes
//   void* p = pools.Allocate(40, pools.GetDefaultAllocTag());   // a 64-byte pool block
//   pools.Free(p);
//   pools.Release();                              // storage back to the parent
//
// Every block handed out has a 16-byte header right before it:
//   +0 size word: the pool's block size, or the requested size of a fallback block
//   +8 next word: the next free block's header while free (0 for the last); the index of
//      its pool while a pool block is handed out (so a free finds the pool at once); all
//      ones for a fallback block.
// A pool's blocks are laid one after the other in its storage, each moved up so that the
// address after its header is a multiple of the pool's alignment.
//
// No lock is taken: the behaviour-tree system uses it from one thread at a time.

#include "engine/core/memory/memory_allocator.h"

#include <cstdint>

namespace jxgl {

/// One entry of a pool table.
struct PoolSpec {
    uint64_t blockSize = 0;           ///< bytes a caller may use in one block
    uint64_t blockCount = 0;          ///< blocks in the pool
    uint32_t alignmentExponent = 0;   ///< the pool's alignment is 2 to this power
};

/// The behaviour-tree system's requester id, carried by every request it makes.
inline constexpr uint32_t kBehaviorTreeRequester = 4302;

/// Fixed-size pools over a parent heap, with an optional fallback to the parent.
class CFixedSizeAllocator final : public IMemoryAllocator {
public:
    /// Pools in the default table.
    static constexpr int32_t kDefaultPoolCount = 7;
    /// The default table: 32 .. 4096 bytes, 16-byte aligned (used with the fallback flag on).
    static const PoolSpec kDefaultPools[kDefaultPoolCount];

    /// No parent and no pools; the fallback flag on.
    CFixedSizeAllocator() = default;
    /// The pools are released by Release, not here.
    ~CFixedSizeAllocator() override = default;
    CFixedSizeAllocator(const CFixedSizeAllocator&) = delete;
    CFixedSizeAllocator& operator=(const CFixedSizeAllocator&) = delete;

    /// Sets the pools up from `table` (`count` entries, all checked before anything is
    /// allocated): block size at least 1 and above the alignment, block count above 0, and
    /// storage sizes that do not overflow. `parent` null means the core services' allocator.
    /// False, with nothing allocated, on any refusal or when the parent refuses memory.
    bool Setup(const PoolSpec* table, int32_t count, IMemoryAllocator* parent, bool fallback);
    /// Returns every pool's storage and record, and the record array, to the parent.
    void Release();
    /// Prints the pool table and its use through the debug output.
    void Dump() const;

    /// The request record of the behaviour-tree system (requester 4302).
    const SAllocTag& GetDefaultAllocTag() const { return m_defaultTag; }
    /// The allocator's lock-enable word: always 0, no lock is taken.
    uint32_t GetLockEnable() const { return 0; }
    /// Whether requests no pool serves go to the parent.
    bool GetFallback() const { return m_fallback; }
    /// The parent heap (null before Setup).
    IMemoryAllocator* GetParent() const { return m_parent; }
    /// Pools set up (0 before Setup and after Release).
    int32_t GetPoolCount() const { return m_poolCount; }
    /// Blocks of pool `index` handed out now; 0 for an index out of range.
    uint64_t GetPoolUsedCount(int32_t index) const;
    /// Block size of pool `index`; 0 for an index out of range.
    uint64_t GetPoolBlockSize(int32_t index) const;
    /// Whether `address` is a block of pool `index` (handed out or free).
    bool IsPoolBlock(int32_t index, const void* address) const;

    uint64_t GetLargestFreeSize() override { return 0; }
    uint64_t GetUsedSizeByTag(uint16_t) override { return 0; }
    uint64_t GetUsedSize() override { return 0; }
    uint64_t GetHeapSize() override { return 0; }
    /// A block from the first pool (in table order) whose blocks are large enough and that
    /// has a free one; else a fallback block from the parent; else null.
    void* Allocate(uint64_t size, const SAllocTag& tag) override;
    /// As Allocate, but only pools whose alignment is at least `alignment` serve; the fallback
    /// asks the parent for that alignment. Null for an alignment that is not a power of two.
    void* AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) override;
    /// The same address while its block holds `size` bytes; else a new block (as Allocate
    /// takes it) with the old bytes copied and the old block freed. Null keeps the old block.
    void* Reallocate(void* address, uint64_t size, const SAllocTag& tag) override;
    /// Not served: null (the old block is kept).
    void* ReallocateAligned(void*, uint64_t, uint64_t, const SAllocTag&) override { return nullptr; }
    /// Back to the block's pool, or to the parent for a fallback block; null is ignored.
    void Free(void* address) override;
    uint32_t GetUsedBlockCount() override { return 0; }
    uint64_t GetPeakUsedSize() override { return 0; }
    uint64_t ResetPeakUsedSize() override { return 0; }
    /// The block's size word: the pool's block size or the requested fallback size.
    uint64_t GetBlockSize(const void* address) override;
    /// False.
    bool IsThreadSafe() override { return false; }
    SAllocTag* GetBlockTag(const void*) override { return nullptr; }

private:
    struct Pool;

    /// Lays `blockCount` blocks of `blockSize` over `storage` and links them into the free list.
    static bool SetupPool(Pool& pool, void* storage, uint64_t blockSize, uint64_t blockCount,
                          uint32_t alignmentExponent);
    void* TakeBlock(uint64_t size, uint64_t alignment, bool aligned, const SAllocTag& tag);
    Pool* FindPool(const void* header);
    void ReleasePools(int32_t count);

    SAllocTag m_defaultTag{kBehaviorTreeRequester, 0, nullptr};
    bool m_fallback = true;
    IMemoryAllocator* m_parent = nullptr;
    int32_t m_poolCount = 0;
    Pool** m_pools = nullptr;
};

} // namespace jxgl

using jxgl::CFixedSizeAllocator;
