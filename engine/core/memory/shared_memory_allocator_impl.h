#pragma once
// Template body of quon::CSharedMemoryAllocator. Only shared_memory_allocator.cpp includes
// it, to instantiate the two variants the engine uses; include it elsewhere only to build a
// variant of your own.
//
// Memory orders, in one place:
// - Element bits: taking an element is an acq_rel compare-and-swap and giving it back a
//   release one, so whatever the previous owner wrote into a block happens before the next
//   owner receives it.
// - Used counts: acq_rel read-modify-writes, so a claimant that reserves a place freed by a
//   release also sees that release's cleared element bit.
// - Retiring: a claimant raises the record's user count and then reads its closed bit; the
//   retiring thread sets the closed bit and then reads the user count. Both are sequentially
//   consistent, so at least one of them sees the other: either the claimant backs off or the
//   retiring thread waits for it.
// - Element size, tail bits and class bits of a fresh page are written before the page is
//   opened (a sequentially consistent clear of the closed bit) and read after seeing it open.
// - Page words (class and owner): relaxed. The owner only steers which thread takes from a
//   page and where a free goes; every element still changes hands through its bit, so a
//   stale owner costs locality, never a block.

#include "engine/core/memory/shared_memory_allocator.h"

#include "engine/core/base/bit_lock.h"
#include "platform/base/log.h"

#include <bit>
#include <cstring>

namespace quon {

#define QUON_SMA_TEMPLATE                                                                     \
    template <std::uint32_t kBackingCount, std::uint32_t kClassStep, std::uint32_t kClassCount, \
              std::uint32_t kPageWords, std::uint32_t kPoolWords>
#define QUON_SMA CSharedMemoryAllocator<kBackingCount, kClassStep, kClassCount, kPageWords, kPoolWords>

namespace shared_memory_allocator_detail {

/// The highest clear bit of a word that has one.
inline std::uint32_t HighestClearBit(std::uint32_t value) {
    return 31u - static_cast<std::uint32_t>(std::countl_zero(~value));
}

/// Bits from `count % 32` up of the last bitmap word of a record with `count` elements.
inline std::uint32_t TailBits(std::uint32_t count) {
    return (count % 32 == 0) ? 0u : (~0u << (count % 32));
}

/// The word a block in a thread front carries at its start (mixed with its address), so a
/// second free of it is caught without searching the front on every free.
constexpr std::uint64_t kFrontMark = 0x6A09E667F3BCC909ull;

inline std::uint64_t FrontMarkOf(const void* block) {
    return kFrontMark ^ static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block));
}

inline void SetFrontMark(void* block, std::uint64_t value) { std::memcpy(block, &value, sizeof(value)); }

inline bool HasFrontMark(const void* block) {
    std::uint64_t value = 0;
    std::memcpy(&value, block, sizeof(value));
    return value == FrontMarkOf(block);
}

/// The word a block given back to its page carries at its start, so a free of it that comes
/// later is checked against the page's bitmap without reading that bitmap on every free.
constexpr std::uint64_t kPageMark = 0xBB67AE8584CAA73Bull;

inline std::uint64_t PageMarkOf(const void* block) {
    return kPageMark ^ static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block));
}

/// A page word: the page's class + 1 in bits 0-7, its owner's front number above.
inline std::uint32_t PageWord(std::uint32_t classIndex, std::uint32_t number) {
    return (number << 8) | (classIndex + 1);
}

inline std::uint64_t MarkWord(const void* block) {
    std::uint64_t value = 0;
    std::memcpy(&value, block, sizeof(value));
    return value;
}

} // namespace shared_memory_allocator_detail

QUON_SMA_TEMPLATE
QUON_SMA::CSharedMemoryAllocator(jxgl::IMemoryAllocator* const* backing) {
    if (backing != nullptr) {
        for (std::uint32_t i = 0; i < kBackingCount; ++i) m_backing[i] = backing[i];
    }
    jxgl::IMemoryAllocator* supplier = m_backing[kBackingCount - 1];
    void* region = nullptr;
    if (supplier != nullptr) {
        region = supplier->AllocateAligned(kRegionSize, 16, SAllocTag{kRequester, 0, nullptr});
    }
    if (region == nullptr) {
        // Without a region the allocator stays usable: the pool stays closed and empty, so
        // every request, small ones included, goes to a backing allocator.
        platform::Log(platform::LogLevel::Warning,
                      supplier == nullptr
                          ? "shared allocator: no backing allocator supplies the small-block "
                            "region; small requests go to the backing allocators"
                          : "shared allocator: the backing allocator cannot supply the small-block "
                            "region; small requests go to the backing allocators");
        return;
    }
    m_region = region;
    m_base.store(static_cast<char*>(region), std::memory_order_relaxed);

    m_pool.elementSize.store(1, std::memory_order_relaxed);
    m_status.store(kPoolHasRoom, std::memory_order_relaxed);
    std::uint32_t page = 0;
    ClaimBitmapSlot(m_pool, kPageCount, m_status, kPoolHasRoom, 0, page);
    m_pool.state.fetch_and(~PoolRecord::kClosed);
    // The sentinel keeps the pool's used count above 0 for the allocator's whole life.
    m_sentinel = InitBitmapPage(page, 0, 0);
}

