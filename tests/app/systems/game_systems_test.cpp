// Tests of the global game systems: the recorded start order and its exact reverse at stop, a
// second start that duplicates nothing, the close counter of the game flow and the game's
// random state.

#include "app/systems/game_systems.h"
#include "app/systems/app_renderer.h"
#include "game/flow/states/flow_services.h"
#include "game/ui/draw/ui_layout_draw_layer.h"
#include "game/ui/layout/layout_registry.h"
#include "game/ui/layout/screen_layout_manager.h"

#include "app/shell/app_globals.h"
#include "app/shell/app_settings.h"
#include "app/systems/content_bundle.h"
#include "app/application/application.h"
#include "app/systems/job_queue.h"
#include "app/shell/pad_input_manager.h"
#include "app/systems/work_thread_manager.h"
#include "game/act/act_resource_lists.h"
#include "game/battle/alg_behavior_manager.h"
#include "game/battle/battle_services.h"
#include "game/data/progress/voice_message_text.h"
#include "game/data/save/battle_snapshot.h"
#include "game/battle/scenario_event_player.h"
#include "game/flow/game_state_manager.h"
#include "game/ui/common/services/ui_common_services.h"
#include "game/ui/common/base/ui_pad.h"
#include "game/ui/title/ui_main_menu.h"
#include "game/ui/ui_manager.h"
#include "game/online/network_app_state.h"
#include "game/online/online_manager.h"
#include "engine/core/thread/named_thread.h"
#include "engine/file/game/game_services.h"
#include "game/view/camera_tuning.h"
#include "platform/window/window_headless.h"
#include "tests/app/app_heaps_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace game_systems_test {

std::vector<std::string> g_steps;
void Record(const char* step) { g_steps.emplace_back(step); }

class GameSystemsTest : public test::AppHeapsFixture {
protected:
    GameSystemsTest() : test::AppHeapsFixture(std::size_t{32} << 20) {
        // The stage manager (2), the battle AI world (3) and the game states (7).
        for (int32_t index : {2, 3, 7}) {
            m_blocks.push_back(std::make_unique<test::AlignedBlock>(std::size_t{4} << 20));
            EXPECT_TRUE(GetAppHeap(index).Initialize(m_blocks.back()->Data(), std::size_t{4} << 20, index)) << index;
        }
    }
    void SetUp() override {
        g_steps.clear();
        SetGameSystemsTrace(&Record);
    }
    void TearDown() override {
        StopGameSystemsEarly(systems);
        StopGameSystems(systems);
        SetGameSystemsTrace(nullptr);
        g_appClosing = 0;
        g_appSettings = nullptr;
    }
    SGameSystems systems;
};

