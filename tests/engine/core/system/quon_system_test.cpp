// The system object's phases: packages, the resource index, the run state, the frame
// serial and the teardown.

#include "engine/core/system/quon_system.h"

#include "engine/core/database/database_chain.h"
#include "engine/core/database/object_database.h"
#include "engine/core/database/object_handle.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_scheduler.h"
#include "engine/core/thread/named_thread.h"
#include "tests/engine/core/memory_object_files.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tools/base/object_database_writer.h"
#include "tools/base/resource_package_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace quon_system_test {

namespace {

class QuonSystemTest : public ::testing::Test {
protected:
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
};

TEST_F(QuonSystemTest, StartsWithAnEmptyStateAndANameTable) {
    EXPECT_EQ(system->GetState(), 0u);
    EXPECT_EQ(system->GetFrameSerial(), 2);
    EXPECT_NE(system->GetNameTable(), nullptr);
    EXPECT_EQ(system->GetValueBufferAllocator(), system->GetSecondAllocator());
}

TEST_F(QuonSystemTest, PackagePhaseRefusesOutOfOrderCalls) {
    EXPECT_FALSE(system->AddPackage("a.rdb", 0, 0));  // before OpenPackages
    EXPECT_FALSE(system->BuildResourceIndex(16384));
    EXPECT_FALSE(system->OpenPackages(17, nullptr, nullptr, nullptr));  // more than 16
    EXPECT_EQ(system->GetState() & quon::kStatePackagesOpen, 0u);

    testing_support::CMemoryObjectFiles files;
    const std::vector<std::uint8_t> empty = tools::BuildPackage(tools::PackageSpec{});
    for (const char* name : {"first.rdb", "second.rdb", "third.rdb"}) files.files[name] = empty;
    files.files["text.rdb"] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'c', 'k', 'a', 'g', 'e', '.', '.', '.',
                               '.', '.', '.', '.', '.', '.', '.', '.'};
    system->GetResourceManager().SetObjectFiles(&files);
    ASSERT_TRUE(system->OpenPackages(2, nullptr, nullptr, nullptr));
    EXPECT_NE(system->GetState() & quon::kStatePackagesOpen, 0u);
    EXPECT_FALSE(system->OpenPackages(2, nullptr, nullptr, nullptr));  // already open
    EXPECT_FALSE(system->AddPackage("missing.rdb", 0, 0));
    EXPECT_FALSE(system->AddPackage("text.rdb", 0, 0));  // not a package
    EXPECT_TRUE(system->AddPackage("first.rdb", 0, 0));
    EXPECT_TRUE(system->AddPackage("second.rdb", 0, 0));
    EXPECT_FALSE(system->AddPackage("third.rdb", 0, 0));  // no free slot
    EXPECT_FALSE(system->AddPackage("", 0, 0));
    EXPECT_EQ(system->GetResourceManager().GetPackagePath(1), "second.rdb");

    ASSERT_TRUE(system->BuildResourceIndex(16384));
    EXPECT_EQ(system->GetState() & quon::kStatePackagesOpen, 0u);
    EXPECT_FALSE(system->AddPackage("late.rdb", 0, 0));
    EXPECT_FALSE(system->BuildResourceIndex(16384));
    EXPECT_FALSE(system->OpenPackages(2, nullptr, nullptr, nullptr));  // packages are counted
    system->Shutdown();  // closes the packages before `files` goes
    EXPECT_EQ(files.OpenHandleCount(), 0u);
}

