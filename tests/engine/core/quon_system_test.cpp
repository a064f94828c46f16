// The system object's phases: packages, the resource index, the run state, the frame
// serial and the teardown.

#include "engine/core/quon_system.h"

#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <vector>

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

    ASSERT_TRUE(system->OpenPackages(2, nullptr, nullptr, nullptr));
    EXPECT_NE(system->GetState() & quon::kStatePackagesOpen, 0u);
    EXPECT_FALSE(system->OpenPackages(2, nullptr, nullptr, nullptr));  // already open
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

} // namespace
