// The category-15 adapter over a shared allocator (see shared_allocator_category_adapter.h).
// A missing target answers as the shared allocator does for an absent backing allocator:
// null blocks, 0 sizes, all ones for the block count.

#include "engine/core/memory/shared_allocator_category_adapter.h"

#include "engine/core/memory/shared_memory_allocator.h"

namespace quon {

std::uint64_t CSharedAllocatorCategoryAdapter::GetLargestFreeSize() {
    return m_target != nullptr ? m_target->GetLargestFreeSizeAt(kCategory) : 0;
}

std::uint64_t CSharedAllocatorCategoryAdapter::GetUsedSizeByTag(std::uint16_t requester) {
    return m_target != nullptr ? m_target->GetTagUsedSizeAt(kCategory, requester) : 0;
}

std::uint64_t CSharedAllocatorCategoryAdapter::GetUsedSize() {
    return m_target != nullptr ? m_target->GetUsedSizeAt(kCategory) : 0;
}

std::uint64_t CSharedAllocatorCategoryAdapter::GetHeapSize() {
    return m_target != nullptr ? m_target->GetTotalSizeAt(kCategory) : 0;
}

void* CSharedAllocatorCategoryAdapter::Allocate(std::uint64_t size, const SAllocTag& tag) {
    return m_target != nullptr ? m_target->AllocateAt(kCategory, size, tag) : nullptr;
}

void* CSharedAllocatorCategoryAdapter::AllocateZeroed(std::uint64_t size, const SAllocTag& tag) {
    return m_target != nullptr ? m_target->AllocateZeroedAt(kCategory, size, tag) : nullptr;
}

void* CSharedAllocatorCategoryAdapter::AllocateAligned(std::uint64_t size, std::uint64_t alignment,
                                                       const SAllocTag& tag) {
    return m_target != nullptr ? m_target->AllocateAlignedAt(kCategory, size, alignment, tag) : nullptr;
}

void* CSharedAllocatorCategoryAdapter::AllocateAlignedZeroed(std::uint64_t size, std::uint64_t alignment,
                                                             const SAllocTag& tag) {
    return m_target != nullptr ? m_target->AllocateAlignedZeroedAt(kCategory, size, alignment, tag)
                               : nullptr;
}

void* CSharedAllocatorCategoryAdapter::Reallocate(void* address, std::uint64_t size, const SAllocTag& tag) {
    return m_target != nullptr ? m_target->ReallocateAt(kCategory, address, size, tag) : nullptr;
}

void* CSharedAllocatorCategoryAdapter::ReallocateAligned(void* address, std::uint64_t size,
                                                         std::uint64_t alignment, const SAllocTag& tag) {
    return m_target != nullptr ? m_target->ReallocateAlignedAt(kCategory, address, size, alignment, tag)
                               : nullptr;
}

void CSharedAllocatorCategoryAdapter::Free(void* address) {
    if (m_target != nullptr) m_target->FreeAt(kCategory, address);
}

std::uint32_t CSharedAllocatorCategoryAdapter::GetUsedBlockCount() {
    return m_target != nullptr ? m_target->GetUsedBlockCountAt(kCategory) : 0xFFFFFFFFu;
}

std::uint64_t CSharedAllocatorCategoryAdapter::GetPeakUsedSize() {
    return m_target != nullptr ? m_target->GetPeakUsedSizeAt(kCategory) : 0;
}

std::uint64_t CSharedAllocatorCategoryAdapter::ResetPeakUsedSize() {
    return m_target != nullptr ? m_target->ResetPeakUsedSizeAt(kCategory) : 0;
}

std::uint64_t CSharedAllocatorCategoryAdapter::GetBlockSize(const void* address) {
    return m_target != nullptr ? m_target->GetAllocationSizeAt(kCategory, address) : 0;
}

SAllocTag* CSharedAllocatorCategoryAdapter::GetBlockTag(const void* address) {
    return m_target != nullptr ? m_target->GetAllocationTagAt(kCategory, address) : nullptr;
}

jxgl::IMemoryAllocator* CSharedAllocatorCategoryAdapter::GetBaseAllocator() {
    return m_target != nullptr ? m_target->GetBaseAllocator() : nullptr;
}

bool CSharedAllocatorCategoryAdapter::IsBlockAllocator() {
    return m_target != nullptr && m_target->IsBlockAllocator();
}

bool CSharedAllocatorCategoryAdapter::Contains(const void* address) {
    return m_target != nullptr && m_target->Contains(address);
}

} // namespace quon
