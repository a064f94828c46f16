#pragma once
// CAllocatorFront16: the main allocator interface of the object system, a front over a
// shared allocator that hands out every block at least 16-byte aligned. Code that takes a
// jxgl::IMemoryAllocator allocates through it; the shared allocator behind it chooses the
// small-block region or the backing allocator at its current index as usual.
//
//   jxgl::CAllocatorFront16 front(&sharedAllocator);
//   void* p = front.Allocate(24, SAllocTag{12393, 0, nullptr});   // 16-byte aligned
//   front.Free(p);

#include "engine/core/memory/memory_allocator.h"

#include <cstdint>

namespace quon {
class ISharedMemoryAllocator;
}

namespace jxgl {

/// A jxgl::IMemoryAllocator over a shared allocator with every alignment raised to 16.
class CAllocatorFront16 final : public IMemoryAllocator {
public:
    /// The alignment every block gets at least.
    static constexpr std::uint64_t kAlignment = 16;

    /// Forwards to `shared`, which must outlive the front (null: every request fails).
    explicit CAllocatorFront16(quon::ISharedMemoryAllocator* shared) : m_shared(shared) {}
    ~CAllocatorFront16() override = default;
    CAllocatorFront16(const CAllocatorFront16&) = delete;
    CAllocatorFront16& operator=(const CAllocatorFront16&) = delete;

    /// The shared allocator behind the front.
    quon::ISharedMemoryAllocator* GetShared() const { return m_shared; }

    std::uint64_t GetLargestFreeSize() override;
    std::uint64_t GetUsedSizeByTag(std::uint16_t requester) override;
    std::uint64_t GetUsedSize() override;
    std::uint64_t GetHeapSize() override;
    /// AllocateAligned with alignment 16.
    void* Allocate(std::uint64_t size, const SAllocTag& tag) override;
    /// The larger of `alignment` and 16.
    void* AllocateAligned(std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) override;
    /// ReallocateAligned with alignment 16.
    void* Reallocate(void* address, std::uint64_t size, const SAllocTag& tag) override;
    /// The larger of `alignment` and 16.
    void* ReallocateAligned(void* address, std::uint64_t size, std::uint64_t alignment,
                            const SAllocTag& tag) override;
    void Free(void* address) override;
    std::uint32_t GetUsedBlockCount() override;
    std::uint64_t GetPeakUsedSize() override;
    std::uint64_t ResetPeakUsedSize() override;
    std::uint64_t GetBlockSize(const void* address) override;
    /// The shared allocator's answer (true).
    bool IsThreadSafe() override;
    SAllocTag* GetBlockTag(const void* address) override;
    IMemoryAllocator* GetBaseAllocator() override;
    bool IsBlockAllocator() override;
    bool Contains(const void* address) override;

private:
    quon::ISharedMemoryAllocator* m_shared;
};

} // namespace jxgl