TEST_F(GameSystemsTest, StopIsTheExactReverseOfStart) {
    ASSERT_TRUE(StartGameSystems(systems));
    ASSERT_TRUE(StartGameSystemsLate(systems));
    const std::vector<std::string> started = g_steps;
    EXPECT_EQ(started, (std::vector<std::string>{"+lock", "+text pool", "+random", "+game services", "+pad input", "+back read",
                                                 "+archive", "+resource processor", "+job kicker",
                                                 "+work thread manager", "+game states", "+parameter tables", "+tables",
                                                 "+save data", "+battle snapshot", "+movie manager", "+events",
                                                 "+save manager", "+bundle checker", "+online manager",
                                                 "+voice texts", "+achievements",
                                                 "+sound managers", "+camera tuning", "+graphics settings", "+views",
                                                 "+ui lists", "+layout registry", "+layout system", "+screen layouts", "+layout resources", "+layout draw layer",
                                                 "+ui manager",
                                                 "+common parts", "+character lists",
                                                 "+effect manager", "+stage manager"}));
    ASSERT_NE(systems.jobKicker, nullptr);
    ASSERT_NE(systems.jobKicker->slot.thread, nullptr);
    EXPECT_STREQ(systems.jobKicker->slot.thread->GetName(), "KickJobQueue");
    EXPECT_STREQ(systems.asyncProcessor->slot.thread->GetName(), "ResourceAsyncProcessor");
    ASSERT_NE(systems.bundleChecker, nullptr);
    EXPECT_STREQ(systems.bundleChecker->slot.thread->GetName(), "jxCheckBundle");
    EXPECT_NE(g_workThreadManager, nullptr);
    EXPECT_NE(g_padInputManager, nullptr);
    EXPECT_EQ(g_cameraTuning, systems.cameraTuning);
    EXPECT_TRUE(g_networkAppState.HasNoticeCallback()) << "the online notices reach the game";
    EXPECT_NE(GetLayoutRegistryEntry(28).panes.count, 0u) << "the layouts are registered";
    EXPECT_NE(GetScreenLayoutManager(), nullptr);
    // No archive files here: every parameter table keeps its zeroed contents.
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(g_parameterTables[i], nullptr);
        for (uint32_t w = 0; w < kParameterTableWords[i]; ++w) ASSERT_EQ(g_parameterTables[i][w], 0u) << i;
    }

    g_steps.clear();
    StopGameSystemsEarly(systems);
    StopGameSystems(systems);
    std::vector<std::string> expected;
    for (auto it = started.rbegin(); it != started.rend(); ++it) {
        if (*it != "+random") expected.push_back("-" + it->substr(1));
    }
    EXPECT_EQ(g_steps, expected);
    EXPECT_EQ(g_workThreadManager, nullptr);
    EXPECT_EQ(g_padInputManager, nullptr);
    EXPECT_EQ(systems.lock, nullptr);
    EXPECT_EQ(g_cameraTuning, nullptr);
    EXPECT_EQ(g_parameterTables[0], nullptr);
    EXPECT_EQ(GetBattleSnapshot(), nullptr);
    EXPECT_EQ(VoiceMessageText(), nullptr);
    EXPECT_EQ(GetScreenLayoutManager(), nullptr);
    EXPECT_EQ(GetLayoutRegistryEntry(28).panes.count, 0u);
}

TEST_F(GameSystemsTest, TheFileLayerReadsTheSettingsLanguageWhileTheSystemsRun) {
    const uint32_t language = g_languageCode;
    SGameServices* const before = InstalledGameServices();
    g_languageCode = 4;
    ASSERT_TRUE(StartGameSystems(systems));
    EXPECT_EQ(InstalledGameServices(), &ShellGameServices());
    EXPECT_EQ(GameServices().language, 4);
    EXPECT_NE(GameServices().postStorageJob, nullptr) << "the storage jobs go to the work thread manager";
    StopGameSystemsEarly(systems);
    StopGameSystems(systems);
    EXPECT_EQ(InstalledGameServices(), before) << "the record installed before the start is back";
    g_languageCode = language;
}

TEST_F(GameSystemsTest, SecondStartDuplicatesNothing) {
    ASSERT_TRUE(StartGameSystems(systems));
    SJobQueueKicker* kicker = systems.jobKicker;
    STextPool* pool = systems.textPool;
    CWorkThreadManager* manager = g_workThreadManager;
    const uint32_t blocks = GetAppHeap(0).GetUsedBlockCount();
    ASSERT_TRUE(StartGameSystems(systems));
    EXPECT_EQ(systems.jobKicker, kicker);
    EXPECT_EQ(systems.textPool, pool);
    EXPECT_EQ(g_workThreadManager, manager);
    EXPECT_EQ(GetAppHeap(0).GetUsedBlockCount(), blocks);
}

TEST_F(GameSystemsTest, CloseRequestIsPostedOnTheEleventhFrameAndEveryElevenAfter) {
    platform::HeadlessWindowSystem ws;
    ws.RegisterClass({u"IRONVALE", [](platform::WindowHandle, uint32_t, uint64_t, int64_t) -> int64_t { return 0; }, 101});
    SAppSettings settings = SAppSettings::MakeDefault();
    settings.windowSystem = &ws;
    settings.hWnd = ws.CreateWindow(0, u"IRONVALE", u"IRONVALE SAGA", kFullscreenStyle, 0, 0, 800, 600);
    g_appSettings = &settings;
    g_application.closingFrames = 0;
    g_appClosing = 1;
    std::vector<int> closes;
    for (int frame = 1; frame <= 22; ++frame) {
        StepGameFlow(systems);
        platform::Message message;
        while (ws.PeekMessage(message, true)) {
            if (message.message == platform::WM_CLOSE && message.wParam == 2) closes.push_back(frame);
        }
    }
    EXPECT_EQ(closes, (std::vector<int>{11, 22}));
}

