// The save manager over the save storage and the save image: a save read back by header and
// load, an absent slot, a damaged file.

#include "engine/file/game/game_services.h"
#include "engine/file/save/input_mapping.h"
#include "engine/file/save/storage_process.h"
#include "game/data/save/save_data_container.h"
#include "game/flow/states/flow_save_storage.h"
#include "game/flow/states/flow_services.h"
#include "game/memory/app_memory_allocator.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class FlowSaveStorage : public ::testing::Test {
protected:
    FlowSaveStorage() : m_services(std::size_t{64} << 20), m_heap(std::size_t{32} << 20) {}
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
        FlowSaveManager() = CFlowSaveManager{};
        InstallStorageSaveBackend();
    }
    void TearDown() override {
        FlowSaveManager() = CFlowSaveManager{};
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
