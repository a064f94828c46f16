// Resource entries: lookups, reference counts and their requests and releases, readiness,
// waiting, and two threads racing on the first reference.

#include "engine/core/resource/resource_entry.h"

#include "engine/core/resource/resource_manager.h"
#include "platform/os/sync/event.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace resource_entry_test {

namespace {

using quon::CResourceHeader;
using quon::CResourceManager;

constexpr std::uint32_t kModelHash = 0x1111;
constexpr std::uint32_t kTextureHash = 0x2222;
constexpr std::uint32_t kLooseHash = 0x3333;

class ResourceEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const quon::SResourceTableRecord records[] = {
            {kTextureHash, 0xAAAA, 3u << 24},
            {kModelHash, 0xBBBB, 15u << 24 | CResourceHeader::kAnalyzerPackage},
            {kLooseHash, 0xCCCC, CResourceHeader::kLooseFile},
        };
        ASSERT_TRUE(manager().BuildTable(system, records, 3));
        manager().SetSchedulerWakeEvent(wake.get());
    }
    CResourceManager& manager() { return system->GetResourceManager(); }
    std::vector<std::uint32_t> Drain(bool requests) {
        std::vector<std::uint32_t> ids;
        std::uint32_t id = 0;
        while (requests ? manager().TakeRequest(id) : manager().TakeRelease(id)) ids.push_back(id);
        return ids;
    }

    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    std::unique_ptr<platform::os::Event> wake = platform::os::Event::Create(platform::os::EventReset::Manual, false);
};

TEST_F(ResourceEntryTest, FindsEntriesByNameHash) {
    EXPECT_EQ(system->FindResourceByHash(0), nullptr);
    EXPECT_EQ(system->FindResourceByHash(0x4444), nullptr);
    CResourceHeader* model = system->FindResourceByHash(kModelHash);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->id, 0u);  // ranks follow the sorted name hashes
    EXPECT_EQ(model->typeHash, 0xBBBBu);
    EXPECT_EQ(model->GetPackageIndex(), 15u);
    EXPECT_EQ(model->GetStorageMode(), 2u);
    CResourceHeader* loose = system->FindResourceByHash(kLooseHash);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->id, 2u);
    EXPECT_EQ(loose->GetStorageMode(), 1u);
    EXPECT_EQ(system->FindResourceByHash(kTextureHash)->GetStorageMode(), 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(model) % 64, 0u);  // two entries per line
}

TEST_F(ResourceEntryTest, FirstReferenceRequestsAndLastQueuesTheRelease) {
    CResourceHeader* model = system->FindResourceByHash(kModelHash);
    const std::uint32_t upper = model->control.load() & 0xFF000000u;
    EXPECT_EQ(quon::AddResourceRef(model, system), 1u);
    EXPECT_TRUE(manager().IsRequested(model->id));
    EXPECT_NE(manager().GetFlags() & CResourceManager::kRequestPending, 0u);
    EXPECT_EQ(quon::AddResourceRef(model, system), 2u);
    EXPECT_EQ(Drain(true), std::vector<std::uint32_t>{model->id});  // one request for two references
    EXPECT_EQ(quon::ReleaseResourceRef(model, system), 1u);
    EXPECT_TRUE(Drain(false).empty());
    EXPECT_EQ(quon::ReleaseResourceRef(model, system), 0u);
    EXPECT_FALSE(manager().IsRequested(model->id));
    EXPECT_NE(manager().GetFlags() & CResourceManager::kReleasePending, 0u);
    EXPECT_EQ(Drain(false), std::vector<std::uint32_t>{model->id});
    // The package index and storage mode survived every change.
    EXPECT_EQ(model->control.load(), upper);
}

TEST_F(ResourceEntryTest, CountsAtTheirLimitsAreKeptNotWrapped) {
    CResourceHeader* texture = system->FindResourceByHash(kTextureHash);
    EXPECT_EQ(quon::ReleaseResourceRef(texture, system), 0u);  // nothing to release
    EXPECT_EQ(texture->control.load(), 3u << 24);
    EXPECT_TRUE(Drain(false).empty());
    texture->control.store(3u << 24 | 0xFFFFFFu);
    EXPECT_EQ(quon::AddResourceRef(texture, system), 0xFFFFFFu);
    EXPECT_EQ(texture->control.load(), 3u << 24 | 0xFFFFFFu);
    EXPECT_TRUE(Drain(true).empty());
}

