// Core services: creation in a block and from an allocator, reuse of the existing services,
// refusals, the file-system hooks and the time counter.

#include "engine/core/services/core_services.h"

#include "engine/core/memory/locked_memory_allocator.h"
#include "platform/os/sync/critical_section.h"
#include "platform/os/system/time.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace core_services_test {

namespace {

using jxgl::CCoreServices;
using jxgl::SFileSystemSettings;

SFileSystemSettings NoFileSystem() {
    SFileSystemSettings settings;
    settings.flags = 0;
    return settings;
}

// A thread-safe heap the tests can watch: every byte the services take shows in its use.
struct WatchedHeap {
    WatchedHeap() : block(1 << 20), heap(lock) { heap.Initialize(block.Data(), block.Size(), 4, 4, 16); }
    test::AlignedBlock block;
    platform::os::CriticalSection lock;
    jxgl::CLockedMemoryAllocator heap;
};

TEST(CoreServices, BlockTooSmallForTheServicesIsRefused) {
    const std::size_t sizes[] = {0, 100, CCoreServices::kBlockFootprint};
    for (std::size_t size : sizes) {
        test::AlignedBlock block(CCoreServices::kBlockFootprint + 16);
        const SFileSystemSettings settings = NoFileSystem();
        EXPECT_EQ(CCoreServices::CreateInBlock(block.Data(), size, &settings), nullptr) << size;
        EXPECT_EQ(jxgl::EngineServices(), nullptr);
    }
    const SFileSystemSettings settings = NoFileSystem();
    EXPECT_EQ(CCoreServices::CreateInBlock(nullptr, 4096, &settings), nullptr);
}

TEST(CoreServices, InBlockServicesSitAtTheEndAndServeFromTheFront) {
    test::AlignedBlock block(64 * 1024);
    const SFileSystemSettings settings = NoFileSystem();
    CCoreServices* services = CCoreServices::CreateInBlock(block.Data(), block.Size(), &settings);
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(jxgl::EngineServices(), services);
    const auto* at = reinterpret_cast<const std::byte*>(services);
    EXPECT_GE(at, block.Data() + block.Size() - CCoreServices::kBlockFootprint);
    EXPECT_LE(at + sizeof(CCoreServices), block.Data() + block.Size());
    EXPECT_TRUE(services->IsInBlock());
    EXPECT_TRUE(services->GetAllocator()->IsThreadSafe());
    EXPECT_EQ(services->GetFileSystem(), nullptr);

    void* p = services->GetAllocator()->Allocate(1000, CCoreServices::kAllocTag);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(static_cast<std::byte*>(p), block.Data());
    EXPECT_LT(static_cast<std::byte*>(p) + 1000, at);
    services->GetAllocator()->Free(p);

    EXPECT_EQ(services->Release(), 0);
    EXPECT_EQ(jxgl::EngineServices(), nullptr);
}

TEST(CoreServices, BlockOneByteLargerThanTheServicesGivesServicesWithAnEmptyHeap) {
    test::AlignedBlock block(CCoreServices::kBlockFootprint + 16);
    const SFileSystemSettings settings = NoFileSystem();
    CCoreServices* services = CCoreServices::CreateInBlock(block.Data(), CCoreServices::kBlockFootprint + 1, &settings);
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services->GetAllocator()->Allocate(16, CCoreServices::kAllocTag), nullptr);
    EXPECT_EQ(services->Release(), 0);
}

TEST(CoreServices, LaterCreatesShareTheServicesUntilTheLastRelease) {
    test::AlignedBlock block(64 * 1024), other(64 * 1024);
    WatchedHeap watched;
    const SFileSystemSettings settings = NoFileSystem();
    CCoreServices* first = CCoreServices::CreateInBlock(block.Data(), block.Size(), &settings);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CCoreServices::Create(&watched.heap, &settings), first);
    EXPECT_EQ(CCoreServices::CreateInBlock(other.Data(), other.Size(), nullptr), first);
    EXPECT_EQ(watched.heap.GetUsedSize(), 0u) << "reuse allocates nothing";
    EXPECT_EQ(first->GetRefCount(), 3);

    EXPECT_EQ(first->Release(), 2);
    EXPECT_EQ(first->Release(), 1);
    EXPECT_EQ(jxgl::EngineServices(), first);
    EXPECT_EQ(first->Release(), 0);
    EXPECT_EQ(jxgl::EngineServices(), nullptr);
}

