// Scene databases and their handles: eager and lazy creation, shadowing between databases,
// skipped names, display names from the binding, and set-ups that must fail instead of waiting.

#include "engine/core/database/object_handle.h"

#include "tests/engine/core/object_database_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace object_handle_test {

namespace {

using test::ThingEntry;

constexpr std::uint32_t kFileA = 0xA000u;
constexpr std::uint32_t kFileB = 0xB000u;
constexpr std::uint32_t kNames = 0xC000u;

class SceneDatabaseTest : public ::testing::Test {
protected:
    // Creates a scene database for `file` and polls its set-up to the end (bounded).
    quon::CObjectRecord* SetUpDatabase(std::uint32_t file, std::uint32_t options = 0) {
        quon::CObjectRecord* record = fx.System()->CreateSceneDatabaseObject(nullptr, file, options);
        if (record == nullptr) return nullptr;
        records.push_back(record);
        for (int i = 0; i < 100 && !record->ProceedSetup(nullptr, fx.System()); ++i) {
        }
        return record;
    }
    void Drop(quon::CObjectRecord* record) {
        std::erase(records, record);
        record->Release(nullptr, fx.System());
    }
    void TearDown() override {
        while (!records.empty()) Drop(records.back());
    }

    test::DatabaseFixture fx;
    std::vector<quon::CObjectRecord*> records;
};

TEST_F(SceneDatabaseTest, EagerDatabaseCreatesEveryObjectWithItsValuesAndNames) {
    tools::ObjectDatabaseSpec spec;
    spec.bindingHash = kNames;
    spec.entries = {ThingEntry(0x11u, 7), ThingEntry(0x22u, 8)};
    fx.AddObjectDatabase(kFileA, spec);
    tools::NameDatabaseSpec names;
    names.records = {{0x11u, {"Lantern", "", "Colour text"}}};
    fx.AddNameDatabase(kNames, names);
    fx.BuildTable();
    fx.LoadAll();
    quon::AddResourceRef(fx.Entry(kNames), fx.System());  // the binding stays loaded

    quon::CObjectRecord* database = SetUpDatabase(kFileA);
    ASSERT_NE(database, nullptr);
    ASSERT_TRUE(database->IsReady());
    ASSERT_NE(database->instance, nullptr);
    EXPECT_EQ(fx.fx.thing.creates.load(), 2);
    EXPECT_EQ(fx.Entry(kFileA)->GetRefCount(), 0u) << "an eager database lets its file go";

    quon::CObjectHandle* handle = fx.System()->FindObject(nullptr, 0x11u);
    ASSERT_NE(handle, nullptr);
    EXPECT_STREQ(quon::GetHandleDisplayName(handle), "Lantern");
    EXPECT_EQ(quon::GetHandleNameHash(handle), 0x11u);
    quon::ReleaseObjectHandle(handle, nullptr, fx.System());
    EXPECT_NE(fx.Lookup(0x22u), nullptr);
    EXPECT_EQ(fx.Lookup(0x33u), nullptr) << "an unknown name answers null";

    Drop(database);
    EXPECT_EQ(fx.Lookup(0x11u), nullptr);
    EXPECT_EQ(fx.fx.thing.destroys.load(), 2);
    quon::ReleaseResourceRef(fx.Entry(kNames), fx.System());
}

TEST_F(SceneDatabaseTest, LazyDatabaseCreatesAtFirstLookupAndAgainAfterTheLastRelease) {
    tools::ObjectDatabaseSpec spec;
    spec.entries = {ThingEntry(0x11u, 7)};
    fx.AddObjectDatabase(kFileA, spec);
    fx.BuildTable();
    fx.LoadAll(/*lazyFlag=*/true);

    quon::CObjectRecord* database = SetUpDatabase(kFileA);
    ASSERT_TRUE(database->IsReady());
    EXPECT_EQ(fx.fx.thing.creates.load(), 0);
    EXPECT_EQ(fx.Entry(kFileA)->GetRefCount(), 1u) << "a lazy database keeps its file";

    quon::CObjectHandle* first = quon::FindDatabaseObject(fx.System(), nullptr, 0x11u);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(fx.fx.thing.creates.load(), 1);
    EXPECT_EQ(fx.fx.thing.lastWords.at(0), 7u);
    quon::CObjectHandle* second = quon::FindDatabaseObject(fx.System(), nullptr, 0x11u);
    EXPECT_EQ(quon::GetHandleTarget(second), quon::GetHandleTarget(first));
    EXPECT_EQ(fx.fx.thing.creates.load(), 1) << "a held object is shared";
    quon::ReleaseDatabaseHandle(second, nullptr, fx.System());
    quon::ReleaseDatabaseHandle(first, nullptr, fx.System());
    EXPECT_EQ(fx.fx.thing.destroys.load(), 1) << "the last release destroys it";

    quon::CObjectHandle* again = quon::FindDatabaseObject(fx.System(), nullptr, 0x11u);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(fx.fx.thing.creates.load(), 2);
    // The database goes while the object is held: the holder's release still works.
    Drop(database);
    EXPECT_EQ(fx.Entry(kFileA)->GetRefCount(), 0u);
    EXPECT_EQ(fx.fx.thing.destroys.load(), 1);
    quon::ReleaseDatabaseHandle(again, nullptr, fx.System());
    EXPECT_EQ(fx.fx.thing.destroys.load(), 2);
}

TEST_F(SceneDatabaseTest, LaterDatabaseShadowsANameUntilItGoes) {
    tools::ObjectDatabaseSpec a;
    a.entries = {ThingEntry(0x11u, 1), ThingEntry(0x12u, 1)};
    tools::ObjectDatabaseSpec b;
    b.entries = {ThingEntry(0x11u, 2)};
    fx.AddObjectDatabase(kFileA, a);
    fx.AddObjectDatabase(kFileB, b);
    fx.BuildTable();
    fx.LoadAll();

    quon::CObjectRecord* first = SetUpDatabase(kFileA);
    quon::CObjectRecord* fromA = fx.Lookup(0x11u);
    quon::CObjectRecord* second = SetUpDatabase(kFileB);
    quon::CObjectRecord* fromB = fx.Lookup(0x11u);
    ASSERT_NE(fromA, nullptr);
    ASSERT_NE(fromB, nullptr);
    EXPECT_NE(fromA, fromB);
    EXPECT_NE(fx.Lookup(0x12u), nullptr);
    Drop(second);
    EXPECT_EQ(fx.Lookup(0x11u), fromA);
    Drop(first);
    EXPECT_EQ(fx.Lookup(0x11u), nullptr);
}

TEST_F(SceneDatabaseTest, SkipBitLeavesNamesTheTableAlreadyKnows) {
    tools::ObjectDatabaseSpec a;
    a.entries = {ThingEntry(0x11u, 1)};
    tools::ObjectDatabaseSpec b;
    b.entries = {ThingEntry(0x11u, 2), ThingEntry(0x13u, 2)};
    fx.AddObjectDatabase(kFileA, a);
    fx.AddObjectDatabase(kFileB, b);
    fx.BuildTable();
    fx.LoadAll();

    SetUpDatabase(kFileA);
    quon::CObjectRecord* fromA = fx.Lookup(0x11u);
    quon::CObjectRecord* skipping = SetUpDatabase(kFileB, quon::CSceneDatabase::kSkipKnownNames);
    ASSERT_NE(quon::GetSceneDatabase(skipping), nullptr);
    EXPECT_EQ(quon::GetSceneDatabase(skipping)->CountHandles(), 1u);
    EXPECT_EQ(fx.Lookup(0x11u), fromA);
    EXPECT_NE(fx.Lookup(0x13u), nullptr);
}

TEST_F(SceneDatabaseTest, SetUpFailsInsteadOfWaitingOrCreatingWhatCannotBeMade) {
    tools::ObjectDatabaseSpec unknownType;
    unknownType.entries = {tools::InstanceEntry(0x11u, 0x12345678u, {})};
    tools::ObjectDatabaseSpec foreign;
    foreign.entries = {ThingEntry(0x21u, 1)};
    foreign.entries[0].magic = "ZZZZ";
    tools::ObjectDatabaseSpec resourceType;  // a registered type that is no object type
    resourceType.entries = {tools::InstanceEntry(0x31u, quon::CBinaryFileTypeInfo::kHash, {})};
    fx.AddObjectDatabase(0x1000u, unknownType);
    fx.AddObjectDatabase(0x2000u, foreign);
    fx.AddObjectDatabase(0x3000u, resourceType);
    fx.AddFile(0x4000u, quon::CObjectDatabaseFileTypeInfo::kHash, {1, 2, 3});  // never loads
    fx.BuildTable();
    for (std::uint32_t file : {0x1000u, 0x2000u, 0x3000u}) ASSERT_TRUE(fx.Load(file));

    for (std::uint32_t file : {0x1000u, 0x2000u, 0x3000u}) {
        quon::CObjectRecord* database = SetUpDatabase(file);
        ASSERT_NE(database, nullptr);
        EXPECT_TRUE(database->IsReady()) << std::hex << file;
        EXPECT_EQ(database->instance, nullptr) << std::hex << file;
    }
    EXPECT_EQ(fx.Lookup(0x11u), nullptr);
    EXPECT_EQ(fx.Lookup(0x21u), nullptr);

    // A file whose load failed ends the set-up with a failure.
    quon::CObjectRecord* waiting = fx.System()->CreateSceneDatabaseObject(nullptr, 0x4000u, 0);
    records.push_back(waiting);
    EXPECT_FALSE(waiting->ProceedSetup(nullptr, fx.System()));
    fx.System()->GetResourceManager().MarkLoadFailed();
    EXPECT_TRUE(waiting->ProceedSetup(nullptr, fx.System()));
    EXPECT_EQ(waiting->instance, nullptr);
    // No scene database without a file of that name.
    EXPECT_EQ(fx.System()->CreateSceneDatabaseObject(nullptr, 0x9999u, 0), nullptr);
    EXPECT_EQ(fx.System()->CreateSceneDatabaseObject(nullptr, 0, 0), nullptr);
}

TEST_F(SceneDatabaseTest, OneFileSetUpTwiceFailsTheSecondTime) {
    tools::ObjectDatabaseSpec a;
    a.entries = {ThingEntry(0x11u, 1)};
    fx.AddObjectDatabase(kFileA, a);
    fx.BuildTable();
    fx.LoadAll();
    quon::CObjectRecord* first = SetUpDatabase(kFileA, quon::CSceneDatabase::kKeepFile);
    ASSERT_NE(first->instance, nullptr);
    quon::CObjectRecord* second = SetUpDatabase(kFileA);
    EXPECT_EQ(second->instance, nullptr) << "a name defined twice by one file";
    EXPECT_NE(fx.Lookup(0x11u), nullptr);
}

TEST_F(SceneDatabaseTest, ListObjectsFiltersByTypeAndPages) {
    tools::ObjectDatabaseSpec a;
    a.entries = {ThingEntry(0x11u, 1), ThingEntry(0x12u, 1), tools::InstanceEntry(0x13u, fx.other.GetHash(), {})};
    fx.AddObjectDatabase(kFileA, a);
    fx.BuildTable();
    fx.LoadAll();
    quon::CSceneDatabase* database = quon::GetSceneDatabase(SetUpDatabase(kFileA));
    ASSERT_NE(database, nullptr);
    std::uint32_t hashes[4] = {};
    std::uint32_t visited = 0;
    std::uint32_t found = 0;
    EXPECT_FALSE(database->ListObjects(hashes, 4, 0, test::kThingType, &visited, &found, fx.System()));
    EXPECT_EQ(visited, 3u);
    EXPECT_EQ(found, 2u);
    EXPECT_FALSE(database->ListObjects(hashes, 4, 0, quon::kObjectTypeHash, &visited, &found, fx.System()));
    EXPECT_EQ(found, 3u) << "derived types count";
    EXPECT_TRUE(database->ListObjects(hashes, 1, 0, 0, &visited, &found, fx.System()));
    EXPECT_EQ(found, 1u);
    EXPECT_FALSE(database->ListObjects(hashes, 4, 2, 0, &visited, &found, fx.System()));
    EXPECT_EQ(visited, 1u);
}

TEST_F(SceneDatabaseTest, FolderHoldsWhatItsNamesFindAndKeepsEmptySlotsForTheRest) {
    tools::ObjectDatabaseSpec spec;
    // The eager set-up creates newest handle first, so folder 0x02 comes before 0x01 and its
    // lookup creates 0x01 on demand; 0x01 then finds 0x02 still being made and keeps an empty
    // slot for it instead of waiting for itself.
    spec.entries = {tools::InstanceEntry(0x01u, quon::CFolderTypeInfo::kHash,
                                         {tools::U32Property(quon::CFolderTypeInfo::kNamesName, {0x11u, 0x5555u, 0x12u, 0x02u})}),
                    tools::InstanceEntry(0x02u, quon::CFolderTypeInfo::kHash,
                                         {tools::U32Property(quon::CFolderTypeInfo::kNamesName, {0x01u})}),
                    ThingEntry(0x11u, 1), ThingEntry(0x12u, 2), tools::InstanceEntry(0x13u, quon::kEmptyTypeHash, {})};
    fx.AddObjectDatabase(kFileA, spec);
    fx.BuildTable();
    fx.LoadAll();
    quon::CObjectRecord* database = SetUpDatabase(kFileA);
    ASSERT_NE(database->instance, nullptr);
    EXPECT_EQ(fx.fx.thing.creates.load(), 2);

    quon::CObjectRecord* folder = fx.Lookup(0x01u);
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->IsReady());
    const auto* held = static_cast<const quon::SFolderInstance*>(folder->instance);
    ASSERT_EQ(held->count, 4u);
    EXPECT_EQ(held->records[0], fx.Lookup(0x11u));
    EXPECT_EQ(held->records[1], nullptr) << "a name that names nothing keeps an empty slot";
    EXPECT_EQ(held->records[2], fx.Lookup(0x12u));
    EXPECT_EQ(held->records[3], nullptr) << "a cycle of folders ends in an empty slot";
    const auto* other = static_cast<const quon::SFolderInstance*>(fx.Lookup(0x02u)->instance);
    EXPECT_EQ(other->records[0], folder);
    quon::CObjectRecord* empty = fx.Lookup(0x13u);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->IsReady());
    EXPECT_NE(empty->instance, nullptr);

    Drop(database);
    EXPECT_EQ(fx.fx.thing.destroys.load(), 2) << "the folder let its things go";
}

