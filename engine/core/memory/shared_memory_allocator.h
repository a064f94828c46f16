#pragma once
// The allocator the object system takes memory from on many threads at once.
//
// Blocks of 1 to 128 bytes come from a private small-block region without any lock: the
// region is cut into 4096-byte pages, each page serves one size class (16, 32, ... 128
// bytes) and every page and the page pool keep an occupancy bitmap changed only by
// compare-and-swap. In front of the pages every thread keeps a small cache of free blocks
// per class and owns the pages it fills (shared_memory_allocator_front.h): a thread's frees
// fill its cache and its allocations empty it, only a full or empty cache goes to the pages,
// and no two threads' blocks share a page while both live, so threads rarely touch the same
// memory. FlushThreadFront hands the calling thread's cache and pages back at once. Every
// other request goes to one of sixteen backing allocators, chosen by
// a current backing index (15 after construction). Backing allocator 15 must be present: it
// supplies the region; the backing allocators must be thread-safe themselves.
//
//   jxgl::IMemoryAllocator* backing[16] = {};
//   backing[15] = &systemHeap;                       // thread-safe heap
//   auto shared = std::make_unique<quon::CSharedMemoryAllocator<16, 16, 8, 8, 16>>(backing);
//   void* small = shared->Allocate(20, tag);         // a 32-byte element of the region
//   void* large = shared->Allocate(4000, tag);       // from backing allocator 15
//   shared->Free(small);
//   shared->Free(large);
//
// The two variants in use: <16, 16, 8, 8, 256> with a 32 MiB region of 8192 pages and
// <16, 16, 8, 8, 16> with a 2 MiB region of 512 pages. The object holds one record per
// page (about 48 bytes each), so it belongs on the heap, never on a stack.
//
// Region layout: page p covers [base + p * 4096, base + (p + 1) * 4096). A page of class c
// holds 4096 / ((c + 1) * 16) elements, element e at page + e * size; bitmap bits past the
// last element of a page are kept set so the element search never finds them. The page pool
// is a bitmap record whose elements are page numbers. One 16-byte element (the sentinel)
// stays taken for the allocator's whole life, so the pool never empties while it lives.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/memory/shared_memory_allocator_front.h"

#include <atomic>
#include <cstdint>

namespace quon {

/// An occupancy bitmap with the counts that make taking and retiring it safe between
/// threads. Used for each page (elements are blocks) and for the page pool (elements are
/// page numbers, element size 1).
template <std::uint32_t kWords>
struct SBitmapRecord {
    /// Bit 30 (kClosed): no element may be taken. Every record starts closed.
    std::atomic<std::uint32_t> state{kClosed};
    /// Threads currently trying to take an element; a record is reset only at 0.
    std::atomic<std::uint32_t> users{0};
    /// Bytes per element; 0 while the record is not in use.
    std::atomic<std::uint32_t> elementSize{0};
    /// Elements taken or reserved.
    std::atomic<std::uint32_t> used{0};
    /// Bit i set: element i is taken (or lies past the last element).
    std::atomic<std::uint32_t> bitmap[kWords] = {};

    /// The closed bit of `state`.
    static constexpr std::uint32_t kClosed = 0x40000000u;
};

/// The shared allocator interface: the engine allocator operations, then its own. The
/// inherited operations act on the backing allocator at the current index; the ...At forms
/// name the backing allocator (0..15) as their first argument.
class ISharedMemoryAllocator : public jxgl::IMemoryAllocator {
public:
    /// Saves the current backing index and makes `index` current; waits while another push is
    /// outstanding, so a push and its pop bracket one user at a time.
    virtual void PushAllocatorIndex(std::uint32_t index) { SetAllocatorIndex(index); }
    /// Makes the index saved by the last push current again and answers it.
    virtual std::uint32_t PopAllocatorIndex() { return GetAllocatorIndex(); }
    /// Makes `index` current for everybody; answers the index that was current before.
    virtual std::uint32_t SetAllocatorIndex(std::uint32_t index) = 0;
    /// The current backing index.
    virtual std::uint32_t GetAllocatorIndex() = 0;
    /// Bytes per page of the small-block region.
    virtual std::uint64_t GetPageSize() = 0;
    /// Pages in the small-block region.
    virtual std::uint32_t GetPageCount() = 0;
    /// Pages taken from the pool (each serves one size class).
    virtual std::uint32_t GetUsedPageCount() = 0;
    /// The size step between the small-block classes, which is also the smallest element.
    virtual std::uint64_t GetSmallBlockGranularity() = 0;
    /// The largest request the small-block region serves.
    virtual std::uint64_t GetLargestSmallBlockSize() = 0;
    /// Whether `address` lies in the small-block region.
    virtual bool IsSmallBlock(const void* address) = 0;

