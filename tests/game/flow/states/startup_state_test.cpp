// The start-up state driven frame by frame with scripted pads: the first start without saves
// through the logo movies, the title and the main menu to the posted battle record, and the
// save cases of the slot check.

#include "game/data/record/system_records.h"
#include "game/data/save/battle_snapshot.h"
#include "game/data/save/save_data_container.h"
#include "game/online/network_app_state.h"
#include "game/ui/common/parts/ui_common_parts.h"
#include "tests/game/flow/states/flow_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

/// The storage of one test: slot headers, a carry-over save and whether saves succeed.
struct Storage {
    SFlowSlotSummary slots[5];
    bool carryOver = false;
    bool carryOverLoads = true;
    bool savesSucceed = true;
    uint32_t saves = 0;
    int32_t loadedSlot = -2;
};
Storage g_storage;

void InstallStorage() {
    SFlowSaveBackend& backend = FlowSaveManager().backend;
    backend.readHeader = [](int32_t slot, bool carryOver, SFlowSlotSummary* out) {
        if (carryOver) {
            out->exists = g_storage.carryOver ? 1 : 0;
            return g_storage.carryOver;
        }
        *out = g_storage.slots[slot];
        return g_storage.slots[slot].exists != 0 || g_storage.slots[slot].damaged != 0;
    };
    backend.load = [](int32_t slot, bool carryOver) {
        if (carryOver) return g_storage.carryOver && g_storage.carryOverLoads;
        g_storage.loadedSlot = slot;
        return g_storage.slots[slot].exists != 0 && g_storage.slots[slot].damaged == 0;
    };
    backend.save = [](int32_t) {
        ++g_storage.saves;
        return g_storage.savesSucceed;
    };
    backend.loadKeyBindings = [] { return true; };
}

/// Heap 0 with the save container (whose option record the start-up writes) and the battle
/// snapshot object; made before the rig, which then leaves heap 0 alone.
class SaveRecords {
public:
    SaveRecords() : m_heap(std::size_t{48} << 20) {
        EXPECT_TRUE(GetAppHeap(0).Initialize(m_heap.Data(), m_heap.Size(), 0));
        EXPECT_TRUE(CreateSaveDataContainer());
        EXPECT_TRUE(CreateBattleSnapshot());
    }
    ~SaveRecords() {
        DestroyBattleSnapshot();
        DestroySaveDataContainer();
        GetAppHeap(0).Teardown();
    }
    /// Option `option` of the option record's copy `copy` (0 live, 4 the copy a save writes).
    static uint8_t Option(uint32_t option, int32_t copy = 0) {
        ISaveData* block = SaveDataContainer()->GetBlock(2);
        return static_cast<const SOptionSaveData*>(block->GetRecord(copy, 0))->options[option];
    }

private:
    test::AlignedBlock m_heap;
};

/// Decides everything every other frame: messages (Yes, or `yes`), screens, the title's
/// prompt, the main menu's story entry and the home castle.
void DecideEverything(test::FlowRig& rig, bool yes = true) {
    if (rig.frames % 2 != 0) return;
    CUICommonMsgWin* window = GetCommonMsgWin();
    if (window != nullptr && window->IsPosted() && window->HasState(kUIStateOpen)) {
        rig.AnswerMessage(yes);
        return;
    }
    rig.Press(SUIPadInput{}.decide);
}

/// The start-up steps that ran, in order.
std::vector<int32_t> Trace(const CGameStateStartup& state) {
    uint32_t count = 0;
    const int32_t* steps = state.StepTrace(&count);
    return std::vector<int32_t>(steps, steps + count);
}

bool Contains(const std::vector<int32_t>& trace, const std::vector<int32_t>& run) {
    return std::search(trace.begin(), trace.end(), run.begin(), run.end()) != trace.end();
}

/// Runs the start-up until the title replaced it; returns its step trace.
std::vector<int32_t> RunStartup(test::FlowRig& rig, bool yes = true) {
    rig.Frame();  // the start-up state is pushed
    auto* startup = dynamic_cast<CGameStateStartup*>(rig.Top());
    EXPECT_NE(startup, nullptr);
    if (startup == nullptr) return {};
    std::vector<int32_t> trace;
    const bool done = rig.Run(
        6000, [&](test::FlowRig& r) { DecideEverything(r, yes); },
        [&] {
            if (rig.TopKind() == kGameStateStartup) trace = Trace(*dynamic_cast<CGameStateStartup*>(rig.Top()));
            return rig.TopKind() == kGameStateTitle;
        });
    EXPECT_TRUE(done) << "stuck in kind " << rig.TopKind() << " at step " << (trace.empty() ? -1 : trace.back());
    return trace;
}

