#pragma once
// CLockObjectMemoryAllocator: a large-class engine heap shared by several threads, every
// operation serialised by the critical section of a CLockObject. One lock object may guard
// several such heaps (they then serialise against each other); each heap holds a reference
// to it, and the last heap to go releases it.
//
//   CLockObject* lock = jxgl::CreateLockObject(services);
//   CLockObjectMemoryAllocator heapA(lock), heapB(lock);   // each adds a reference
//   lock->Release();                                        // the heaps keep it alive
//   heapA.Initialize(blockA, sizeA, 4, 4, 16);
//   void* p = heapA.Allocate(256, SAllocTag{12393, 0, nullptr});   // from any thread

#include "engine/core/memory/large_class_memory_allocator.h"

namespace jxgl {

class CLockObject;

/// A CLargeClassMemoryAllocator guarded by a shared lock object. IsThreadSafe answers true.
class CLockObjectMemoryAllocator final : public IMemoryAllocator {
public:
    /// A heap not yet laid out, guarded by `lock` (one reference taken). Without a lock
    /// object the heap refuses to be laid out, so it never runs unguarded.
    explicit CLockObjectMemoryAllocator(CLockObject* lock);
    /// Drops the reference on the lock object (the last one frees it).
    ~CLockObjectMemoryAllocator() override;
    CLockObjectMemoryAllocator(const CLockObjectMemoryAllocator&) = delete;
    CLockObjectMemoryAllocator& operator=(const CLockObjectMemoryAllocator&) = delete;

    /// Lays the held heap over [base, base + size) inside the lock (see CMemoryAllocator).
    bool Initialize(void* base, uint64_t size, uint32_t granularityShift, uint32_t classShift,
                    uint32_t classCount);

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
    /// True.
    bool IsThreadSafe() override { return true; }
    SAllocTag* GetBlockTag(const void* address) override;
    /// The held heap.
    IMemoryAllocator* GetBaseAllocator() override { return &m_heap; }
    /// Forwarded without locking.
    bool IsBlockAllocator() override { return m_heap.IsBlockAllocator(); }
    /// Forwarded without locking (it reads only what Initialize set).
    bool Contains(const void* address) override { return m_heap.Contains(address); }

    /// The guarding lock object.
    CLockObject* GetLockObject() const { return m_lock; }

private:
    class Hold;

    CLargeClassMemoryAllocator m_heap;
    CLockObject* m_lock;
};

} // namespace jxgl

using jxgl::CLockObjectMemoryAllocator;
