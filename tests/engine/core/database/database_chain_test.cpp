// The loaded database chain: generations through load, push and pop, unloading, and loads
// that end (in failure) instead of leaving the chain stuck.

#include "engine/core/database/database_chain.h"

#include "platform/base/log_sink.h"
#include "tests/engine/core/object_database_fixture.h"

#include <gtest/gtest.h>

namespace database_chain_test {

namespace {

using test::ThingEntry;

constexpr std::uint32_t kA = 0xA000u;
constexpr std::uint32_t kB = 0xB000u;
constexpr std::uint32_t kC = 0xC000u;
constexpr std::uint32_t kBroken = 0xE000u;

class DatabaseChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Database X defines the name X + 1 and the shared name 0x77.
        for (std::uint32_t file : {kA, kB, kC}) {
            tools::ObjectDatabaseSpec spec;
            spec.entries = {ThingEntry(file + 1, file), ThingEntry(0x77u, file)};
            fx.AddObjectDatabase(file, spec);
        }
        tools::ObjectDatabaseSpec broken;
        broken.entries = {tools::InstanceEntry(0x99u, 0xDEADu, {})};  // no such type: set-up fails
        fx.AddObjectDatabase(kBroken, broken);
        fx.BuildTable();
        fx.LoadAll();
    }
    bool Load(std::uint32_t file) { return fx.chain.LoadDatabase(nullptr, file, false, false) && fx.PollChain(); }
    bool Push(std::uint32_t file) { return fx.chain.PushSceneDatabase(nullptr, file, false, false) && fx.PollChain(); }
    bool Loaded(std::uint32_t file) { return fx.chain.IsDatabaseLoaded(nullptr, file); }

    test::DatabaseFixture fx;
};

TEST_F(DatabaseChainTest, PushOnAnEmptyChainFailsWithoutCreatingAnything) {
    EXPECT_FALSE(fx.chain.PushSceneDatabase(nullptr, kA, false, false));
    EXPECT_EQ(fx.chain.GetHead(), nullptr);
    EXPECT_EQ(fx.Entry(kA)->GetRefCount(), 0u);
    EXPECT_TRUE(fx.chain.PollDatabaseLoading(nullptr)) << "no load in progress";
    EXPECT_FALSE(fx.chain.PopDatabase(nullptr));
}

TEST_F(DatabaseChainTest, PopRemovesTheNewestGenerationWhole) {
    ASSERT_TRUE(Load(kA));
    ASSERT_TRUE(Push(kB));
    ASSERT_TRUE(Load(kC));
    EXPECT_EQ(fx.chain.GetGeneration(), 2u);
    EXPECT_EQ(fx.chain.GetCount(), 3u);
    EXPECT_EQ(fx.fx.thing.lastWords.at(0), kC);
    quon::CObjectRecord* shared = fx.Lookup(0x77u);
    ASSERT_NE(shared, nullptr);

    EXPECT_TRUE(fx.chain.PopDatabase(nullptr));
    EXPECT_EQ(fx.chain.GetGeneration(), 1u);
    EXPECT_FALSE(Loaded(kC));
    EXPECT_TRUE(Loaded(kA));
    EXPECT_TRUE(Loaded(kB));
    EXPECT_EQ(fx.Lookup(kC + 1), nullptr);
    EXPECT_NE(fx.Lookup(kB + 1), nullptr);
    EXPECT_NE(fx.Lookup(0x77u), nullptr);

    EXPECT_TRUE(fx.chain.PopDatabase(nullptr));
    EXPECT_EQ(fx.chain.GetGeneration(), 0u);
    EXPECT_EQ(fx.chain.GetHead(), nullptr);
    EXPECT_EQ(fx.Lookup(kA + 1), nullptr);
    EXPECT_EQ(fx.fx.thing.destroys.load(), fx.fx.thing.creates.load());
    EXPECT_FALSE(fx.chain.PopDatabase(nullptr));
}

TEST_F(DatabaseChainTest, ShutdownPopsTheGenerationsItFoundAndLogsWhatIsLeft) {
    ASSERT_TRUE(Load(kA));
    ASSERT_TRUE(Load(kB));
    ASSERT_EQ(fx.chain.GetGeneration(), 2u);
    // Each object released moves the counter on, as a load started from a teardown would: a
    // shutdown that pops until the counter is 0 would chase it.
    fx.fx.thing.onDestroy = [this] { fx.System()->StateWord().fetch_add(1, std::memory_order_acq_rel); };
    std::vector<std::string> lines;
    platform::LogSink previous =
        platform::SetLogSink([&](platform::LogLevel, std::string_view line) { lines.emplace_back(line); });
    fx.chain.Shutdown(nullptr);
    platform::SetLogSink(std::move(previous));
    fx.fx.thing.onDestroy = nullptr;
    EXPECT_EQ(fx.chain.GetHead(), nullptr);
    EXPECT_EQ(fx.chain.GetGeneration(), 0u);
    EXPECT_EQ(fx.fx.thing.destroys.load(), fx.fx.thing.creates.load());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("popped 2 generations"), std::string::npos) << lines[0];
}