TEST(StartupFlow, FirstStartWithoutSavesRunsThroughLogoTitleAndMainMenuToTheBattleRecord) {
    const struct {
        int32_t language;
        std::vector<int32_t> movies;
    } languages[] = {{0, {2, 0, 1}}, {1, {0, 1}}, {3, {2, 0, 1}}, {4, {0, 1}}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.language);
        SaveRecords records;
        test::FlowRig rig(language.language);
        g_storage = Storage{};
        InstallStorage();
        for (int32_t movie : {0, 1, 2}) FlowMoviePlayer().lengths[movie] = 0.5f;
        const std::vector<int32_t> trace = RunStartup(rig);
        EXPECT_TRUE(Contains(trace, {17, 18, 17, 18, 17, 18, 17, 18, 17, 18, 17, 19, 20, 35, 36, 46, 47, 48, 49}));
        EXPECT_TRUE(Contains(trace, {49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62}));  // setup options
        const SFlowMoviePlayer& player = FlowMoviePlayer();
        EXPECT_EQ(std::vector<int32_t>(player.started, player.started + player.startCount), language.movies);
        // The option record: the setup mark, the start-up mark and the question's Yes, all in
        // the copy the last save wrote.
        for (int32_t copy : {0, 4}) {
            EXPECT_EQ(SaveRecords::Option(kOptionSetupDone, copy), 1);
            EXPECT_EQ(SaveRecords::Option(kOptionStartupMark, copy), 1);
            EXPECT_EQ(SaveRecords::Option(kOptionNoticeDisplay, copy), 0);
        }
        // The options question (message 346) opened on No.
        ASSERT_EQ(rig.firstChoices.size(), 1u);
        EXPECT_EQ(rig.firstChoices[0].messageId, 346);
        EXPECT_EQ(rig.firstChoices[0].choice, 1);
        EXPECT_EQ(g_storage.saves, 2u);            // the first save, then the options
        EXPECT_EQ(g_networkAppState.startupDone, 1);  // set by the start-up's Exit

        // The title: its prompt, the main menu's story entry, the home castle, the battle.
        FlowProgress().unlockWords[6] = 0x9;  // the Vudiz mode newly unlocked: tutorial 34 shows
        FlowProgress().selectedScenario = 12;
        FlowProgress().selectedDifficulty = 7;  // invalid: becomes 1
        bool titleLayoutsSettled = false;  // seen when the title screen first shows
        ASSERT_TRUE(rig.Run(3000,
                            [&](test::FlowRig& r) {
                                auto* title = dynamic_cast<CGameStateTitle*>(r.Top());
                                if (title != nullptr && title->CurrentStep() == 3 && !titleLayoutsSettled) {
                                    titleLayoutsSettled = GetUIManager()->layoutResources.AreTitleLayoutsSettled();
                                }
                                DecideEverything(r);
                            },
                            [&] { return !test::RecordingBattleState::Records().empty(); }));
        const SBattleEntryRecord& record = test::RecordingBattleState::Records().front();
        EXPECT_EQ(record.scenarioId, 12);
        EXPECT_EQ(record.battleType, 0);
        EXPECT_EQ(record.setupValueA, 1);
        EXPECT_EQ(record.skipSelection, 0);
        EXPECT_EQ(FlowProgress().selectedDifficulty, 1);
        EXPECT_EQ(dynamic_cast<CUITutorial*>(GetCommonPart(kCommonPartTutorial))->tutorial, 34);
        EXPECT_EQ(FlowProgress().pendingTutorials[0], -1);
        EXPECT_EQ(FlowProgress().unlockWords[6], 1u);
        EXPECT_EQ(rig.TopKind(), kGameStateBattle);
        EXPECT_EQ(GetGameStateManager()->Depth(), 1u);
        // The title's Exit gave its layouts back and cleared the mark; the next frame applies it.
        CUILayoutResourceList& layouts = GetUIManager()->layoutResources;
        EXPECT_FALSE(layouts.AreTitleLayoutsMarked());
        EXPECT_TRUE(titleLayoutsSettled);
        rig.Frame();
        for (int32_t i = 0; GetTitleLayoutId(i) >= 0; ++i) {
            const CUILayoutResourceList::SEntry* entry = layouts.FindEntry(uint32_t(GetTitleLayoutId(i)));
            EXPECT_TRUE(entry == nullptr || entry->counters[kTitleLayoutTag] == 0) << GetTitleLayoutId(i);
        }
        // The step changes' functors: the home castle's music, stopped when the battle is asked.
        const SGameSoundManagers& sound = *GetGameSoundManagers();
        EXPECT_EQ(sound.bgmIds[sound.voiceVariant & 1], 63);
        EXPECT_EQ(sound.bgmPlaying, 0);
        EXPECT_GE(sound.bgmStops, 2u);  // entering the castle, leaving it
    }
}