    /// GetLargestFreeSize of backing allocator `index`; 0 when absent.
    virtual std::uint64_t GetLargestFreeSizeAt(std::uint32_t index) = 0;
    /// GetUsedSizeByTag of backing allocator `index`; 0 when absent.
    virtual std::uint64_t GetTagUsedSizeAt(std::uint32_t index, std::uint16_t requester) = 0;
    /// GetUsedSize of backing allocator `index`; 0 when absent.
    virtual std::uint64_t GetUsedSizeAt(std::uint32_t index) = 0;
    /// GetHeapSize of backing allocator `index`; 0 when absent.
    virtual std::uint64_t GetTotalSizeAt(std::uint32_t index) = 0;
    /// GetUsedBlockCount of backing allocator `index`; all ones when absent.
    virtual std::uint32_t GetUsedBlockCountAt(std::uint32_t index) = 0;
    /// GetPeakUsedSize of backing allocator `index`; 0 when absent.
    virtual std::uint64_t GetPeakUsedSizeAt(std::uint32_t index) = 0;
    /// ResetPeakUsedSize of backing allocator `index`; nothing (0) when absent.
    virtual std::uint64_t ResetPeakUsedSizeAt(std::uint32_t index) = 0;
    /// A small block for sizes up to 128 while the region has room, else backing allocator
    /// `index`; null when neither can serve.
    virtual void* AllocateAt(std::uint32_t index, std::uint64_t size, const SAllocTag& tag) = 0;
    /// AllocateAt, then `size` bytes set to zero.
    virtual void* AllocateZeroedAt(std::uint32_t index, std::uint64_t size,
                                   const SAllocTag& tag) = 0;
    /// AllocateAt for alignments up to 16; backing allocator `index` for larger ones.
    virtual void* AllocateAlignedAt(std::uint32_t index, std::uint64_t size,
                                    std::uint64_t alignment, const SAllocTag& tag) = 0;
    /// AllocateAlignedAt, then `size` bytes set to zero.
    virtual void* AllocateAlignedZeroedAt(std::uint32_t index, std::uint64_t size,
                                          std::uint64_t alignment, const SAllocTag& tag) = 0;
    /// Reallocate through backing allocator `index`.
    virtual void* ReallocateAt(std::uint32_t index, void* address, std::uint64_t size,
                               const SAllocTag& tag) = 0;
    /// ReallocateAligned through backing allocator `index`.
    virtual void* ReallocateAlignedAt(std::uint32_t index, void* address, std::uint64_t size,
                                      std::uint64_t alignment, const SAllocTag& tag) = 0;
    /// Frees a small block, or hands `address` to backing allocator `index`.
    virtual void FreeAt(std::uint32_t index, void* address) = 0;
    /// A small block's class size, else backing allocator `index`'s answer when it holds
    /// `address`, else 0.
    virtual std::uint64_t GetAllocationSizeAt(std::uint32_t index, const void* address) = 0;
    /// The region block's tag for a small block, else backing allocator `index`'s answer
    /// when it holds `address`, else null.
    virtual SAllocTag* GetAllocationTagAt(std::uint32_t index, const void* address) = 0;
    /// Contains of backing allocator `index`; false when absent.
    virtual bool ContainsAt(std::uint32_t index, const void* address) = 0;
};

/// The lock-free shared allocator. Template arguments: backing allocator count, class step
/// (bytes), class count, bitmap words per page, bitmap words of the page pool (32 pages each).
template <std::uint32_t kBackingCount, std::uint32_t kClassStep, std::uint32_t kClassCount,
          std::uint32_t kPageWords, std::uint32_t kPoolWords>
class CSharedMemoryAllocator final : public ISharedMemoryAllocator, public CSmallBlockFrontOwner {
public:
    /// Bytes per page.
    static constexpr std::uint64_t kPageSize = 4096;
    /// Pages in the region.
    static constexpr std::uint32_t kPageCount = kPoolWords * 32;
    /// Bytes of the region.
    static constexpr std::uint64_t kRegionSize = kPageSize * kPageCount;
    /// The largest small block.
    static constexpr std::uint32_t kLargestSmallBlock = kClassStep * kClassCount;
    /// Marker of the saved index: no index saved (also the unlocked state of the push).
    static constexpr std::uint32_t kNoSavedIndex = kBackingCount;
    /// Marker of the saved index while a push is between taking it and saving the index.
    static constexpr std::uint32_t kPushInProgress = kBackingCount + 1;
    /// Status bit: the page pool has free pages.
    static constexpr std::uint32_t kPoolHasRoom = 0x80000000u;
    /// Requester number of the region's own block.
    static constexpr std::uint32_t kRequester = 12393;
    /// Requests of this many bytes or more are refused outright.
    static constexpr std::uint64_t kSizeLimit = 0x7FFFFFFFFFFFFFF7ull;