TEST_F(DatabaseChainTest, UnloadRelinksItsNeighboursAndRefusesAGenerationWithOlderOnes) {
    ASSERT_TRUE(Load(kA));
    ASSERT_TRUE(Push(kB));
    ASSERT_TRUE(Push(kC));
    EXPECT_TRUE(fx.chain.UnloadDatabase(nullptr, kB));
    EXPECT_FALSE(Loaded(kB));
    EXPECT_TRUE(Loaded(kA));
    EXPECT_TRUE(Loaded(kC));
    EXPECT_EQ(fx.chain.GetCount(), 2u);
    EXPECT_FALSE(fx.chain.UnloadDatabase(nullptr, kB)) << "not loaded any more";

    ASSERT_TRUE(Load(kB));
    EXPECT_FALSE(fx.chain.UnloadDatabase(nullptr, kB)) << "it started a generation with older ones behind it";
    EXPECT_TRUE(fx.chain.PopDatabase(nullptr));
    EXPECT_TRUE(fx.chain.PopDatabase(nullptr));
    EXPECT_EQ(fx.chain.GetHead(), nullptr);

    ASSERT_TRUE(Load(kA));
    EXPECT_TRUE(fx.chain.UnloadDatabase(nullptr, kA));
    EXPECT_EQ(fx.chain.GetHead(), nullptr) << "the only database gone empties the chain";
}

TEST_F(DatabaseChainTest, FailedSetUpLeavesTheChainAndTheCounterAsTheyWere) {
    ASSERT_TRUE(Load(kA));
    EXPECT_TRUE(Load(kBroken)) << "the load is over, in failure";
    EXPECT_EQ(fx.chain.GetGeneration(), 1u);
    EXPECT_EQ(fx.chain.GetCount(), 1u);
    EXPECT_TRUE(Push(kBroken));
    EXPECT_EQ(fx.chain.GetGeneration(), 1u) << "a failed push takes no generation with it";
    EXPECT_EQ(fx.chain.GetCount(), 1u);
    EXPECT_FALSE(fx.chain.LoadDatabase(nullptr, 0x5555u, false, false)) << "no such file";
    EXPECT_EQ(fx.chain.GetGeneration(), 1u);
}

TEST_F(DatabaseChainTest, PoppingOrUnloadingADatabaseStillLoadingEndsTheLoad) {
    fx.UnloadAll();  // the files are not there yet: the loads stay in progress
    for (bool pop : {true, false}) {
        ASSERT_TRUE(fx.chain.LoadDatabase(nullptr, kA, false, false));
        EXPECT_FALSE(fx.chain.PollDatabaseLoading(nullptr));
        EXPECT_TRUE(pop ? fx.chain.PopDatabase(nullptr) : fx.chain.UnloadDatabase(nullptr, kA));
        EXPECT_TRUE(fx.chain.PollDatabaseLoading(nullptr)) << (pop ? "pop" : "unload");
        EXPECT_EQ(fx.System()->GetState() & quon::kStateDatabaseLoading, 0u);
        EXPECT_EQ(fx.Entry(kA)->GetRefCount(), 0u);
        // Whatever is left pops in a few turns (the fixture has four files); a pop that never
        // empties the chain fails here instead of spinning.
        for (int i = 0; i < 8 && fx.chain.PopDatabase(nullptr); ++i) {
        }
        ASSERT_EQ(fx.chain.GetHead(), nullptr) << "pops did not empty the chain";
        ASSERT_FALSE(fx.chain.PopDatabase(nullptr));
    }
}

TEST_F(DatabaseChainTest, ListAndAddWorkOnTheDatabaseOfAFile) {
    ASSERT_TRUE(Load(kA));
    std::uint32_t hashes[4] = {};
    std::uint32_t visited = 0;
    std::uint32_t found = 0;
    EXPECT_FALSE(fx.chain.ListDatabaseObjects(nullptr, kA, hashes, 4, 0, 0, &visited, &found));
    EXPECT_EQ(found, 2u);
    EXPECT_FALSE(fx.chain.ListDatabaseObjects(nullptr, kB, hashes, 4, 0, 0, &visited, &found));

    quon::CObjectRecord* extra = fx.System()->CreateObject(nullptr, &fx.fx.thing, nullptr, 0);
    ASSERT_NE(extra, nullptr);
    quon::CDatabaseHandle* handle = fx.chain.AddObjectToNewestDatabase(nullptr, extra, "Extra", 0x4242u);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(extra->GetUserCount(), 2u);
    EXPECT_EQ(fx.Lookup(0x4242u), extra);
    extra->Release(nullptr, fx.System());  // the creator's hold; the database keeps it alive
    EXPECT_NE(extra->instance, nullptr);
    EXPECT_TRUE(fx.chain.PopDatabase(nullptr));
    EXPECT_EQ(fx.Lookup(0x4242u), nullptr);
}

} // namespace

}  // namespace database_chain_test
