// Lock-object heaps: each holds a reference on its lock object, the last one to go releases
// it, every operation runs inside the lock, and heaps sharing a lock serialise each other.

#include "engine/core/services/lock_object_memory_allocator.h"

#include "engine/core/services/lock_object.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace lock_object_memory_allocator_test {

namespace {

constexpr SAllocTag kTag{12393, 0, nullptr};

struct HeapMemory {
    explicit HeapMemory(uint64_t bytes) : bytes(bytes), data(new char[bytes]) {}
    uint64_t bytes;
    std::unique_ptr<char[]> data;
};

TEST(LockObjectHeap, EachHeapHoldsTheLockAndTheLastOneToGoReleasesIt) {
    test::ServicesInBlock services;
    const uint64_t usedBefore = services.Allocator().GetUsedSize();
    CLockObject* lock = jxgl::CreateLockObject(services.Get());
    ASSERT_NE(lock, nullptr);
    {
        jxgl::CLockObjectMemoryAllocator first(lock);
        {
            jxgl::CLockObjectMemoryAllocator second(lock);
            EXPECT_EQ(lock->GetRefCount(), 3);
            lock->Release();  // the creator's reference: the heaps keep the lock alive
            EXPECT_EQ(second.GetLockObject(), lock);
            EXPECT_EQ(lock->GetRefCount(), 2);
        }
        EXPECT_EQ(lock->GetRefCount(), 1);
    }
    // The last heap released the lock object, which went back to the services' heap.
    EXPECT_EQ(services.Allocator().GetUsedSize(), usedBefore);
}

TEST(LockObjectHeap, OperationsReachTheHeldLargeClassHeap) {
    test::ServicesInBlock services;
    CLockObject* lock = jxgl::CreateLockObject(services.Get());
    HeapMemory memory(1u << 20);
    jxgl::CLockObjectMemoryAllocator heap(lock);
    lock->Release();
    EXPECT_EQ(heap.Allocate(16, kTag), nullptr) << "not laid out yet";
    ASSERT_TRUE(heap.Initialize(memory.data.get(), memory.bytes, 4, 4, 16));

    EXPECT_TRUE(heap.IsThreadSafe());
    EXPECT_TRUE(heap.IsBlockAllocator());
    auto* held = dynamic_cast<jxgl::CLargeClassMemoryAllocator*>(heap.GetBaseAllocator());
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(held->IsThreadSafe());

    void* a = heap.AllocateZeroed(1000, kTag);
    void* b = heap.AllocateAligned(64, 256, SAllocTag{48, 0, nullptr});
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(heap.Contains(a));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 256, 0u);
    EXPECT_EQ(heap.GetBlockSize(a), 1008u);
    EXPECT_EQ(heap.GetBlockTag(b)->requester, 48u);
    EXPECT_EQ(heap.GetUsedSizeByTag(12393), 1008u);
    EXPECT_EQ(heap.GetUsedSize(), 1008u + 64u);
    EXPECT_EQ(heap.GetUsedBlockCount(), 2u);
    EXPECT_EQ(heap.GetHeapSize(), held->GetHeapSize());
    void* grown = heap.Reallocate(a, 5000, kTag);
    void* regrown = heap.ReallocateAligned(b, 32, 256, kTag);
    EXPECT_EQ(regrown, b) << "fits and aligned: kept";
    heap.Free(grown);
    heap.Free(regrown);
    EXPECT_EQ(heap.GetUsedSize(), 0u);
    EXPECT_GE(heap.GetPeakUsedSize(), 5008u);
    EXPECT_EQ(heap.ResetPeakUsedSize(), 0u);
    EXPECT_EQ(heap.GetLargestFreeSize(), held->GetLargestFreeSize());
}

TEST(LockObjectHeap, WithoutALockObjectTheHeapIsNeverLaidOut) {
    HeapMemory memory(4096);
    jxgl::CLockObjectMemoryAllocator heap(nullptr);
    EXPECT_FALSE(heap.Initialize(memory.data.get(), memory.bytes, 4, 4, 16));
    EXPECT_EQ(heap.Allocate(16, kTag), nullptr);
    EXPECT_EQ(heap.GetUsedBlockCount(), 0xFFFFFFFFu);
}

TEST(LockObjectHeapConcurrency, AnOperationWaitsWhileTheLockIsHeldElsewhere) {
    test::ServicesInBlock services;
    CLockObject* lock = jxgl::CreateLockObject(services.Get());
    HeapMemory memory(1u << 16);
    jxgl::CLockObjectMemoryAllocator heap(lock);
    ASSERT_TRUE(heap.Initialize(memory.data.get(), memory.bytes, 4, 4, 16));

    std::atomic<void*> result{nullptr};
    std::atomic<bool> done{false};
    lock->Enter();
    std::thread other([&] {
        result.store(heap.Allocate(64, kTag));
        done.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(done.load()) << "the allocation ran inside another thread's lock";
    lock->Leave();
    other.join();
    EXPECT_TRUE(done.load());
    EXPECT_NE(result.load(), nullptr);
    heap.Free(result.load());
    lock->Release();
}

TEST(LockObjectHeapConcurrency, HeapsSharingALockKeepEveryBlockIntact) {
    test::ServicesInBlock services;
    CLockObject* lock = jxgl::CreateLockObject(services.Get());
    HeapMemory memoryA(1u << 20), memoryB(1u << 20);
    jxgl::CLockObjectMemoryAllocator heapA(lock), heapB(lock);
    lock->Release();
    ASSERT_TRUE(heapA.Initialize(memoryA.data.get(), memoryA.bytes, 4, 4, 16));
    ASSERT_TRUE(heapB.Initialize(memoryB.data.get(), memoryB.bytes, 4, 4, 16));

    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            jxgl::IMemoryAllocator& heap = (t % 2 == 0) ? static_cast<jxgl::IMemoryAllocator&>(heapA) : heapB;
            std::vector<std::pair<unsigned char*, size_t>> mine;
            for (int i = 0; i < kRounds; ++i) {
                const size_t size = 16 + static_cast<size_t>((i * 37 + t * 11) % 3000);
                auto* p = static_cast<unsigned char*>(heap.Allocate(size, kTag));
                if (p != nullptr) {
                    std::memset(p, t + 1, size);
                    mine.emplace_back(p, size);
                }
                if (mine.size() > 20 || (p == nullptr && !mine.empty())) {
                    auto [q, n] = mine.front();
                    for (size_t b = 0; b < n; ++b) {
                        if (q[b] != t + 1) {
                            damaged.fetch_add(1);
                            break;
                        }
                    }
                    heap.Free(q);
                    mine.erase(mine.begin());
                }
            }
            for (auto [q, n] : mine) heap.Free(q);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(heapA.GetUsedBlockCount(), 0u);
    EXPECT_EQ(heapB.GetUsedBlockCount(), 0u);
}

} // namespace

}  // namespace lock_object_memory_allocator_test