TEST_F(SceneDatabaseTest, ResourceKeeperHoldsItsResourcesUntilItGoes) {
    fx.AddFile(0x5001u, quon::CBinaryFileTypeInfo::kHash, {1, 2});
    fx.AddFile(0x5002u, quon::CBinaryFileTypeInfo::kHash, {3});
    fx.BuildTable();
    ASSERT_TRUE(fx.Load(0x5001u));
    ASSERT_TRUE(fx.Load(0x5002u));
    const quon::PropertyValue names{0x05000004u, quon::CResourceKeeperTypeInfo::kNamesName, nullptr, 0, nullptr};
    const std::uint32_t present[] = {0x5001u, 0x5002u, 0, 0x9999u};  // a 0 ends the list
    quon::PropertyValue value = names;
    value.data = present;
    quon::PropertyValueList list{1, &value};
    quon::CObjectRecord* keeper = fx.System()->CreateObject(nullptr, &fx.keeper, &list, 0);
    ASSERT_NE(keeper, nullptr);
    records.push_back(keeper);
    EXPECT_EQ(fx.Entry(0x5001u)->GetRefCount(), 1u);
    EXPECT_TRUE(keeper->ProceedSetup(nullptr, fx.System()));
    EXPECT_NE(keeper->instance, nullptr);
    Drop(keeper);
    EXPECT_EQ(fx.Entry(0x5001u)->GetRefCount(), 0u);
    EXPECT_EQ(fx.Entry(0x5002u)->GetRefCount(), 0u);

    const std::uint32_t unknown[] = {0x5001u, 0x9999u};
    value.typeCode = 0x05000002u;
    value.data = unknown;
    EXPECT_EQ(fx.System()->CreateObject(nullptr, &fx.keeper, &list, 0), nullptr);
    EXPECT_EQ(fx.Entry(0x5001u)->GetRefCount(), 0u) << "references taken before the unknown name are given back";

    // A resource that never arrives: the set-up waits, and fails once the load has failed.
    fx.UnloadAll();
    value.typeCode = 0x05000001u;
    value.data = present;
    quon::CObjectRecord* waiting = fx.System()->CreateObject(nullptr, &fx.keeper, &list, 0);
    ASSERT_NE(waiting, nullptr);
    records.push_back(waiting);
    EXPECT_FALSE(waiting->ProceedSetup(nullptr, fx.System()));
    fx.System()->GetResourceManager().MarkLoadFailed();
    EXPECT_TRUE(waiting->ProceedSetup(nullptr, fx.System()));
    EXPECT_EQ(waiting->instance, nullptr);
}

