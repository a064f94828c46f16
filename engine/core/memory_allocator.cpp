// The standard engine heap (jxgl::CMemoryAllocator) and the process-wide allocation-failure
// handler. Block layout and size classes are described in memory_allocator.h.
//
// Allocation looks only at the highest non-empty size class and takes the first block that
// fits there, so carving always happens from the largest free blocks and the search stays
// short; freeing merges with both neighbours in constant time apart from the list unlinks.

#include "engine/core/memory_allocator.h"

#include "platform/base/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace jxgl {

namespace {

// Release on install, acquire on use: a handler constructed before it was installed is
// seen whole by every thread that calls it.
std::atomic<IAllocationFailureHandler*> g_failureHandler{nullptr};

IAllocationFailureHandler* Handler() { return g_failureHandler.load(std::memory_order_acquire); }

void ReportAllocationFailed(uint64_t size, const SAllocTag& tag, IMemoryAllocator* heap) {
    if (IAllocationFailureHandler* handler = Handler()) handler->AllocationFailed(size, tag, heap);
}

void ReportAlignedAllocationFailed(uint64_t size, uint64_t alignment, const SAllocTag& tag,
                                   IMemoryAllocator* heap) {
    if (IAllocationFailureHandler* handler = Handler()) {
        handler->AlignedAllocationFailed(size, alignment, tag, heap);
    }
}

void ReportReallocationFailed(void* address, uint64_t size, const SAllocTag& tag,
                              IMemoryAllocator* heap) {
    if (IAllocationFailureHandler* handler = Handler()) {
        handler->ReallocationFailed(address, size, tag, heap);
    }
}

void ReportAlignedReallocationFailed(void* address, uint64_t size, uint64_t alignment,
                                     const SAllocTag& tag, IMemoryAllocator* heap) {
    if (IAllocationFailureHandler* handler = Handler()) {
        handler->AlignedReallocationFailed(address, size, alignment, tag, heap);
    }
}

void LogRefusal(const std::string& reason) {
    platform::Log(platform::LogLevel::Warning, "engine heap: " + reason);
}

// 0 asks for no more than the granule; anything else must be a power of two.
bool IsValidAlignment(uint64_t alignment) { return (alignment & (alignment - 1)) == 0; }

// Rounds `address` up to `alignment` (a power of two); false when that would wrap.
bool AlignUp(uintptr_t address, uint64_t alignment, uintptr_t& aligned) {
    if (address > UINTPTR_MAX - (alignment - 1)) return false;
    aligned = (address + (alignment - 1)) & ~static_cast<uintptr_t>(alignment - 1);
    return true;
}

constexpr uint32_t kMinGranularityShift = 3;  // headers hold pointers: 8-byte alignment at least
constexpr uint32_t kMaxGranularityShift = 32;
constexpr uint64_t kHeaderBytes = 32;

} // namespace

struct CMemoryAllocator::BlockHeader {
    struct Links {
        BlockHeader* previous;
        BlockHeader* next;
    };
    BlockHeader* previous;  // the block physically before this one; null for the first
    int64_t size;           // payload bytes; negated while the block is used
    union {
        Links links;        // free: neighbours in the size-class list
        SAllocTag tag;      // used: the requester's tag
    };

    bool IsFree() const { return size >= 0; }
    uint64_t Payload() const {
        return size >= 0 ? static_cast<uint64_t>(size) : 0 - static_cast<uint64_t>(size);
    }
};

static_assert(sizeof(SAllocTag) == 16 && kHeaderBytes >= 32, "a header is 32 bytes");

IAllocationFailureHandler* SetAllocationFailureHandler(IAllocationFailureHandler* handler, bool keep) {
    if (!keep) g_failureHandler.store(handler, std::memory_order_release);
    return Handler();
}