TEST_F(QuonSystemTest, TheResourceIndexSizeValueIsTheSchedulerThreadsStack) {
    // Above the 1 MiB every thread gets anyway, so the request shows in the stack it got.
    constexpr std::uint32_t kStack = 4u << 20;
    testing_support::CMemoryObjectFiles files;
    files.files["only.rdb"] = tools::BuildPackage(tools::PackageSpec{});
    system->GetResourceManager().SetObjectFiles(&files);
    ASSERT_TRUE(system->OpenPackages(1, nullptr, nullptr, nullptr));
    ASSERT_TRUE(system->AddPackage("only.rdb", 0, 0));
    ASSERT_TRUE(system->BuildResourceIndex(kStack));
    const quon::CResourceSchedulerThread* scheduler = system->GetResourceManager().GetSchedulerThread();
    ASSERT_NE(scheduler, nullptr);
    ASSERT_NE(scheduler->GetThread(), nullptr);
    EXPECT_GE(scheduler->GetThread()->GetStackSize(), std::size_t{kStack});
    system->Shutdown();
}

TEST_F(QuonSystemTest, PhaseOperationsRefuseWhileRunningAndChangeNothing) {
    system->StateWord().fetch_or(quon::kStateRunning);
    const std::uint32_t before = system->GetState();
    EXPECT_FALSE(system->BeginTypeRegistration(16));
    EXPECT_FALSE(system->OpenPackages(1, nullptr, nullptr, nullptr));
    EXPECT_FALSE(system->ReleaseRunState());
    EXPECT_EQ(system->GetState(), before);
    system->StateWord().fetch_and(~quon::kStateRunning);
}

TEST_F(QuonSystemTest, ReleaseRunStateClearsOnlyTheEnteredBit) {
    system->StateWord().fetch_or(quon::kStateMainLoopEntered | quon::kStateDatabaseLoading);
    EXPECT_TRUE(system->ReleaseRunState());
    EXPECT_EQ(system->GetState(), quon::kStateDatabaseLoading);
    system->StateWord().fetch_and(~quon::kStateDatabaseLoading);
}

TEST_F(QuonSystemTest, FrameSerialSkipsZero) {
    std::vector<int> serials;
    for (int i = 0; i < 256; ++i) serials.push_back(system->AdvanceFrameSerial());
    EXPECT_EQ(serials.front(), 3);
    EXPECT_EQ(serials[252], 255);
    EXPECT_EQ(serials[253], 1);
    EXPECT_EQ(serials[254], 2);
    for (int serial : serials) EXPECT_NE(serial, 0);
}

TEST_F(QuonSystemTest, ShutdownAfterAFailedStartClosesTheRegistryAndDetachesEveryType) {
    ASSERT_TRUE(system->BeginTypeRegistration(8));
    ASSERT_TRUE(quon::RegisterTypeInfo(system, quon::kRootTypeHash, &fixture.root));
    ASSERT_TRUE(quon::RegisterTypeInfo(system, quon::kObjectTypeHash, &fixture.object));
    ASSERT_TRUE(system->OpenPackages(1, nullptr, nullptr, nullptr));
    system->Shutdown();  // registry still open, packages never built
    EXPECT_EQ(fixture.root.detaches, 1);
    EXPECT_EQ(fixture.object.detaches, 1);
    EXPECT_EQ(system->GetState() & (quon::kStateRegistrationOpen | quon::kStatePackagesOpen), 0u);
    EXPECT_EQ(system->GetNameTable(), nullptr);
    EXPECT_EQ(system->GetTypeInfo(quon::kRootTypeHash), nullptr);
    system->Shutdown();  // a second teardown finds nothing to do
    EXPECT_EQ(fixture.root.detaches, 1);
}

class CountingRenderer : public quon::CRendererBase {
public:
    void Flush(bool full) override { flushes.push_back(full); }
    bool TryLockRender() override { return !busy; }
    void UnlockRender() override { ++unlocks; }
    void OnTypesRegistered(quon::CQuonSystem*) override {}
    std::vector<bool> flushes;
    bool busy = false;
    int unlocks = 0;
};

