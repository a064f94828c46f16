// Handle lists of resource references: order, traversal, readiness, flushing and limits.

#include "engine/core/resource/resource_entry_list.h"

#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace resource_entry_list_test {

namespace {

using namespace quon;

class ResourceEntryListTest : public ::testing::Test {
protected:
    void SetUp() override {
        const SResourceTableRecord records[] = {{0xA, 1, 0}, {0xB, 1, 0}, {0xC, 1, 0}};
        ASSERT_TRUE(Manager().BuildTable(system, records, 3));
        a = system->FindResourceByHash(0xA);
        b = system->FindResourceByHash(0xB);
        c = system->FindResourceByHash(0xC);
    }
    CResourceManager& Manager() { return system->GetResourceManager(); }
    void Hand(std::vector<CResourceHeader*> entries) {
        for (CResourceHeader* e : entries) AddResourceRef(e, system);
        ASSERT_TRUE(BuildResourceHandleList(&list, system, entries.data(), static_cast<std::uint32_t>(entries.size())));
    }
    std::vector<std::uint32_t> Drain(bool requests) {
        std::vector<std::uint32_t> ids;
        std::uint32_t id = 0;
        while (requests ? Manager().TakeRequest(id) : Manager().TakeRelease(id)) ids.push_back(id);
        return ids;
    }

    test::QuonSystemFixture fixture;
    CQuonSystem* system = fixture.system.get();
    CResourceHandleList list;
    CResourceHeader* a = nullptr;
    CResourceHeader* b = nullptr;
    CResourceHeader* c = nullptr;
};

TEST_F(ResourceEntryListTest, WalksTheNewestBuildFirstInReverseOrder) {
    Hand({a});
    Hand({b, c});
    // Nodes from the head: c, b, marker, a, marker.
    EXPECT_EQ(GetResourceInListAt(&list, 0), c);
    EXPECT_EQ(GetResourceInListAt(&list, 1), b);
    EXPECT_EQ(GetResourceInListAt(&list, 2), nullptr);  // the marker
    EXPECT_EQ(GetResourceInListAt(&list, 3), a);
    EXPECT_EQ(GetResourceInListAt(&list, 5), nullptr);  // past the end
    EXPECT_EQ(GetFirstResourceInList(&list), c);
    EXPECT_EQ(GetNextResourceInList(&list, c), b);
    EXPECT_EQ(GetNextResourceInList(&list, b), a);  // across the marker
    EXPECT_EQ(GetNextResourceInList(&list, a), nullptr);
    CResourceHeader outside;
    EXPECT_EQ(GetNextResourceInList(&list, &outside), nullptr);
    EXPECT_EQ(list.GetCount(), 3u);
    FlushReleaseList(&list, system);
}

TEST_F(ResourceEntryListTest, FlushDropsOneReferencePerNodeAndFreesTheBlocks) {
    const std::uint64_t before = fixture.services.Allocator().GetUsedSize();
    list.word.store(0x00AB0000u);  // owner bits
    Hand({a, a, b});
    Hand({c});
    EXPECT_EQ(a->GetRefCount(), 2u);
    Drain(true);
    FlushReleaseList(&list, system);
    EXPECT_EQ(a->GetRefCount(), 0u);
    EXPECT_EQ(b->GetRefCount(), 0u);
    EXPECT_EQ(c->GetRefCount(), 0u);
    EXPECT_EQ(Drain(false).size(), 3u);  // one release each, the duplicate included
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.word.load(), 0x00AB0000u);
    EXPECT_EQ(fixture.services.Allocator().GetUsedSize(), before);
    EXPECT_EQ(GetFirstResourceInList(&list), nullptr);
}

TEST_F(ResourceEntryListTest, ReadyOnlyWhenEveryEntryIsReferencedLoadedAndNotBusy) {
    EXPECT_TRUE(AreListResourcesReady(&list, system));  // empty
    CResourceHeader* unreferenced = b;
    ASSERT_TRUE(BuildResourceHandleList(&list, system, &unreferenced, 1));  // no reference taken
    int object = 0;
    Manager().FinishLoad(b, &object, 1);
    EXPECT_FALSE(AreListResourcesReady(&list, system));  // count 0
    AddResourceRef(b, system);
    EXPECT_TRUE(AreListResourcesReady(&list, system));
    Hand({a});
    EXPECT_FALSE(AreListResourcesReady(&list, system));  // a has no object
    Manager().FinishLoad(a, &object, 1);
    EXPECT_TRUE(AreListResourcesReady(&list, system));
    Manager().BeginLoad(a);
    EXPECT_FALSE(AreListResourcesReady(&list, system));  // busy
    Manager().FinishLoad(a, &object, 1);
    FlushReleaseList(&list, system);
    Manager().FinishUnload(a);
    Manager().FinishUnload(b);
}

TEST_F(ResourceEntryListTest, RefusesToCountPastTheLimitAndKeepsTheCallersReferences) {
    list.word.store(0x00010000u | 65534u);  // owner bit and a nearly full count
    std::vector<CResourceHeader*> two = {a, b};
    EXPECT_FALSE(BuildResourceHandleList(&list, system, two.data(), 2));
    EXPECT_EQ(list.word.load(), 0x00010000u | 65534u);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_TRUE(BuildResourceHandleList(&list, system, two.data(), 1));
    EXPECT_EQ(list.word.load(), 0x00010000u | 65535u);
    AddResourceRef(a, system);
    list.word.store(0x00010000u | 1u);
    FlushReleaseList(&list, system);
    EXPECT_EQ(a->GetRefCount(), 0u);
}

TEST(ResourceEntryListConcurrency, BuildsFromManyThreadsAreAllKept) {
    test::QuonSystemFixture fixture;
    CQuonSystem* system = fixture.system.get();
    const SResourceTableRecord record{0x77, 1, 0};
    ASSERT_TRUE(system->GetResourceManager().BuildTable(system, &record, 1));
    CResourceHeader* entry = system->FindResourceByHash(0x77);
    CResourceHandleList list;
    constexpr int kThreads = 4;
    constexpr int kBuilds = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kBuilds; ++i) {
                AddResourceRef(entry, system);
                CResourceHeader* one = entry;
                BuildResourceHandleList(&list, system, &one, 1);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(list.GetCount(), std::uint32_t(kThreads * kBuilds));
    std::uint32_t walked = 0;
    for (CResourceHeader* e = GetFirstResourceInList(&list); e != nullptr; e = GetResourceInListAt(&list, 2 * walked)) {
        ++walked;
    }
    EXPECT_EQ(walked, std::uint32_t(kThreads * kBuilds));
    FlushReleaseList(&list, system);
    EXPECT_EQ(entry->GetRefCount(), 0u);
}

} // namespace

}  // namespace resource_entry_list_test