void* IMemoryAllocator::AllocateZeroed(uint64_t size, const SAllocTag& tag) {
    void* block = Allocate(size, tag);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

void* IMemoryAllocator::AllocateAlignedZeroed(uint64_t size, uint64_t alignment, const SAllocTag& tag) {
    void* block = AllocateAligned(size, alignment, tag);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

bool CMemoryAllocator::Initialize(void* base, uint64_t size, uint32_t granularityShift,
                                  uint32_t classShift, uint32_t classCount) {
    if (base == nullptr) {
        LogRefusal("Initialize refused: no memory block");
        return false;
    }
    if (granularityShift < kMinGranularityShift || granularityShift > kMaxGranularityShift) {
        LogRefusal("Initialize refused: granularity exponent " + std::to_string(granularityShift) +
                   " is outside 3..32");
        return false;
    }
    if (classCount == 0) {
        LogRefusal("Initialize refused: no size classes");
        return false;
    }
    const uint32_t effectiveClassShift = std::max(classShift, granularityShift);
    if (effectiveClassShift > 63) {
        LogRefusal("Initialize refused: class shift " + std::to_string(classShift) + " above 63");
        return false;
    }

    const uint64_t granule = uint64_t{1} << granularityShift;
    const uint64_t headerSize = (kHeaderBytes + granule - 1) & ~(granule - 1);
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    uintptr_t heads = 0;
    uintptr_t firstBlock = 0;
    const bool fits = size <= UINTPTR_MAX - start && AlignUp(start, 8, heads) &&
                      AlignUp(heads + uint64_t{8} * classCount, granule, firstBlock) &&
                      firstBlock <= start + size;
    const uint64_t usable = fits ? ((start + size - firstBlock) & ~(granule - 1)) : 0;
    // One header and a payload of at least one granule, with payload sizes kept below 2^63.
    if (!fits || usable < headerSize + granule || usable > uint64_t{INT64_MAX}) {
        LogRefusal("Initialize refused: a block of " + std::to_string(size) +
                   " bytes cannot hold the list heads and one block");
        return false;
    }

    m_granule = granule;
    m_usableSize = usable;
    m_headerSize = headerSize;
    m_base = static_cast<char*>(base);
    m_firstBlock = reinterpret_cast<char*>(firstBlock);
    m_end = m_firstBlock + usable;
    m_heads = reinterpret_cast<BlockHeader**>(heads);
    m_classShift = effectiveClassShift;
    m_classCount = classCount;
    Reset();
    return true;
}

void CMemoryAllocator::Reset() {
    if (m_base == nullptr) return;
    m_used = 0;
    m_peakUsed = 0;
    std::fill(m_heads, m_heads + m_classCount, nullptr);
    m_hint = 0;
    auto* first = reinterpret_cast<BlockHeader*>(m_firstBlock);
    first->previous = nullptr;
    first->size = static_cast<int64_t>(m_usableSize - m_headerSize);
    PushFree(first);
}

void CMemoryAllocator::Detach() {
    m_base = nullptr;
    m_firstBlock = nullptr;
    m_end = nullptr;
    m_heads = nullptr;
    m_usableSize = 0;
    m_used = 0;
    m_peakUsed = 0;
    m_hint = 0;
}

uint32_t CMemoryAllocator::ClassOf(uint64_t payload) const {
    const uint64_t index = payload >> m_classShift;
    return index < m_classCount ? static_cast<uint32_t>(index) : m_classCount - 1;
}

uint64_t CMemoryAllocator::RoundToGranule(uint64_t size) const {
    if (size == 0) return m_granule;
    // A size within a granule of 2^64 would wrap to a tiny request: answer 0 (refused).
    if (size > UINT64_MAX - (m_granule - 1)) return 0;
    return (size + m_granule - 1) & ~(m_granule - 1);
}

CMemoryAllocator::BlockHeader* CMemoryAllocator::NextOf(BlockHeader* block) const {
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(block) + m_headerSize +
                                          block->Payload());
}

// The header of the used block whose payload starts at `address`, or null (logged) when
// `address` cannot be one: outside this heap, off the granule, or a block already free.
// Callers own the contract; this only keeps the common mistakes from rewriting the heap.
CMemoryAllocator::BlockHeader* CMemoryAllocator::UsedBlockAt(const void* address,
                                                             const char* operation) const {
    const char* payload = static_cast<const char*>(address);
    const char* reason = nullptr;
    BlockHeader* block = nullptr;
    if (payload < m_firstBlock + m_headerSize || payload >= m_end) {
        reason = "is not in this heap";
    } else if (static_cast<uint64_t>(payload - m_firstBlock) % m_granule != 0) {
        reason = "is not a block of this heap";
    } else {
        block = reinterpret_cast<BlockHeader*>(const_cast<char*>(payload) - m_headerSize);
        const bool linkOk = reinterpret_cast<char*>(block) == m_firstBlock
                                ? block->previous == nullptr
                                : block->previous != nullptr && block->previous < block;
        if (block->IsFree()) {
            reason = "is not in use (freed twice?)";
        } else if (!linkOk || block->Payload() > static_cast<uint64_t>(m_end - payload)) {
            reason = "has a damaged header";
        }
    }
    if (reason == nullptr) return block;
    char where[32];
    std::snprintf(where, sizeof where, "%p", address);
    LogRefusal(std::string(operation) + " refused: address " + where + ' ' + reason);
    return nullptr;
}

CMemoryAllocator::BlockHeader* CMemoryAllocator::HighestNonEmptyClass() {
    for (uint32_t c = m_hint;; --c) {
        if (m_heads[c] != nullptr) {
            m_hint = c;
            return m_heads[c];
        }
        if (c == 0) break;
    }
    m_hint = 0;
    return nullptr;
}

void CMemoryAllocator::PushFree(BlockHeader* block) {
    const uint32_t c = ClassOf(block->Payload());
    block->links.previous = nullptr;
    block->links.next = m_heads[c];
    if (m_heads[c] != nullptr) m_heads[c]->links.previous = block;
    m_heads[c] = block;
    if (c > m_hint) m_hint = c;
}

// The block's size still has the value it was filed under.
void CMemoryAllocator::Unlink(BlockHeader* block) {
    if (block->links.previous != nullptr) {
        block->links.previous->links.next = block->links.next;
    } else {
        m_heads[ClassOf(block->Payload())] = block->links.next;
    }
    if (block->links.next != nullptr) block->links.next->links.previous = block->links.previous;
}

// `block` is free, on no list, and holds at least `request` bytes. The tail beyond the
// request becomes a free block unless it could not hold any payload.
void* CMemoryAllocator::TakeBlock(BlockHeader* block, uint64_t request, const SAllocTag& tag) {
    const uint64_t payload = block->Payload();
    if (payload > m_headerSize + request) {
        auto* rest = reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(block) + m_headerSize +
                                                    request);
        rest->previous = block;
        rest->size = static_cast<int64_t>(payload - m_headerSize - request);
        BlockHeader* after = NextOf(rest);
        if (reinterpret_cast<char*>(after) < m_end) after->previous = rest;
        PushFree(rest);
        block->size = -static_cast<int64_t>(request);
    } else {
        block->size = -static_cast<int64_t>(payload);
    }
    m_used += block->Payload();
    m_peakUsed = std::max(m_peakUsed, m_used);
    block->tag = tag;
    return reinterpret_cast<char*>(block) + m_headerSize;
}

