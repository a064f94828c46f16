// CLargeClassMemoryAllocator: allocation, aligned allocation and freeing of the engine heap,
// with the large-class mapping and the upward class search. The managed block keeps the
// layout of jxgl::CMemoryAllocator (list heads at the base, the same block headers), so the
// operations this class does not replace (tag queries, block walks, reallocation through
// the virtual Allocate and Free) work on it unchanged.

#include "engine/core/memory/large_class_memory_allocator.h"

#include "engine/core/memory/heap_block_list.h"

#include "platform/base/log.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace jxgl {

namespace {

constexpr uint64_t kHeaderBytes = 32;
constexpr uint64_t kLargeFrom = 0x4000;     // 16 KiB
constexpr uint64_t kLargerFrom = 0x10000;   // 64 KiB
constexpr uint64_t kLargestFrom = 0xA00000; // 10 MiB

uint64_t RoundUp(uint64_t value, uint64_t granule) { return (value + granule - 1) & ~(granule - 1); }

void LogRefusal(const std::string& reason) {
    platform::Log(platform::LogLevel::Warning, "large-class heap: " + reason);
}

void ReportAllocationFailed(uint64_t size, const SAllocTag& tag, IMemoryAllocator* heap) {
    if (IAllocationFailureHandler* handler = SetAllocationFailureHandler(nullptr, true)) {
        handler->AllocationFailed(size, tag, heap);
    }
}

void ReportAlignedAllocationFailed(uint64_t size, uint64_t alignment, const SAllocTag& tag, IMemoryAllocator* heap) {
    if (IAllocationFailureHandler* handler = SetAllocationFailureHandler(nullptr, true)) {
        handler->AlignedAllocationFailed(size, alignment, tag, heap);
    }
}

using List = HeapBlockList<CLargeClassMemoryAllocator>;

} // namespace

uint32_t CLargeClassMemoryAllocator::LargeClassOf(uint64_t payload, uint32_t classShift, uint32_t classCount) {
    // Held at 0 and above, so a heap of fewer than four classes still files every block.
    const auto fromTop = [classCount](uint32_t below) { return classCount > below ? classCount - below : 0u; };
    if (payload >= kLargestFrom) return fromTop(1);
    if (payload >= kLargerFrom) return fromTop(2);
    if (payload >= kLargeFrom) return fromTop(3);
    const uint64_t small = classShift < 64 ? payload >> classShift : 0;
    return static_cast<uint32_t>(std::min<uint64_t>(small, fromTop(4)));
}

bool CLargeClassMemoryAllocator::Initialize(void* base, uint64_t size, uint32_t granularityShift,
                                            uint32_t classShift, uint32_t classCount) {
    Detach();
    if (!CMemoryAllocator::Initialize(base, size, granularityShift, classShift, classCount)) return false;
    // The same layout CMemoryAllocator::Initialize laid down (see memory_allocator.h).
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    m_granule = uint64_t{1} << granularityShift;
    m_headerSize = RoundUp(kHeaderBytes, m_granule);
    m_classShift = std::max(classShift, granularityShift);
    m_classCount = classCount;
    m_firstBlock = reinterpret_cast<char*>(RoundUp(start + 8ull * classCount, m_granule));
    m_usableSize = (start + size - reinterpret_cast<uintptr_t>(m_firstBlock)) & ~(m_granule - 1);
    m_end = m_firstBlock + m_usableSize;
    m_heads = static_cast<BlockHeader**>(base);
    if (m_usableSize != CMemoryAllocator::GetHeapSize() || !Contains(m_firstBlock)) {
        LogRefusal("the engine heap laid the block out differently; refused");
        Detach();
        return false;
    }
    m_base = static_cast<char*>(base);
    Reset();
    return true;
}

void CLargeClassMemoryAllocator::Reset() {
    if (m_base == nullptr) return;
    CMemoryAllocator::Reset();
    m_used = m_peakUsed = 0;
    std::fill(m_heads, m_heads + m_classCount, nullptr);
    auto* first = reinterpret_cast<BlockHeader*>(m_firstBlock);
    first->previous = nullptr;
    first->size = static_cast<int64_t>(m_usableSize - m_headerSize);
    m_hint = 0;
    List::PushFree(*this, first);
}