    static_assert(kPageSize / kClassStep <= kPageWords * 32, "a page's bitmap covers its elements");
    static_assert(kBackingCount >= 1, "backing allocator kBackingCount - 1 supplies the region");
    static_assert(kClassCount <= SSmallBlockFront::kClasses, "a thread front holds every class");

    /// Copies `backing` (kBackingCount pointers, absent ones null; null for none at all) and
    /// takes the region from the last one. When the region cannot be had, the allocator still
    /// works: every request goes to a backing allocator.
    explicit CSharedMemoryAllocator(jxgl::IMemoryAllocator* const* backing);
    /// Frees the sentinel block and returns the region to the last backing allocator. Small
    /// blocks still out become invalid.
    ~CSharedMemoryAllocator() override;

    CSharedMemoryAllocator(const CSharedMemoryAllocator&) = delete;
    CSharedMemoryAllocator& operator=(const CSharedMemoryAllocator&) = delete;

    /// The status word (kPoolHasRoom while the pool has free pages).
    std::uint32_t GetStatusWord() const { return m_status.load(std::memory_order_relaxed); }
    /// The sentinel block: the first element of the first page, or null without a region.
    const void* GetSentinelBlock() const { return m_sentinel; }

    std::uint64_t GetLargestFreeSize() override;
    std::uint64_t GetUsedSizeByTag(std::uint16_t requester) override;
    std::uint64_t GetUsedSize() override;
    std::uint64_t GetHeapSize() override;
    void* Allocate(std::uint64_t size, const SAllocTag& tag) override;
    void* AllocateAligned(std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) override;
    /// Grows a block; a small block that must move is retagged as the game's (requester 48).
    void* Reallocate(void* address, std::uint64_t size, const SAllocTag& tag) override;
    void* ReallocateAligned(void* address, std::uint64_t size, std::uint64_t alignment,
                            const SAllocTag& tag) override;
    /// Frees a small block, or a block of the first backing allocator that holds it.
    void Free(void* address) override;
    std::uint32_t GetUsedBlockCount() override;
    std::uint64_t GetPeakUsedSize() override;
    std::uint64_t ResetPeakUsedSize() override;
    std::uint64_t GetBlockSize(const void* address) override;
    /// True: any thread may call at any time.
    bool IsThreadSafe() override { return true; }
    SAllocTag* GetBlockTag(const void* address) override;
    /// Null: the blocks live in several heaps.
    IMemoryAllocator* GetBaseAllocator() override { return nullptr; }
    /// False.
    bool IsBlockAllocator() override { return false; }
    /// False: ownership is asked per backing allocator (ContainsAt) or of the region.
    bool Contains(const void* /*address*/) override { return false; }

    void PushAllocatorIndex(std::uint32_t index) override;
    std::uint32_t PopAllocatorIndex() override;
    std::uint32_t SetAllocatorIndex(std::uint32_t index) override;
    std::uint32_t GetAllocatorIndex() override;
    std::uint64_t GetPageSize() override { return kPageSize; }
    std::uint32_t GetPageCount() override { return kPageCount; }
    std::uint32_t GetUsedPageCount() override;
    std::uint64_t GetSmallBlockGranularity() override { return kClassStep; }
    std::uint64_t GetLargestSmallBlockSize() override { return kLargestSmallBlock; }
    bool IsSmallBlock(const void* address) override;