QUON_SMA_TEMPLATE
QUON_SMA::~CSharedMemoryAllocator() {
    // This thread's cached blocks go back to their pages; other threads' are dropped with
    // the region.
    FlushThreadFront();
    DetachAllFronts();
    if (m_sentinel != nullptr) FreeSmallBlock(m_sentinel, false);
    m_sentinel = nullptr;
    jxgl::IMemoryAllocator* supplier = m_backing[kBackingCount - 1];
    for (jxgl::IMemoryAllocator*& backing : m_backing) backing = nullptr;
    if (m_region != nullptr && supplier != nullptr) supplier->Free(m_region);
    m_region = nullptr;
}

// --- backing allocators -------------------------------------------------------------------

QUON_SMA_TEMPLATE
jxgl::IMemoryAllocator* QUON_SMA::Backing(std::uint32_t index) const {
    // An index past the table names an absent backing allocator.
    return index < kBackingCount ? m_backing[index] : nullptr;
}

QUON_SMA_TEMPLATE
jxgl::IMemoryAllocator* QUON_SMA::OwnerOf(const void* address) const {
    for (jxgl::IMemoryAllocator* backing : m_backing) {
        if (backing != nullptr && backing->Contains(address)) return backing;
    }
    return nullptr;
}

QUON_SMA_TEMPLATE
std::uint64_t QUON_SMA::GetLargestFreeSizeAt(std::uint32_t index) {
    jxgl::IMemoryAllocator* backing = Backing(index);
    return backing != nullptr ? backing->GetLargestFreeSize() : 0;
}

QUON_SMA_TEMPLATE
std::uint64_t QUON_SMA::GetTagUsedSizeAt(std::uint32_t index, std::uint16_t requester) {
    jxgl::IMemoryAllocator* backing = Backing(index);
    return backing != nullptr ? backing->GetUsedSizeByTag(requester) : 0;
}

QUON_SMA_TEMPLATE
std::uint64_t QUON_SMA::GetUsedSizeAt(std::uint32_t index) {
    jxgl::IMemoryAllocator* backing = Backing(index);
    return backing != nullptr ? backing->GetUsedSize() : 0;
}

QUON_SMA_TEMPLATE
std::uint64_t QUON_SMA::GetTotalSizeAt(std::uint32_t index) {
    jxgl::IMemoryAllocator* backing = Backing(index);
    return backing != nullptr ? backing->GetHeapSize() : 0;
}

QUON_SMA_TEMPLATE
std::uint32_t QUON_SMA::GetUsedBlockCountAt(std::uint32_t index) {
    jxgl::IMemoryAllocator* backing = Backing(index);
    return backing != nullptr ? backing->GetUsedBlockCount() : 0xFFFFFFFFu;
}

QUON_SMA_TEMPLATE
std::uint64_t QUON_SMA::GetPeakUsedSizeAt(std::uint32_t index) {
    jxgl::IMemoryAllocator* backing = Backing(index);
    return backing != nullptr ? backing->GetPeakUsedSize() : 0;
}

QUON_SMA_TEMPLATE
std::uint64_t QUON_SMA::ResetPeakUsedSizeAt(std::uint32_t index) {
    jxgl::IMemoryAllocator* backing = Backing(index);
    return backing != nullptr ? backing->ResetPeakUsedSize() : 0;
}

QUON_SMA_TEMPLATE
bool QUON_SMA::ContainsAt(std::uint32_t index, const void* address) {
    jxgl::IMemoryAllocator* backing = Backing(index);
    return backing != nullptr && backing->Contains(address);
}

// --- the current backing index ------------------------------------------------------------
// The saved index doubles as the lock of a push: kNoSavedIndex is unlocked. Taking it is an
// acquire exchange and giving it back (the pop) a release store, so a pop's restored current
// index is seen by the next pusher. The current index itself publishes nothing: relaxed.

QUON_SMA_TEMPLATE
void QUON_SMA::PushAllocatorIndex(std::uint32_t index) {
    if (index >= kBackingCount) {
        // Refused as a change, yet still saved as a push so the caller's pop stays paired.
        platform::Log(platform::LogLevel::Warning,
                      "shared allocator: backing index out of range refused; index unchanged");
    }
    // Take the push first and read the current index only then: a pop that has just ended
    // restored it before releasing the push.
    std::uint32_t tries = 0;
    for (;;) {
        std::uint32_t expected = kNoSavedIndex;
        if (m_savedIndex.compare_exchange_weak(expected, kPushInProgress, std::memory_order_acquire,
                                               std::memory_order_relaxed)) {
            break;
        }
        SpinBackOff(tries);
    }
    m_savedIndex.store(m_currentIndex.load(std::memory_order_relaxed), std::memory_order_relaxed);
    if (index < kBackingCount) m_currentIndex.store(index, std::memory_order_relaxed);
}

