// CLockObjectMemoryAllocator: each operation of the held large-class heap inside the lock
// object's critical section.

#include "engine/core/services/lock_object_memory_allocator.h"

#include "engine/core/services/lock_object.h"
#include "platform/base/log.h"

namespace jxgl {

// Enters the lock object for one operation. A heap without a lock object was never laid
// out, so its operations only answer "not set up" and touch nothing shared.
class CLockObjectMemoryAllocator::Hold {
public:
    explicit Hold(CLockObject* lock) : m_lock(lock) {
        if (m_lock != nullptr) m_lock->Enter();
    }
    ~Hold() {
        if (m_lock != nullptr) m_lock->Leave();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    CLockObject* m_lock;
};

CLockObjectMemoryAllocator::CLockObjectMemoryAllocator(CLockObject* lock) : m_lock(lock) {
    if (m_lock != nullptr) m_lock->AddRef();
}

CLockObjectMemoryAllocator::~CLockObjectMemoryAllocator() {
    {
        Hold hold(m_lock);
        m_heap.Detach();
    }
    if (m_lock != nullptr) m_lock->Release();
}

bool CLockObjectMemoryAllocator::Initialize(void* base, uint64_t size, uint32_t granularityShift,
                                            uint32_t classShift, uint32_t classCount) {
    if (m_lock == nullptr) {
        platform::Log(platform::LogLevel::Error, "lock-object heap refused: no lock object");
        return false;
    }
    Hold hold(m_lock);
    return m_heap.Initialize(base, size, granularityShift, classShift, classCount);
}

uint64_t CLockObjectMemoryAllocator::GetLargestFreeSize() {
    Hold hold(m_lock);
    return m_heap.GetLargestFreeSize();
}

uint64_t CLockObjectMemoryAllocator::GetUsedSizeByTag(uint16_t requester) {
    Hold hold(m_lock);
    return m_heap.GetUsedSizeByTag(requester);
}

uint64_t CLockObjectMemoryAllocator::GetUsedSize() {
    Hold hold(m_lock);
    return m_heap.GetUsedSize();
}

uint64_t CLockObjectMemoryAllocator::GetHeapSize() {
    Hold hold(m_lock);
    return m_heap.GetHeapSize();
}

void* CLockObjectMemoryAllocator::Allocate(uint64_t size, const SAllocTag& tag) {
    Hold hold(m_lock);
    return m_heap.Allocate(size, tag);
}

void* CLockObjectMemoryAllocator::AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) {
    Hold hold(m_lock);
    return m_heap.AllocateAligned(size, alignment, tag);
}

void* CLockObjectMemoryAllocator::Reallocate(void* address, uint64_t size, const SAllocTag& tag) {
    Hold hold(m_lock);
    return m_heap.Reallocate(address, size, tag);
}

void* CLockObjectMemoryAllocator::ReallocateAligned(void* address, uint64_t size, uint64_t alignment,
                                                    const SAllocTag& tag) {
    Hold hold(m_lock);
    return m_heap.ReallocateAligned(address, size, alignment, tag);
}

void CLockObjectMemoryAllocator::Free(void* address) {
    Hold hold(m_lock);
    m_heap.Free(address);
}

uint32_t CLockObjectMemoryAllocator::GetUsedBlockCount() {
    Hold hold(m_lock);
    return m_heap.GetUsedBlockCount();
}

uint64_t CLockObjectMemoryAllocator::GetPeakUsedSize() {
    Hold hold(m_lock);
    return m_heap.GetPeakUsedSize();
}

uint64_t CLockObjectMemoryAllocator::ResetPeakUsedSize() {
    Hold hold(m_lock);
    return m_heap.ResetPeakUsedSize();
}

uint64_t CLockObjectMemoryAllocator::GetBlockSize(const void* address) {
    Hold hold(m_lock);
    return m_heap.GetBlockSize(address);
}

SAllocTag* CLockObjectMemoryAllocator::GetBlockTag(const void* address) {
    Hold hold(m_lock);
    return m_heap.GetBlockTag(address);
}

} // namespace jxgl
