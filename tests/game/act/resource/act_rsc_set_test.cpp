// Tests of the character resource set: start-up from a builder-made archive (shared sets
// read, every list ready), start-ups refused for a missing shot table or damaged variants, motion
// cartridges read from the archive and built (missing, damaged, out-of-range and full-list
// refusals that keep no slot), and the chara-editor lists.

#include "game/act/resource/act_rsc_set.h"

#include "engine/file/archive/link_data_archive.h"
#include "game/memory/app_memory_allocator.h"
#include "tests/engine/file/game/game_file_fixture.h"
#include "tests/game/act/resource/cartridge_fixture.h"
#include "tools/base/link_data_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace act_rsc_set_test {

class ActRscSetTest : public ::testing::Test {
protected:
    ActRscSetTest() {
        EXPECT_TRUE(GetAppHeap(1).Initialize(m_heapBlock.Data(), m_heapBlock.Size(), 1));
        m_game.Game().language = 1;  // EN
        std::memset(m_content.Availability(), 0, kDlcEntryCount);
        shots = tools::BuildSharedShots({tools::ShotRecord(11, 0, false), tools::ShotRecord(12, 0, false)});
        variants = tools::BuildSharedShotVariants({1, 0}, std::vector<std::array<uint8_t, 32>>(1));
        rules = tools::BuildSharedRules({tools::SharedRule(tools::ExtensionRecord(600, 0, 0, 0), 20, 0, 0, 0, 0)});
        cartridge = test::SmallCartridge(40);
    }
    ~ActRscSetTest() override {
        DestroyActRscSet();
        StopGameSystems();
        TeardownAppHeaps();
    }

    /// The archive with the shared entries (unless `withShots` is false) and cartridges 12
    /// (whole), 13 (cut short) and 15 (whole); 14 is missing.
    CLinkDataArchive* StartArchive(bool withShots = true) {
        if (withShots) common.AddStored(kSharedShotEntry, shots);
        common.AddStored(kSharedShotVariantEntry, variants);
        common.AddStored(kSharedRuleEntry0, rules);
        common.AddStored(kSharedRuleEntry1, rules);
        common.AddStored(kFirstMotionCartridgeEntry + 12, cartridge);
        common.AddStored(kFirstMotionCartridgeEntry + 13, std::vector<uint8_t>(cartridge.begin(), cartridge.begin() + 60));
        common.AddStored(kFirstMotionCartridgeEntry + 15, test::SmallCartridge(41));
        common.WriteFiles(m_game.Root(), "");
        tools::LinkDataPair().WriteFiles(m_game.Root(), "EN");
        EXPECT_TRUE(StartGameSystems(m_game.Services(), &m_content));
        return LinkDataArchive();
    }

    test::AlignedBlock m_heapBlock{std::size_t{96} << 20};
    test::GameFileSystem m_game;
    CDownloadableContentManager m_content;
    tools::LinkDataPair common;
    std::vector<uint8_t> shots, variants, rules, cartridge;
};