    std::uint64_t GetLargestFreeSizeAt(std::uint32_t index) override;
    std::uint64_t GetTagUsedSizeAt(std::uint32_t index, std::uint16_t requester) override;
    std::uint64_t GetUsedSizeAt(std::uint32_t index) override;
    std::uint64_t GetTotalSizeAt(std::uint32_t index) override;
    std::uint32_t GetUsedBlockCountAt(std::uint32_t index) override;
    std::uint64_t GetPeakUsedSizeAt(std::uint32_t index) override;
    std::uint64_t ResetPeakUsedSizeAt(std::uint32_t index) override;
    void* AllocateAt(std::uint32_t index, std::uint64_t size, const SAllocTag& tag) override;
    void* AllocateZeroedAt(std::uint32_t index, std::uint64_t size, const SAllocTag& tag) override;
    void* AllocateAlignedAt(std::uint32_t index, std::uint64_t size, std::uint64_t alignment,
                            const SAllocTag& tag) override;
    void* AllocateAlignedZeroedAt(std::uint32_t index, std::uint64_t size,
                                  std::uint64_t alignment, const SAllocTag& tag) override;
    void* ReallocateAt(std::uint32_t index, void* address, std::uint64_t size,
                       const SAllocTag& tag) override;
    void* ReallocateAlignedAt(std::uint32_t index, void* address, std::uint64_t size,
                              std::uint64_t alignment, const SAllocTag& tag) override;
    void FreeAt(std::uint32_t index, void* address) override;
    std::uint64_t GetAllocationSizeAt(std::uint32_t index, const void* address) override;
    SAllocTag* GetAllocationTagAt(std::uint32_t index, const void* address) override;
    bool ContainsAt(std::uint32_t index, const void* address) override;

private:
    using PageRecord = SBitmapRecord<kPageWords>;
    using PoolRecord = SBitmapRecord<kPoolWords>;
    enum class Release { kNotTaken, kReleased, kRetired };

    jxgl::IMemoryAllocator* Backing(std::uint32_t index) const;
    // The first backing allocator that holds `address`; out of line, so the small-block
    // paths that share a function with it stay small.
    __attribute__((noinline)) jxgl::IMemoryAllocator* OwnerOf(const void* address) const;
    char* RegionBase() const { return m_base.load(std::memory_order_relaxed); }
    // A block of the class that serves `size` from the calling thread's front, else
    // TakeSmallBlock.
    void* AllocateSmallBlock(std::uint64_t size);
    // A block of class `classIndex` from the pages (a run of them for `front`); null when
    // the region has none. Kept out of line so the front's path stays small.
    __attribute__((noinline)) void* TakeSmallBlock(std::uint32_t classIndex, SSmallBlockFront* front);
    // Per class: ceil(2^32 / element size), so that (offset * it) >> 32 is offset / size
    // exactly for every offset within a page, and the elements of a page.
    struct SClassTable {
        std::uint64_t reciprocal[kClassCount];
        std::uint32_t capacity[kClassCount];
    };
    static constexpr SClassTable MakeClassTable() {
        SClassTable table{};
        for (std::uint32_t c = 0; c < kClassCount; ++c) {
            const std::uint64_t size = std::uint64_t{c + 1} * kClassStep;
            table.reciprocal[c] = ((std::uint64_t{1} << 32) + size - 1) / size;
            table.capacity[c] = static_cast<std::uint32_t>(kPageSize / size);
        }
        return table;
    }
    static constexpr SClassTable kClassTable = MakeClassTable();
    // Frees through the calling thread's front (`cached`, for blocks of its own pages or of
    // pages nobody owns) or straight to the block's page.
    void FreeSmallBlock(void* address, bool cached = true);
    // FreeSmallBlock past its common case: a free to another thread's page (whose owner is
    // `owner`), a marked block (checked against the front or the page) or a full front.
    // Kept out of line.
    __attribute__((noinline)) void FreeCheckedSmallBlock(void* address, SSmallBlockFront* front, std::uint32_t owner);
    // Takes up to `want` elements of class `classIndex` from `page` for the front numbered
    // `number` (0: a thread without a front): only from a page that front owns or nobody
    // owns (then the front owns it), or from any page with `anyOwner`; answers how many.
    std::uint32_t TakeFromPage(std::uint32_t page, std::uint32_t classIndex, std::uint32_t number, bool anyOwner,
                               std::uint32_t want, std::uint32_t* elements);
    // Up to `want` elements from the lowest page of the class with room that TakeFromPage
    // accepts; answers how many and the page in `page`.
    std::uint32_t TakeFromLowestPage(std::uint32_t classIndex, std::uint32_t number, bool anyOwner,
                                     std::uint32_t want, std::uint32_t* elements, std::uint32_t& page);
    // Makes every page the front numbered `number` owns nobody's.
    void GiveUpPages(std::uint32_t number);
    // Gives one block back to its page; the page's last block returns the page to the pool.
    void ReleaseToPage(void* address, std::uint32_t page, std::uint32_t classIndex, std::uint32_t element);
    // Gives the oldest half of one class of `front` back to the pages.
    void SpillFront(SSmallBlockFront& front, std::uint32_t classIndex);
    void ReturnFrontBlocks(SSmallBlockFront& front) override;
    std::uint64_t SmallBlockSize(const void* address) const;
    SAllocTag* RegionTag() const;
    // Reserves and takes one element of `record`; false when it is not in use, full (then
    // `bit` is cleared in `word`) or its used count is below `minimumUsed`.
    template <std::uint32_t kWords>
    static bool ClaimBitmapSlot(SBitmapRecord<kWords>& record, std::uint32_t capacity,
                                         std::atomic<std::uint32_t>& word, std::uint32_t bit,
                                         std::uint32_t minimumUsed, std::uint32_t& element);
    // Reserves and takes up to `want` elements of `record` into `elements`, answering how
    // many (0 as ClaimBitmapSlot fails).
    template <std::uint32_t kWords>
    static std::uint32_t ClaimBitmapSlots(SBitmapRecord<kWords>& record, std::uint32_t capacity,
                                          std::atomic<std::uint32_t>& word, std::uint32_t bit,
                                          std::uint32_t minimumUsed, std::uint32_t want, std::uint32_t* elements);
    // Takes up to `want` elements of class `classIndex` from `page` when it serves that class
    // and has room; answers how many.
    std::uint32_t ClaimFromPage(std::uint32_t page, std::uint32_t classIndex, std::uint32_t want,
                                std::uint32_t* elements);
    // Gives `element` back and sets `bit` in `word`; retires the record when it was the last.
    template <std::uint32_t kWords>
    static Release ReleaseBitmapSlot(SBitmapRecord<kWords>& record, std::uint32_t capacity,
                                     std::uint32_t element, std::atomic<std::uint32_t>& word,
                                     std::uint32_t bit);
    // Opens a fresh page for class `classIndex`, owned by the front numbered `number` (0:
    // nobody), and takes its first element.
    void* InitBitmapPage(std::uint32_t page, std::uint32_t classIndex, std::uint32_t number);