QUON_SMA_TEMPLATE
std::uint32_t QUON_SMA::PopAllocatorIndex() {
    const std::uint32_t saved = m_savedIndex.load(std::memory_order_relaxed);
    if (saved >= kBackingCount) {  // nothing saved, or another thread's push still under way
        platform::Log(platform::LogLevel::Warning,
                      "shared allocator: backing index pop without a push refused");
        return m_currentIndex.load(std::memory_order_relaxed);
    }
    m_currentIndex.store(saved, std::memory_order_relaxed);
    m_savedIndex.store(kNoSavedIndex, std::memory_order_release);
    return saved;
}

QUON_SMA_TEMPLATE
std::uint32_t QUON_SMA::SetAllocatorIndex(std::uint32_t index) {
    PushAllocatorIndex(index);
    return m_savedIndex.exchange(kNoSavedIndex, std::memory_order_release);
}

QUON_SMA_TEMPLATE
std::uint32_t QUON_SMA::GetAllocatorIndex() {
    return m_currentIndex.load(std::memory_order_relaxed);
}

// --- the inherited operations: the backing allocator at the current index ----------------

QUON_SMA_TEMPLATE
std::uint64_t QUON_SMA::GetLargestFreeSize() { return GetLargestFreeSizeAt(GetAllocatorIndex()); }

QUON_SMA_TEMPLATE
std::uint64_t QUON_SMA::GetUsedSizeByTag(std::uint16_t requester) {
    return GetTagUsedSizeAt(GetAllocatorIndex(), requester);
}

QUON_SMA_TEMPLATE
std::uint64_t QUON_SMA::GetUsedSize() { return GetUsedSizeAt(GetAllocatorIndex()); }

QUON_SMA_TEMPLATE
std::uint64_t QUON_SMA::GetHeapSize() { return GetTotalSizeAt(GetAllocatorIndex()); }

QUON_SMA_TEMPLATE
std::uint32_t QUON_SMA::GetUsedBlockCount() { return GetUsedBlockCountAt(GetAllocatorIndex()); }

QUON_SMA_TEMPLATE
std::uint64_t QUON_SMA::GetPeakUsedSize() { return GetPeakUsedSizeAt(GetAllocatorIndex()); }

QUON_SMA_TEMPLATE
std::uint64_t QUON_SMA::ResetPeakUsedSize() { return ResetPeakUsedSizeAt(GetAllocatorIndex()); }

QUON_SMA_TEMPLATE
void* QUON_SMA::Allocate(std::uint64_t size, const SAllocTag& tag) {
    return AllocateAt(GetAllocatorIndex(), size, tag);
}

QUON_SMA_TEMPLATE
void* QUON_SMA::AllocateAligned(std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) {
    return AllocateAlignedAt(GetAllocatorIndex(), size, alignment, tag);
}

QUON_SMA_TEMPLATE
void* QUON_SMA::Reallocate(void* address, std::uint64_t size, const SAllocTag& tag) {
    if (address == nullptr) return Allocate(size, tag);
    if (!IsSmallBlock(address)) {
        jxgl::IMemoryAllocator* owner = OwnerOf(address);
        return (owner != nullptr && size < kSizeLimit) ? owner->Reallocate(address, size, tag)
                                                       : nullptr;
    }
    const std::uint64_t oldSize = SmallBlockSize(address);
    if (oldSize >= size) return address;
    void* moved = Allocate(size, SAllocTag{48, 0, nullptr});
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, address, oldSize);
    Free(address);
    return moved;
}

QUON_SMA_TEMPLATE
void* QUON_SMA::ReallocateAligned(void* address, std::uint64_t size, std::uint64_t alignment,
                                  const SAllocTag& tag) {
    if (address == nullptr) return AllocateAligned(size, alignment, tag);
    if (!IsSmallBlock(address)) {
        jxgl::IMemoryAllocator* owner = OwnerOf(address);
        return (owner != nullptr && size < kSizeLimit)
                   ? owner->ReallocateAligned(address, size, alignment, tag)
                   : nullptr;
    }
    const std::uint64_t oldSize = SmallBlockSize(address);
    if (oldSize >= size) return address;
    void* moved = AllocateAligned(size, alignment, tag);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, address, oldSize);
    Free(address);
    return moved;
}

QUON_SMA_TEMPLATE
void QUON_SMA::Free(void* address) {
    if (address == nullptr) return;
    if (IsSmallBlock(address)) {
        FreeSmallBlock(address);
        return;
    }
    // A pointer no backing allocator owns is ignored.
    if (jxgl::IMemoryAllocator* owner = OwnerOf(address)) owner->Free(address);
}

QUON_SMA_TEMPLATE
std::uint64_t QUON_SMA::GetBlockSize(const void* address) {
    if (IsSmallBlock(address)) return SmallBlockSize(address);
    jxgl::IMemoryAllocator* owner = OwnerOf(address);
    return owner != nullptr ? owner->GetBlockSize(address) : 0;
}

QUON_SMA_TEMPLATE
SAllocTag* QUON_SMA::GetBlockTag(const void* address) {
    if (IsSmallBlock(address)) return RegionTag();
    jxgl::IMemoryAllocator* owner = OwnerOf(address);
    return owner != nullptr ? owner->GetBlockTag(address) : nullptr;
}

// --- the ...At operations -----------------------------------------------------------------