TEST_F(GameSystemsTest, MainMenuQuitPostsTheQuitMenuCloseToTheWindow) {
    platform::HeadlessWindowSystem ws;
    ws.RegisterClass({u"IRONVALE", [](platform::WindowHandle, uint32_t, uint64_t, int64_t) -> int64_t { return 0; }, 101});
    SAppSettings settings = SAppSettings::MakeDefault();
    settings.windowSystem = &ws;
    settings.hWnd = ws.CreateWindow(0, u"IRONVALE", u"IRONVALE SAGA", kFullscreenStyle, 0, 0, 800, 600);
    g_appSettings = &settings;
    ASSERT_TRUE(StartGameSystems(systems));
    ASSERT_NE(MainMenuSources().requestClose, nullptr);
    MainMenuSources().requestClose();
    std::vector<uint64_t> codes;
    platform::Message message;
    while (ws.PeekMessage(message, true)) {
        if (message.message == platform::WM_CLOSE) codes.push_back(message.wParam);
    }
    EXPECT_EQ(codes, std::vector<uint64_t>{static_cast<uint64_t>(CloseRequestCode::QuitMenu)});

    g_appSettings = nullptr;  // no window: the game winds down at once
    MainMenuSources().requestClose();
    EXPECT_EQ(g_appClosing.load(), 1);
    StopGameSystems(systems);
    EXPECT_EQ(MainMenuSources().requestClose, nullptr);
}

std::vector<std::string> g_stateCalls;
class CLoggingState final : public IGameState {
public:
    explicit CLoggingState(uint32_t kind) : m_kind(kind), m_name(kind == kGameStateTitle ? "title" : "menu") {}
    ~CLoggingState() override { g_stateCalls.push_back(m_name + " deleted"); }
    bool Enter() override {
        g_stateCalls.push_back(m_name + " enter");
        return true;
    }
    void Exit() override { g_stateCalls.push_back(m_name + " exit"); }
    void Update(float step) override { g_stateCalls.push_back(m_name + (step > 0.0f ? " update" : " update 0")); }
    void PostUpdate() override { g_stateCalls.push_back(m_name + " late"); }
    uint32_t GetStateId() const override { return m_kind; }

private:
    uint32_t m_kind;
    std::string m_name;
};

TEST_F(GameSystemsTest, FlowStepAppliesStateRequestsBeforeTheTopStateRuns) {
    GameStateFactory[kGameStateTitle] = [] { return static_cast<IGameState*>(new CLoggingState(kGameStateTitle)); };
    GameStateFactory[kGameStateMovie] = [] { return static_cast<IGameState*>(new CLoggingState(kGameStateMovie)); };
    ASSERT_TRUE(StartGameSystems(systems));
    CGameStateManager* states = GetGameStateManager();
    ASSERT_NE(states, nullptr);
    g_stateCalls.clear();
    ASSERT_TRUE(states->RequestPush(kGameStateTitle));
    StepGameFlow(systems);
    EXPECT_EQ(g_stateCalls, (std::vector<std::string>{"title enter", "title update", "title late"}));
    g_stateCalls.clear();
    ASSERT_TRUE(states->RequestReplace(kGameStateMovie));
    StepGameFlow(systems);
    EXPECT_EQ(g_stateCalls, (std::vector<std::string>{"title exit", "title deleted", "menu enter", "menu update",
                                                      "menu late"}));
    EXPECT_EQ(states->Depth(), 2u) << "the flow's start-up state below, the replaced state on top";
    const uint64_t frames = GetOnlineManager()->frames;
    StepGameFlow(systems);
    EXPECT_EQ(GetOnlineManager()->frames, frames + 1);
    g_stateCalls.clear();
    StopGameSystems(systems);
    EXPECT_EQ(g_stateCalls, (std::vector<std::string>{"menu exit", "menu deleted"})) << "the stop pops every state";
    GameStateFactory[kGameStateTitle] = nullptr;
    GameStateFactory[kGameStateMovie] = nullptr;
}