void* CMemoryAllocator::Allocate(uint64_t size, const SAllocTag& tag) {
    if (m_base == nullptr) {
        ReportAllocationFailed(size, tag, this);
        return nullptr;
    }
    const uint64_t request = RoundToGranule(size);
    if (request != 0 && request <= m_usableSize) {
        for (BlockHeader* block = HighestNonEmptyClass(); block != nullptr; block = block->links.next) {
            if (block->Payload() >= request) {
                Unlink(block);
                return TakeBlock(block, request, tag);
            }
        }
    }
    // Lower classes hold only smaller blocks: nothing else can fit.
    ReportAllocationFailed(size, tag, this);
    return nullptr;
}

void* CMemoryAllocator::AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) {
    if (m_base == nullptr) {
        ReportAlignedAllocationFailed(size, alignment, tag, this);
        return nullptr;
    }
    if (!IsValidAlignment(alignment)) {
        LogRefusal("AllocateAligned refused: alignment " + std::to_string(alignment) +
                   " is not a power of two");
        ReportAlignedAllocationFailed(size, alignment, tag, this);
        return nullptr;
    }
    if (alignment <= m_granule) {
        void* block = Allocate(size, tag);
        if (block == nullptr) ReportAlignedAllocationFailed(size, alignment, tag, this);
        return block;
    }

    const uint64_t request = RoundToGranule(size);
    if (request != 0 && request <= m_usableSize) {
        const uint64_t need = m_headerSize + request;
        for (BlockHeader* block = HighestNonEmptyClass(); block != nullptr; block = block->links.next) {
            const uint64_t payload = block->Payload();
            if (payload < request) continue;
            const uintptr_t start = reinterpret_cast<uintptr_t>(block);
            uintptr_t aligned = 0;
            if (!AlignUp(start + m_headerSize, alignment, aligned)) continue;
            uint64_t gap = aligned - m_headerSize - start;
            // A front piece must hold at least a header; otherwise skip to the next boundary.
            if (gap > 0 && gap < m_headerSize) {
                if (!AlignUp(start + 2 * m_headerSize, alignment, aligned)) continue;
                gap = aligned - m_headerSize - start;
            }
            if (gap > payload || payload - gap < need) continue;

            Unlink(block);
            if (gap > 0) {
                auto* moved = reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(block) + gap);
                moved->previous = block;
                moved->size = static_cast<int64_t>(payload - gap);
                block->size = static_cast<int64_t>(gap - m_headerSize);
                PushFree(block);
                BlockHeader* after = NextOf(moved);
                if (reinterpret_cast<char*>(after) < m_end) after->previous = moved;
                block = moved;
            }
            return TakeBlock(block, request, tag);
        }
    }
    ReportAlignedAllocationFailed(size, alignment, tag, this);
    return nullptr;
}