QUON_SMA_TEMPLATE
void* QUON_SMA::AllocateAt(std::uint32_t index, std::uint64_t size, const SAllocTag& tag) {
    if (size <= kLargestSmallBlock) {
        if (void* block = AllocateSmallBlock(size)) return block;
    }
    jxgl::IMemoryAllocator* backing = Backing(index);
    return (size < kSizeLimit && backing != nullptr) ? backing->Allocate(size, tag) : nullptr;
}

QUON_SMA_TEMPLATE
void* QUON_SMA::AllocateZeroedAt(std::uint32_t index, std::uint64_t size, const SAllocTag& tag) {
    void* block = AllocateAt(index, size, tag);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

QUON_SMA_TEMPLATE
void* QUON_SMA::AllocateAlignedAt(std::uint32_t index, std::uint64_t size, std::uint64_t alignment,
                                  const SAllocTag& tag) {
    // Every small block and every backing block is at least 16-byte aligned.
    if (alignment <= 16) return AllocateAt(index, size, tag);
    jxgl::IMemoryAllocator* backing = Backing(index);
    return (size < kSizeLimit && backing != nullptr) ? backing->AllocateAligned(size, alignment, tag)
                                                     : nullptr;
}

QUON_SMA_TEMPLATE
void* QUON_SMA::AllocateAlignedZeroedAt(std::uint32_t index, std::uint64_t size,
                                        std::uint64_t alignment, const SAllocTag& tag) {
    void* block = AllocateAlignedAt(index, size, alignment, tag);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

QUON_SMA_TEMPLATE
void* QUON_SMA::ReallocateAt(std::uint32_t index, void* address, std::uint64_t size,
                             const SAllocTag& tag) {
    if (address == nullptr) return AllocateAt(index, size, tag);
    if (!IsSmallBlock(address)) {
        jxgl::IMemoryAllocator* backing = Backing(index);
        return (backing != nullptr && size < kSizeLimit) ? backing->Reallocate(address, size, tag)
                                                         : nullptr;
    }
    const std::uint64_t oldSize = SmallBlockSize(address);
    if (oldSize >= size) return address;
    void* moved = AllocateAt(index, size, tag);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, address, oldSize);
    FreeAt(index, address);
    return moved;
}

QUON_SMA_TEMPLATE
void* QUON_SMA::ReallocateAlignedAt(std::uint32_t index, void* address, std::uint64_t size,
                                    std::uint64_t alignment, const SAllocTag& tag) {
    if (address == nullptr) return AllocateAlignedAt(index, size, alignment, tag);
    if (!IsSmallBlock(address)) {
        jxgl::IMemoryAllocator* backing = Backing(index);
        return (backing != nullptr && size < kSizeLimit)
                   ? backing->ReallocateAligned(address, size, alignment, tag)
                   : nullptr;
    }
    const std::uint64_t oldSize = SmallBlockSize(address);
    if (oldSize >= size) return address;
    void* moved = AllocateAlignedAt(index, size, alignment, tag);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, address, oldSize);
    FreeAt(index, address);
    return moved;
}

QUON_SMA_TEMPLATE
void QUON_SMA::FreeAt(std::uint32_t index, void* address) {
    if (address == nullptr) return;
    if (IsSmallBlock(address)) {
        FreeSmallBlock(address);
        return;
    }
    if (jxgl::IMemoryAllocator* backing = Backing(index)) backing->Free(address);
}

QUON_SMA_TEMPLATE
std::uint64_t QUON_SMA::GetAllocationSizeAt(std::uint32_t index, const void* address) {
    if (IsSmallBlock(address)) return SmallBlockSize(address);
    jxgl::IMemoryAllocator* backing = Backing(index);
    return (backing != nullptr && backing->Contains(address)) ? backing->GetBlockSize(address) : 0;
}

QUON_SMA_TEMPLATE
SAllocTag* QUON_SMA::GetAllocationTagAt(std::uint32_t index, const void* address) {
    if (IsSmallBlock(address)) return RegionTag();
    jxgl::IMemoryAllocator* backing = Backing(index);
    return (backing != nullptr && backing->Contains(address)) ? backing->GetBlockTag(address)
                                                              : nullptr;
}

// --- the small-block region ---------------------------------------------------------------

QUON_SMA_TEMPLATE
std::uint32_t QUON_SMA::GetUsedPageCount() {
    return m_pool.used.load(std::memory_order_relaxed);
}

QUON_SMA_TEMPLATE
bool QUON_SMA::IsSmallBlock(const void* address) {
    const char* base = RegionBase();
    if (base == nullptr || address == nullptr) return false;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto start = reinterpret_cast<std::uintptr_t>(base);
    return at >= start && at - start < kRegionSize;
}

QUON_SMA_TEMPLATE
std::uint64_t QUON_SMA::SmallBlockSize(const void* address) const {
    const std::uint64_t offset = static_cast<const char*>(address) - RegionBase();
    return m_pages[offset / kPageSize].elementSize.load(std::memory_order_relaxed);
}

QUON_SMA_TEMPLATE
SAllocTag* QUON_SMA::RegionTag() const {
    jxgl::IMemoryAllocator* supplier = m_backing[kBackingCount - 1];
    return (supplier != nullptr && m_region != nullptr) ? supplier->GetBlockTag(m_region) : nullptr;
}

