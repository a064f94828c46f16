// The 16-byte allocation front over a shared allocator (see allocator_front16.h).

#include "engine/core/memory/allocator_front16.h"

#include "engine/core/memory/shared_memory_allocator.h"

#include <algorithm>

namespace jxgl {

std::uint64_t CAllocatorFront16::GetLargestFreeSize() {
    return m_shared != nullptr ? m_shared->GetLargestFreeSize() : 0;
}

std::uint64_t CAllocatorFront16::GetUsedSizeByTag(std::uint16_t requester) {
    return m_shared != nullptr ? m_shared->GetUsedSizeByTag(requester) : 0;
}

std::uint64_t CAllocatorFront16::GetUsedSize() { return m_shared != nullptr ? m_shared->GetUsedSize() : 0; }

std::uint64_t CAllocatorFront16::GetHeapSize() { return m_shared != nullptr ? m_shared->GetHeapSize() : 0; }

void* CAllocatorFront16::Allocate(std::uint64_t size, const SAllocTag& tag) {
    return AllocateAligned(size, kAlignment, tag);
}

void* CAllocatorFront16::AllocateAligned(std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) {
    return m_shared != nullptr ? m_shared->AllocateAligned(size, std::max(alignment, kAlignment), tag) : nullptr;
}

void* CAllocatorFront16::Reallocate(void* address, std::uint64_t size, const SAllocTag& tag) {
    return ReallocateAligned(address, size, kAlignment, tag);
}

void* CAllocatorFront16::ReallocateAligned(void* address, std::uint64_t size, std::uint64_t alignment,
                                           const SAllocTag& tag) {
    return m_shared != nullptr ? m_shared->ReallocateAligned(address, size, std::max(alignment, kAlignment), tag)
                               : nullptr;
}

void CAllocatorFront16::Free(void* address) {
    if (m_shared != nullptr) m_shared->Free(address);
}

std::uint32_t CAllocatorFront16::GetUsedBlockCount() {
    return m_shared != nullptr ? m_shared->GetUsedBlockCount() : 0xFFFFFFFFu;
}

std::uint64_t CAllocatorFront16::GetPeakUsedSize() { return m_shared != nullptr ? m_shared->GetPeakUsedSize() : 0; }

std::uint64_t CAllocatorFront16::ResetPeakUsedSize() {
    return m_shared != nullptr ? m_shared->ResetPeakUsedSize() : 0;
}

std::uint64_t CAllocatorFront16::GetBlockSize(const void* address) {
    return m_shared != nullptr ? m_shared->GetBlockSize(address) : 0;
}

bool CAllocatorFront16::IsThreadSafe() { return m_shared != nullptr && m_shared->IsThreadSafe(); }

SAllocTag* CAllocatorFront16::GetBlockTag(const void* address) {
    return m_shared != nullptr ? m_shared->GetBlockTag(address) : nullptr;
}

IMemoryAllocator* CAllocatorFront16::GetBaseAllocator() {
    return m_shared != nullptr ? m_shared->GetBaseAllocator() : nullptr;
}

bool CAllocatorFront16::IsBlockAllocator() { return m_shared != nullptr && m_shared->IsBlockAllocator(); }

bool CAllocatorFront16::Contains(const void* address) { return m_shared != nullptr && m_shared->Contains(address); }

} // namespace jxgl