TEST_F(GameSystemsTest, FlowStepHandsThePadsToTheUIAndTheDemoPadPressesUntilTheTitle) {
    GameStateFactory[kGameStateTitle] = [] { return static_cast<IGameState*>(new CLoggingState(kGameStateTitle)); };
    ASSERT_TRUE(StartGameSystems(systems));
    ASSERT_TRUE(StartGameSystemsLate(systems));
    ASSERT_NE(GetCommonPart(0), nullptr) << "the common parts live with the UI";
    g_padInputManager->confirmButton = 0x1000;
    g_padInputManager->cancelButton = 0x2000;
    SetDemoPad(3);
    std::vector<int> presses;
    for (int frame = 1; frame <= 7; ++frame) {
        StepGameFlow(systems);
        EXPECT_EQ(UIPadInput().decide, 0x1000u);
        EXPECT_EQ(UIPadInput().cancel, 0x2000u);
        if ((UIPadInput().players[0].pressed & 0x1000u) != 0) presses.push_back(frame);
        EXPECT_EQ(UIPadInput().players[0].pulse, UIPadInput().players[0].pressed);
        EXPECT_EQ(UIPadInput().players[1].pressed, 0u);
    }
    EXPECT_EQ(presses, (std::vector<int>{3, 6}));
    EXPECT_EQ(systems.topState, uint32_t{kGameStateStartup});

    // Once the title is on top the demo pad is done, even when the title goes away again.
    ASSERT_TRUE(GetGameStateManager()->RequestPush(kGameStateTitle));
    StepGameFlow(systems);
    EXPECT_EQ(systems.topState, uint32_t{kGameStateTitle});
    ASSERT_TRUE(GetGameStateManager()->RequestPop());
    for (int frame = 0; frame < 6; ++frame) {
        StepGameFlow(systems);
        EXPECT_EQ(UIPadInput().players[0].pressed, 0u) << frame;
    }
    EXPECT_EQ(systems.topState, uint32_t{kGameStateStartup});

    // The early stop leaves the states before the UI goes; the report keeps the last top.
    g_stateCalls.clear();
    ASSERT_TRUE(GetGameStateManager()->RequestPush(kGameStateTitle));
    StepGameFlow(systems);
    g_stateCalls.clear();
    StopGameSystemsEarly(systems);
    EXPECT_EQ(g_stateCalls, (std::vector<std::string>{"title exit", "title deleted"}));
    EXPECT_EQ(GetGameStateManager()->Depth(), 0u);
    EXPECT_EQ(GetCommonPart(0), nullptr);
    EXPECT_EQ(systems.topState, uint32_t{kGameStateTitle});
    SetDemoPad(0);
    GameStateFactory[kGameStateTitle] = nullptr;
}