SFlowSlotSummary Slot(uint64_t stamp, uint32_t version = 39, bool damaged = false) {
    SFlowSlotSummary summary;
    summary.exists = damaged ? 0 : 1;
    summary.damaged = damaged ? 1 : 0;
    summary.stamp = stamp;
    summary.version = version;
    return summary;
}

TEST(StartupFlow, SaveCases) {
    struct Case {
        const char* name;
        std::map<int32_t, SFlowSlotSummary> slots;
        bool carryOver;
        bool yes;  // the answer to the two-choice questions
        bool setupDone;
        std::vector<int32_t> run;    // a run of steps the trace holds
        std::vector<int32_t> never;  // steps that never run
        int32_t currentSlot;
        std::vector<int32_t> firstChoices = {};  // what each two-choice window opened on (1 No, 2 Yes)
    };
    const Case cases[] = {
        {"equal newest stamps take the lower slot", {{1, Slot(5)}, {2, Slot(9)}, {4, Slot(9)}}, false, true, true,
         {17, 33, 34, 48}, {19, 35, 46}, 2},
        {"newest stamp 0 never picks an absent slot 0", {{3, Slot(0)}}, false, true, true, {17, 33, 34, 48}, {35}, 3},
        {"version 40 goes to the save selection", {{0, Slot(3, 40)}}, false, true, true, {33, 41, 42, 43, 44, 45, 48},
         {34}, 0},
        {"damaged slot beside a good one", {{0, Slot(3)}, {1, Slot(0, 39, true)}}, false, true, true,
         {17, 39, 40, 43, 44, 45, 48}, {33}, 0},
        {"only damaged slots", {{2, Slot(0, 39, true)}}, false, true, true, {17, 37, 38, 35, 36, 46, 47, 48}, {19}, 0},
        {"setup already done", {}, false, true, true, {48, 49, 59}, {50, 53}, 0},
        {"carry-over taken", {}, true, true, true, {19, 20, 21, 22, 25, 26, 27, 28, 48}, {35, 46}, 0, {2}},
        // The question whether to give the carry-over save up opens on No: a player who
        // presses decide at once keeps the save.
        {"carry-over refused twice over", {}, true, false, true, {19, 20, 21, 22, 23, 24, 21}, {25}, 0, {2, 1, 2, 1}},
    };
    SaveRecords records;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FlowRig rig;
        g_storage = Storage{};
        for (const auto& [slot, summary] : c.slots) g_storage.slots[slot] = summary;
        g_storage.carryOver = c.carryOver;
        InstallStorage();
        FlowOptions()[kOptionSetupDone] = c.setupDone ? 1 : 0;
        std::vector<int32_t> trace;
        if (c.yes) {
            trace = RunStartup(rig);
        } else {
            // Refusing forever loops between the two questions: look at the first rounds.
            rig.Frame();
            auto* startup = dynamic_cast<CGameStateStartup*>(rig.Top());
            ASSERT_NE(startup, nullptr);
            rig.Run(600, [](test::FlowRig& r) { DecideEverything(r, false); }, [] { return false; });
            trace = Trace(*startup);
        }
        EXPECT_TRUE(Contains(trace, c.run)) << ::testing::PrintToString(trace);
        for (int32_t step : c.never) EXPECT_EQ(std::count(trace.begin(), trace.end(), step), 0) << step;
        EXPECT_EQ(FlowSaveManager().currentSlot, c.currentSlot);
        std::vector<int32_t> firstChoices;
        for (const test::FlowRig::SFirstChoice& window : rig.firstChoices) firstChoices.push_back(window.choice);
        if (firstChoices.size() > c.firstChoices.size()) firstChoices.resize(c.firstChoices.size());
        EXPECT_EQ(firstChoices, c.firstChoices);
    }
}