void* CMemoryAllocator::Reallocate(void* address, uint64_t size, const SAllocTag& tag) {
    if (m_base == nullptr) {
        ReportReallocationFailed(address, size, tag, this);
        return nullptr;
    }
    if (address == nullptr) {
        void* block = Allocate(size, tag);
        if (block == nullptr) ReportReallocationFailed(address, size, tag, this);
        return block;
    }
    BlockHeader* old = UsedBlockAt(address, "Reallocate");
    if (old == nullptr) {
        ReportReallocationFailed(address, size, tag, this);
        return nullptr;
    }
    const uint64_t oldPayload = old->Payload();
    if (oldPayload >= size) {
        old->tag = tag;
        return address;
    }
    void* block = Allocate(size, tag);
    if (block == nullptr) {
        ReportReallocationFailed(address, size, tag, this);
        return nullptr;
    }
    std::memcpy(block, address, oldPayload);
    Free(address);
    return block;
}

void* CMemoryAllocator::ReallocateAligned(void* address, uint64_t size, uint64_t alignment,
                                          const SAllocTag& tag) {
    if (m_base == nullptr) {
        ReportAlignedReallocationFailed(address, size, alignment, tag, this);
        return nullptr;
    }
    if (!IsValidAlignment(alignment)) {
        LogRefusal("ReallocateAligned refused: alignment " + std::to_string(alignment) +
                   " is not a power of two");
        ReportAlignedReallocationFailed(address, size, alignment, tag, this);
        return nullptr;
    }
    if (address == nullptr) {
        void* block = AllocateAligned(size, alignment, tag);
        if (block == nullptr) ReportAlignedReallocationFailed(address, size, alignment, tag, this);
        return block;
    }
    BlockHeader* old = UsedBlockAt(address, "ReallocateAligned");
    if (old == nullptr) {
        ReportAlignedReallocationFailed(address, size, alignment, tag, this);
        return nullptr;
    }
    const uint64_t oldPayload = old->Payload();
    const bool aligned = alignment == 0 || reinterpret_cast<uintptr_t>(address) % alignment == 0;
    if (aligned && oldPayload >= size) {
        old->tag = tag;
        return address;
    }
    void* block = AllocateAligned(size, alignment, tag);
    if (block == nullptr) {
        ReportAlignedReallocationFailed(address, size, alignment, tag, this);
        return nullptr;
    }
    std::memcpy(block, address, std::min(size, oldPayload));
    Free(address);
    return block;
}

