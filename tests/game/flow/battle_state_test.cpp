// Tests of the battle state: made by factory 3 from its entry record with its station modules
// and transition functors, the phase change rules, and a whole battle through the game-state
// manager, the background-read queue and the twelve battle threads: from the start through the
// briefing and loading to running frames and out, leaving no thread or pool behind.

#include "game/flow/battle_state.h"

#include "engine/core/thread/named_thread.h"
#include "game/act/act_system.h"
#include "game/battle/battle_mode_flags.h"
#include "game/battle/battle_services.h"
#include "game/battle/unit_ctrl_system.h"
#include "game/flow/battle_start.h"
#include "game/flow/station_modules.h"
#include "game/online/network_app_state.h"
#include "tests/app/app_heaps_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace battle_state_test {

// A state below the battle and the title the battle leaves to, which keeps its record.
int32_t g_titleRecord = 0;
int g_titles = 0;

class CPlainState final : public IGameState {
public:
    explicit CPlainState(uint32_t kind) : m_kind(kind) {}
    bool Enter() override {
        if (m_kind == kGameStateTitle) {
            ++g_titles;
            const void* record = GetGameStateManager()->GetParameter(kGameStateTitle);
            g_titleRecord = record != nullptr ? *static_cast<const int32_t*>(record) : 99;
        }
        return true;
    }
    void Exit() override {}
    void Update(float) override {}
    uint32_t GetStateId() const override { return m_kind; }

private:
    uint32_t m_kind;
};

class BattleStateTest : public test::AppHeapsFixture {
protected:
    BattleStateTest() : test::AppHeapsFixture(std::size_t{32} << 20) {
        m_blocks.push_back(std::make_unique<test::AlignedBlock>(std::size_t{4} << 20));
        EXPECT_TRUE(GetAppHeap(7).Initialize(m_blocks.back()->Data(), std::size_t{4} << 20, 7));
        m_blocks.push_back(std::make_unique<test::AlignedBlock>(std::size_t{1} << 20));
        EXPECT_TRUE(GetAppHeap(3).Initialize(m_blocks.back()->Data(), std::size_t{1} << 20, 3));
        GameStateFactory[kGameStateStartup] = [] { return static_cast<IGameState*>(new CPlainState(1)); };
        GameStateFactory[kGameStateTitle] = [] { return static_cast<IGameState*>(new CPlainState(4)); };
        CActSystem::Construct();
        g_titleRecord = 0;
        g_titles = 0;
    }
    ~BattleStateTest() override {
        CGameStateManager::Destroy();
        DestroyBackReadQueue();
        CActSystem::Destroy();
        DestroyBattleModeRecord();
        for (auto& factory : GameStateFactory) factory = nullptr;
    }
    // The manager with the start-up state, and a battle of `entry` posted on it.
    CGameStateManager* Posted(const SBattleEntryRecord& entry) {
        EXPECT_TRUE(CGameStateManager::Create());
        CGameStateManager* manager = GetGameStateManager();
        manager->ApplyRequests();
        EXPECT_TRUE(manager->RequestWithParameter(kGameStateRequestPush, kGameStateBattle, &entry, sizeof(entry)));
        return manager;
    }
    CGameStateBattle* Battle() {
        IGameState* top = GetGameStateManager()->Top();
        return top != nullptr && top->IsBattleState() ? static_cast<CGameStateBattle*>(top) : nullptr;
    }
    // One application frame: the queue, the requests, the top's update and late hook.
    void Frame(float dt = 1.0f / 60.0f) {
        if (CBackReadQueue* queue = BackReadQueue()) queue->Update();
        CGameStateManager* manager = GetGameStateManager();
        manager->ApplyRequests();
        manager->UpdateTop(dt);
        manager->PostUpdateTop();
    }
};