TEST(QuonSystemRenderer, PumpFlushesOnlyWhenTheRenderLockIsFree) {
    CountingRenderer renderer;
    test::QuonSystemFixture fixture(0, &renderer);
    fixture.system->PumpRenderer(false);
    renderer.busy = true;
    fixture.system->PumpRenderer(true);
    renderer.busy = false;
    ASSERT_EQ(renderer.flushes.size(), 1u);
    EXPECT_FALSE(renderer.flushes[0]);
    EXPECT_EQ(renderer.unlocks, 1);
    fixture.system->Shutdown();  // ends with a full flush
    ASSERT_EQ(renderer.flushes.size(), 2u);
    EXPECT_TRUE(renderer.flushes[1]);
}

// Object databases as the resource scheduler loads them from a package: an object created from
// an entry that refers to another database, whose file the creation loads on demand; and a
// database chain left loaded is drained by the shutdown before the scheduler stops.
TEST(QuonSystemResources, CreatesObjectsFromDatabasesTheSchedulerLoads) {
    testing_support::CMemoryObjectFiles files;
    quon::CObjectDatabaseFileTypeInfo databaseType;
    quon::CSceneDatabaseTypeInfo sceneType;
    test::TestType systemFolder{"System", 0x60040AD6u, {quon::kObjectTypeHash}};
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &systemFolder, &sceneType, &databaseType});
    fixture.thing.descriptors = {test::Declared(0x05000001u, "Colour")};
    const std::uint32_t colour = quon::TypePathHash("Colour");
    const std::uint32_t thingType = quon::TypePathHash("TypeInfo::Object::Thing");

    tools::ObjectDatabaseSpec base;
    base.entries.push_back(tools::InstanceEntry(0x1111, thingType, {tools::U32Property(colour, {7})}));
    tools::ObjectDatabaseSpec level;
    level.entries.push_back(tools::ReferenceEntry(0x2222, 0xB0B, 0x1111, {tools::U32Property(colour, {9})}));
    tools::PackageSpec package;
    for (auto [hash, spec] : {std::pair{0xB0Bu, &base}, std::pair{0x1E7u, &level}}) {
        tools::ResourceSpec& r = package.resources.emplace_back();
        r.nameHash = hash;
        r.typeHash = quon::CObjectDatabaseFileTypeInfo::kHash;
        r.data = tools::BuildObjectDatabase(*spec);
        r.compression = tools::Compression::ZlibChunks;
    }
    files.files["db.rdb"] = tools::BuildPackage(package);
    system->GetResourceManager().SetObjectFiles(&files);
    ASSERT_TRUE(system->OpenPackages(1, nullptr, nullptr, nullptr));
    ASSERT_TRUE(system->AddPackage("db.rdb", 0, 2));
    ASSERT_TRUE(system->BuildResourceIndex(16384));

    quon::CResourceHeader* levelFile = system->FindResourceByHash(0x1E7);
    EXPECT_EQ(system->CreateObjectFromResource(nullptr, levelFile, 0x2222), nullptr);  // not loaded yet
    quon::AddResourceRef(levelFile, system);
    levelFile->WaitLoaded(nullptr, system);
    EXPECT_EQ(system->CreateObjectFromResource(nullptr, levelFile, 0x3333), nullptr);  // no such entry
    quon::CObjectRecord* record = system->CreateObjectFromResource(nullptr, levelFile, 0x2222);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(fixture.thing.lastWords.size(), 1u);
    EXPECT_EQ(fixture.thing.lastWords[0], 9u);  // the referring entry's value wins
    EXPECT_EQ(system->FindResourceByHash(0xB0B)->GetRefCount(), 0u);  // the creation gave its file back
    record->Release(nullptr, system);
    quon::ReleaseResourceRef(levelFile, system);

    quon::CDatabaseChain chain(system);
    system->SetDatabaseChain(&chain);
    ASSERT_TRUE(chain.LoadDatabase(nullptr, 0xB0B, false, false));  // left loading
    system->Shutdown();
    EXPECT_EQ(chain.GetCount(), 0u);
    EXPECT_EQ(system->GetResourceManager().GetEntryCount(), 0u);
}

} // namespace

}  // namespace quon_system_test