QUON_SMA_TEMPLATE
template <std::uint32_t kWords>
bool QUON_SMA::ClaimBitmapSlot(SBitmapRecord<kWords>& record, std::uint32_t capacity,
                               std::atomic<std::uint32_t>& word, std::uint32_t bit,
                               std::uint32_t minimumUsed, std::uint32_t& element) {
    return ClaimBitmapSlots(record, capacity, word, bit, minimumUsed, 1, &element) == 1;
}

QUON_SMA_TEMPLATE
template <std::uint32_t kWords>
std::uint32_t QUON_SMA::ClaimBitmapSlots(SBitmapRecord<kWords>& record, std::uint32_t capacity,
                                         std::atomic<std::uint32_t>& word, std::uint32_t bit,
                                         std::uint32_t minimumUsed, std::uint32_t want,
                                         std::uint32_t* elements) {
    if (want == 0 || record.elementSize.load(std::memory_order_relaxed) == 0) return 0;

    std::uint32_t used = record.used.load(std::memory_order_relaxed);
    std::uint32_t count = 0;
    for (;;) {
        if (used < minimumUsed) return 0;  // being retired: no new elements
        if (used >= capacity) {
            word.fetch_and(~bit, std::memory_order_relaxed);  // full: no room to advertise
            return 0;
        }
        count = capacity - used < want ? capacity - used : want;
        if (record.used.compare_exchange_weak(used, used + count, std::memory_order_acq_rel,
                                              std::memory_order_relaxed)) {
            break;
        }
    }

    // The reservation guarantees `count` clear bits at every moment, but ones freed behind
    // the walk while later ones were taken make a walk come up short: walk again until it
    // has them all. Each exchange takes as many of a word's clear bits as are still wanted,
    // highest first.
    const std::uint32_t words = (capacity + 31) / 32;
    std::uint32_t got = 0;
    std::uint32_t tries = 0;
    for (;;) {
        for (std::uint32_t w = 0; w < words && got < count; ++w) {
            std::uint32_t value = record.bitmap[w].load(std::memory_order_relaxed);
            while (value != ~0u && got < count) {
                std::uint32_t clear = ~value;
                std::uint32_t take = 0;
                for (std::uint32_t n = got; clear != 0 && n < count; ++n) {
                    const std::uint32_t b = 31u - static_cast<std::uint32_t>(std::countl_zero(clear));
                    take |= 1u << b;
                    clear &= ~(1u << b);
                }
                if (record.bitmap[w].compare_exchange_weak(value, value | take, std::memory_order_acq_rel,
                                                           std::memory_order_relaxed)) {
                    while (take != 0) {
                        const std::uint32_t b = 31u - static_cast<std::uint32_t>(std::countl_zero(take));
                        elements[got++] = w * 32 + b;
                        take &= ~(1u << b);
                    }
                    break;  // the word had no more clear bits than were taken
                }
            }
        }
        if (got == count) return count;
        SpinBackOff(tries);
    }
}

QUON_SMA_TEMPLATE
template <std::uint32_t kWords>
typename QUON_SMA::Release QUON_SMA::ReleaseBitmapSlot(SBitmapRecord<kWords>& record,
                                                       std::uint32_t capacity,
                                                       std::uint32_t element,
                                                       std::atomic<std::uint32_t>& word,
                                                       std::uint32_t bit) {
    std::atomic<std::uint32_t>& bits = record.bitmap[element / 32];
    const std::uint32_t mask = 1u << (element % 32);
    std::uint32_t value = bits.load(std::memory_order_relaxed);
    do {
        if ((value & mask) == 0) return Release::kNotTaken;
    } while (!bits.compare_exchange_weak(value, value & ~mask, std::memory_order_release,
                                         std::memory_order_relaxed));
    // The record has room again. Most frees find the bit set already: reading first keeps
    // them from writing the word every other thread scans.
    if ((word.load(std::memory_order_relaxed) & bit) == 0) word.fetch_or(bit, std::memory_order_relaxed);

    if (record.used.fetch_sub(1, std::memory_order_acq_rel) != 1) return Release::kReleased;

    // The last element: close the record and wait for the threads looking at it to leave.
    record.state.fetch_or(SBitmapRecord<kWords>::kClosed);
    std::uint32_t tries = 0;
    while (record.users.load() != 0) SpinBackOff(tries);
    word.fetch_and(~bit, std::memory_order_relaxed);
    const std::uint32_t tail = shared_memory_allocator_detail::TailBits(capacity);
    if (tail != 0) record.bitmap[capacity / 32].fetch_and(~tail, std::memory_order_relaxed);
    record.elementSize.store(0, std::memory_order_relaxed);
    return Release::kRetired;
}

