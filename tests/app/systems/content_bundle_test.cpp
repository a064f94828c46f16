// Tests of the content bundle check over builder-made packs and tables: granting with its
// notices (once only), the newer-format pack, withdrawal with the costume fallback, kind 8,
// the pack row reader, the content entries and the "jxCheckBundle" worker.

#include "app/systems/content_bundle.h"

#include "engine/file/archive/dlc_data.h"
#include "engine/file/game/file_reader.h"
#include "game/battle/battle_world_scenario.h"
#include "game/data/progress/content_progress.h"
#include "tests/game/data/progress/progress_fixture.h"
#include "tools/data/dlc_pack_writer.h"
#include "tools/base/link_data_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace content_bundle_test {

uint32_t ItemNumberOf(int32_t pack) {
    for (const SDlcItemRow& row : kDlcItemRows) {
        if (row.contentIndex == pack) return row.itemNumber;
    }
    return 0;
}

bool Bit64(const uint64_t* bits, uint32_t index) { return ((bits[index / 64] >> (index % 64)) & 1u) != 0; }

constexpr int32_t kCostumeOfficer = 7;
constexpr int32_t kCostumeSlot = 4;
constexpr int32_t kCostumeId = 3;      // kind 0, value 3: costume-set row 103
constexpr int32_t kScenarioId = 172;   // kind 3, value 12: scenario 212
constexpr int32_t kMusicId = 291;      // kind 7, value 19: track 120
constexpr int32_t kKind8Id = 309;      // kind 8, value 5
constexpr int32_t kPack = 65;          // a pack with a fix-data file
constexpr int32_t kSecondPack = 2;

class ContentBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Costume-set row 103: officer 7, variant 0, slot 4, enabled and usable as content.
        tools::ExcelTableImage& costumes = m_fx.Table(34);
        m_fx.Row(34, 103);
        costumes.Set<int16_t>(103, kCostumeSetCharacter, kCostumeOfficer);
        costumes.Set<uint8_t>(103, kCostumeSetSlot, kCostumeSlot);
        costumes.Set<uint8_t>(103, kCostumeSetFlags, 3);
        m_fx.Row(167, 212);  // scenario 212 selectable (kind 0)
        m_fx.Row(22, 120);
        m_fx.Table(22).Set<uint8_t>(120, 3, 1);  // track 120 exists

        tools::DlcPackRow row;
        row.serial = 2300;
        row.format = 102;
        row.SetItem(0, 0, 3);     // costume
        row.SetItem(1, 3, 12);    // scenario
        row.SetItem(2, 7, 19);    // music
        row.SetItem(3, 8, 5);     // kind 8: granting fails
        row.SetItem(4, 9, 1);     // no such kind
        row.SetItem(5, 1, 40);    // value outside kind 1
        tools::SetDlcPackRow(m_fx.Table(48), kPack, row);
        tools::DlcPackRow newer = row;
        newer.format = 103;
        tools::SetDlcPackRow(m_fx.Table(48), kSecondPack, newer);
        m_row = row;
        ASSERT_TRUE(m_fx.Start());
        WritePack(kPack, m_row);
        ASSERT_TRUE(InitBundleState(m_state));
        m_common = PlayerProgress()->common;
        m_officer = PlayerProgress()->officers.Get(kCostumeOfficer);
        ASSERT_NE(m_officer, nullptr);
    }
    void TearDown() override {
        SetDlcFixDataParser(nullptr);
        if (m_state.records != nullptr) GetAppHeap(0).Free(m_state.records);
    }
    void WritePack(int32_t pack, const tools::DlcPackRow& row) {
        tools::WriteBytesFile(tools::DlcFixDataPath(m_fx.Data().Game().Root(), ItemNumberOf(pack)),
                              tools::DlcPackFixData(uint32_t(pack), row));
    }
    void RemovePack(int32_t pack) {
        std::filesystem::remove(tools::DlcFixDataPath(m_fx.Data().Game().Root(), ItemNumberOf(pack)));
    }
    uint32_t Flags(int32_t id) const { return m_common->contentFlags[id]; }

    test::ProgressFixture m_fx;
    tools::DlcPackRow m_row;
    SBundleState m_state;
    SCommonSaveData* m_common = nullptr;
    SHazanBushouSaveData* m_officer = nullptr;
};