TEST_F(GameSystemsTest, BattleSystemsComeUpOnceAndGoDownWithTheEarlyStop) {
    ASSERT_TRUE(StartGameSystems(systems));
    ASSERT_TRUE(StartGameSystemsLate(systems));
    g_steps.clear();
    ASSERT_TRUE(StartBattleSystems(systems));
    ASSERT_TRUE(StartBattleSystems(systems));
    EXPECT_EQ(g_steps, (std::vector<std::string>{"+battle"})) << "a second start while up does nothing";
    EXPECT_EQ(systems.battleSystemsUp, 1);
    const CUIManager* ui = GetUIManager();
    EXPECT_EQ(ui->slots[3], 255u);
    EXPECT_EQ(ui->slots[4], 349u);
    EXPECT_EQ(ui->slots[5], 263u);
    EXPECT_EQ(ui->layoutRequestsDeferred, 0);
    ASSERT_NE(GetCharacterManager(), nullptr);
    EXPECT_EQ(GetCharacterManager()->limits[9], 512u);
    EXPECT_EQ(GetCharacterManager()->running, 1);
    EXPECT_NE(GetBattleAIWorld(), nullptr);
    EXPECT_EQ(GetBehaviorManager().loaded, 1) << "set up over heap 3 (no archive entry 881 here: no tree)";
    EXPECT_EQ(GetBehaviorManager().tree, nullptr);
    GetEventManager()->state = 5;  // an event still runs
    // The title layouts of slot 1 want reloading; an effect job is still queued.
    CUIManager* manager = GetUIManager();
    ASSERT_TRUE(manager->CreateObject(12, 1));
    manager->objectLayouts[1].reload = 1;
    manager->objectLayouts[1].layoutIds[0] = 1077;
    manager->objectLayouts[1].layoutIds[35] = 4;
    static int s_released = 0;
    s_released = 0;
    ASSERT_TRUE(GetEffectManager()->jobRings[1].Push({&s_released, [](void* count) { ++*static_cast<int*>(count); }}));

    g_steps.clear();
    StopGameSystemsEarly(systems);
    ASSERT_FALSE(g_steps.empty());
    EXPECT_EQ(g_steps.front(), "-battle") << "the early stop ends the battle first";
    EXPECT_EQ(systems.battleSystemsUp, 0);
    EXPECT_EQ(GetCharacterManager(), nullptr);
    EXPECT_EQ(GetBattleAIWorld(), nullptr);
    EXPECT_EQ(GetEventManager()->state, 0) << "stopped";
    EXPECT_EQ(GetBehaviorManager().loaded, 0) << "the behaviour manager is reset";
    EXPECT_EQ(manager->layoutResources.requestFlags[1077], CUIManager::kReloadFlag);
    EXPECT_EQ(manager->layoutResources.requestFlags[4], CUIManager::kReloadFlag);
    EXPECT_EQ(manager->objectLayouts[1].reload, 0);
    EXPECT_EQ(manager->objectLayouts[1].resets, 1u);
    EXPECT_EQ(s_released, 1) << "queued effect objects are released";
    StopBattleSystems(systems);  // nothing more
    EXPECT_EQ(std::count(g_steps.begin(), g_steps.end(), "-battle"), 1);
}

TEST_F(GameSystemsTest, FlowHooksReachTheSystemsWhileTheyRun) {
    ASSERT_TRUE(StartGameSystems(systems));
    ASSERT_TRUE(StartGameSystemsLate(systems));
    const SFlowHooks& hooks = FlowHooks();
    ASSERT_NE(hooks.startGameSystems2, nullptr);
    ASSERT_NE(hooks.applyVolumes, nullptr);
    ASSERT_NE(hooks.objectSystemLoadState, nullptr);
    hooks.applyVolumes(0.25f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(g_gameSystems.soundVolumes[0], 0.25f);
    EXPECT_FLOAT_EQ(g_gameSystems.soundVolumes[1], 0.5f);
    EXPECT_FLOAT_EQ(g_gameSystems.soundVolumes[2], 1.0f);
    for (float& volume : g_gameSystems.soundVolumes) volume = 1.0f;
    EXPECT_EQ(hooks.objectSystemLoadState(), 0) << "no engine system: nothing loads";
    EXPECT_EQ(RendererLayoutLayer(CUILayoutDrawLayer::kLayer), systems.layoutDrawLayer);
    ASSERT_NE(systems.layoutDrawLayer, nullptr);

    StopGameSystemsEarly(systems);
    EXPECT_EQ(RendererLayoutLayer(CUILayoutDrawLayer::kLayer), nullptr) << "detached before the layouts go";
    EXPECT_EQ(systems.layoutDrawLayer, nullptr);
    StopGameSystems(systems);
    EXPECT_EQ(hooks.startGameSystems2, nullptr);
    EXPECT_EQ(hooks.applyVolumes, nullptr);
    EXPECT_EQ(hooks.objectSystemLoadState, nullptr);
}

TEST_F(GameSystemsTest, SecondStartUpFillsTheBattleSlotsOnceAndKeepsWhatIsThere) {
    ASSERT_TRUE(StartGameSystems(systems));
    ASSERT_TRUE(StartGameSystemsLate(systems));
    CUIManager* ui = GetUIManager();
    ASSERT_TRUE(ui->CreateObject(12, 5));  // slot 5 is taken
    CUIBase* pause = ui->CreateScreen(CUIManager::kScreenPauseMenu);
    ASSERT_NE(pause, nullptr);
    g_steps.clear();
    RunGameSystems2(systems);
    EXPECT_EQ(ui->slots[3], 255u);
    EXPECT_EQ(ui->slots[4], 349u);
    EXPECT_EQ(ui->slots[5], 12u) << "a taken slot is kept";
    EXPECT_EQ(ui->Screen(CUIManager::kScreenPauseMenu), pause) << "a present screen is kept";
    EXPECT_EQ(ui->layoutRequestsDeferred, 0);
    for (uint32_t screen : {CUIManager::kScreenBattle, CUIManager::kScreenMinimap, CUIManager::kScreenPauseMenu}) {
        ASSERT_NE(ui->Screen(screen), nullptr) << screen;
        EXPECT_TRUE(ui->Screen(screen)->IsReady()) << "waited for (no layouts here: given up) " << screen;
    }

    ui->ReleaseObject(3);
    ui->ReleaseScreen(CUIManager::kScreenBattle);
    RunGameSystems2(systems);
    EXPECT_EQ(ui->slots[3], 0u) << "it runs once";
    EXPECT_EQ(ui->Screen(CUIManager::kScreenBattle), nullptr);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"+game systems 2"}));
}