TEST_F(ResourceEntryTest, ReadyOnlyWithReferenceLoadedDataAndNoPendingLoad) {
    CResourceHeader* model = system->FindResourceByHash(kModelHash);
    int payload = 5;
    manager().FinishLoad(model, &payload, 1);
    EXPECT_EQ(quon::GetResourceIfReady(model, system), nullptr);  // count 0, data present
    quon::AddResourceRef(model, system);
    EXPECT_EQ(quon::GetResourceIfReady(model, system), &payload);
    manager().BeginLoad(model);  // a reload under way
    EXPECT_EQ(quon::GetResourceIfReady(model, system), nullptr);
    manager().FinishLoad(model, &payload, 2);
    EXPECT_EQ(quon::GetResourceIfReady(model, system), &payload);
    EXPECT_EQ(model->generation, 2);
    quon::ReleaseResourceRef(model, system);
}

TEST_F(ResourceEntryTest, PollingWakesTheSchedulerOnlyOutsideTheMainLoop) {
    CResourceHeader* model = system->FindResourceByHash(kModelHash);
    quon::AddResourceRef(model, system);  // request pending
    system->StateWord().fetch_or(quon::kStateRunning);
    EXPECT_EQ(quon::GetResourceIfReady(model, system), nullptr);
    EXPECT_FALSE(wake->IsSignalled());
    system->StateWord().fetch_and(~quon::kStateRunning);
    EXPECT_EQ(quon::GetResourceIfReady(model, system), nullptr);
    EXPECT_TRUE(wake->IsSignalled());
    quon::ReleaseResourceRef(model, system);
}

TEST_F(ResourceEntryTest, WaitLoadedReturnsOnceLoadedOrFailed) {
    CResourceHeader* model = system->FindResourceByHash(kModelHash);
    quon::AddResourceRef(model, system);
    int payload = 1;
    std::thread loader([&] {
        std::uint32_t id = 0;
        while (!manager().TakeRequest(id)) std::this_thread::yield();
        CResourceHeader* entry = manager().GetEntry(id);
        manager().BeginLoad(entry);
        manager().FinishLoad(entry, &payload, 1);
    });
    model->WaitLoaded(nullptr, system);
    loader.join();
    EXPECT_EQ(quon::GetResourceIfReady(model, system), &payload);

    CResourceHeader* texture = system->FindResourceByHash(kTextureHash);
    texture->WaitLoaded(nullptr, system);  // unreferenced: returns instead of waiting for ever
    quon::AddResourceRef(texture, system);
    manager().MarkLoadFailed();
    texture->WaitLoaded(nullptr, system);  // gives up instead of waiting for ever
    EXPECT_EQ(quon::GetResourceIfReady(texture, system), nullptr);
    quon::ReleaseResourceRef(model, system);
    quon::ReleaseResourceRef(texture, system);
}

TEST(ResourceEntryConcurrency, RacingFirstReferencesMakeExactlyOneRequest) {
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    const quon::SResourceTableRecord record{0x5151, 0, 0};
    ASSERT_TRUE(system->GetResourceManager().BuildTable(system, &record, 1));
    CResourceHeader* entry = system->FindResourceByHash(0x5151);
    CResourceManager& manager = system->GetResourceManager();
    constexpr int kThreads = 4;
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> ready{0};
        std::atomic<int> sawOne{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                ready.fetch_add(1);
                while (ready.load() < kThreads) {
                }
                if (quon::AddResourceRef(entry, system) == 1) sawOne.fetch_add(1);
            });
        }
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(sawOne.load(), 1);
        std::uint32_t id = 0;
        int requests = 0;
        while (manager.TakeRequest(id)) ++requests;
        ASSERT_EQ(requests, 1) << "round " << round;
        EXPECT_EQ(entry->GetRefCount(), static_cast<std::uint32_t>(kThreads));

        threads.clear();
        ready.store(0);
        std::atomic<int> sawZero{0};
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                ready.fetch_add(1);
                while (ready.load() < kThreads) {
                }
                if (quon::ReleaseResourceRef(entry, system) == 0) sawZero.fetch_add(1);
            });
        }
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(sawZero.load(), 1);
        int releases = 0;
        while (manager.TakeRelease(id)) ++releases;
        ASSERT_EQ(releases, 1) << "round " << round;
    }
}

} // namespace

}  // namespace resource_entry_test