void CLargeClassMemoryAllocator::Detach() {
    CMemoryAllocator::Detach();
    m_base = nullptr;
    m_heads = nullptr;
    m_firstBlock = m_end = nullptr;
    m_used = m_peakUsed = 0;
    m_hint = 0;
}

// The used block whose payload starts at `address`, or null (logged) for an address this
// heap did not hand out or a block already free.
CLargeClassMemoryAllocator::BlockHeader* CLargeClassMemoryAllocator::UsedBlockAt(const void* address) const {
    const auto at = reinterpret_cast<uintptr_t>(address);
    const auto first = reinterpret_cast<uintptr_t>(m_firstBlock);
    if (at < first + m_headerSize || at >= reinterpret_cast<uintptr_t>(m_end) || (at - first) % m_granule != 0) {
        LogRefusal("Free refused: an address outside the heap");
        return nullptr;
    }
    auto* block = reinterpret_cast<BlockHeader*>(at - m_headerSize);
    if (block->IsFree()) {
        LogRefusal("Free refused: the block is not in use");
        return nullptr;
    }
    return block;
}

// Lowers the hint to the highest non-empty class; false (hint 0) when every class is empty.
bool CLargeClassMemoryAllocator::LowerHint() {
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

// The request for `size`: rounded up to the granule, one granule for 0; false when no block
// of the heap could hold it (which also keeps the rounding from wrapping).
bool CLargeClassMemoryAllocator::RequestFor(uint64_t size, uint64_t& request) const {
    if (size > m_usableSize) return false;
    request = size == 0 ? m_granule : RoundUp(size, m_granule);
    return true;
}

void* CLargeClassMemoryAllocator::Allocate(uint64_t size, const SAllocTag& tag) {
    uint64_t request = 0;
    if (m_base != nullptr && RequestFor(size, request) && LowerHint()) {
        for (uint32_t c = ClassOf(request); c <= m_hint; ++c) {
            if (void* payload = List::TakeFirstFit(*this, m_heads[c], request, tag)) return payload;
        }
    }
    ReportAllocationFailed(size, tag, this);
    return nullptr;
}

void* CLargeClassMemoryAllocator::AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) {
    if (m_base == nullptr) {
        ReportAlignedAllocationFailed(size, alignment, tag, this);
        return nullptr;
    }
    if ((alignment & (alignment - 1)) != 0) {
        LogRefusal("AllocateAligned refused: alignment " + std::to_string(alignment) + " is not a power of two");
        ReportAlignedAllocationFailed(size, alignment, tag, this);
        return nullptr;
    }
    if (alignment <= m_granule) {
        void* block = Allocate(size, tag);
        if (block == nullptr) ReportAlignedAllocationFailed(size, alignment, tag, this);
        return block;
    }
    uint64_t request = 0;
    if (alignment <= m_usableSize && RequestFor(size, request) && LowerHint()) {
        for (uint32_t c = ClassOf(request); c <= m_hint; ++c) {
            void* payload = List::TakeFirstAligned(*this, m_heads[c], request, alignment, tag);
            if (payload != nullptr) return payload;
        }
    }
    ReportAlignedAllocationFailed(size, alignment, tag, this);
    return nullptr;
}

void CLargeClassMemoryAllocator::Free(void* address) {
    if (address == nullptr || m_base == nullptr) return;
    BlockHeader* block = UsedBlockAt(address);
    if (block == nullptr) return;

    List::Release(*this, block);
}

uint64_t CLargeClassMemoryAllocator::GetLargestFreeSize() {
    if (m_base == nullptr || !LowerHint()) return 0;
    uint64_t largest = 0;
    for (BlockHeader* block = m_heads[m_hint]; block != nullptr; block = block->links.next) {
        largest = std::max(largest, block->Payload());
    }
    return largest;
}

uint64_t CLargeClassMemoryAllocator::GetUsedSize() { return m_base == nullptr ? 0 : m_used; }

uint64_t CLargeClassMemoryAllocator::GetPeakUsedSize() { return m_base == nullptr ? 0 : m_peakUsed; }

uint64_t CLargeClassMemoryAllocator::ResetPeakUsedSize() {
    if (m_base == nullptr) return 0;
    m_peakUsed = m_used;
    return m_peakUsed;
}

} // namespace jxgl
