#pragma once
// CSharedAllocatorCategoryAdapter: the object system's shared allocator seen as a plain
// engine allocator that always uses category 15, the category whose backing allocator every
// shared allocator has (it supplies the small-block region). Code that takes a
// jxgl::IMemoryAllocator can then allocate from the shared allocator without caring which
// backing index is current for everybody else.
//
//   quon::CSharedAllocatorCategoryAdapter heap(&sharedAllocator);
//   void* p = heap.Allocate(4000, SAllocTag{12393, 0, nullptr});   // category 15
//   heap.Free(p);
//
// The adapter adds no locking: the shared allocator is thread-safe itself.

#include "engine/core/memory/memory_allocator.h"

#include <cstdint>

namespace quon {

class ISharedMemoryAllocator;

/// A jxgl::IMemoryAllocator that forwards to the category-15 forms of a shared allocator.
class CSharedAllocatorCategoryAdapter final : public jxgl::IMemoryAllocator {
public:
    /// The category every forwarded operation uses.
    static constexpr std::uint32_t kCategory = 15;

    /// Forwards to `target`, which must outlive the adapter (null: every request fails, every
    /// query answers "nothing", as for an absent backing allocator).
    explicit CSharedAllocatorCategoryAdapter(ISharedMemoryAllocator* target) : m_target(target) {}
    /// Only lets go of the target.
    ~CSharedAllocatorCategoryAdapter() override { m_target = nullptr; }
    CSharedAllocatorCategoryAdapter(const CSharedAllocatorCategoryAdapter&) = delete;
    CSharedAllocatorCategoryAdapter& operator=(const CSharedAllocatorCategoryAdapter&) = delete;

    /// The shared allocator behind the adapter.
    ISharedMemoryAllocator* GetTarget() const { return m_target; }

    std::uint64_t GetLargestFreeSize() override;
    /// Only the low 16 bits of the requester reach the target.
    std::uint64_t GetUsedSizeByTag(std::uint16_t requester) override;
    std::uint64_t GetUsedSize() override;
    std::uint64_t GetHeapSize() override;
    void* Allocate(std::uint64_t size, const SAllocTag& tag) override;
    void* AllocateZeroed(std::uint64_t size, const SAllocTag& tag) override;
    void* AllocateAligned(std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) override;
    void* AllocateAlignedZeroed(std::uint64_t size, std::uint64_t alignment, const SAllocTag& tag) override;
    void* Reallocate(void* address, std::uint64_t size, const SAllocTag& tag) override;
    void* ReallocateAligned(void* address, std::uint64_t size, std::uint64_t alignment,
                            const SAllocTag& tag) override;
    void Free(void* address) override;
    std::uint32_t GetUsedBlockCount() override;
    std::uint64_t GetPeakUsedSize() override;
    std::uint64_t ResetPeakUsedSize() override;
    std::uint64_t GetBlockSize(const void* address) override;
    /// True: the target is thread-safe itself.
    bool IsThreadSafe() override { return true; }
    SAllocTag* GetBlockTag(const void* address) override;
    /// The target's own answer (no category).
    IMemoryAllocator* GetBaseAllocator() override;
    /// The target's own answer (no category).
    bool IsBlockAllocator() override;
    /// The target's own answer (no category).
    bool Contains(const void* address) override;

private:
    ISharedMemoryAllocator* m_target;
};

} // namespace quon
