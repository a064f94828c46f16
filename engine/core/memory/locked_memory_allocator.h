#pragma once
// CLockedMemoryAllocator: the engine heap made thread-safe by one critical section. Every
// operation enters the lock, forwards to the held jxgl::CMemoryAllocator and leaves. The
// core services embed one, guarded by their allocator lock, as the engine allocator when
// they are placed inside a caller's memory block.
//
//   platform::os::CriticalSection lock;
//   CLockedMemoryAllocator heap(lock);
//   heap.Initialize(block, blockSize, 4, 4, 16);
//   void* p = heap.Allocate(64, SAllocTag{2, 0, nullptr});   // from any thread
//   heap.Free(p);
//   heap.Detach();

#include "engine/core/memory/memory_allocator.h"

namespace platform::os {
class CriticalSection;
}

namespace jxgl {

/// A CMemoryAllocator whose operations all run under one lock. IsThreadSafe answers true.
class CLockedMemoryAllocator final : public IMemoryAllocator {
public:
    /// A heap that is not set up yet, guarded by `lock` (which must outlive it).
    explicit CLockedMemoryAllocator(platform::os::CriticalSection& lock) : m_lock(&lock) {}
    ~CLockedMemoryAllocator() override = default;

    /// Lays the held heap over [base, base + size) under the lock (see CMemoryAllocator).
    bool Initialize(void* base, uint64_t size, uint32_t granularityShift, uint32_t classShift,
                    uint32_t classCount);
    /// Lets go of the memory under the lock; later allocations fail.
    void Detach();

    uint64_t GetLargestFreeSize() override;
    uint64_t GetUsedSizeByTag(uint16_t requester) override;
    uint64_t GetUsedSize() override;
    uint64_t GetHeapSize() override;
    void* Allocate(uint64_t size, const SAllocTag& tag) override;
    void* AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) override;
    void* Reallocate(void* address, uint64_t size, const SAllocTag& tag) override;
    void* ReallocateAligned(void* address, uint64_t size, uint64_t alignment,
                            const SAllocTag& tag) override;
    void Free(void* address) override;
    uint32_t GetUsedBlockCount() override;
    uint64_t GetPeakUsedSize() override;
    uint64_t ResetPeakUsedSize() override;
    uint64_t GetBlockSize(const void* address) override;
    /// True: every operation is serialised by the lock.
    bool IsThreadSafe() override { return true; }
    SAllocTag* GetBlockTag(const void* address) override;
    /// The held heap.
    IMemoryAllocator* GetBaseAllocator() override { return &m_heap; }
    /// Forwarded without locking (it reads only what Initialize set).
    bool IsBlockAllocator() override { return m_heap.IsBlockAllocator(); }
    /// Forwarded without locking (it reads only what Initialize set).
    bool Contains(const void* address) override { return m_heap.Contains(address); }

private:
    platform::os::CriticalSection* m_lock;
    CMemoryAllocator m_heap;
};

} // namespace jxgl

using jxgl::CLockedMemoryAllocator;