void CMemoryAllocator::Free(void* address) {
    if (address == nullptr || m_base == nullptr) return;
    BlockHeader* block = UsedBlockAt(address, "Free");
    if (block == nullptr) return;

    const uint64_t payload = block->Payload();
    m_used -= payload;
    // A swallowed header still reads as free, so a second Free of it is refused.
    block->size = static_cast<int64_t>(payload);
    BlockHeader* merged = block;
    BlockHeader* previous = block->previous;
    if (previous != nullptr && previous->IsFree()) {
        Unlink(previous);
        previous->size += static_cast<int64_t>(m_headerSize + payload);
        BlockHeader* after = NextOf(previous);
        if (reinterpret_cast<char*>(after) < m_end) after->previous = previous;
        merged = previous;
    }
    BlockHeader* next = NextOf(merged);
    if (reinterpret_cast<char*>(next) < m_end && next->IsFree()) {
        Unlink(next);
        merged->size += static_cast<int64_t>(next->Payload() + m_headerSize);
        BlockHeader* after = NextOf(merged);
        if (reinterpret_cast<char*>(after) < m_end) after->previous = merged;
    }
    PushFree(merged);
}

uint64_t CMemoryAllocator::GetLargestFreeSize() {
    if (m_base == nullptr) return 0;
    uint64_t largest = 0;
    for (BlockHeader* block = HighestNonEmptyClass(); block != nullptr; block = block->links.next) {
        largest = std::max(largest, block->Payload());
    }
    return largest;
}

uint64_t CMemoryAllocator::GetUsedSizeByTag(uint16_t requester) {
    if (m_base == nullptr) return 0;
    uint64_t total = 0;
    for (auto* block = reinterpret_cast<BlockHeader*>(m_firstBlock);
         reinterpret_cast<char*>(block) < m_end; block = NextOf(block)) {
        if (!block->IsFree() && static_cast<uint16_t>(block->tag.requester) == requester) {
            total += block->Payload();
        }
    }
    return total;
}

uint64_t CMemoryAllocator::GetUsedSize() { return m_base == nullptr ? 0 : m_used; }

uint64_t CMemoryAllocator::GetHeapSize() { return m_base == nullptr ? 0 : m_usableSize; }

uint32_t CMemoryAllocator::GetUsedBlockCount() {
    if (m_base == nullptr) return UINT32_MAX;
    uint32_t count = 0;
    for (auto* block = reinterpret_cast<BlockHeader*>(m_firstBlock);
         reinterpret_cast<char*>(block) < m_end; block = NextOf(block)) {
        if (!block->IsFree()) ++count;
    }
    return count;
}

uint64_t CMemoryAllocator::GetPeakUsedSize() { return m_base == nullptr ? 0 : m_peakUsed; }

uint64_t CMemoryAllocator::ResetPeakUsedSize() {
    if (m_base == nullptr) return 0;
    m_peakUsed = m_used;
    return m_peakUsed;
}

uint64_t CMemoryAllocator::GetBlockSize(const void* address) {
    if (address == nullptr || m_base == nullptr) return 0;
    const BlockHeader* block = UsedBlockAt(address, "GetBlockSize");
    return block == nullptr ? 0 : block->Payload();
}

SAllocTag* CMemoryAllocator::GetBlockTag(const void* address) {
    if (address == nullptr || m_base == nullptr) return nullptr;
    BlockHeader* block = UsedBlockAt(address, "GetBlockTag");
    return block == nullptr ? nullptr : &block->tag;
}

bool CMemoryAllocator::Contains(const void* address) {
    const char* at = static_cast<const char*>(address);
    return m_base != nullptr && at != nullptr && at >= m_firstBlock && at < m_end;
}

} // namespace jxgl
