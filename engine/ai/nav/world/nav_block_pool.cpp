// The navigation block pool: page slots from a directory bit set, blocks from per-page bit
// sets. Free checks that a pointer is the start of a block in use before it touches a count.

#include "engine/ai/nav/world/nav_block_pool.h"

#include <algorithm>
#include <cstring>

namespace jxgl {

namespace nav_block_pool {
// Bytes of a page header for `capacity` blocks: ((capacity + 31) / 32 - 1) x 4 + 32, in
// wrapping unsigned arithmetic (28 for no block at all).
uint64_t HeaderBytes(uint64_t capacity) { return ((capacity + 31) / 32 - 1) * 4 + 32; }
} // namespace nav_block_pool

uint32_t NavPoolPagesFor(uint64_t blockSize, uint64_t count, uint64_t pageSize, uint32_t maxPerPage) {
    if (blockSize == 0 || blockSize > pageSize) return 0;
    const uint64_t perPage = std::min<uint64_t>(pageSize / blockSize, maxPerPage);
    if (perPage == 0) return 0;
    return static_cast<uint32_t>((count + perPage - 1) / perPage);
}

uint64_t NavPoolBytesFor(uint64_t pageSize, uint64_t pages) {
    return pageSize * pages + nav_block_pool::HeaderBytes(pages);
}

void NavBlockPool::InitPage(NavPoolPage* page, uint64_t blockSize, uint32_t capacity) {
    page->next = nullptr;
    page->used = 0;
    page->blockSize = blockSize;
    page->capacity = capacity;
    const uint32_t full = capacity / 32;
    std::memset(page->bits, 0, uint64_t(full) * 4);
    if (capacity % 32 != 0) page->bits[full] = ~((1u << (capacity % 32)) - 1u);
}

int32_t NavBlockPool::TakeBlock(NavPoolPage* page) {
    if (page->used >= page->capacity) return -1;
    const uint32_t words = (page->capacity + 31) / 32;
    for (uint32_t w = 0; w < words; ++w) {
        if (page->bits[w] == 0xFFFFFFFFu) continue;
        const uint32_t bit = static_cast<uint32_t>(__builtin_ctz(~page->bits[w]));
        page->bits[w] |= 1u << bit;
        ++page->used;
        return int32_t(w * 32 + bit);
    }
    return -1;
}

bool NavBlockPool::Init(void* buffer, uint64_t length, uint64_t pageSize, uint32_t maxPerPage) {
    Reset();
    if (buffer == nullptr || pageSize == 0) return false;
    // The directory holds pointers: start it on an 8-byte boundary, the rounding taken off
    // the length.
    const uint64_t lead = (8 - reinterpret_cast<uintptr_t>(buffer) % 8) % 8;
    if (length < lead) return false;
    buffer = static_cast<uint8_t*>(buffer) + lead;
    length -= lead;
    m_maxPerPage = maxPerPage;
    m_pageSize = pageSize;
    m_headerBytes = nav_block_pool::HeaderBytes(maxPerPage);
    const uint64_t slotBytes = pageSize + m_headerBytes;
    uint64_t pages = length / slotBytes;
    const uint64_t dirBytes = nav_block_pool::HeaderBytes(pages);
    if (length < dirBytes) return false;
    auto* base = static_cast<uint8_t*>(buffer);
    uint64_t start = reinterpret_cast<uintptr_t>(base + dirBytes);
    const uint64_t aligned = (start + 15) & ~uint64_t(15);
    const uint64_t rounding = aligned - start;
    uint64_t remaining = length - dirBytes - std::min(rounding, length - dirBytes);
    if (pages > 0 && pages * slotBytes > remaining) {
        const uint64_t excess = pages * slotBytes - remaining;
        pages -= std::min(pages, (excess + slotBytes - 1) / slotBytes);
    }
    m_directory = reinterpret_cast<NavPoolPage*>(base);
    m_pagesBase = base + dirBytes + rounding;
    InitPage(m_directory, slotBytes, static_cast<uint32_t>(pages));
    return true;
}

void NavBlockPool::Reset() {
    m_directory = nullptr;
    m_pagesBase = nullptr;
    m_firstPage = nullptr;
}

void* NavBlockPool::AllocPage() {
    if (m_directory == nullptr) return nullptr;
    const int32_t slot = TakeBlock(m_directory);
    return slot < 0 ? nullptr : SlotAddress(uint32_t(slot));
}

void NavBlockPool::FreePage(void* slot) {
    if (m_directory == nullptr || slot == nullptr) return;
    const auto* p = static_cast<uint8_t*>(slot);
    const uint64_t slotBytes = m_pageSize + m_headerBytes;
    if (p < m_pagesBase) return;
    const uint64_t offset = uint64_t(p - m_pagesBase);
    if (offset % slotBytes != 0 || offset / slotBytes >= m_directory->capacity) return;
    const uint32_t index = uint32_t(offset / slotBytes);
    uint32_t& word = m_directory->bits[index / 32];
    const uint32_t bit = 1u << (index % 32);
    if ((word & bit) == 0) return;
    word &= ~bit;
    --m_directory->used;
}

void NavBlockPool::ReturnSlot(NavPoolPage* page) { FreePage(page); }

void* NavBlockPool::Alloc(uint64_t size) {
    if (size == 0 || size > m_pageSize || m_directory == nullptr) return nullptr;
    NavPoolPage* page = m_firstPage;
    NavPoolPage* last = nullptr;
    for (; page != nullptr; last = page, page = page->next)
        if (page->blockSize == size && page->used != page->capacity) break;
    if (page == nullptr) {
        void* slot = AllocPage();
        if (slot == nullptr) return nullptr;
        page = static_cast<NavPoolPage*>(slot);
        InitPage(page, size, static_cast<uint32_t>(std::min<uint64_t>(m_pageSize / size, m_maxPerPage)));
        if (last == nullptr)
            m_firstPage = page;
        else
            last->next = page;
    }
    const int32_t index = TakeBlock(page);
    if (index < 0) return nullptr;
    return reinterpret_cast<uint8_t*>(page) + m_headerBytes + uint64_t(index) * size;
}

void NavBlockPool::Free(void* block) {
    if (block == nullptr) return;
    const auto* p = static_cast<uint8_t*>(block);
    NavPoolPage* previous = nullptr;
    for (NavPoolPage* page = m_firstPage; page != nullptr; previous = page, page = page->next) {
        const uint8_t* first = reinterpret_cast<uint8_t*>(page) + m_headerBytes;
        if (p < first || p >= first + m_pageSize) continue;
        const uint64_t offset = uint64_t(p - first);
        // Only the start of a block in use may be freed; anything else would corrupt the count.
        if (offset % page->blockSize != 0) return;
        const uint64_t index = offset / page->blockSize;
        if (index >= page->capacity) return;
        uint32_t& word = page->bits[index / 32];
        const uint32_t bit = 1u << (index % 32);
        if ((word & bit) == 0) return;
        word &= ~bit;
        if (--page->used == 0) {
            if (previous == nullptr)
                m_firstPage = page->next;
            else
                previous->next = page->next;
            ReturnSlot(page);
        }
        return;
    }
}

void NavBlockPool::ReleaseAll() {
    for (NavPoolPage* page = m_firstPage; page != nullptr;) {
        NavPoolPage* next = page->next;
        ReturnSlot(page);
        page = next;
    }
    m_firstPage = nullptr;
}

uint32_t NavBlockPool::UsedBytes() const {
    uint64_t total = 0;
    for (const NavPoolPage* page = m_firstPage; page != nullptr; page = page->next) total += page->used * page->blockSize;
    return static_cast<uint32_t>(total);
}

} // namespace jxgl