TEST_F(BattleStateTest, Factory3MakesTheBattleFromItsRecordWithModulesAndFunctors) {
    SBattleEntryRecord entry;
    entry.scenarioId = 61;
    entry.battleType = 1;
    entry.skipSelection = 1;
    CGameStateManager* manager = Posted(entry);
    manager->ApplyRequests();
    CGameStateBattle* battle = Battle();
    ASSERT_NE(battle, nullptr) << "factory 3 is registered by the manager's start-up";
    EXPECT_EQ(battle->GetStateId(), 3u);
    EXPECT_EQ(battle->Entry().scenarioId, 61);
    EXPECT_EQ(battle->Entry().skipSelection, 1);
    EXPECT_EQ(battle->CurrentPhase(), 1u);
    EXPECT_EQ(battle->ShiftFuncs().Count(), 67u);
    const uint32_t expectedIds[][6] = {{5}, {0, 3, 1, 2, 4, 6}, {10}, {7, 8, 9}, {11}, {12}, {13}};
    const uint32_t expectedCounts[] = {1, 6, 1, 3, 1, 1, 1};
    for (uint32_t list = 0; list < CGameStateBattle::kListCount; ++list) {
        ASSERT_EQ(battle->ModuleCount(list), expectedCounts[list]) << list;
        for (uint32_t i = 0; i < expectedCounts[list]; ++i) EXPECT_EQ(battle->Module(list, i)->Id(), expectedIds[list][i]);
    }
    // Battle type 1 makes scenario 61 a flagged stage, type 2 does not.
    EXPECT_TRUE(IsFlaggedStageEntry(entry));
    entry.battleType = 2;
    EXPECT_FALSE(IsFlaggedStageEntry(entry));
    const uint64_t heapBefore = GetAppHeap(0).GetUsedSize();
    manager->RequestPop();
    manager->ApplyRequests();
    EXPECT_LT(GetAppHeap(0).GetUsedSize(), heapBefore) << "the functors are given back";
    EXPECT_EQ(manager->GetParameter(kGameStateBattle), nullptr);
}

TEST_F(BattleStateTest, PhaseChangesTakeTheLastRequestRunItsFunctorOnceAndFoldFromPhase2On) {
    CGameStateManager* manager = Posted(SBattleEntryRecord{});
    manager->ApplyRequests();
    CGameStateBattle* battle = Battle();
    ASSERT_NE(battle, nullptr);
    BattleModeFlags* mode = CreateBattleModeRecord();

    // Phase 1 does not fold the mode word's requests.
    mode->pending.store(1ull << 44);
    battle->ApplyPhaseChange();
    EXPECT_EQ(mode->mode.load() & (1ull << 44), 0u);

    // A handler that asks for its own phase changes nothing.
    battle->RequestPhase(1);
    battle->ApplyPhaseChange();
    EXPECT_EQ(battle->BackgroundReadPhase(), 0u);

    // Asked for 3 (story-select loading, background phase 7) and then 9 in one frame: only the
    // functor of (1, 9) runs, starting background phase 1.
    battle->RequestPhase(3);
    battle->RequestPhase(9);
    battle->ApplyPhaseChange();
    EXPECT_EQ(battle->CurrentPhase(), 9u);
    EXPECT_EQ(battle->BackgroundReadPhase(), 1u);
    EXPECT_EQ(mode->mode.load() & (1ull << 44), 0u);

    // From phase 9 on the requests fold; with bit 2 set, bits 5 and 6 fall.
    mode->pending.store((1ull << 44) | (1ull << 2) | (1ull << 5));
    battle->ApplyPhaseChange();
    EXPECT_EQ(mode->mode.load(), (1ull << 44) | (1ull << 2));
    mode->clearRequests.store(1ull << 44);
    battle->ApplyPhaseChange();
    EXPECT_EQ(mode->mode.load(), 1ull << 2);
    EXPECT_EQ(mode->pending.load() | mode->clearRequests.load(), 0u);

    // A change between phases without a registered pair runs nothing: 22 to 16.
    battle->RequestPhase(22);
    battle->ApplyPhaseChange();
    battle->RequestPhase(16);
    battle->ApplyPhaseChange();
    EXPECT_EQ(battle->BackgroundReadPhase(), 1u);
}

