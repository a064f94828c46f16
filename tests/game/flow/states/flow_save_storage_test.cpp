// The save manager over the save storage and the save image: a save read back by header and
// load with the battle snapshots behind it, an absent slot, a damaged file, the carry-over save.

#include "engine/file/game/game_services.h"
#include "engine/file/save/input_mapping.h"
#include "engine/file/save/storage_process.h"
#include "game/data/record/system_records.h"
#include "game/data/save/battle_snapshot.h"
#include "game/data/save/save_data_container.h"
#include "game/flow/states/flow_save_storage.h"
#include "game/flow/states/flow_services.h"
#include "game/memory/app_memory_allocator.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

class FlowSaveStorage : public ::testing::Test {
protected:
    FlowSaveStorage() : m_services(std::size_t{64} << 20), m_heap(std::size_t{48} << 20) {}
    void SetUp() override {
        std::filesystem::remove_all(ConnectedStorageManager::SaveDataFolder());
        ASSERT_TRUE(GetAppHeap(0).Initialize(m_heap.Data(), m_heap.Size(), 0));
        m_game.userId = [] { return uint64_t{0x0110000100A1B2C3ull}; };
        m_game.inputMapBuffers[0] = m_keys[0];  // a save writes the key bindings beside it
        m_game.inputMapBuffers[1] = m_keys[1];
        SetDefaultInputMapping(m_keys[0], 0);
        SetDefaultInputMapping(m_keys[1], 1);
        InstallGameServices(&m_game);
        ASSERT_TRUE(CreateSaveDataContainer());
        ASSERT_TRUE(CreateBattleSnapshot());
        FlowSaveManager() = CFlowSaveManager{};
        InstallStorageSaveBackend();
    }
    void TearDown() override {
        FlowSaveManager() = CFlowSaveManager{};
        DestroyBattleSnapshot();
        DestroySaveDataContainer();
        InstallGameServices(nullptr);
        GetAppHeap(0).Teardown();
    }
    /// Runs one request to its recorded outcome.
    bool Request(int32_t kind, int32_t slot) {
        CFlowSaveManager& saves = FlowSaveManager();
        EXPECT_TRUE(saves.StartRequest(kind, slot));
        saves.Update();
        return saves.succeeded != 0;
    }
    /// Option `option` of the option record's category-4 copy (what a save writes, a load reads).
    static uint8_t SavedOption(uint32_t option) {
        return static_cast<const SOptionSaveData*>(SaveDataContainer()->GetBlock(2)->GetRecord(4, 0))->options[option];
    }
    test::ServicesInBlock m_services;  // the storage's work buffers
    test::AlignedBlock m_heap;
    SGameServices m_game;
    uint8_t m_keys[2][kInputMapBufferSize] = {};
};

TEST_F(FlowSaveStorage, SavedSlotReadsBackAndOthersStayAbsent) {
    EXPECT_TRUE(Request(CFlowSaveManager::kSave, 2));
    EXPECT_EQ(FlowSaveManager().currentSlot, 2);
    EXPECT_TRUE(Request(CFlowSaveManager::kReadHeader, 2));
    const SFlowSlotSummary& summary = FlowSaveManager().summaries[2];
    EXPECT_EQ(summary.exists, 1);
    EXPECT_EQ(summary.damaged, 0);
    EXPECT_EQ(summary.version, 39u);
    EXPECT_FALSE(Request(CFlowSaveManager::kReadHeader, 3));
    EXPECT_EQ(FlowSaveManager().summaries[3].exists, 0);
    EXPECT_TRUE(Request(CFlowSaveManager::kLoad, 2));
    EXPECT_FALSE(Request(CFlowSaveManager::kLoadCarryOver, 0));
}

TEST_F(FlowSaveStorage, SaveCarriesTheBattleSnapshotsAndTheHeaderGivesStampAndLoadMode) {
    CBattleSnapshot& snapshot = *GetBattleSnapshot();
    snapshot.images[0][7] = 0x5A;
    snapshot.images[1][kSnapshotImageSize - 1] = 0xA5;
    auto* option = LiveSaveRecord<SOptionSaveData>(2);
    option->options[10] = 0;  // the slot is not loaded at start-up
    PrepareStartupSave(true);
    const uint64_t saveTime = LiveSaveRecord<SHeaderSaveData>(1)->saveTime;
    ASSERT_TRUE(Request(CFlowSaveManager::kSave, 3));

    ASSERT_TRUE(Request(CFlowSaveManager::kReadHeader, 3));
    EXPECT_EQ(FlowSaveManager().summaries[3].stamp, saveTime);
    EXPECT_EQ(FlowSaveManager().summaries[3].loadMode, 0);

    // The load brings both images back and makes the second current; the options too.
    std::memset(snapshot.images, 0, sizeof snapshot.images);
    snapshot.current = 0;
    option->options[10] = 1;
    PrepareStartupSave(false);
    ASSERT_TRUE(Request(CFlowSaveManager::kLoad, 3));
    EXPECT_EQ(snapshot.images[0][7], 0x5A);
    EXPECT_EQ(snapshot.images[1][kSnapshotImageSize - 1], 0xA5);
    EXPECT_EQ(snapshot.current, 1);
    EXPECT_EQ(SavedOption(10), 0);
    EXPECT_EQ(option->options[10], 0);  // the saved progress is live

    // A load that fails leaves the images as they are.
    const auto path = ConnectedStorageManager::SaveDataFolder() / "SAVEDATA03.BIN";
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 16);
    snapshot.images[0][7] = 0x11;
    EXPECT_FALSE(Request(CFlowSaveManager::kLoad, 3));
    EXPECT_EQ(snapshot.images[0][7], 0x11);
}