QUON_SMA_TEMPLATE
void* QUON_SMA::InitBitmapPage(std::uint32_t page, std::uint32_t classIndex, std::uint32_t number) {
    PageRecord& record = m_pages[page];
    const std::uint32_t size = (classIndex + 1) * kClassStep;
    const std::uint32_t capacity = static_cast<std::uint32_t>(kPageSize / size);
    record.elementSize.store(size, std::memory_order_relaxed);
    m_pageWords[page].store(shared_memory_allocator_detail::PageWord(classIndex, number), std::memory_order_relaxed);
    const std::uint32_t tail = shared_memory_allocator_detail::TailBits(capacity);
    if (tail != 0) record.bitmap[capacity / 32].fetch_or(tail, std::memory_order_relaxed);
    std::atomic<std::uint32_t>& word = m_classBitmaps[classIndex][page / 32];
    const std::uint32_t bit = 1u << (page % 32);
    word.fetch_or(bit, std::memory_order_relaxed);
    std::uint32_t element = 0;
    ClaimBitmapSlot(record, capacity, word, bit, 0, element);  // an empty page always has room
    // Opened only now: until its first element is taken, a page with a used count of 0
    // would look like one being retired.
    record.state.fetch_and(~PageRecord::kClosed);
    char* block = RegionBase() + page * kPageSize + element * size;
    shared_memory_allocator_detail::SetFrontMark(block, 0);
    return block;
}

QUON_SMA_TEMPLATE
std::uint32_t QUON_SMA::ClaimFromPage(std::uint32_t page, std::uint32_t classIndex, std::uint32_t want,
                                      std::uint32_t* elements) {
    const std::uint32_t elementSize = (classIndex + 1) * kClassStep;
    PageRecord& record = m_pages[page];
    std::uint32_t count = 0;
    record.users.fetch_add(1);
    // The size check refuses a page that was retired and given to another class between
    // the caller's look at it and the user count going up.
    if ((record.state.load() & PageRecord::kClosed) == 0 &&
        record.elementSize.load(std::memory_order_relaxed) == elementSize) {
        count = ClaimBitmapSlots(record, kClassTable.capacity[classIndex], m_classBitmaps[classIndex][page / 32],
                                 1u << (page % 32), 1, want, elements);
    }
    record.users.fetch_sub(1, std::memory_order_release);
    return count;
}

QUON_SMA_TEMPLATE
std::uint32_t QUON_SMA::TakeFromPage(std::uint32_t page, std::uint32_t classIndex, std::uint32_t number,
                                     bool anyOwner, std::uint32_t want, std::uint32_t* elements) {
    std::uint32_t word = m_pageWords[page].load(std::memory_order_relaxed);
    for (;;) {
        if ((word & 0xFFu) != classIndex + 1) return 0;
        const std::uint32_t owner = word >> 8;
        if (owner == number || anyOwner) break;
        if (owner != 0) return 0;  // another thread's page
        // Nobody's page: it becomes this front's.
        if (m_pageWords[page].compare_exchange_weak(word, shared_memory_allocator_detail::PageWord(classIndex, number),
                                                    std::memory_order_relaxed, std::memory_order_relaxed)) {
            break;
        }
    }
    return ClaimFromPage(page, classIndex, want, elements);
}

QUON_SMA_TEMPLATE
std::uint32_t QUON_SMA::TakeFromLowestPage(std::uint32_t classIndex, std::uint32_t number, bool anyOwner,
                                           std::uint32_t want, std::uint32_t* elements, std::uint32_t& page) {
    for (std::uint32_t w = 0; w < kPoolWords; ++w) {
        // Each page of the word is asked once: one that is full, closed or another thread's
        // is passed over (a full one has cleared its bit meanwhile).
        std::uint32_t pages = m_classBitmaps[classIndex][w].load(std::memory_order_relaxed);
        while (pages != 0) {
            const std::uint32_t bit = static_cast<std::uint32_t>(std::countr_zero(pages));
            pages &= pages - 1;
            page = w * 32 + bit;
            if (const std::uint32_t count = TakeFromPage(page, classIndex, number, anyOwner, want, elements)) {
                return count;
            }
        }
    }
    return 0;
}

QUON_SMA_TEMPLATE
void QUON_SMA::GiveUpPages(std::uint32_t number) {
    if (m_region == nullptr) return;
    for (std::atomic<std::uint32_t>& at : m_pageWords) {
        std::uint32_t word = at.load(std::memory_order_relaxed);
        while ((word >> 8) == number &&
               !at.compare_exchange_weak(word, word & 0xFFu, std::memory_order_relaxed, std::memory_order_relaxed)) {
        }
    }
}

QUON_SMA_TEMPLATE
void* QUON_SMA::AllocateSmallBlock(std::uint64_t size) {
    const std::uint32_t classIndex =
        size <= kClassStep ? 0 : static_cast<std::uint32_t>((size - kClassStep - 1) / kClassStep + 1);
    SSmallBlockFront* front = ThreadFront();
    if (front != nullptr) {
        std::uint32_t& count = front->count[classIndex];
        if (count != 0) {
            void* block = front->blocks[classIndex][--count];
            shared_memory_allocator_detail::SetFrontMark(block, 0);
            return block;
        }
    }
    return TakeSmallBlock(classIndex, front);
}