TEST_F(ContentBundleTest, PresentPackGrantsItsItemsWithNotices) {
    RunBundleCheck(m_state);
    EXPECT_TRUE(Bit64(m_state.packBitmap, kPack));
    EXPECT_EQ(m_state.highestSerial, 2300u);
    EXPECT_EQ(m_state.newerPack, 0);
    const uint16_t granted[9] = {1, 0, 0, 1, 0, 0, 0, 1, 0};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(m_state.granted[k], granted[k]) << "kind " << k;
    for (int32_t id : {kCostumeId, kScenarioId, kMusicId}) EXPECT_EQ(Flags(id), 0x79u) << id;
    EXPECT_EQ(Flags(kKind8Id), 0u) << "kind 8 is registered but never granted";
    EXPECT_EQ(m_state.records[kKind8Id].flags, 3u);

    EXPECT_EQ(m_officer->baseCostumeFlags[kCostumeSlot], 0x7Au) << "bit 1 and both notices";
    EXPECT_EQ(m_common->scenarioProgress[212] & 2u, 2u);
    EXPECT_EQ(m_common->musicFlags[120] & 2u, 2u);

    // Entries: 2076 for the single-entry items, six for scenario item 12.
    EXPECT_TRUE(Bit64(m_state.entryBitmap, 0));
    EXPECT_EQ(m_state.contentEntries[0], 1);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(m_state.contentEntries[12 + 1 + 64 * k], 1) << k;

    SContentNoticeRecord notices;
    ASSERT_TRUE(GetContentNoticeRecord(&notices));
    EXPECT_EQ(*notices.flags & 3u, 3u);
    EXPECT_TRUE(Bit64(notices.content, kCostumeId));
    EXPECT_TRUE(Bit64(notices.content, kScenarioId));
    EXPECT_TRUE(Bit64(notices.content, kMusicId));
    EXPECT_TRUE(Bit64(notices.officers, kCostumeOfficer));
}

TEST_F(ContentBundleTest, GrantingAgainRaisesNoNoticeAndCountsNothing) {
    RunBundleCheck(m_state);
    // The screens clear the marks; the guards stay.
    m_common->contentFlags[kCostumeId] &= ~((1u << 3) | (1u << 5));
    m_officer->baseCostumeFlags[kCostumeSlot] &= ~((1u << 3) | (1u << 5));
    RunBundleCheck(m_state);
    for (uint16_t n : m_state.granted) EXPECT_EQ(n, 0u);
    for (uint16_t n : m_state.withdrawn) EXPECT_EQ(n, 0u);
    EXPECT_EQ(Flags(kCostumeId), 0x51u);
    EXPECT_EQ(m_officer->baseCostumeFlags[kCostumeSlot], 0x52u) << "bit 1 set again, no new marks";
}

TEST_F(ContentBundleTest, NewerFormatPacksAreNotApplied) {
    // Pack 2's table row says 103 while its file says 102; pack 65's file says 103.
    RemovePack(kPack);
    WritePack(kSecondPack, m_row);
    RunBundleCheck(m_state);
    EXPECT_TRUE(Bit64(m_state.packBitmap, kSecondPack));
    EXPECT_EQ(m_state.newerPack, 1) << "from the table row";
    for (uint16_t n : m_state.granted) EXPECT_EQ(n, 0u);
    EXPECT_EQ(Flags(kCostumeId), 0u);

    RemovePack(kSecondPack);
    tools::DlcPackRow newer = m_row;
    newer.format = 103;
    WritePack(kPack, newer);
    RunBundleCheck(m_state);
    EXPECT_FALSE(Bit64(m_state.packBitmap, kPack)) << "dropped when its file is read";
    EXPECT_EQ(m_state.newerPack, 1) << "from the file";
    for (uint16_t n : m_state.granted) EXPECT_EQ(n, 0u);
}

TEST_F(ContentBundleTest, RemovedPackWithdrawsItsItemsAndPutsTheCostumeBack) {
    RunBundleCheck(m_state);
    m_officer->shownCostumeSlot0 = kCostumeSlot;  // wearing the content costume
    m_common->lastScenario = 212;                 // the content scenario selected
    PlayerProgress()->flow->playerCount = 1;
    PlayerProgress()->flowPlayers.Get(1)->officer = kCostumeOfficer;
    RemovePack(kPack);
    RunBundleCheck(m_state);

    EXPECT_FALSE(Bit64(m_state.packBitmap, kPack));
    EXPECT_EQ(m_state.highestSerial, kBundleBaseSerial);
    const uint16_t withdrawn[9] = {1, 0, 0, 1, 0, 0, 0, 1, 0};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(m_state.withdrawn[k], withdrawn[k]) << "kind " << k;
    for (int32_t id : {kCostumeId, kScenarioId, kMusicId}) EXPECT_EQ(Flags(id), 0x68u) << "bits 0 and 4 cleared";
    EXPECT_EQ(m_officer->baseCostumeFlags[kCostumeSlot] & 2u, 0u);
    EXPECT_EQ(m_common->scenarioProgress[212] & 2u, 0u);
    EXPECT_EQ(m_common->musicFlags[120] & 2u, 0u);
    EXPECT_EQ(m_officer->shownCostumeSlot0, 0) << "the default costume";
    EXPECT_EQ(m_common->lastScenario, -1);
    EXPECT_EQ(*ContentChangeWord(), 3u) << "a selection changed and a player's officer changed";
}