TEST(StartupFlow, FailedFirstSaveRepeatsTheNoticeAndTheTitleRecordWaitsForRoom) {
    test::FlowRig rig;
    g_storage = Storage{};
    g_storage.savesSucceed = false;
    InstallStorage();
    rig.Frame();
    auto* startup = dynamic_cast<CGameStateStartup*>(rig.Top());
    rig.Run(400, [](test::FlowRig& r) { DecideEverything(r); }, [] { return false; });
    EXPECT_TRUE(Contains(Trace(*startup), {46, 47, 35, 36, 46, 47, 35}));

    // Step 62 stays while the queue is full and posts once there is room.
    g_storage.savesSucceed = true;
    CGameStateManager* manager = GetGameStateManager();
    ASSERT_TRUE(rig.Run(6000, [](test::FlowRig& r) { DecideEverything(r); }, [&] { return startup->StepIndex() == 62; }));
    while (manager->QueuedRequests() < CGameStateManager::kQueueCapacity) manager->RequestPush(0);
    startup->Update(test::FlowRig::kFrame);
    EXPECT_EQ(startup->StepIndex(), 62);
    rig.Frame();  // the queue is applied (pushes of kind 0 do nothing)
    startup->Update(test::FlowRig::kFrame);
    EXPECT_EQ(startup->StepIndex(), -1);
    startup->Update(test::FlowRig::kFrame);  // after the last step nothing runs
    EXPECT_EQ(startup->StepIndex(), -1);
}

} // namespace

namespace {

TEST(TitleFlow, EntryModesLeadToTheirBattleRecords) {
    const struct {
        int32_t mode;
        uint8_t snapshot;
        int32_t battleType;
        int32_t scenarioId;
        int32_t setupValueA;
        int32_t setupValueB;
        uint8_t eventBattle;
    } cases[] = {
        {1, 0, 0, 7, 2, 0, 0},     // story castle: scenario and difficulty
        {2, 0, 2, 7, 7, 2, 0},     // Vudiz castle: the scenario row, then the difficulty
        {3, 0, 0, 7, 2, 0, 1},     // an event battle at once, from the selection
        {-1, 0, 0, 7, 2, 0, 0},    // back from a battle: the title screen, story entry
        {0, 1, 1, 44, 5, 6, 0},    // the main menu resumes the suspended battle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        test::FlowRig rig;
        FlowProgress().selectedScenario = 7;
        FlowProgress().selectedDifficulty = 2;
        FlowProgress().unlockWords[6] = 1;
        if (c.snapshot != 0) {
            FlowProgress().snapshot = {1, 1, 44, {5, 6}, 0, 600};
            // The resume question is asked for the story entry of a mode-1 battle: answer Yes.
        }
        CGameStateManager* manager = GetGameStateManager();
        manager->ApplyRequests();  // the start-up state
        ASSERT_TRUE(manager->RequestWithParameter(kGameStateRequestReplace, kGameStateTitle, &c.mode, sizeof c.mode));
        ASSERT_TRUE(rig.Run(3000, [](test::FlowRig& r) { DecideEverything(r); },
                            [] { return !test::RecordingBattleState::Records().empty(); }));
        const SBattleEntryRecord& record = test::RecordingBattleState::Records().front();
        EXPECT_EQ(record.battleType, c.battleType);
        EXPECT_EQ(record.scenarioId, c.scenarioId);
        EXPECT_EQ(record.setupValueA, c.setupValueA);
        EXPECT_EQ(record.setupValueB, c.setupValueB);
        EXPECT_EQ(record.eventBattle, c.eventBattle);
        EXPECT_EQ(record.skipSelection, c.snapshot);
    }
}

// The title runs the functors of a step change on the frame after the step asked for it, and
// then the new step: the change from step 1 to 2 starts the background phase one frame later.
TEST(TitleFlow, StepChangeFunctorsRunTheFrameAfterTheChangeAndBeforeTheNewStep) {
    test::FlowRig rig;
    CGameStateManager* manager = GetGameStateManager();
    manager->ApplyRequests();  // the start-up state
    const int32_t mode = 0;
    ASSERT_TRUE(manager->RequestWithParameter(kGameStateRequestReplace, kGameStateTitle, &mode, sizeof mode));
    CGameStateTitle* title = nullptr;
    ASSERT_TRUE(rig.Run(600, [](test::FlowRig&) {}, [&] {
        title = dynamic_cast<CGameStateTitle*>(rig.Top());
        return title != nullptr && title->CurrentStep() == 2;
    }));
    EXPECT_FALSE(title->IsBackgroundRequested()) << "the functor ran on the frame of the change";
    rig.Frame();
    ASSERT_EQ(rig.Top(), title);
    EXPECT_TRUE(title->IsBackgroundRequested());
    EXPECT_NE(rig.Top(), nullptr);
}

} // namespace

#include "engine/file/game/game_services.h"
#include "platform/os/system/time.h"

