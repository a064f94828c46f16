#pragma once
// Test support for data-file loaders: an allocator that forwards to another and remembers
// the largest block anyone asked it for, so a test can show that a file's claimed sizes never
// reach the heap ahead of the bytes that back them.

#include "engine/core/memory/memory_allocator.h"

#include <algorithm>
#include <cstdint>

namespace test {

class RecordingAllocator final : public jxgl::IMemoryAllocator {
public:
    explicit RecordingAllocator(jxgl::IMemoryAllocator& inner) : m_inner(inner) {}

    std::uint64_t largestRequest = 0;

    uint64_t GetLargestFreeSize() override { return m_inner.GetLargestFreeSize(); }
    uint64_t GetUsedSizeByTag(uint16_t requester) override { return m_inner.GetUsedSizeByTag(requester); }
    uint64_t GetUsedSize() override { return m_inner.GetUsedSize(); }
    uint64_t GetHeapSize() override { return m_inner.GetHeapSize(); }
    void* Allocate(uint64_t size, const SAllocTag& tag) override { return m_inner.Allocate(Note(size), tag); }
    void* AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) override {
        return m_inner.AllocateAligned(Note(size), alignment, tag);
    }
    void* Reallocate(void* address, uint64_t size, const SAllocTag& tag) override {
        return m_inner.Reallocate(address, Note(size), tag);
    }
    void* ReallocateAligned(void* address, uint64_t size, uint64_t alignment, const SAllocTag& tag) override {
        return m_inner.ReallocateAligned(address, Note(size), alignment, tag);
    }
    void Free(void* address) override { m_inner.Free(address); }
    uint32_t GetUsedBlockCount() override { return m_inner.GetUsedBlockCount(); }
    uint64_t GetPeakUsedSize() override { return m_inner.GetPeakUsedSize(); }
    uint64_t ResetPeakUsedSize() override { return m_inner.ResetPeakUsedSize(); }
    uint64_t GetBlockSize(const void* address) override { return m_inner.GetBlockSize(address); }
    bool IsThreadSafe() override { return m_inner.IsThreadSafe(); }
    SAllocTag* GetBlockTag(const void* address) override { return m_inner.GetBlockTag(address); }

private:
    uint64_t Note(uint64_t size) {
        largestRequest = std::max(largestRequest, size);
        return size;
    }
    jxgl::IMemoryAllocator& m_inner;
};

} // namespace test