TEST_F(FlowSaveStorage, SaveMadeInABattleLoadsTheInBattleProgress) {
    auto* option = LiveSaveRecord<SOptionSaveData>(2);
    option->options[3] = 0;
    SaveDataContainer()->CommitCategory(2);  // the progress of the battle
    option->options[3] = 1;
    PrepareStartupSave(false);               // the progress outside it
    CBattleSnapshot& snapshot = *GetBattleSnapshot();
    ASSERT_TRUE(LayoutBattleSnapshot(snapshot, 1));
    snapshot.images[1][0] = 1;  // the second snapshot holds a battle
    const int32_t officers[4] = {40, 1700, 12, -1};  // main, no partner, main's costume, none
    std::memcpy(snapshot.images[1] + 12, officers, sizeof officers);
    ASSERT_TRUE(Request(CFlowSaveManager::kSave, 1));
    option->options[3] = 7;
    FlowProgress().snapshot = SFlowProgress::SSnapshot{};
    ASSERT_TRUE(Request(CFlowSaveManager::kLoad, 1));
    EXPECT_EQ(option->options[3], 0);
    // The resume panel's officers come with the load.
    const SFlowProgress::SSnapshot& loaded = FlowProgress().snapshot;
    EXPECT_EQ(loaded.officers[0], 40);
    EXPECT_EQ(loaded.officers[1], 1700);
    EXPECT_EQ(loaded.costumes[0], 12);
    EXPECT_EQ(loaded.costumes[1], -1);
    FlowProgress() = SFlowProgress{};
}

TEST_F(FlowSaveStorage, VolumesComeFromTheOptionRecordCappedAt15) {
    uint8_t* options = FlowOptions();
    ASSERT_NE(options, nullptr);
    options[kOptionBgmVolume] = 15;
    options[kOptionSeVolume] = 30;
    options[kOptionVoiceVolume] = 3;
    EXPECT_FLOAT_EQ(FlowOptionVolume(kOptionBgmVolume), 1.0f);
    EXPECT_FLOAT_EQ(FlowOptionVolume(kOptionSeVolume), 1.0f);
    EXPECT_FLOAT_EQ(FlowOptionVolume(kOptionVoiceVolume), 0.2f);
    EXPECT_FLOAT_EQ(FlowOptionVolume(14), 1.0f);  // past the record
    DestroySaveDataContainer();
    EXPECT_EQ(FlowOptions(), nullptr);
    EXPECT_FLOAT_EQ(FlowOptionVolume(kOptionVoiceVolume), 1.0f);  // no record: full
    PrepareStartupSave(true);                                      // nothing to write: no crash
}

TEST_F(FlowSaveStorage, CarryOverSaveIsReadFromItsOwnFile) {
    LiveSaveRecord<SOptionSaveData>(2)->options[3] = 0;
    PrepareStartupSave(false);
    ASSERT_TRUE(Request(CFlowSaveManager::kSave, 0));
    EXPECT_FALSE(Request(CFlowSaveManager::kReadCarryOverHeader, 0));  // no carry-over file yet
    EXPECT_EQ(FlowSaveManager().summaries[0].exists, 0);
    const auto folder = ConnectedStorageManager::SaveDataFolder();
    std::filesystem::rename(folder / "SAVEDATA00.BIN", folder / kCarryOverSaveName);

    EXPECT_TRUE(Request(CFlowSaveManager::kReadCarryOverHeader, 0));
    EXPECT_EQ(FlowSaveManager().summaries[0].exists, 1);
    EXPECT_EQ(FlowSaveManager().summaries[0].version, 39u);
    LiveSaveRecord<SOptionSaveData>(2)->options[3] = 1;
    PrepareStartupSave(false);
    FlowSaveManager().currentSlot = 2;
    EXPECT_TRUE(Request(CFlowSaveManager::kLoadCarryOver, 0));
    EXPECT_EQ(SavedOption(3), 0);
    EXPECT_EQ(LiveSaveRecord<SOptionSaveData>(2)->options[3], 0);
    EXPECT_EQ(FlowSaveManager().currentSlot, 2);  // the carry-over names no slot
    EXPECT_FALSE(std::filesystem::exists(folder / "SAVEDATA00.BIN"));  // read, never written
}

TEST_F(FlowSaveStorage, DamagedFileIsReportedDamagedAndNotLoaded) {
    ASSERT_TRUE(Request(CFlowSaveManager::kSave, 1));
    const auto path = ConnectedStorageManager::SaveDataFolder() / "SAVEDATA01.BIN";
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 100);  // cut short
    EXPECT_TRUE(Request(CFlowSaveManager::kReadHeader, 1));
    EXPECT_EQ(FlowSaveManager().summaries[1].damaged, 1);
    EXPECT_EQ(FlowSaveManager().summaries[1].exists, 0);
    EXPECT_FALSE(Request(CFlowSaveManager::kLoad, 1));
}

} // namespace