namespace {

TEST(StartupFlow, BackgroundPartsRunOnTheBackgroundReadThread) {
    test::ServicesInBlock services(std::size_t{4} << 20);
    SGameServices game;
    InstallGameServices(&game);
    ASSERT_NE(CreateBackReadQueue(services.Get()), nullptr);
    {
        SaveRecords records;
        test::FlowRig rig;
        g_storage = Storage{};
        InstallStorage();
        FlowOptions()[kOptionSetupDone] = 1;
        bool systemsStarted = false;
        static bool* started = nullptr;
        started = &systemsStarted;
        FlowHooks().startGameSystems2 = [] { *started = true; };
        rig.Frame();
        const bool reached = rig.Run(
            20000,
            [](test::FlowRig& r) {
                platform::os::Sleep(0);  // the background-read thread gets its turn
                DecideEverything(r);
            },
            [&] { return rig.TopKind() == kGameStateTitle; });
        EXPECT_TRUE(reached);
        EXPECT_TRUE(systemsStarted);
        EXPECT_EQ(GetUIManager()->layoutResources.requestFlags[253], 19u);  // the common layouts
        EXPECT_EQ(BackReadQueue()->GetSlot(0).state, static_cast<uint32_t>(kBackReadFree));
    }
    DestroyBackReadQueue();
    InstallGameServices(nullptr);
}

} // namespace

#include "engine/file/save/input_mapping.h"
#include "engine/file/save/storage_process.h"
#include "game/flow/states/flow_save_storage.h"
#include "tools/save/startup_save_writer.h"

#include <filesystem>
#include <fstream>

namespace {

/// The start-up over the real save storage, on the builder's save files of each case.
TEST(StartupFlow, SaveCasesOnBuilderSaveFiles) {
    constexpr uint64_t kUser = 0x0110000100A1B2C3ull;
    struct Case {
        const char* name;
        std::vector<tools::StartupSlotSpec> slots;
        bool carryOver;
        std::vector<int32_t> run;    // a run of steps the trace holds
        std::vector<int32_t> never;  // steps that never run
        int32_t currentSlot;
        std::vector<int32_t> firstChoices = {};  // what each two-choice window opened on (1 No, 2 Yes)
    };
    const Case cases[] = {
        {"no saves, no carry-over", {}, false, {17, 18, 17, 19, 20, 35, 36, 46, 47, 48}, {21, 33}, 0},
        {"equal newest save times take the lower slot", {{1, 5}, {2, 9}, {4, 9}}, false, {17, 33, 34, 48}, {35, 46}, 2},
        {"version 40 goes to the save selection", {{0, 3, 40}}, false, {17, 33, 41, 42, 43, 44, 45, 48}, {34}, 0},
        {"a damaged slot beside a good one", {{0, 3}, {3, 4, 39, 1, true}}, false, {17, 39, 40, 43}, {33}, 0},
        {"load mode 0 goes to the save selection", {{2, 3, 39, 0}}, false, {17, 43, 44, 45, 48}, {33, 39}, 2},
        {"the carry-over save taken", {}, true, {19, 20, 21, 22, 25, 26, 27, 28, 48}, {35, 46}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ServicesInBlock services(std::size_t{64} << 20);  // the storage's work buffers
        SGameServices game;
        game.userId = [] { return uint64_t{0x0110000100A1B2C3ull}; };
        uint8_t keys[2][kInputMapBufferSize] = {};
        SetDefaultInputMapping(keys[0], 0);
        SetDefaultInputMapping(keys[1], 1);
        game.inputMapBuffers[0] = keys[0];
        game.inputMapBuffers[1] = keys[1];
        InstallGameServices(&game);
        const auto folder = ConnectedStorageManager::SaveDataFolder();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const tools::StartupSaveFile& file : tools::StartupSaveFiles(c.slots, c.carryOver, kUser)) {
            std::ofstream(folder / file.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
        }
        {
            SaveRecords records;
            FlowOptions()[kOptionSetupDone] = 1;
            test::FlowRig rig;
            InstallStorageSaveBackend();
            const std::vector<int32_t> trace = RunStartup(rig);
            EXPECT_TRUE(Contains(trace, c.run)) << ::testing::PrintToString(trace);
            for (int32_t step : c.never) EXPECT_EQ(std::count(trace.begin(), trace.end(), step), 0) << step;
            EXPECT_EQ(FlowSaveManager().currentSlot, c.currentSlot);
        }
        InstallGameServices(nullptr);
    }
    std::filesystem::remove_all(ConnectedStorageManager::SaveDataFolder());
}

} // namespace