TEST_F(ActRscSetTest, StartUpReadsTheSharedSetsAndCartridgesLoadFromTheArchive) {
    CLinkDataArchive* archive = StartArchive();
    CActRscSet* set = CreateActRscSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(CreateActRscSet(), set) << "one set";
    EXPECT_EQ(GetActRscSet(), set);
    EXPECT_FALSE(set->IsReady());
    ASSERT_TRUE(set->Init(archive));
    EXPECT_TRUE(set->IsReady());
    EXPECT_EQ(set->models.Capacity(), 512u);
    EXPECT_EQ(set->actions.Capacity(), 70u);
    EXPECT_EQ(set->motions.Capacity(), 70u);
    EXPECT_EQ(set->motions.HeapA().Size(), 1u << 20);
    EXPECT_EQ(set->motions.Shared().shots.count, 2);
    EXPECT_EQ(set->motions.Shared().variants.count, 1);

    CActMotionRscMgr& motions = set->motions;
    ASSERT_TRUE(motions.LoadCartridge(archive, 12));
    ASSERT_NE(motions.Find(12), nullptr);
    EXPECT_EQ(motions.Find(12)->motionCount, 1);
    EXPECT_TRUE(motions.LoadCartridge(archive, 12)) << "built already: nothing read";
    EXPECT_EQ(motions.Count(), 1u);

    struct SRefused {
        int32_t id;
        const char* why;
    };
    for (const SRefused& refused : {SRefused{13, "damaged"}, SRefused{14, "missing"}, SRefused{-1, "below 0"},
                                    SRefused{150, "past 149"}}) {
        EXPECT_FALSE(motions.LoadCartridge(archive, refused.id)) << refused.why;
        EXPECT_EQ(motions.Count(), 1u) << refused.why << ": no slot kept";
        EXPECT_EQ(motions.Find(refused.id), nullptr) << refused.why;
    }
    // The damaged image was freed; a later build must not find it in the list.
    ASSERT_TRUE(motions.LoadCartridge(archive, 15));
    EXPECT_EQ(motions.Count(), 2u);
    EXPECT_FALSE(motions.LoadCartridge(nullptr, 16)) << "no archive";

    DestroyActRscSet();
    EXPECT_EQ(GetActRscSet(), nullptr);
}

TEST_F(ActRscSetTest, AFullListOrNoFreeRecordRefusesTheLoad) {
    CLinkDataArchive* archive = StartArchive();
    CActMotionRscMgr motions;
    ASSERT_TRUE(motions.Init(1, 1 << 16));
    ASSERT_TRUE(motions.LoadCartridge(archive, 12));
    EXPECT_FALSE(motions.LoadCartridge(archive, 15));
    EXPECT_EQ(motions.Count(), 1u);
    EXPECT_EQ(motions.Find(15), nullptr);
    motions.Remove(12);
    EXPECT_TRUE(motions.LoadCartridge(archive, 15));
}

TEST_F(ActRscSetTest, StartUpWithoutAUsableShotTableIsRefused) {
    struct SCase {
        bool withShots;
        bool damaged;
        const char* why;
    };
    for (const SCase& c : {SCase{false, false, "missing"}, SCase{true, true, "damaged"}}) {
        // Damaged: the counts name six variants, the entry holds one.
        if (c.damaged) variants = tools::BuildSharedShotVariants({1, 5}, std::vector<std::array<uint8_t, 32>>(1));
        CLinkDataArchive* archive = StartArchive(c.withShots);
        CActRscSet set;
        EXPECT_FALSE(set.Init(archive)) << c.why;
        EXPECT_FALSE(set.IsReady()) << c.why;
        EXPECT_FALSE(set.motions.IsInitialized()) << c.why;
        EXPECT_FALSE(set.models.IsListInitialized()) << c.why;
        EXPECT_FALSE(set.actions.IsListInitialized()) << c.why;
        StopGameSystems();
        common = tools::LinkDataPair();
    }
}

TEST_F(ActRscSetTest, CharaEditorListsBuildRecordsForValidIds) {
    CActRscSet set;
    ASSERT_TRUE(set.models.InitList(CActCharaEditorModelRscMgr::kCapacity));
    ASSERT_EQ(set.models.AddSlot(nullptr, 0, 5), 0);
    ASSERT_EQ(set.models.AddSlot(nullptr, 0, kCharaEditorRscNone), 1);
    EXPECT_FALSE(set.models.BuildPending()) << "999 is none";
    ASSERT_NE(set.models.Find(5), nullptr);
    EXPECT_EQ(set.models.Find(5)->id, 5);
    EXPECT_EQ(set.models.Find(kCharaEditorRscNone), nullptr);
    set.models.Remove(kCharaEditorRscNone);
    EXPECT_EQ(set.models.Count(), 1u);
    set.Shutdown();  // the built record is released
    EXPECT_FALSE(set.models.IsListInitialized());
}

} // namespace act_rsc_set_test
