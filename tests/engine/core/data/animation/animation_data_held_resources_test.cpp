// The held-resource list of object records: order, readiness, and flushing every reference
// and node back.

#include "engine/core/data/animation/animation_data_held_resources.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace animation_data_held_resources_test {

namespace {

TEST(RecordResourceList, HoldsEntriesUntilFlushedAndIsReadyOnlyWhenAllAreLoaded) {
    test::QuonSystemFixture fixture;
    fixture.Register({&fixture.root, &fixture.object, &fixture.thing});
    quon::CQuonSystem* system = fixture.system.get();
    const quon::SResourceTableRecord records[] = {{0x10, fixture.thing.GetHash(), 0},
                                                  {0x20, fixture.thing.GetHash(), 0},
                                                  {0x30, fixture.thing.GetHash(), 0}};
    ASSERT_TRUE(system->GetResourceManager().BuildTable(system, records, 3));
    quon::CResourceHeader* a = system->FindResourceByHash(0x10);
    quon::CResourceHeader* b = system->FindResourceByHash(0x20);
    quon::CResourceHeader* c = system->FindResourceByHash(0x30);

    quon::CObjectRecord record;
    const std::uint64_t before = fixture.services.Allocator().GetUsedSize();
    EXPECT_EQ(quon::GetFirstRecordResource(&record), nullptr);
    EXPECT_TRUE(quon::AreRecordResourcesReady(&record, system)) << "an empty list is ready";
    for (quon::CResourceHeader* entry : {a, b, c}) quon::AddResourceRef(entry, system);
    quon::CResourceHeader* const first[] = {a, b};
    ASSERT_TRUE(quon::BuildRecordResourceList(&record, system, first, 2));
    ASSERT_TRUE(quon::BuildRecordResourceList(&record, system, &c, 1));
    EXPECT_EQ(quon::GetRecordResourceCount(&record), 3u);
    EXPECT_EQ(quon::GetFirstRecordResource(&record), c) << "the newest build comes first";
    EXPECT_FALSE(quon::BuildRecordResourceList(&record, system, nullptr, 1));

    int data = 0;
    quon::CResourceManager& manager = system->GetResourceManager();
    for (quon::CResourceHeader* entry : {a, c}) {
        manager.BeginLoad(entry);
        manager.FinishLoad(entry, &data, 1);
    }
    EXPECT_FALSE(quon::AreRecordResourcesReady(&record, system)) << "b is not loaded";
    manager.BeginLoad(b);
    manager.FinishLoad(b, &data, 1);
    EXPECT_TRUE(quon::AreRecordResourcesReady(&record, system));

    quon::FlushRecordResourceList(&record, system);
    for (quon::CResourceHeader* entry : {a, b, c}) EXPECT_EQ(entry->GetRefCount(), 0u);
    EXPECT_EQ(quon::GetRecordResourceCount(&record), 0u);
    EXPECT_EQ(fixture.services.Allocator().GetUsedSize(), before);
    quon::FlushRecordResourceList(&record, system);  // empty: nothing to give back twice
    for (quon::CResourceHeader* entry : {a, b, c}) {
        EXPECT_EQ(entry->GetRefCount(), 0u);
        manager.FinishUnload(entry);
    }
}

TEST(RecordResourceListThread, PushesRacingFlushesGiveEveryReferenceBackOnce) {
    test::QuonSystemFixture fixture;
    fixture.Register({&fixture.root, &fixture.object, &fixture.thing});
    quon::CQuonSystem* system = fixture.system.get();
    const quon::SResourceTableRecord records[] = {{0x10, fixture.thing.GetHash(), 0}};
    ASSERT_TRUE(system->GetResourceManager().BuildTable(system, records, 1));
    quon::CResourceHeader* entry = system->FindResourceByHash(0x10);
    // One reference held throughout, so racing pushes and flushes never take the count to 0.
    quon::AddResourceRef(entry, system);
    const std::uint64_t before = fixture.services.Allocator().GetUsedSize();

    quon::CObjectRecord record;
    std::atomic<bool> done{false};
    std::vector<std::thread> pushers;
    for (int t = 0; t < 4; ++t) {
        pushers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                quon::AddResourceRef(entry, system);
                ASSERT_TRUE(quon::BuildRecordResourceList(&record, system, &entry, 1));
            }
        });
    }
    std::thread flusher([&] {
        while (!done.load()) quon::FlushRecordResourceList(&record, system);
    });
    for (std::thread& t : pushers) t.join();
    done.store(true);
    flusher.join();
    quon::FlushRecordResourceList(&record, system);
    EXPECT_EQ(entry->GetRefCount(), 1u) << "every pushed reference given back exactly once";
    EXPECT_EQ(fixture.services.Allocator().GetUsedSize(), before);
    quon::ReleaseResourceRef(entry, system);
}

} // namespace

}  // namespace animation_data_held_resources_test
