// The resource manager's table, bitmaps, rings and set-up.

#include "engine/core/resource/resource_manager.h"

#include "platform/os/sync/event.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace resource_manager_test {

namespace {

using quon::CResourceHeader;
using quon::CResourceManager;
using quon::SResourceTableRecord;

class ResourceManagerTest : public ::testing::Test {
protected:
    CResourceManager& manager() { return system->GetResourceManager(); }
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
};

TEST_F(ResourceManagerTest, BuildRefusesBadTablesAndLeavesTheManagerEmpty) {
    const std::uint64_t before = fixture.services.Allocator().GetUsedSize();
    const SResourceTableRecord repeated[] = {{5, 0, 0}, {7, 0, 0}, {5, 0, 0}};
    const SResourceTableRecord zero[] = {{0, 0, 0}};
    const SResourceTableRecord reserved[] = {{0xFFFFFFFFu, 0, 0}};
    EXPECT_FALSE(manager().BuildTable(system, repeated, 3));
    EXPECT_FALSE(manager().BuildTable(system, zero, 1));
    EXPECT_FALSE(manager().BuildTable(system, reserved, 1));
    EXPECT_FALSE(manager().BuildTable(system, nullptr, 2));
    EXPECT_EQ(manager().GetEntryCount(), 0u);
    EXPECT_EQ(fixture.services.Allocator().GetUsedSize(), before);
    const SResourceTableRecord good[] = {{5, 0, 0}};
    ASSERT_TRUE(manager().BuildTable(system, good, 1));
    EXPECT_FALSE(manager().BuildTable(system, good, 1));  // a table exists
}

TEST_F(ResourceManagerTest, EntryNameHashMapsEveryEntryBackAndRefusesOtherAddresses) {
    std::vector<SResourceTableRecord> records;
    for (std::uint32_t i = 0; i < 301; ++i) records.push_back({(i * 2654435761u) | 1u, i, 0});
    ASSERT_TRUE(manager().BuildTable(system, records.data(), static_cast<std::uint32_t>(records.size())));
    for (const SResourceTableRecord& record : records) {
        CResourceHeader* entry = system->FindResourceByHash(record.nameHash);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->typeHash, record.typeHash);
        EXPECT_EQ(manager().GetEntryNameHash(entry), record.nameHash);
    }
    CResourceHeader outside;
    EXPECT_EQ(manager().GetEntryNameHash(&outside), 0xFFFFFFFFu);
    CResourceHeader* last = manager().GetEntry(300);
    EXPECT_EQ(manager().GetEntryNameHash(last + 1), 0xFFFFFFFFu);  // the unused half of the last line
    EXPECT_EQ(manager().GetEntryNameHash(last + 2), 0xFFFFFFFFu);
    EXPECT_EQ(manager().GetEntry(301), nullptr);
}

TEST_F(ResourceManagerTest, SetSourcesRefusesMoreThanSixteenAndResetsOnShutdown) {
    EXPECT_FALSE(manager().SetSources(system, 17, nullptr, nullptr, nullptr));
    EXPECT_EQ(manager().GetSourceCount(), 0u);
    EXPECT_FALSE(manager().AddPackage(system, "a.rdb", 0, 0));
    ASSERT_TRUE(manager().SetSources(system, 16, nullptr, nullptr, nullptr));
    EXPECT_EQ(manager().GetSourceCount(), 16u);
    EXPECT_NE(manager().GetFlags() & CResourceManager::kSourcesSettingUp, 0u);
    manager().Shutdown(system);
    EXPECT_EQ(manager().GetFlags(), 0u);
}

TEST_F(ResourceManagerTest, KickWakesTheSchedulerOnlyForPendingWorkWhileItSleeps) {
    auto wake = platform::os::Event::Create(platform::os::EventReset::Manual, false);
    manager().SetSchedulerWakeEvent(wake.get());
    const SResourceTableRecord record{9, 0, 0};
    ASSERT_TRUE(manager().BuildTable(system, &record, 1));
    EXPECT_FALSE(manager().KickScheduler());  // nothing pending
    EXPECT_FALSE(wake->IsSignalled());
    manager().MarkRequested(manager().GetEntry(0));
    EXPECT_TRUE(manager().KickScheduler());
    EXPECT_TRUE(wake->IsSignalled());
    manager().SetSchedulerWakeEvent(nullptr);
}

TEST_F(ResourceManagerTest, FullRingLeavesTheBitmapsInChargeAndKeepsFlowing) {
    const SResourceTableRecord records[] = {{9, 0, 0}, {11, 0, 0}};
    ASSERT_TRUE(manager().BuildTable(system, records, 2));  // rings of two slots
    CResourceHeader* a = system->FindResourceByHash(9);
    CResourceHeader* b = system->FindResourceByHash(11);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a->id, b->id);
    // A push onto a full ring is left to the bitmaps; it never overwrites the oldest unread id.
    manager().MarkRequested(a);
    manager().MarkRequested(b);
    manager().MarkRequested(b);
    manager().MarkReleased(a);
    manager().MarkReleased(b);
    manager().MarkReleased(b);
    struct Ring {
        const char* name;
        bool (CResourceManager::*take)(std::uint32_t&);
    };
    for (const Ring& ring : {Ring{"request", &CResourceManager::TakeRequest},
                             Ring{"release", &CResourceManager::TakeRelease}}) {
        std::uint32_t id = 99;
        ASSERT_TRUE((manager().*ring.take)(id)) << ring.name;
        EXPECT_EQ(id, a->id) << ring.name;
        ASSERT_TRUE((manager().*ring.take)(id)) << ring.name;
        EXPECT_EQ(id, b->id) << ring.name;
        EXPECT_FALSE((manager().*ring.take)(id)) << ring.name;
    }
    manager().MarkRequested(a);  // room again
    std::uint32_t id = 99;
    ASSERT_TRUE(manager().TakeRequest(id));
    EXPECT_EQ(id, a->id);
    EXPECT_TRUE(manager().IsRequested(a->id));
}

} // namespace

}  // namespace resource_manager_test