// Several threads look up and give back one lazy object: it is made and destroyed as holders
// come and go, never twice at once, and never destroyed while held.
TEST_F(SceneDatabaseTest, ConcurrencyLazyLookupsShareOneObjectAtATime) {
    tools::ObjectDatabaseSpec spec;
    spec.entries = {ThingEntry(0x11u, 7)};
    fx.AddObjectDatabase(kFileA, spec);
    fx.BuildTable();
    fx.LoadAll(/*lazyFlag=*/true);
    SetUpDatabase(kFileA);

    std::atomic<int> missing{0};
    std::atomic<int> deadTargets{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                quon::CObjectHandle* handle = quon::FindDatabaseObject(fx.System(), nullptr, 0x11u);
                if (handle == nullptr) {
                    ++missing;
                    continue;
                }
                quon::CObjectRecord* target = quon::GetHandleTarget(handle);
                if (target == nullptr || target->instance == nullptr) ++deadTargets;
                quon::ReleaseDatabaseHandle(handle, nullptr, fx.System());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(missing.load(), 0);
    EXPECT_EQ(deadTargets.load(), 0);
    EXPECT_GE(fx.fx.thing.creates.load(), 1);
    EXPECT_EQ(fx.fx.thing.creates.load(), fx.fx.thing.destroys.load()) << "every object made was given back";
}

} // namespace

}  // namespace object_handle_test