TEST_F(BattleStateTest, ABattleWithSkipSelectionRunsThreadedAndLeavesNothingBehind) {
    ASSERT_NE(CreateBackReadQueue(m_services.Get()), nullptr);
    ASSERT_TRUE(CreateGameSoundManagers());
    SBattleEntryRecord entry;
    entry.scenarioId = 12;
    entry.skipSelection = 1;
    CGameStateManager* manager = Posted(entry);

    std::vector<uint32_t> phases;
    auto seePhase = [&] {
        if (CGameStateBattle* battle = Battle(); battle != nullptr && (phases.empty() || phases.back() != battle->CurrentPhase()))
            phases.push_back(battle->CurrentPhase());
    };
    // Into the running battle (loading phases wait for the background-read thread).
    for (int frame = 0; frame < 20000; ++frame) {
        Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        seePhase();
        if (!phases.empty() && phases.back() == kPhaseRunning) break;
    }
    CGameStateBattle* battle = Battle();
    ASSERT_NE(battle, nullptr);
    ASSERT_EQ(battle->CurrentPhase(), kPhaseRunning);
    EXPECT_EQ(phases, (std::vector<uint32_t>{1, 9, 10, 11, 12, 15}));
    EXPECT_EQ(GetGameSoundManagers()->bgmIds[0], 64) << "the briefing music";
    EXPECT_EQ(GetGameSoundManagers()->ready, 1) << "the sound station ran";
    EXPECT_EQ(GetCurrentBattleState(), battle);
    EXPECT_TRUE(IsBattleSceneActive());
    for (uint32_t slot = 0; slot < kBattleSlotCount; ++slot) {
        ASSERT_NE(battle->Threads().Slot(slot).thread, nullptr) << slot;
        EXPECT_STREQ(battle->Threads().Slot(slot).thread->GetName(), kBattleThreadNames[slot]);
    }
    CActDataMgr* acts = GetActDataMgr();
    ASSERT_NE(acts, nullptr);
    EXPECT_NE(acts->Jobs().Worker(0).thread, nullptr) << "the act station made the character jobs";
    SActSpawnInfo spawn;
    spawn.kind = 1;
    spawn.actIndex = 5;
    ASSERT_NE(acts->CreateFromSpawnInfo(spawn), nullptr);

    // The first running frame (the one that entered phase 15) ticked inline; the following
    // ones await the tick kicked at the end of the frame before, on its own thread.
    EXPECT_EQ(battle->InlineTicks(), 1u);
    EXPECT_NE(battle->Flags() & kBattleTickPending, 0u);
    for (int frame = 0; frame < 5; ++frame) Frame();
    battle->Threads().Wait(kBattleSlotDrawIndependent);
    EXPECT_EQ(battle->InlineTicks(), 1u);
    EXPECT_EQ(battle->ThreadTicks(), 6u);
    EXPECT_EQ(ArmyManager().totalBattleFrames.load(), 7u) << "one frame a tick at 1/60 s";
    EXPECT_EQ(battle->Threads().RunCount(kBattleSlotUnitCtrlSystem), 0u);
    EXPECT_EQ(battle->Threads().RunCount(kBattleSlotActRegister), 6u);
    ASSERT_NE(GetUnitCtrlSystem(), nullptr);
    ASSERT_NE(GetUnitCtrlSystem()->SortWorker().thread, nullptr);
    EXPECT_STREQ(GetUnitCtrlSystem()->SortWorker().thread->GetName(), "jxSortGroupUnit");
    EXPECT_EQ(GetUnitCtrlSystem()->groupSorts.load(), 6u) << "the group sort ran beside each frame";

    // Out through phases 31, 32 and 33: the title takes the record -1 after a second.
    GetBattleModeFlags()->pending.fetch_or(1ull << 20);
    for (int frame = 0; frame < 200 && Battle() != nullptr; ++frame) {
        Frame();
        seePhase();
    }
    ASSERT_EQ(Battle(), nullptr);
    EXPECT_EQ(std::vector<uint32_t>(phases.end() - 3, phases.end()), (std::vector<uint32_t>{31, 32, 33}));
    EXPECT_EQ(g_titles, 1);
    EXPECT_EQ(g_titleRecord, -1);
    EXPECT_EQ(manager->Depth(), 2u);
    EXPECT_EQ(GetCurrentBattleState(), nullptr);
    EXPECT_EQ(GetBattleModeFlags(), nullptr);
    EXPECT_EQ(GetUnitCtrlSystem(), nullptr);
    EXPECT_FALSE(IsBattleBuilt());
    ASSERT_NE(GetActDataMgr(), nullptr);
    for (uint32_t i = 0; i < CActJobQueue::kWorkers; ++i) EXPECT_EQ(GetActDataMgr()->Jobs().Worker(i).thread, nullptr);
    for (int32_t kind : {0, 1, 33, 66}) EXPECT_EQ(GetActDataMgr()->GetKindPool(kind).memory, nullptr) << kind;
    EXPECT_EQ(manager->GetParameter(kGameStateBattle), nullptr);
    DestroyGameSoundManagers();
}

