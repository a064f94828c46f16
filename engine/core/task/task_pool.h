#pragma once
// CTaskPool: a worker's cache of task memory. Code running on a worker hands the worker's
// pool in a task request (STaskNodeRequest::allocator) and the task's memory comes from the
// pool's free lists without a lock; a task freed on any worker of the same scheduler goes
// to that worker's own lists. Lists that grow long pass a batch to the scheduler's depot,
// where a worker whose lists ran dry takes a batch back (batches travel as magazines:
// arrays of block addresses), so memory flows from the workers
// that free tasks to the ones that make them. Every block is one allocation of the
// scheduler's allocator with a 16-byte head, so a block the pool does not cache simply goes
// back there.
//
//   quon::CTaskPool* pool = &self->worker->taskPool;
//   auto* child = quon::NewTaskNode<CChild>({self, pool, quon::kTaskCreateChild});
//
// A request made off the pool's own worker thread, or larger than the largest class, is
// served by the scheduler's allocator directly. Tasks made from a pool must be freed before
// the scheduler stops.

#include "engine/core/memory/memory_allocator.h"

#include <atomic>
#include <cstdint>

namespace quon {

/// The head before every pool block: where the block's memory from the backing allocator
/// begins, and the class.
struct STaskPoolBlock {
    void* start;
    std::uint32_t classIndex;
    std::uint32_t check;
};

/// Block classes of the pools (task bytes, the head not counted).
inline constexpr std::uint32_t kTaskPoolClassCount = 4;

/// A batch of free blocks of one class on its way between pools: an array, so the pool that
/// takes it reads the blocks' addresses in a few lines instead of one block after another.
struct STaskPoolMagazine {
    /// The next magazine of the same depot list.
    STaskPoolMagazine* next;
    /// Blocks held.
    std::uint32_t count;
    /// The blocks (their heads), kBatch at most.
    STaskPoolBlock* blocks[64];
};

/// The blocks the workers of one scheduler pass between them, as whole magazines stacked per
/// class, so a worker takes a batch in one step; emptied magazines wait for the next batch.
struct STaskPoolDepot {
    /// Bit 31: the depot's lock.
    std::atomic<std::uint32_t> lock{0};
    /// The top magazine of each class.
    STaskPoolMagazine* lists[kTaskPoolClassCount] = {};
    /// Blocks held per class, over all its magazines.
    std::uint32_t counts[kTaskPoolClassCount] = {};
    /// Magazines without blocks.
    STaskPoolMagazine* empty = nullptr;
};

/// A worker's task memory (see the file comment).
class CTaskPool final : public jxgl::IMemoryAllocator {
public:
    /// Largest task of each class.
    static constexpr std::uint32_t kClassSizes[kTaskPoolClassCount] = {64, 128, 256, 512};
    /// Blocks moved to or from the depot at once; a list holds at most twice as many.
    static constexpr std::uint32_t kBatch = 64;
    static_assert(sizeof(STaskPoolMagazine::blocks) / sizeof(STaskPoolBlock*) == kBatch, "a magazine holds a batch");

    CTaskPool() = default;
    ~CTaskPool() override { Release(); }
    CTaskPool(const CTaskPool&) = delete;
    CTaskPool& operator=(const CTaskPool&) = delete;

    /// Serves from `backing` (the scheduler's allocator) and shares `depot` with the other
    /// workers of the scheduler.
    void Attach(jxgl::IMemoryAllocator* backing, STaskPoolDepot* depot);
    /// Returns every cached block to the backing allocator (the scheduler's Stop, once the
    /// workers have ended). Call ReleaseDepot once for the depot.
    void Release();
    /// Returns every block of `depot` to `backing`.
    static void ReleaseDepot(STaskPoolDepot& depot, jxgl::IMemoryAllocator* backing);
    /// Makes `pool` the calling thread's own (a worker thread at start; null at its end).
    static void SetCurrent(CTaskPool* pool);
    /// The calling thread's pool, or none.
    static CTaskPool* Current();
    /// Blocks cached in this pool's lists.
    std::uint32_t GetCachedCount() const;

    std::uint64_t GetLargestFreeSize() override;
    std::uint64_t GetUsedSizeByTag(std::uint16_t requester) override;
    std::uint64_t GetUsedSize() override;
    std::uint64_t GetHeapSize() override;
    void* Allocate(std::uint64_t size, const SAllocTag& tag) override;
    /// Alignments up to 16 from the lists; larger ones from the backing allocator.
    void* AllocateAligned(std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) override;
    /// A new block with the kept bytes, the old one freed.
    void* Reallocate(void* address, std::uint64_t size, const SAllocTag& tag) override;
    void* ReallocateAligned(void* address, std::uint64_t size, std::uint64_t alignment,
                            const SAllocTag& tag) override;
    /// Into the calling worker's lists when it works for the same scheduler, else the depot.
    void Free(void* address) override;
    std::uint32_t GetUsedBlockCount() override;
    std::uint64_t GetPeakUsedSize() override;
    std::uint64_t ResetPeakUsedSize() override;
    /// The bytes a block may hold.
    std::uint64_t GetBlockSize(const void* address) override;
    bool IsThreadSafe() override { return true; }
    SAllocTag* GetBlockTag(const void* address) override;
    IMemoryAllocator* GetBaseAllocator() override { return m_backing; }
    bool Contains(const void* address) override;

private:
    void* AllocateUncached(std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag);
    void Push(std::uint32_t classIndex, STaskPoolBlock* block);
    bool Refill(std::uint32_t classIndex);
    // A magazine without blocks: the depot's, else a new one from `backing`; none when
    // memory is short.
    static STaskPoolMagazine* TakeDepotMagazine(STaskPoolDepot& depot, jxgl::IMemoryAllocator* backing);
    // A magazine without blocks: the pool's spare, else TakeDepotMagazine.
    STaskPoolMagazine* TakeEmptyMagazine();
    // Keeps `magazine` as the spare, or gives it to the depot's empty ones.
    void PutEmptyMagazine(STaskPoolMagazine* magazine);
    static void PushMagazine(STaskPoolDepot& depot, std::uint32_t classIndex, STaskPoolMagazine* magazine);

    jxgl::IMemoryAllocator* m_backing = nullptr;
    STaskPoolDepot* m_depot = nullptr;
    // The lists start a line of their own: every worker that frees a task of this pool reads
    // the pool's operations table and fields above, while the owner writes the lists for
    // every task it makes. A list is an array of the free blocks, newest last: taking a block
    // reads no line of the block itself, which another worker most likely wrote last.
    alignas(64) std::uint32_t m_counts[kTaskPoolClassCount] = {};
    STaskPoolMagazine* m_spare = nullptr;
    STaskPoolBlock* m_lists[kTaskPoolClassCount][2 * kBatch] = {};
};

} // namespace quon
