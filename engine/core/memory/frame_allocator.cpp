// The frame allocator (see frame_allocator.h).

#include "engine/core/memory/frame_allocator.h"

#include <algorithm>
#include <cstring>

namespace jxgl {

CFrameAllocator::CFrameAllocator(void* base, uint64_t size, IMemoryAllocator* backing)
    : m_base(static_cast<unsigned char*>(base)), m_size(base != nullptr ? size : 0), m_backing(backing) {}

bool CFrameAllocator::Contains(const void* address) {
    const auto* p = static_cast<const unsigned char*>(address);
    return p != nullptr && m_base != nullptr && p >= m_base && p < m_base + m_size;
}

CFrameAllocator::SArenaHeader* CFrameAllocator::HeaderOf(const void* address) const {
    return reinterpret_cast<SArenaHeader*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(address)) -
                                           sizeof(SArenaHeader));
}

void* CFrameAllocator::AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) {
    alignment = std::max<uint64_t>(alignment, 16);
    if ((alignment & (alignment - 1)) != 0) return nullptr;
    // A request larger than the arena can never fit; it also keeps the sum below from wrapping.
    if (size <= m_size && alignment <= m_size) {
        const uint64_t need = sizeof(SArenaHeader) + alignment - 16 + ((size + 15) & ~uint64_t{15});
        const uint64_t start = m_offset.fetch_add(need, std::memory_order_relaxed);
        if (start <= m_size && need <= m_size - start) {
            const uintptr_t first = reinterpret_cast<uintptr_t>(m_base + start + sizeof(SArenaHeader));
            auto* block = reinterpret_cast<unsigned char*>((first + alignment - 1) & ~(uintptr_t(alignment) - 1));
            SArenaHeader* header = HeaderOf(block);
            header->size = size;
            header->requester = tag.requester;
            m_outstanding.fetch_add(1, std::memory_order_acq_rel);
            const uint64_t used = start + need;
            uint64_t peak = m_peak.load(std::memory_order_relaxed);
            while (used > peak && !m_peak.compare_exchange_weak(peak, used, std::memory_order_relaxed)) {
            }
            return block;
        }
        // The arena is full: the offset stays past the end until Reset, so later requests
        // also go to the backing allocator.
    }
    return m_backing != nullptr ? m_backing->AllocateAligned(size, alignment, tag) : nullptr;
}

void* CFrameAllocator::ReallocateAligned(void* address, uint64_t size, uint64_t alignment, const SAllocTag& tag) {
    if (address == nullptr) return AllocateAligned(size, alignment, tag);
    if (!Contains(address)) {
        return m_backing != nullptr ? m_backing->ReallocateAligned(address, size, alignment, tag) : nullptr;
    }
    void* moved = AllocateAligned(size, alignment, tag);
    if (moved == nullptr) return nullptr;  // the old block stays
    std::memcpy(moved, address, std::min(size, HeaderOf(address)->size));
    Free(address);
    return moved;
}

void CFrameAllocator::Free(void* address) {
    if (address == nullptr) return;
    if (Contains(address)) {
        m_outstanding.fetch_sub(1, std::memory_order_acq_rel);
    } else if (m_backing != nullptr) {
        m_backing->Free(address);
    }
}

bool CFrameAllocator::Reset() {
    if (m_outstanding.load(std::memory_order_acquire) != 0) return false;
    m_offset.store(0, std::memory_order_relaxed);
    return true;
}

uint64_t CFrameAllocator::GetLargestFreeSize() {
    const uint64_t offset = m_offset.load(std::memory_order_relaxed);
    return offset + sizeof(SArenaHeader) < m_size ? m_size - offset - sizeof(SArenaHeader) : 0;
}

uint64_t CFrameAllocator::GetUsedSizeByTag(uint16_t requester) {
    return m_backing != nullptr ? m_backing->GetUsedSizeByTag(requester) : 0;
}

uint64_t CFrameAllocator::GetUsedSize() { return std::min(m_offset.load(std::memory_order_relaxed), m_size); }

uint32_t CFrameAllocator::GetUsedBlockCount() { return GetOutstandingArenaBlocks(); }

uint64_t CFrameAllocator::ResetPeakUsedSize() {
    const uint64_t used = GetUsedSize();
    m_peak.store(used, std::memory_order_relaxed);
    return used;
}

uint64_t CFrameAllocator::GetBlockSize(const void* address) {
    if (Contains(address)) return HeaderOf(address)->size;
    return m_backing != nullptr ? m_backing->GetBlockSize(address) : 0;
}

SAllocTag* CFrameAllocator::GetBlockTag(const void* address) {
    if (Contains(address)) return nullptr;  // arena blocks keep only the requester
    return m_backing != nullptr ? m_backing->GetBlockTag(address) : nullptr;
}

} // namespace jxgl