TEST(CoreServices, SettingsNamingTheServicesAddAReference) {
    test::ServicesInBlock owner;
    SFileSystemSettings settings = NoFileSystem();
    settings.services = owner.Get();
    EXPECT_EQ(CCoreServices::Create(nullptr, &settings), owner.Get());
    EXPECT_EQ(CCoreServices::CreateInBlock(nullptr, 0, &settings), owner.Get());
    EXPECT_EQ(owner.Get()->GetRefCount(), 3);
    owner.Get()->Release();
    owner.Get()->Release();
}

TEST(CoreServices, CreateNeedsAThreadSafeAllocator) {
    test::AlignedBlock block(64 * 1024);
    jxgl::CMemoryAllocator plain;  // answers IsThreadSafe false
    ASSERT_TRUE(plain.Initialize(block.Data(), block.Size(), 4, 4, 16));
    const SFileSystemSettings settings = NoFileSystem();
    EXPECT_EQ(CCoreServices::Create(&plain, &settings), nullptr);
    EXPECT_EQ(plain.GetUsedBlockCount(), 0u) << "nothing was allocated";
    EXPECT_EQ(CCoreServices::Create(nullptr, &settings), nullptr);
    EXPECT_EQ(jxgl::EngineServices(), nullptr);
}

TEST(CoreServices, ServicesFromAnAllocatorGiveTheirMemoryBack) {
    WatchedHeap watched;
    const SFileSystemSettings settings = NoFileSystem();
    CCoreServices* services = CCoreServices::Create(&watched.heap, &settings);
    ASSERT_NE(services, nullptr);
    EXPECT_FALSE(services->IsInBlock());
    EXPECT_EQ(services->GetAllocator(), &watched.heap);
    EXPECT_EQ(watched.heap.GetUsedSizeByTag(2), watched.heap.GetUsedSize());
    EXPECT_GT(watched.heap.GetUsedSize(), 0u);
    EXPECT_EQ(services->Release(), 0);
    EXPECT_EQ(watched.heap.GetUsedSize(), 0u);
    EXPECT_EQ(jxgl::EngineServices(), nullptr);
}

// A fake file-system module: its work memory and the calls the services make.
struct FakeFileSystem {
    static inline int32_t createResult = 0;
    static inline int creates = 0;
    static inline int destroys = 0;
    static inline void* work = nullptr;

    static uint64_t Size(const SFileSystemSettings&) { return 4096; }
    static int32_t Create(CCoreServices&, const SFileSystemSettings&, void* memory, uint64_t, jxgl::CFileSystem** out) {
        ++creates;
        work = memory;
        if (createResult == 0) *out = reinterpret_cast<jxgl::CFileSystem*>(memory);
        return createResult;
    }
    static void* Destroy(jxgl::CFileSystem*) {
        ++destroys;
        return work;
    }
    static constexpr jxgl::SFileSystemHooks kHooks{&Size, &Create, &Destroy};
};

class CoreServicesFileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        FakeFileSystem::createResult = 0;
        FakeFileSystem::creates = FakeFileSystem::destroys = 0;
        jxgl::SetFileSystemHooks(&FakeFileSystem::kHooks);
    }
    void TearDown() override { jxgl::SetFileSystemHooks(nullptr); }
};

TEST_F(CoreServicesFileSystem, FlagsZeroMakeNoFileSystem) {
    WatchedHeap watched;
    const SFileSystemSettings settings = NoFileSystem();
    CCoreServices* services = CCoreServices::Create(&watched.heap, &settings);
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services->GetFileSystem(), nullptr);
    EXPECT_EQ(FakeFileSystem::creates, 0);
    services->Release();
}

