#pragma once
// Test support: an engine allocator over the C heap. Every block is its own allocation, so
// the address sanitizer sees a read one byte past a block; live blocks and bytes are
// counted, and an allocation can be made to fail to walk a loader's failure paths.
//
//   test::SystemHeap heap;
//   heap.failAfter = 1;                    // the second allocation from now fails
//   EXPECT_EQ(Load(stream, &heap), nullptr);
//   EXPECT_EQ(heap.liveBlocks, 0);

#include "engine/core/memory/memory_allocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace test {

class SystemHeap final : public jxgl::IMemoryAllocator {
public:
    ~SystemHeap() override {
        for (auto& [address, size] : m_sizes) std::free(address);
    }

    int64_t liveBlocks = 0;
    int64_t liveBytes = 0;
    /// Allocations to let through before one fails (-1: never fail).
    int64_t failAfter = -1;
    /// The most bytes live at once (GetPeakUsedSize), and requests above `refuseAbove` fail,
    /// so a loader sized by a forged field shows in the peak without mapping the memory.
    int64_t peakBytes = 0;
    uint64_t refuseAbove = UINT64_MAX;
    uint64_t largestRequest = 0;

    uint64_t GetLargestFreeSize() override { return 0; }
    uint64_t GetUsedSizeByTag(uint16_t) override { return static_cast<uint64_t>(liveBytes); }
    uint64_t GetUsedSize() override { return static_cast<uint64_t>(liveBytes); }
    uint64_t GetHeapSize() override { return 0; }
    void* Allocate(uint64_t size, const SAllocTag& tag) override { return AllocateAligned(size, 16, tag); }
    void* AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag&) override {
        if (failAfter == 0) {
            failAfter = -1;
            return nullptr;
        }
        if (failAfter > 0) --failAfter;
        if (size > largestRequest) largestRequest = size;
        if (size > refuseAbove) return nullptr;
        if (alignment < 16) alignment = 16;
        void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        if (p == nullptr) return nullptr;
        m_sizes[p] = size;
        ++liveBlocks;
        liveBytes += static_cast<int64_t>(size);
        if (liveBytes > peakBytes) peakBytes = liveBytes;
        return p;
    }
    void* Reallocate(void* address, uint64_t size, const SAllocTag& tag) override {
        return ReallocateAligned(address, size, 16, tag);
    }
    void* ReallocateAligned(void* address, uint64_t size, uint64_t alignment, const SAllocTag& tag) override {
        void* p = AllocateAligned(size, alignment, tag);
        if (p == nullptr || address == nullptr) return p;
        const uint64_t old = m_sizes[address];
        std::memcpy(p, address, old < size ? old : size);
        Free(address);
        return p;
    }
    void Free(void* address) override {
        if (address == nullptr) return;
        auto it = m_sizes.find(address);
        if (it == m_sizes.end()) std::abort();  // not ours: a test fault
        --liveBlocks;
        liveBytes -= static_cast<int64_t>(it->second);
        m_sizes.erase(it);
        std::free(address);
    }
    uint32_t GetUsedBlockCount() override { return static_cast<uint32_t>(liveBlocks); }
    uint64_t GetPeakUsedSize() override { return static_cast<uint64_t>(peakBytes); }
    uint64_t ResetPeakUsedSize() override {
        const uint64_t peak = static_cast<uint64_t>(peakBytes);
        peakBytes = liveBytes;
        return peak;
    }
    uint64_t GetBlockSize(const void* address) override {
        auto it = m_sizes.find(const_cast<void*>(address));
        return it == m_sizes.end() ? 0 : it->second;
    }
    bool IsThreadSafe() override { return false; }
    SAllocTag* GetBlockTag(const void*) override { return nullptr; }

private:
    std::unordered_map<void*, uint64_t> m_sizes;
};

} // namespace test
