// CLockedMemoryAllocator: each operation of the held heap inside the guarding lock.

#include "engine/core/memory/locked_memory_allocator.h"

#include "platform/os/sync/critical_section.h"

#include <mutex>

namespace jxgl {

namespace {
using Hold = std::lock_guard<platform::os::CriticalSection>;
}

bool CLockedMemoryAllocator::Initialize(void* base, uint64_t size, uint32_t granularityShift,
                                        uint32_t classShift, uint32_t classCount) {
    Hold hold(*m_lock);
    return m_heap.Initialize(base, size, granularityShift, classShift, classCount);
}

void CLockedMemoryAllocator::Detach() {
    Hold hold(*m_lock);
    m_heap.Detach();
}

uint64_t CLockedMemoryAllocator::GetLargestFreeSize() {
    Hold hold(*m_lock);
    return m_heap.GetLargestFreeSize();
}

uint64_t CLockedMemoryAllocator::GetUsedSizeByTag(uint16_t requester) {
    Hold hold(*m_lock);
    return m_heap.GetUsedSizeByTag(requester);
}

uint64_t CLockedMemoryAllocator::GetUsedSize() {
    Hold hold(*m_lock);
    return m_heap.GetUsedSize();
}

uint64_t CLockedMemoryAllocator::GetHeapSize() {
    Hold hold(*m_lock);
    return m_heap.GetHeapSize();
}

void* CLockedMemoryAllocator::Allocate(uint64_t size, const SAllocTag& tag) {
    Hold hold(*m_lock);
    return m_heap.Allocate(size, tag);
}

void* CLockedMemoryAllocator::AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) {
    Hold hold(*m_lock);
    return m_heap.AllocateAligned(size, alignment, tag);
}

void* CLockedMemoryAllocator::Reallocate(void* address, uint64_t size, const SAllocTag& tag) {
    Hold hold(*m_lock);
    return m_heap.Reallocate(address, size, tag);
}

void* CLockedMemoryAllocator::ReallocateAligned(void* address, uint64_t size, uint64_t alignment,
                                                const SAllocTag& tag) {
    Hold hold(*m_lock);
    return m_heap.ReallocateAligned(address, size, alignment, tag);
}

void CLockedMemoryAllocator::Free(void* address) {
    Hold hold(*m_lock);
    m_heap.Free(address);
}

uint32_t CLockedMemoryAllocator::GetUsedBlockCount() {
    Hold hold(*m_lock);
    return m_heap.GetUsedBlockCount();
}

uint64_t CLockedMemoryAllocator::GetPeakUsedSize() {
    Hold hold(*m_lock);
    return m_heap.GetPeakUsedSize();
}

uint64_t CLockedMemoryAllocator::ResetPeakUsedSize() {
    Hold hold(*m_lock);
    return m_heap.ResetPeakUsedSize();
}

uint64_t CLockedMemoryAllocator::GetBlockSize(const void* address) {
    Hold hold(*m_lock);
    return m_heap.GetBlockSize(address);
}

SAllocTag* CLockedMemoryAllocator::GetBlockTag(const void* address) {
    Hold hold(*m_lock);
    return m_heap.GetBlockTag(address);
}

} // namespace jxgl