TEST_F(CoreServicesFileSystem, DefaultSettingsMakeOneAndTheFinalReleaseUnmakesIt) {
    WatchedHeap watched;
    CCoreServices* services = CCoreServices::Create(&watched.heap, nullptr);
    ASSERT_NE(services, nullptr);
    EXPECT_NE(services->GetFileSystem(), nullptr);
    EXPECT_EQ(FakeFileSystem::creates, 1);
    EXPECT_EQ(services->Release(), 0);
    EXPECT_EQ(FakeFileSystem::destroys, 1);
    EXPECT_EQ(watched.heap.GetUsedSize(), 0u);
}

TEST_F(CoreServicesFileSystem, AFailedFileSystemUndoesTheServices) {
    FakeFileSystem::createResult = -5;
    WatchedHeap watched;
    EXPECT_EQ(CCoreServices::Create(&watched.heap, nullptr), nullptr);
    EXPECT_EQ(jxgl::EngineServices(), nullptr);
    EXPECT_EQ(watched.heap.GetUsedSize(), 0u);

    test::AlignedBlock block(64 * 1024);
    EXPECT_EQ(CCoreServices::CreateInBlock(block.Data(), block.Size(), nullptr), nullptr);
    EXPECT_EQ(jxgl::EngineServices(), nullptr);
    EXPECT_EQ(FakeFileSystem::destroys, 0);
}

TEST_F(CoreServicesFileSystem, NoMemoryForTheFileSystemUndoesTheServices) {
    // Room for the services' own heap bookkeeping but not for 4096 bytes of work memory.
    test::AlignedBlock block(CCoreServices::kBlockFootprint + 1024);
    EXPECT_EQ(CCoreServices::CreateInBlock(block.Data(), block.Size(), nullptr), nullptr);
    EXPECT_EQ(FakeFileSystem::creates, 0);
    EXPECT_EQ(jxgl::EngineServices(), nullptr);
}

jxgl::SProcessorFlags NoTimeStampCounter() { return {true, false}; }

TEST(CoreServices, WithoutATimeStampCounterTheCounterRunsAt1000PerSecond) {
    CCoreServices::SetProcessorQuery(&NoTimeStampCounter);
    {
        test::ServicesInBlock services;
        EXPECT_FALSE(services.Get()->UsesPerformanceCounter());
        EXPECT_EQ(services.Get()->GetCounterFrequency(), 1000);
        const int64_t before = jxgl::GetTimeCounter();
        platform::os::Sleep(60);
        const int64_t elapsed = jxgl::GetTimeCounter() - before;
        // Wall time, not processor time: the sleep counts.
        EXPECT_GE(elapsed, 50);
        EXPECT_LT(elapsed, 60000);
    }
    CCoreServices::SetProcessorQuery(nullptr);
}

TEST(CoreServices, WithATimeStampCounterTheCounterIsThePerformanceCounter) {
    test::ServicesInBlock services;
    EXPECT_TRUE(services.Get()->UsesPerformanceCounter());
    EXPECT_EQ(services.Get()->GetCounterFrequency(), platform::os::GetPerformanceFrequency());
    const int64_t a = jxgl::GetTimeCounter();
    const int64_t b = platform::os::GetPerformanceCounter();
    const int64_t c = jxgl::GetTimeCounter();
    EXPECT_LE(a, b);
    EXPECT_LE(b, c);
}

// The time counter may be read on any thread while the services come and go: what it reads
// of the services is set before they are published.
TEST(CoreServicesConcurrency, TheTimeCounterIsReadWhileServicesAreMadeAndUnmade) {
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        int64_t last = 0;
        while (!stop.load()) {
            const int64_t now = jxgl::GetTimeCounter();
            if (now < 0) last = now;  // keeps the read from being dropped
        }
        EXPECT_EQ(last, 0);
    });
    for (int round = 0; round < 50; ++round) {
        test::ServicesInBlock services;
    }
    stop.store(true);
    reader.join();
}

} // namespace

}  // namespace core_services_test
