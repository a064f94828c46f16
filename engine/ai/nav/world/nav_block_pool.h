#pragma once
// NavBlockPool: fixed-size blocks from pages carved out of one caller-owned buffer. Each
// page in use serves blocks of one size; a page whose last block is freed goes back to the
// directory (the page header at the buffer's start whose bits mark the page slots in use)
// and may later serve another size. Nothing is taken from the system heap, nothing locks.
//
//   jxgl::NavBlockPool pool;
//   pool.Init(buffer, bytes, 256, 32);      // 256-byte pages, at most 32 blocks per page
//   void* point = pool.Alloc(32);
//   pool.Free(point);
//
// Page header (the directory has the same layout): next page, block size (64-bit),
// capacity, used, then ceil(capacity / 32) occupancy words; bits at and above the capacity
// are kept set. Block b of a page lies at page + H + b x block size.

#include <cstdint>

namespace jxgl {

/// Header of a page slot in use and of the directory.
struct NavPoolPage {
    NavPoolPage* next;
    uint64_t blockSize;
    uint32_t capacity;
    uint32_t used;
    uint32_t bits[1];  ///< ceil(capacity / 32) words follow
};

/// Pages needed for `count` blocks of `blockSize`: 0 when a block exceeds the page.
uint32_t NavPoolPagesFor(uint64_t blockSize, uint64_t count, uint64_t pageSize, uint32_t maxPerPage);
/// Buffer bytes for `pages` pages plus the directory header.
uint64_t NavPoolBytesFor(uint64_t pageSize, uint64_t pages);

class NavBlockPool {
public:
    NavBlockPool() = default;
    virtual ~NavBlockPool() = default;
    NavBlockPool(const NavBlockPool&) = delete;
    NavBlockPool& operator=(const NavBlockPool&) = delete;

    /// Lays the directory and the page slots over the buffer; false for no buffer or a
    /// buffer shorter than the directory header.
    bool Init(void* buffer, uint64_t length, uint64_t pageSize, uint32_t maxPerPage);
    /// A block of exactly `size` bytes (1..page size), or null when no page can serve it.
    void* Alloc(uint64_t size);
    /// Returns a block. A pointer that is not the start of a block in use is ignored.
    void Free(void* block);
    /// Returns every page to the directory; blocks still held become invalid.
    void ReleaseAll();
    /// Sum over pages in use of used blocks x block size.
    uint32_t UsedBytes() const;
    /// A raw page slot taken from the directory, outside the chain; null when none is free.
    void* AllocPage();
    /// Returns a raw page slot.
    void FreePage(void* slot);
    /// Forgets the buffer (the pool then serves nothing).
    void Reset();

    /// Page slots the directory holds.
    uint32_t PageSlotCount() const { return m_directory == nullptr ? 0 : m_directory->capacity; }
    /// Page slots in use.
    uint32_t PagesInUse() const { return m_directory == nullptr ? 0 : m_directory->used; }

private:
    static void InitPage(NavPoolPage* page, uint64_t blockSize, uint32_t capacity);
    static int32_t TakeBlock(NavPoolPage* page);
    uint8_t* SlotAddress(uint32_t slot) const { return m_pagesBase + uint64_t(slot) * (m_pageSize + m_headerBytes); }
    void ReturnSlot(NavPoolPage* page);

    NavPoolPage* m_directory = nullptr;
    uint8_t* m_pagesBase = nullptr;
    NavPoolPage* m_firstPage = nullptr;
    uint64_t m_headerBytes = 0;
    uint64_t m_pageSize = 0;
    uint32_t m_maxPerPage = 0;
};

} // namespace jxgl
