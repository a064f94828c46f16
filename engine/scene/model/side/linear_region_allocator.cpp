// The linear region allocator.

#include "engine/scene/model/side/linear_region_allocator.h"

#include <algorithm>
#include <cstring>

namespace quon {

std::uint64_t CLinearRegionAllocator::GetRegionBlockSize(const void* block) {
    if (block == nullptr) return 0;
    std::uint64_t size = 0;
    std::memcpy(&size, static_cast<const std::uint8_t*>(block) - kHeaderBytes, 8);
    return size;
}

bool CLinearRegionAllocator::Contains(const void* address) {
    const auto* p = static_cast<const std::uint8_t*>(address);
    return m_base != nullptr && p >= m_base && p < m_base + m_capacity;
}

bool CLinearRegionAllocator::SkipToAlignment(std::uint64_t alignment) {
    if (alignment <= 1) return true;
    const std::uint32_t used = GetUsed();
    const auto p = reinterpret_cast<std::uintptr_t>(m_base) + used + kHeaderBytes;
    const std::uintptr_t q = (p + alignment - 1) & ~std::uintptr_t(alignment - 1);
    if (q == p) return true;
    return Advance((q - p + 15u) & ~std::uint64_t{15}) >= 0;
}

void* CLinearRegionAllocator::AllocateAligned(std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) {
    if (m_base == nullptr || !SkipToAlignment(alignment)) return nullptr;
    return Allocate(size, tag);
}

void* CLinearRegionAllocator::Reallocate(void* address, std::uint64_t size, const SAllocTag& tag) {
    if (m_base == nullptr || address == nullptr) return nullptr;
    void* fresh = Allocate(size, tag);
    if (fresh == nullptr) return nullptr;
    std::memcpy(fresh, address, std::min(GetRegionBlockSize(address), size));
    return fresh;
}

void* CLinearRegionAllocator::ReallocateAligned(void* address, std::uint64_t size, std::uint64_t alignment,
                                                const SAllocTag& tag) {
    if (m_base == nullptr || !SkipToAlignment(alignment)) return nullptr;
    return Reallocate(address, size, tag);
}

} // namespace quon
