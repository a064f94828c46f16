// The flow's services and shared routines on builder data: content packs from table 48, the
// effect display map, the start-up's texts, and the focus shot reset.

#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_data_map.h"
#include "game/flow/states/flow_shared_routines.h"
#include "tests/game/data/data_fixture.h"
#include "tests/game/flow/states/flow_rig.h"
#include "platform/os/system/time.h"
#include "tools/ui/flow_text_writer.h"

#include <gtest/gtest.h>

namespace {

class FlowData : public ::testing::Test {
protected:
    void SetUp() override {
        tools::AddFlowTexts(m_data.Tables());
        tools::AddContentRows(m_data.Tables(), {{1, 5, 0}, {2, 31, 1}, {3, 15, 1}, {4, 0, 1}, {5, 40, 0}, {6, 9, 0}});
        tools::ExcelTableImage effects(16);
        auto effect = [&](uint32_t display) {
            const uint32_t row = effects.AddRow();
            effects.Set<uint32_t>(row, 4, display);  // word 1: the display hash
        };
        effect(0);       // row 0: hash 0 is never entered
        effect(0x2222);  // row 1
        effect(0x3333);  // row 2
        effect(0x2222);  // row 3 shares row 1's hash
        m_data.Tables().Set(61, effects.Bytes());
        ASSERT_TRUE(m_data.StartArchive());
        ASSERT_TRUE(StartExcelDataSystems());
    }
    void TearDown() override { StopExcelDataSystems(); }
    test::GameDataFixture m_data;
};

TEST_F(FlowData, ContentPacksFromInstalledBits) {
    FlowHooks() = SFlowHooks{};
    uint8_t packs[32] = {};
    DeriveContentPacks(packs);  // no content reader: nothing installed
    for (uint8_t pack : packs) EXPECT_EQ(pack, 0);
    // Bits 1..5 and 400 installed; bit 6 not; row 400 lies past the table.
    FlowHooks().contentInstalled = [](uint32_t bit) { return (bit >= 1 && bit <= 5) || bit == 400; };
    DeriveContentPacks(packs);
    for (uint32_t pack = 0; pack < 32; ++pack) {
        const bool expected = pack == 5 || pack == 31;  // base 31 + 16 and base 0 or 40 mark nothing
        EXPECT_EQ(packs[pack] != 0, expected) << pack;
    }
    FlowHooks() = SFlowHooks{};
}

TEST_F(FlowData, EffectDisplayIds) {
    const CExcelDataMapManager* maps = ExcelDataMapManager();
    const struct {
        uint32_t hash;
        int32_t id;
    } cases[] = {{0, -1}, {0x2222, 1}, {0x3333, 2}, {0x4444, -1}};
    for (const auto& c : cases) EXPECT_EQ(FindEffectDispId(maps, c.hash), c.id) << c.hash;
    EXPECT_EQ(FindEffectDispId(nullptr, 0x2222u), -1);
}

TEST_F(FlowData, StartupMessagesNameTheirRows) {
    test::FlowRig rig;
    rig.Frame();
    auto* startup = dynamic_cast<CGameStateStartup*>(rig.Top());
    ASSERT_NE(startup, nullptr);
    // The archive's start-up made a background-read queue: its thread runs the phases.
    ASSERT_TRUE(rig.Run(20000, [](test::FlowRig&) { platform::os::Sleep(0); }, [] { return IsCommonMsgWinPosted(-1); }));
    EXPECT_STREQ(GetCommonMsgWin()->text, "T93 r22");
    // No saves and a carry-over file: the carry-over question formats T95 r21 with T95 r1.
    FlowSaveManager().backend.readHeader = [](int32_t, bool carryOver, SFlowSlotSummary* out) {
        out->exists = carryOver ? 1 : 0;
        return carryOver;
    };
    ASSERT_TRUE(rig.Run(20000,
                        [](test::FlowRig& r) {
                            platform::os::Sleep(0);
                            r.AnswerMessage(true);
                        },
                        [&] { return startup->StepIndex() == 22; }));
    EXPECT_STREQ(GetCommonMsgWin()->text, "T95 r21 T95 r1");
}

TEST(FocusShots, ResetEmptiesEveryShotAndKeepsTheEmbeddedProviders) {
    SViewFocusShot shots[kFocusShotCount];
    for (uint32_t i = 0; i < kFocusShotCount; ++i) {
        shots[i].kind = 3;
        shots[i].roll = 1.0f;
        shots[i].fieldOfView = 0.1f;
        shots[i].via[1] = 7.0f;
        shots[i].linear = 1;
        shots[i].followed = reinterpret_cast<CViewPosBase*>(&shots[i]);
        shots[i].unitNumber = static_cast<int32_t>(i);
        shots[i].gimmickId = 40 + static_cast<int32_t>(i);
    }
    ResetFocusShots(shots);
    for (uint32_t i = 0; i < kFocusShotCount; ++i) {
        EXPECT_EQ(shots[i].kind, -1);
        EXPECT_EQ(shots[i].mode, 4);
        EXPECT_EQ(shots[i].roll, 0.0f);
        EXPECT_FLOAT_EQ(shots[i].fieldOfView, 0.61086524f);
        EXPECT_EQ(shots[i].via[1], 0.0f);
        EXPECT_EQ(shots[i].linear, 0);
        EXPECT_EQ(shots[i].followed, nullptr);
        EXPECT_EQ(shots[i].unitNumber, static_cast<int32_t>(i));
        EXPECT_EQ(shots[i].gimmickId, 40 + static_cast<int32_t>(i));
    }
}

} // namespace