    void* m_sentinel = nullptr;
    std::atomic<std::uint32_t> m_status{0};
    std::atomic<std::uint32_t> m_currentIndex{kBackingCount - 1};
    std::atomic<std::uint32_t> m_savedIndex{kNoSavedIndex};
    // Set at construction and cleared at destruction only; read-only in between.
    jxgl::IMemoryAllocator* m_backing[kBackingCount] = {};
    // Null once the region is retired (or never had); relaxed: the region's address is
    // fixed for the allocator's life and orders nothing.
    std::atomic<char*> m_base{nullptr};
    // The block taken from the last backing allocator, kept apart from m_base so it is
    // returned even after the base is cleared.
    void* m_region = nullptr;
    PoolRecord m_pool;
    // Bit p of class c's bitmap: page p serves class c and may have a free element.
    std::atomic<std::uint32_t> m_classBitmaps[kClassCount][kPoolWords] = {};
    PageRecord m_pages[kPageCount];
    // Per page: bits 0-7 its class + 1 while it serves one, else 0; bits 8-31 the number of
    // the front that owns it, 0 for nobody. Written only when a page is taken from or given
    // back to the pool or changes owner, so frees read it without pulling the page record's
    // line (which every claim on the page writes).
    std::atomic<std::uint32_t> m_pageWords[kPageCount] = {};
};

/// The object system's main shared allocator: a 32 MiB region of 8192 pages.
using CSharedMemoryAllocatorLarge = CSharedMemoryAllocator<16, 16, 8, 8, 256>;
/// The small shared allocator: a 2 MiB region of 512 pages.
using CSharedMemoryAllocatorSmall = CSharedMemoryAllocator<16, 16, 8, 8, 16>;

extern template class CSharedMemoryAllocator<16, 16, 8, 8, 256>;
extern template class CSharedMemoryAllocator<16, 16, 8, 8, 16>;

} // namespace quon