QUON_SMA_TEMPLATE
void* QUON_SMA::TakeSmallBlock(std::uint32_t classIndex, SSmallBlockFront* front) {
    const std::uint32_t elementSize = (classIndex + 1) * kClassStep;
    // A thread with a front takes a run of elements at once from a page of its own: first
    // the page it took its last run from, then its lowest page with room (or nobody's, which
    // becomes its own). Its blocks then lie together on pages no other thread takes from,
    // away from the lines other threads write, and the page record is touched once per run.
    // A thread without a front keeps nothing and takes a single element from any page.
    const std::uint32_t number = front != nullptr ? front->number : 0;
    const bool anyOwner = front == nullptr;
    const std::uint32_t want = front != nullptr ? SSmallBlockFront::kRefillRun : 1;
    std::uint32_t elements[SSmallBlockFront::kRefillRun];
    std::uint32_t page = 0;
    std::uint32_t count = 0;
    if (front != nullptr && front->homePage[classIndex] != 0) {
        page = front->homePage[classIndex] - 1;
        count = TakeFromPage(page, classIndex, number, false, want, elements);
    }
    if (count == 0) count = TakeFromLowestPage(classIndex, number, anyOwner, want, elements, page);

    char* block = nullptr;
    if (count == 0) {
        // No page of the class has room: take a fresh page from the pool.
        bool taken = false;
        m_pool.users.fetch_add(1);
        if ((m_pool.state.load() & PoolRecord::kClosed) == 0) {
            taken = ClaimBitmapSlot(m_pool, kPageCount, m_status, kPoolHasRoom, 1, page);
        }
        m_pool.users.fetch_sub(1, std::memory_order_release);
        if (taken) {
            block = static_cast<char*>(InitBitmapPage(page, classIndex, number));
            count = 1 + (front != nullptr ? ClaimFromPage(page, classIndex, want - 1, elements + 1) : 0);
        } else {
            // The pool is empty (or the region was never had): another thread's page with room
            // serves one element before the request goes to a backing allocator.
            if (!anyOwner) count = TakeFromLowestPage(classIndex, number, true, 1, elements, page);
            if (count == 0) return nullptr;
        }
    }
    if (block == nullptr) {
        block = RegionBase() + page * kPageSize + elements[0] * elementSize;
        shared_memory_allocator_detail::SetFrontMark(block, 0);  // no stale page mark
    }
    if (front != nullptr) {
        front->homePage[classIndex] = page + 1;
        // The rest of the run waits in the front, the next element to hand out last.
        for (std::uint32_t i = count; i-- > 1;) {
            void* extra = RegionBase() + page * kPageSize + elements[i] * elementSize;
            shared_memory_allocator_detail::SetFrontMark(extra, shared_memory_allocator_detail::FrontMarkOf(extra));
            front->blocks[classIndex][front->count[classIndex]++] = extra;
        }
    }
    return block;
}

QUON_SMA_TEMPLATE
void QUON_SMA::FreeSmallBlock(void* address, bool cached) {
    const std::uint64_t offset = static_cast<char*>(address) - RegionBase();
    const std::uint32_t page = static_cast<std::uint32_t>(offset / kPageSize);
    // The page's class from the class table, which changes only when a page is taken from
    // or given back to the pool: the page record itself is written by every claim on the
    // page, and reading it here would pull its line from the threads that claim.
    const std::uint32_t pageWord = m_pageWords[page].load(std::memory_order_relaxed);
    const std::uint32_t pageClass = pageWord & 0xFFu;
    const std::uint32_t inPage = static_cast<std::uint32_t>(offset % kPageSize);
    const std::uint32_t classIndex = pageClass - 1;
    const std::uint32_t size = pageClass * kClassStep;
    // The element number by a multiply (a division here costs more than the rest of a free).
    const std::uint32_t element =
        pageClass != 0 ? static_cast<std::uint32_t>((inPage * kClassTable.reciprocal[classIndex]) >> 32) : 0;
    if (pageClass == 0 || element * size != inPage || element >= kClassTable.capacity[classIndex]) {
        platform::Log(platform::LogLevel::Warning,
                      "shared allocator: free of an address that is no small block ignored");
        return;
    }
    SSmallBlockFront* front = cached ? ThreadFront() : nullptr;
    const std::uint32_t owner = pageWord >> 8;
    // The common free: a block of this thread's page (or nobody's) that carries no mark, into
    // a front with room. It reads nothing but the block itself and the thread's front.
    if (front != nullptr && (owner == 0 || owner == front->number)) {
        const std::uint64_t mark = shared_memory_allocator_detail::MarkWord(address);
        std::uint32_t& count = front->count[classIndex];
        if (count != SSmallBlockFront::kCapacity && mark != shared_memory_allocator_detail::FrontMarkOf(address) &&
            mark != shared_memory_allocator_detail::PageMarkOf(address)) {
            front->blocks[classIndex][count++] = address;
            shared_memory_allocator_detail::SetFrontMark(address, shared_memory_allocator_detail::FrontMarkOf(address));
            return;
        }
    }
    FreeCheckedSmallBlock(address, front, owner);
}