TEST_F(ContentBundleTest, ContentExtraFlagsNeedARegisteredItem) {
    EXPECT_FALSE(IsContentExtraFlagClear(kCostumeId, 0)) << "no process state";
    SBundleState* state = CreateBundleState(nullptr);
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(IsContentExtraFlagClear(kCostumeId, 0)) << "not registered";
    jxgl::StartWorkerSlotStep(state->slot);  // no thread: runs here
    jxgl::WaitWorkerSlotReady(state->slot);
    EXPECT_TRUE(IsContentExtraFlagClear(kCostumeId, 0));
    SetContentExtraFlag(kCostumeId, 0);
    EXPECT_FALSE(IsContentExtraFlagClear(kCostumeId, 0));
    EXPECT_EQ(m_common->contentSlotBought[kCostumeId], 1u);
    SetContentExtraFlag(432, 0);
    EXPECT_FALSE(IsContentExtraFlagClear(432, 0));
    DestroyBundleState(state);
    EXPECT_EQ(BundleState(), nullptr);
}

TEST_F(ContentBundleTest, TheCheckRunsOnItsOwnWorker) {
    SBundleState* state = CreateBundleState(m_fx.Data().Game().Services());
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->slot.thread, nullptr);
    jxgl::StartWorkerSlotStep(state->slot);
    jxgl::WaitWorkerSlotReady(state->slot);
    EXPECT_EQ(state->granted[0], 1u);
    EXPECT_TRUE(BundleContentManager().HasContent(kPack)) << "the content manager follows the check";
    DestroyBundleState(state);
}

TEST(ContentBundle, PackRowsAreReadOnlyFromPackedFilesWithAValidItem) {
    struct Case {
        const char* what;
        bool packed;
        int32_t pack;      // the row asked for
        uint16_t serial;
        uint16_t format;
        uint8_t kind;
        uint16_t value;
        bool result;
    };
    const Case cases[] = {
        {"valid", true, 3, 9, 101, 2, 63, true},
        {"not a packed file", false, 3, 9, 101, 2, 63, false},
        {"row past the table", true, 4, 9, 101, 2, 63, false},
        {"serial 0", true, 3, 0, 101, 2, 63, false},
        {"format 0", true, 3, 9, 0, 2, 63, false},
        {"value outside its kind", true, 3, 9, 101, 2, 64, false},
        {"kind 9", true, 3, 9, 101, 9, 0, false},
        {"last id", true, 3, 9, 103, 8, 127, true},
    };
    CFileReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tools::DlcPackRow row;
        row.serial = c.serial;
        row.format = c.format;
        row.SetItem(9, c.kind, c.value);
        const std::vector<uint8_t> file = tools::DlcPackFixData(3, row);
        reader.SetPackedFile(c.packed);
        SPackRowInfo info{7, 7};
        EXPECT_EQ(ReadPackRow(reader, file.data(), file.size(), c.pack, &info), c.result);
        EXPECT_EQ(info.serial, c.result ? c.serial : 0);
        EXPECT_EQ(info.format, c.result ? c.format : 0);
    }
    // A header claiming more rows than the bytes hold reads as an empty table.
    std::vector<uint8_t> cut = tools::DlcPackFixData(3, tools::DlcPackRow{});
    cut.resize(cut.size() - 1);
    reader.SetPackedFile(true);
    EXPECT_FALSE(ReadPackRow(reader, cut.data(), cut.size(), 3, nullptr));
}

TEST(ContentBundle, ContentIdsKindsAndEntries) {
    struct Case {
        int32_t id;
        int32_t kind;
        int32_t local;
        int32_t entries;
        int32_t firstEntry;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 2076},  {63, 0, 63, 1, 2076}, {64, 1, 0, 1, 2076},    {160, 3, 0, 6, 2077},
        {223, 3, 63, 6, 2140}, {303, 7, 31, 1, 2076}, {431, 8, 127, 1, 2076}, {432, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        int32_t local = -1;
        EXPECT_EQ(SplitContentId(uint32_t(c.id), &local), c.kind);
        EXPECT_EQ(local, c.local);
        if (c.kind >= 0) {
            EXPECT_EQ(MakeContentId(c.kind, c.local), c.id);
        }
        int32_t entries[16] = {};
        int32_t count = -1;
        EXPECT_EQ(GetContentEntries(c.id, entries, &count), c.kind >= 0);
        EXPECT_EQ(count, c.entries);
        if (count > 0) {
            EXPECT_EQ(entries[0], c.firstEntry);
        }
        if (count == 6) {
            EXPECT_EQ(entries[5], c.firstEntry + 320) << "the last entry stays inside 2460";
        }
    }
    EXPECT_EQ(MakeContentId(1, 32), -1);
    EXPECT_EQ(MakeContentId(9, 0), -1);
    EXPECT_FALSE(ApplyContentItem(kKind8Id, true));
    EXPECT_FALSE(ApplyContentItem(-1, true));
}

} // namespace content_bundle_test
