// The standard engine heap (jxgl::CMemoryAllocator) and the process-wide allocation-failure
// handler. Block layout and size classes are described in memory_allocator.h.
//
// Under the plain rule allocation looks only at the highest non-empty size class and takes
// the first block that fits there, so carving always happens from the largest free blocks
// and the search stays short; under the large-class rule it searches upward from the
// request's own class. Freeing merges with both neighbours in constant time apart from the
// list unlinks.

#include "engine/core/memory/memory_allocator.h"

#include "engine/core/memory/heap_block_list.h"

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

// Where the large-class rule's three top classes begin.
constexpr uint64_t kLargeFrom = 0x4000;      // 16 KiB
constexpr uint64_t kLargerFrom = 0x10000;    // 64 KiB
constexpr uint64_t kLargestFrom = 0xA00000;  // 10 MiB

constexpr uint32_t kMinGranularityShift = 3;  // headers hold pointers: 8-byte alignment at least
constexpr uint32_t kMaxGranularityShift = 32;
constexpr uint64_t kHeaderBytes = 32;

using List = HeapBlockList<CMemoryAllocator>;

} // namespace

static_assert(kHeaderBytes >= sizeof(SHeapBlockHeader), "a header is 32 bytes");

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
    const bool fits = size <= UINTPTR_MAX - start && AlignHeapAddress(start, 8, heads) &&
                      AlignHeapAddress(heads + uint64_t{8} * classCount, granule, firstBlock) &&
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
    List::PushFree(*this, first);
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

uint32_t CMemoryAllocator::LargeClassOf(uint64_t payload, uint32_t classShift, uint32_t classCount) {
    // Held at 0 and above, so a heap of fewer than four classes still files every block.
    const auto fromTop = [classCount](uint32_t below) { return classCount > below ? classCount - below : 0u; };
    if (payload >= kLargestFrom) return fromTop(1);
    if (payload >= kLargerFrom) return fromTop(2);
    if (payload >= kLargeFrom) return fromTop(3);
    const uint64_t small = classShift < 64 ? payload >> classShift : 0;
    return static_cast<uint32_t>(std::min<uint64_t>(small, fromTop(4)));
}

uint32_t CMemoryAllocator::ClassOf(uint64_t payload) const {
    if (m_rule == SizeClassRule::LargeClasses) return LargeClassOf(payload, m_classShift, m_classCount);
    const uint64_t index = payload >> m_classShift;
    return index < m_classCount ? static_cast<uint32_t>(index) : m_classCount - 1;
}

// Lowers the hint to the highest non-empty class; false (hint 0) when every class is empty.
bool CMemoryAllocator::LowerHint() {
    for (uint32_t c = m_hint;; --c) {
        if (m_heads[c] != nullptr) {
            m_hint = c;
            return true;
        }
        if (c == 0) break;
    }
    m_hint = 0;
    return false;
}

// The lowest class a search for `request` bytes looks at (it goes on up to the hint, which
// LowerHint has just set). Under the plain rule the lower classes hold only blocks smaller
// than those of the highest, so the search looks at that class alone.
uint32_t CMemoryAllocator::FirstClassToSearch(uint64_t request) const {
    return m_rule == SizeClassRule::LargeClasses ? ClassOf(request) : m_hint;
}

uint64_t CMemoryAllocator::RoundToGranule(uint64_t size) const {
    if (size == 0) return m_granule;
    // A size within a granule of 2^64 would wrap to a tiny request: answer 0 (refused).
    if (size > UINT64_MAX - (m_granule - 1)) return 0;
    return (size + m_granule - 1) & ~(m_granule - 1);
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

void* CMemoryAllocator::Allocate(uint64_t size, const SAllocTag& tag) {
    if (m_base == nullptr) {
        ReportAllocationFailed(size, tag, this);
        return nullptr;
    }
    const uint64_t request = RoundToGranule(size);
    if (request != 0 && request <= m_usableSize && LowerHint()) {
        for (uint32_t c = FirstClassToSearch(request); c <= m_hint; ++c) {
            if (void* payload = List::TakeFirstFit(*this, m_heads[c], request, tag)) return payload;
        }
    }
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
    if (request != 0 && request <= m_usableSize && LowerHint()) {
        for (uint32_t c = FirstClassToSearch(request); c <= m_hint; ++c) {
            void* payload = List::TakeFirstAligned(*this, m_heads[c], request, alignment, tag);
            if (payload != nullptr) return payload;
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

    List::Release(*this, block);
}

uint64_t CMemoryAllocator::GetLargestFreeSize() {
    if (m_base == nullptr) return 0;
    if (!LowerHint()) return 0;
    uint64_t largest = 0;
    for (BlockHeader* block = m_heads[m_hint]; block != nullptr; block = block->links.next) {
        largest = std::max(largest, block->Payload());
    }
    return largest;
}

uint64_t CMemoryAllocator::GetUsedSizeByTag(uint16_t requester) {
    if (m_base == nullptr) return 0;
    uint64_t total = 0;
    for (auto* block = reinterpret_cast<BlockHeader*>(m_firstBlock);
         reinterpret_cast<char*>(block) < m_end; block = List::NextOf(*this, block)) {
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
         reinterpret_cast<char*>(block) < m_end; block = List::NextOf(*this, block)) {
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