QUON_SMA_TEMPLATE
void QUON_SMA::FreeCheckedSmallBlock(void* address, SSmallBlockFront* front, std::uint32_t owner) {
    // Found valid by FreeSmallBlock.
    const std::uint64_t offset = static_cast<char*>(address) - RegionBase();
    const std::uint32_t page = static_cast<std::uint32_t>(offset / kPageSize);
    const std::uint32_t classIndex = (m_pageWords[page].load(std::memory_order_relaxed) & 0xFFu) - 1;
    const std::uint32_t element = static_cast<std::uint32_t>(offset % kPageSize / ((classIndex + 1) * kClassStep));
    if (front == nullptr || (owner != 0 && owner != front->number)) {
        // Another thread's page: straight back to the page, where its owner finds it. A block
        // carrying the front mark most likely waits in some thread's front, which cannot be
        // searched from here; giving it back to its page would let it out twice, so it is
        // refused (a live block whose data spells that mark stays out: a leak, never a
        // block handed out twice).
        if (shared_memory_allocator_detail::MarkWord(address) == shared_memory_allocator_detail::FrontMarkOf(address)) {
            platform::Log(platform::LogLevel::Warning,
                          "shared allocator: free of a small block that is not allocated ignored");
            return;
        }
        ReleaseToPage(address, page, classIndex, element);
        return;
    }
    // A block the page holds as free, or one already in this thread's front, is not
    // allocated: a second free must not hand it out twice. Both kinds carry a mark (mixed
    // with their address), which the common free looks for; only a marked block is checked
    // further here.
    const std::uint64_t mark = shared_memory_allocator_detail::MarkWord(address);
    std::uint32_t& count = front->count[classIndex];
    bool allocated = true;
    if (mark == shared_memory_allocator_detail::FrontMarkOf(address)) {
        for (std::uint32_t i = 0; i < count && allocated; ++i) allocated = front->blocks[classIndex][i] != address;
    } else if (mark == shared_memory_allocator_detail::PageMarkOf(address)) {
        allocated = (m_pages[page].bitmap[element / 32].load(std::memory_order_relaxed) & (1u << (element % 32))) != 0;
    }
    if (!allocated) {
        platform::Log(platform::LogLevel::Warning,
                      "shared allocator: free of a small block that is not allocated ignored");
        return;
    }
    if (count == SSmallBlockFront::kCapacity) SpillFront(*front, classIndex);
    front->blocks[classIndex][count++] = address;
    shared_memory_allocator_detail::SetFrontMark(address, shared_memory_allocator_detail::FrontMarkOf(address));
}

QUON_SMA_TEMPLATE
void QUON_SMA::ReleaseToPage(void* address, std::uint32_t page, std::uint32_t classIndex, std::uint32_t element) {
    PageRecord& record = m_pages[page];
    const std::uint32_t capacity = static_cast<std::uint32_t>(kPageSize / ((classIndex + 1) * kClassStep));
    // Marked while the block is still this caller's: once its bit is clear another thread
    // may take it.
    const bool wasTaken = (record.bitmap[element / 32].load(std::memory_order_relaxed) & (1u << (element % 32))) != 0;
    if (wasTaken) shared_memory_allocator_detail::SetFrontMark(address, shared_memory_allocator_detail::PageMarkOf(address));
    const Release released =
        ReleaseBitmapSlot(record, capacity, element, m_classBitmaps[classIndex][page / 32], 1u << (page % 32));
    if (released == Release::kNotTaken) {
        platform::Log(platform::LogLevel::Warning,
                      "shared allocator: free of a small block that is not allocated ignored");
        return;
    }
    if (released == Release::kReleased) return;
    // The page's last element: the page goes back to the pool; the pool's last page (only
    // the sentinel's, at destruction) retires the region.
    m_pageWords[page].store(0, std::memory_order_relaxed);
    if (ReleaseBitmapSlot(m_pool, kPageCount, page, m_status, kPoolHasRoom) == Release::kRetired) {
        m_base.store(nullptr, std::memory_order_relaxed);
    }
}

QUON_SMA_TEMPLATE
void QUON_SMA::SpillFront(SSmallBlockFront& front, std::uint32_t classIndex) {
    constexpr std::uint32_t kHalf = SSmallBlockFront::kCapacity / 2;
    void** blocks = front.blocks[classIndex];
    const std::uint32_t count = front.count[classIndex];
    const std::uint32_t spilled = count < kHalf ? count : kHalf;
    const std::uint32_t elementSize = (classIndex + 1) * kClassStep;
    for (std::uint32_t i = 0; i < spilled; ++i) {
        const std::uint64_t offset = static_cast<char*>(blocks[i]) - RegionBase();
        ReleaseToPage(blocks[i], static_cast<std::uint32_t>(offset / kPageSize), classIndex,
                      static_cast<std::uint32_t>(offset % kPageSize / elementSize));
    }
    for (std::uint32_t i = spilled; i < count; ++i) blocks[i - spilled] = blocks[i];
    front.count[classIndex] = count - spilled;
}

QUON_SMA_TEMPLATE
void QUON_SMA::ReturnFrontBlocks(SSmallBlockFront& front) {
    for (std::uint32_t c = 0; c < kClassCount; ++c) {
        while (front.count[c] != 0) SpillFront(front, c);
    }
    GiveUpPages(front.number);
}

#undef QUON_SMA
#undef QUON_SMA_TEMPLATE

} // namespace quon