TEST_F(BattleStateTest, ALoadingPhaseWithoutItsRequestPopsTheBattle) {
    // Never started, and started but dropped by the queue's cancel of everything.
    for (bool started : {false, true}) {
        ASSERT_NE(CreateBackReadQueue(m_services.Get()), nullptr);
        CGameStateManager* manager = Posted(SBattleEntryRecord{});
        manager->ApplyRequests();
        CGameStateBattle* battle = Battle();
        ASSERT_NE(battle, nullptr);
        if (started) {
            battle->StartBackgroundRead(2);
            EXPECT_TRUE(battle->IsBackReadRegistered());
            BackReadQueue()->CancelAll();
        }
        battle->RequestPhase(11);
        Frame();
        Frame();
        EXPECT_EQ(Battle(), nullptr) << started;
        EXPECT_EQ(manager->Top()->GetStateId(), 1u);
        CGameStateManager::Destroy();
        DestroyBackReadQueue();
    }
}

TEST_F(BattleStateTest, StoringTheGameLowersTheStartUpMarkAndLeavingRaisesIt) {
    CGameStateManager* manager = Posted(SBattleEntryRecord{});
    manager->ApplyRequests();
    CGameStateBattle* battle = Battle();
    ASSERT_NE(battle, nullptr);
    g_networkAppState.startupDone = 1;
    battle->RequestPhase(28);
    battle->ApplyPhaseChange();
    battle->Update(1.0f / 60.0f);
    EXPECT_EQ(g_networkAppState.startupDone, 0);
    battle->RequestPhase(kPhaseLeave);
    battle->ApplyPhaseChange();
    battle->Update(1.0f / 60.0f);
    EXPECT_EQ(g_networkAppState.startupDone, 1);
    CGameStateManager::Destroy();
}

TEST_F(BattleStateTest, LeavingChoosesTheTitleRecordByFlagsAndModeBits) {
    struct SCase {
        uint32_t flags;
        uint64_t mode;
        int32_t record;
    };
    const SCase cases[] = {
        {kBattleSecondLeave, 0, -1},          {kBattleSecondLeave, 1ull << 22, 4},
        {kBattleSecondLeave, 1ull << 11, 3},  {kBattleTitleRecordZero, 1ull << 11, 0},
        {0, 1ull << 12, 1},                   {0, 1ull << 22, 2},
        {0, 0, -1},
    };
    for (const SCase& c : cases) {
        CGameStateManager* manager = Posted(SBattleEntryRecord{});
        manager->ApplyRequests();
        CGameStateBattle* battle = Battle();
        ASSERT_NE(battle, nullptr);
        CreateBattleModeRecord()->mode.store(c.mode);
        battle->SetFlags(c.flags);
        battle->RequestPhase(kPhaseLeaving);
        battle->ApplyPhaseChange();
        // Nothing is posted during the first second.
        for (int frame = 0; frame < 60; ++frame) battle->Update(1.0f / 60.0f);
        EXPECT_EQ(manager->QueuedRequests(), 0u);
        battle->Update(1.0f / 30.0f);
        EXPECT_EQ(manager->QueuedRequests(), 1u);
        manager->ApplyRequests();
        EXPECT_EQ(g_titleRecord, c.record) << c.flags << " " << c.mode;
        CGameStateManager::Destroy();
        DestroyBattleModeRecord();
    }
}