TEST_F(GameSystemsTest, FlowStepRunsTheUIFrameOnceAStep) {
    ASSERT_TRUE(StartGameSystems(systems));
    ASSERT_TRUE(StartGameSystemsLate(systems));
    StartCommonFadeOut(0.5f);  // 30 steps of 1/60 s
    uint32_t steps = 0;
    while (!IsCommonFadeOpen() && steps < 100) {
        StepGameFlow(systems);
        ++steps;
    }
    EXPECT_GE(steps, 30u) << "the common parts step once a frame";
    EXPECT_LE(steps, 32u);
    EXPECT_EQ(GetUIManager()->frames, steps);
}

TEST_F(GameSystemsTest, TheSoundStepReleasesFinishedSeChannelsAndFollowsADeviceChange) {
    ASSERT_TRUE(StartGameSystems(systems));
    ASSERT_TRUE(StartGameSystemsLate(systems));
    SGameSoundManagers* sound = GetGameSoundManagers();
    ASSERT_NE(sound, nullptr);
    struct Case {
        uint32_t handle;
        uint32_t state;
        bool released;
    };
    const Case cases[] = {{7, 0, true}, {7, 0x01, false}, {7, 0x02, false}, {7, 0x20, false},
                          {7, 0x04 | 0x08 | 0x10 | 0x40, true}, {0, 0, false}};
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        sound->seChannelHandles[i] = cases[i].handle;
        sound->seVoiceStates[i] = cases[i].state;
    }
    sound->playFlags[1523] = 1;
    sound->deviceChanged = 1;
    StepGameFlow(systems);
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(sound->seChannelHandles[i] == 0, cases[i].released || cases[i].handle == 0) << i;
        EXPECT_EQ(sound->seReleaseValues[i], cases[i].released ? 0.5f : 0.0f) << i;
    }
    EXPECT_EQ(sound->playFlags[1523], 0);
    EXPECT_EQ(sound->reinitialisations, 1u);
    EXPECT_GT(sound->lastStep, 0.0f);
    StepGameFlow(systems);
    EXPECT_EQ(sound->reinitialisations, 1u) << "only after a change";
    sound->ready = 0;
    const uint64_t updates = sound->updates;
    StepGameFlow(systems);
    EXPECT_EQ(sound->updates, updates) << "nothing runs before the manager is ready";
}

TEST_F(GameSystemsTest, RandomStateStepsByTheGameRule) {
    g_gameRandomState = 1;
    EXPECT_EQ(NextGameRandom(), (1u * 0x41C64E6Du + 0x3039u) >> 16);
    EXPECT_EQ(g_gameRandomState, 1u * 0x41C64E6Du + 0x3039u);
}

} // namespace game_systems_test