#include "game/ui/ui_object_cache.h"
#include "tests/game/ui/layout_fixture.h"

namespace {

TEST(FlowScreens, ScreensLiveInTheManagersSlotsOnceItHasACache) {
    test::LayoutWorld world(uint64_t{32} << 20);
    CUIManager* ui = GetUIManager();
    ui->SetLayoutManager(&world.manager);
    RegisterFlowStateFactories();
    // Without the cache: made directly, no slot kept.
    CUIBase* direct = CreateFlowScreen(CUIManager::kScreenSaveStartupLoad);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(ui->Screen(CUIManager::kScreenSaveStartupLoad), nullptr);
    ReleaseFlowScreen(direct);

    ASSERT_TRUE(ui->Initialize());
    CUIBase* setup = CreateFlowScreen(CUIManager::kScreenSetupOption);
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(ui->Screen(CUIManager::kScreenSetupOption), setup);
    EXPECT_EQ(CreateFlowScreen(CUIManager::kScreenSetupOption), setup);  // the slot's screen again
    EXPECT_TRUE(ui->objectCache->Contains(setup));
    ReleaseFlowScreen(setup);
    EXPECT_EQ(ui->Screen(CUIManager::kScreenSetupOption), nullptr);
    EXPECT_FALSE(ui->objectCache->Contains(setup));
    EXPECT_EQ(CreateFlowScreen(CUIManager::kScreenSlotCount), nullptr);
    ReleaseCommonParts();
    ui->Shutdown();
    ui->SetLayoutManager(nullptr);
}

} // namespace

#include "game/ui/title/ui_main_menu.h"

namespace {

TEST(FlowScreens, ResumePanelOfficersComeFromTheSuspendedBattle) {
    RegisterFlowStateFactories();
    SMainMenuSources& sources = MainMenuSources();
    ASSERT_NE(sources.snapshotOfficers, nullptr);
    int32_t out[4] = {};
    FlowProgress() = SFlowProgress{};
    EXPECT_FALSE(sources.snapshotOfficers(out));  // no suspended battle
    SFlowProgress::SSnapshot& snapshot = FlowProgress().snapshot;
    snapshot.valid = 1;
    EXPECT_FALSE(sources.snapshotOfficers(out));  // a battle without officers in its header
    snapshot.officers[0] = 40;
    snapshot.officers[1] = 7;
    snapshot.costumes[1] = 3;
    ASSERT_TRUE(sources.snapshotOfficers(out));
    EXPECT_EQ(out[0], 40);
    EXPECT_EQ(out[1], 7);
    EXPECT_EQ(out[2], -1);
    EXPECT_EQ(out[3], 3);
    FlowProgress() = SFlowProgress{};
}

} // namespace