// Whole battles without a background-read queue (each loading phase loads at its start): the
// phases a battle passes from its entry record and its screens' answers to the title.
TEST_F(BattleStateTest, BattlesFollowTheirRoutesFromEntryAndAnswersToTheTitle) {
    struct SRoute {
        const char* name;
        SBattleEntryRecord entry;
        uint32_t screen;          // UI slot whose answer is set
        int32_t answer;           // that answer
        int32_t endKind;          // 0: the running battle leaves by mode bit 20
        int32_t messageAnswer;
        bool saveSucceeds;
        std::vector<uint32_t> phases;
        int32_t titleRecord;
        int32_t music;  // the music playing at the end
    };
    auto entry = [](uint8_t skip, uint8_t event, int32_t type) {
        SBattleEntryRecord record;
        record.scenarioId = 5;
        record.skipSelection = skip;
        record.eventBattle = event;
        record.battleType = type;
        return record;
    };
    const SRoute routes[] = {
        {"briefing, second leave choice", entry(1, 0, 0), 6, kScreenBack, 0, 1, true, {1, 9, 10, 13, 32, 33}, -1, 64},
        {"sub-mode select, back", entry(0, 0, 0), 9, kScreenBack, 0, 1, true, {1, 2, 6, 7, 32, 33}, -1, 64},
        {"event battle of type 0 through the story select", entry(0, 1, 0), 8, kScreenChosen, 0, 1, true,
         {1, 3, 4, 5, 9, 10, 11, 12, 15, 31, 32, 33}, -1, 64},
        {"event and skip bytes: the event rule", entry(1, 1, 2), 9, kScreenBack, 0, 1, true, {1, 6, 7, 32, 33}, -1, 64},
        {"end kind 2, results, saved, no second save", entry(1, 0, 0), 6, kScreenChosen, 2, 1, true,
         {1, 9, 10, 11, 12, 15, 23, 24, 25, 26, 28, 29, 30, 32, 33}, -1, 69},
        {"end kind 5, a failed save", entry(1, 0, 0), 6, kScreenChosen, 5, 1, false,
         {1, 9, 10, 11, 12, 15, 24, 25, 26, 28, 29, 32, 33}, -1, 70},
        {"end kind 1: the restart question, restarted", entry(1, 0, 0), 6, kScreenChosen, 1, 2, true,
         {1, 9, 10, 11, 12, 15, 17, 16, 15, 31, 32, 33}, -1, -1},  // the retry stops the music
    };
    ASSERT_TRUE(CreateGameSoundManagers());
    for (const SRoute& route : routes) {
        GetGameSoundManagers()->bgmIds[0] = -1;
        CGameStateManager* manager = Posted(route.entry);
        manager->ApplyRequests();
        ASSERT_NE(Battle(), nullptr) << route.name;
        Battle()->Screens().answers[route.screen] = route.answer;
        Battle()->Screens().messageAnswer = route.messageAnswer;
        Battle()->Screens().saveSucceeds = route.saveSucceeds;
        std::vector<uint32_t> phases;
        int runningFrames = 0;
        g_titles = 0;
        for (int frame = 0; frame < 400 && Battle() != nullptr; ++frame) {
            CGameStateBattle* battle = Battle();
            if (phases.empty() || phases.back() != battle->CurrentPhase()) phases.push_back(battle->CurrentPhase());
            if (battle->CurrentPhase() == kPhaseRunning && ++runningFrames == 2) {
                BattleModeFlags* mode = GetBattleModeFlags();
                if (route.endKind == 0 || phases.size() >= 9) {
                    mode->pending.fetch_or(1ull << 20);  // the restarted battle leaves
                } else {
                    mode->endKind.store(route.endKind);
                    mode->mode.fetch_or(1ull << 3);
                }
            }
            if (battle->CurrentPhase() != kPhaseRunning) runningFrames = 0;
            Frame(0.5f);
        }
        EXPECT_EQ(Battle(), nullptr) << route.name;
        EXPECT_EQ(phases, route.phases) << route.name;
        EXPECT_EQ(g_titles, 1) << route.name;
        EXPECT_EQ(g_titleRecord, route.titleRecord) << route.name;
        EXPECT_EQ(GetGameSoundManagers()->bgmIds[0], route.music) << route.name;
        CGameStateManager::Destroy();
    }
    DestroyGameSoundManagers();
}

TEST_F(BattleStateTest, TheTickStepsOrderedUnitsWithOfficersThinkAndOnlineSkipsThePartner) {
    CGameStateManager* manager = Posted(SBattleEntryRecord{});
    manager->ApplyRequests();
    CGameStateBattle* battle = Battle();
    ASSERT_NE(battle, nullptr);
    battle->StartBattleThreads();
    CUnitCtrlSystem* units = GetUnitCtrlSystem();
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->config[1], 19) << "one player";
    units->units[0] = SBattleUnit{3, 2114};
    units->units[1] = SBattleUnit{4, 2115};
    units->units[2] = SBattleUnit{454, 7};  // no officer
    units->units[1199] = SBattleUnit{0, 9};
    BattleModeFlags* mode = GetBattleModeFlags();

    BattleTick(battle, 1.0f / 60.0f);
    EXPECT_EQ(ArmyManager().totalBattleFrames.load(), 1u);
    BattleTick(battle, 1.0f / 120.0f);
    EXPECT_EQ(ArmyManager().totalBattleFrames.load(), 1u) << "half a frame adds none";
    EXPECT_EQ(units->units[0].updates, 2u);
    EXPECT_EQ(units->units[1199].lastThink, 2);
    EXPECT_EQ(units->units[2].thinks, 0u);

    mode->mode.fetch_or(kBattleModeOnline | (1ull << 13));
    BattleTick(battle, 1.0f / 60.0f);
    EXPECT_EQ(units->units[1].updates, 2u) << "the partner's unit is the partner's";
    EXPECT_EQ(units->units[0].updates, 3u);
    EXPECT_EQ(ArmyManager().preTicks.load(), 2u) << "no pre-step with bit 13";
    mode->mode.fetch_or(1ull << 23);
    BattleTick(battle, 1.0f / 60.0f);
    EXPECT_EQ(units->units[0].updates, 3u) << "bit 23 holds the units";
    EXPECT_EQ(ArmyManager().endTicks.load(), 4u);

    // No tick for a battle that is not the current one.
    SetCurrentBattleState(nullptr);
    BattleTick(battle, 1.0f / 60.0f);
    EXPECT_EQ(ArmyManager().endTicks.load(), 4u);
}

TEST_F(BattleStateTest, ABattleLeftDuringItsLoadingWithdrawsItsRequestFromTheQueue) {
    ASSERT_NE(CreateBackReadQueue(m_services.Get()), nullptr);
    for (bool running : {false, true}) {
        CGameStateManager* manager = Posted(SBattleEntryRecord{});
        manager->ApplyRequests();
        CGameStateBattle* battle = Battle();
        ASSERT_NE(battle, nullptr);
        battle->StartBackgroundRead(2);
        if (running) BackReadQueue()->Update();  // the loader starts on the background thread
        manager->RequestPop();
        manager->ApplyRequests();
        ASSERT_EQ(Battle(), nullptr);
        for (int slot = 0; slot < CBackReadQueue::kSlotCount; ++slot) {
            EXPECT_NE(BackReadQueue()->GetSlot(slot).object, static_cast<IBackReadBase*>(battle)) << running << slot;
        }
        BackReadQueue()->Update();
        CGameStateManager::Destroy();
    }
}

} // namespace battle_state_test
