// The game's process-wide systems (game_systems.h).

#include "app/systems/game_systems.h"

#include "app/shell/app_globals.h"
#include "app/shell/app_settings.h"
#include "app/systems/content_bundle.h"
#include "app/shell/app_host.h"
#include "app/systems/job_queue.h"
#include "app/systems/online_notices.h"
#include "app/shell/input_devices.h"
#include "app/shell/pad_input_manager.h"
#include "app/shell/pc_timer.h"
#include "app/shell/registry_settings.h"
#include "app/systems/work_thread_manager.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/core/thread/named_thread.h"
#include "engine/file/archive/link_data_archive.h"
#include "engine/file/game/back_read_queue.h"
#include "engine/file/fs/file_system.h"
#include "engine/file/game/game_services.h"
#include "engine/gfx/graphics_device.h"
#include "engine/movie/movie_manager.h"
#include "engine/scl/system/screen_layout_system.h"
#include "app/systems/app_renderer.h"
#include "app/shell/display_modes.h"
#include "game/act/act_resource_lists.h"
#include "game/act/damage_rates.h"
#include "game/battle/alg_behavior_manager.h"
#include "game/battle/battle_services.h"
#include "game/battle/scenario_event_player.h"
#include "game/data/save/battle_snapshot.h"
#include "game/data/save/save_manager.h"
#include "game/data/progress/voice_message_text.h"
#include "game/flow/game_state_manager.h"
#include "game/flow/states/flow_save_storage.h"
#include "game/flow/states/flow_services.h"
#include "game/flow/states/title_state.h"
#include "game/online/online_manager.h"
#include "game/data/progress/player_progress.h"
#include "game/data/table/excel_data_manager.h"
#include "game/memory/app_memory_allocator.h"
#include "game/ui/layout/layout_registry.h"
#include "game/ui/common/services/ui_common_services.h"
#include "game/ui/common/base/ui_pad.h"
#include "game/ui/title/ui_main_menu.h"
#include "game/ui/layout/screen_layout_manager.h"
#include "game/ui/resource/screen_layout_resource_loader.h"
#include "game/ui/draw/ui_layout_draw_layer.h"
#include "game/ui/hud/ui_hud_screens.h"
#include "game/ui/ui_manager.h"
#include "game/view/camera_tuning.h"
#include "game/view/view_manager.h"
#include "platform/base/log.h"
#include "platform/fs/path_map.h"
#include "platform/os/system/time.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

SGameSystems g_gameSystems;
uint32_t g_gameRandomState = 0;
uint32_t* g_parameterTables[6] = {};

namespace game_systems {

GameSystemsTrace g_trace = nullptr;
uint32_t g_demoPadEvery = 0;
constexpr uint32_t kCloseDelayFrames = 10;
constexpr uint32_t kFullScreenRetryMilliseconds = 1500;
constexpr size_t kGraphicsPreviousBytes = 72;
// The UI objects of a battle: (object id, slot).
constexpr std::pair<uint32_t, uint32_t> kBattleUIObjects[] = {{255, 3}, {349, 4}, {263, 5}};
// The character manager's limits and list capacities.
constexpr uint32_t kCharacterLimits[CActDataMgr::kLimitCount] = {70, 0x100000, 4, 100, 90, 200, 16, 50, 30, 512};
constexpr uint32_t kCharacterListCapacity = 512;
constexpr uint32_t kCharacterModelCapacity = 70;
const SAllocTag kSystemsTag{kGameRequester, 0, nullptr};

void Trace(const char* step) {
    if (g_trace != nullptr) g_trace(step);
}

void ReleaseLock(jxgl::CLockObject*& lock) {
    if (lock != nullptr) {
        lock->Release();
        lock = nullptr;
    }
}

// Fills the parameter tables from archive entries 0..5. A missing or short entry leaves the
// words it does not cover at zero (only the entry's own bytes are copied).
void LoadParameterTables() {
    CLinkDataArchive* archive = LinkDataArchive();
    jxgl::IMemoryAllocator* heap = GameFileDataHeap();
    for (int32_t i = 0; i < 6; ++i) {
        const uint64_t bytes = uint64_t{kParameterTableWords[i]} * 4;
        if (g_parameterTables[i] == nullptr) {
            g_parameterTables[i] = static_cast<uint32_t*>(GetAppHeap(0).AllocateZeroed(bytes, kSystemsTag));
        }
        if (g_parameterTables[i] == nullptr || archive == nullptr || heap == nullptr) continue;
        const uint64_t size = archive->GetEntrySize(i);
        void* loaded = size != 0 ? archive->Load(i, nullptr, 0, 0, heap) : nullptr;
        if (loaded == nullptr) continue;
        std::memcpy(g_parameterTables[i], loaded, size < bytes ? size : bytes);
        heap->Free(loaded);
    }
}

// The percent damage rates from the battle parameters (the second table).
void DeriveDamageCoefficients() {
    UpdatePercentDamageRates(reinterpret_cast<const int32_t*>(g_parameterTables[1]), kParameterTableWords[1]);
}

// Reads archive entry 881 into a buffer of the file-data heap and loads it as the battle
// behaviour tree; the buffer goes back to the heap either way.
void LoadBattleBehaviourTree(CAlgBehaviorManager& manager) {
    CLinkDataArchive* archive = LinkDataArchive();
    jxgl::IMemoryAllocator* heap = GameFileDataHeap();
    if (archive == nullptr || heap == nullptr) return;
    const uint64_t size = archive->GetEntrySize(CAlgBehaviorManager::kTreeEntry);
    void* bytes = size != 0 ? archive->Load(CAlgBehaviorManager::kTreeEntry, nullptr, 0, 0, heap) : nullptr;
    if (bytes == nullptr) return;
    if (!manager.LoadTree(bytes, size)) {
        platform::Log(platform::LogLevel::Warning, "battle: the behaviour tree of entry 881 was refused");
    }
    heap->Free(bytes);
}

void FreeParameterTables() {
    for (uint32_t*& table : g_parameterTables) {
        if (table != nullptr) GetAppHeap(0).Free(table);
        table = nullptr;
    }
}

// Mounts the current directory as the drive "DATA:" and makes it the default drive (only
// when the core services have a file system).
void MountDataDrive(SGameSystems& systems, jxgl::CCoreServices* services) {
    jxgl::CFileSystem* fs = services != nullptr ? services->GetFileSystem() : nullptr;
    if (fs == nullptr || systems.dataDrive) return;
    const std::u16string current = platform::fs::GetCurrentDirectory();
    if (current.empty() || current.size() >= 1024) return;
    if (fs->Mount(current.c_str(), u"DATA:") != 0) return;
    fs->SetCurrentDirectory(u"DATA:");
    systems.dataDrive = true;
    Trace("+data drive");
}

// The resource processing worker's body: the loader requests grow with the game flow.
void RunResourceRequests(void* processor) { static_cast<SAsyncProcessor*>(processor)->count = 0; }

// The application's engine system (null without a host or before the engine exists).
quon::CQuonSystem* EngineSystem() {
    const IAppHost* host = GetAppHost();
    return host != nullptr ? host->GetEngineSystem() : nullptr;
}

// The players' key maps are the key-binding buffers the saves store.
void ShareKeyMaps(SGameServices& services) {
    for (int32_t player = 0; player < 2; ++player) {
        SKeyMap* map = g_inputDeviceLayer != nullptr ? g_inputDeviceLayer->keyMaps[player] : nullptr;
        services.inputMapBuffers[player] = map != nullptr ? &map->tables[0][0] : nullptr;
    }
}

// The pad manager's two players as the UI reads them, with its decide and cancel buttons.
void CopyUIPads() {
    SUIPadInput& ui = UIPadInput();
    if (g_padInputManager == nullptr) {
        ui.Clear();
        return;
    }
    for (int32_t i = 0; i < 2; ++i) {
        const SPlayerPad& pad = g_padInputManager->players[i];
        ui.players[i] = SUIPadBlock{pad.held, pad.pressed, pad.released, pad.pulse};
    }
    ui.decide = g_padInputManager->confirmButton;
    ui.cancel = g_padInputManager->cancelButton;
}

// The demo pad's press of this frame (see SetDemoPad).
void PressDemoPad(SGameSystems& systems, const CGameStateManager* states) {
    if (g_demoPadEvery == 0 || systems.demoPadDone) return;
    if (states != nullptr && states->Top() != nullptr && states->Top()->GetStateId() == kGameStateTitle) {
        systems.demoPadDone = true;
        return;
    }
    if (++systems.demoPadFrames < g_demoPadEvery) return;
    systems.demoPadFrames = 0;
    SUIPadInput& ui = UIPadInput();
    ui.players[0].pressed |= ui.decide;
    ui.players[0].pulse |= ui.decide;
}

// The main menu's quit entry, answered Yes: the game's own quit request to the window (no
// second question; the window procedure starts the wind-down and the flow ends it).
void PostQuitMenuClose() {
    if (g_appSettings == nullptr || g_appSettings->hWnd == nullptr || g_appSettings->windowSystem == nullptr) {
        g_appClosing.store(1, std::memory_order_release);  // no window: wind down at once
        return;
    }
    g_appSettings->windowSystem->PostMessage(g_appSettings->hWnd, platform::WM_CLOSE,
                                             static_cast<uint64_t>(CloseRequestCode::QuitMenu), 0);
}

// The flow hooks over the process's record.
void RunProcessGameSystems2() { RunGameSystems2(g_gameSystems); }

void KeepSoundVolumes(float se, float bgm, float voice) {
    g_gameSystems.soundVolumes[0] = se;
    g_gameSystems.soundVolumes[1] = bgm;
    g_gameSystems.soundVolumes[2] = voice;
}

int32_t EngineLoadState() {
    const quon::CQuonSystem* system = EngineSystem();
    return system != nullptr && (system->GetState() & quon::kStateDatabaseLoading) != 0 ? -1 : 0;
}

} // namespace game_systems

using namespace game_systems;

void RunGameSystems2(SGameSystems& systems) {
    if (std::atomic_ref<uint8_t>(systems.systems2Started).exchange(1, std::memory_order_acq_rel) != 0) return;
    CUIManager* ui = GetUIManager();
    if (ui == nullptr) return;
    ui->SetLayoutRequestsDeferred(true);
    for (const auto& [id, slot] : kBattleUIObjects) {
        if (ui->slots[slot] == 0) ui->CreateObject(id, slot);
    }
    // The objects themselves live in the manager's screen slots (kept unless empty).
    for (uint32_t screen : {CUIManager::kScreenBattle, CUIManager::kScreenMinimap, CUIManager::kScreenPauseMenu}) {
        ui->CreateScreen(screen);
    }
    ui->WaitUntilAllReady();
    ui->SetLayoutRequestsDeferred(false);
    Trace("+game systems 2");
}

void InstallFlowSystemHooks() {
    SFlowHooks& hooks = FlowHooks();
    hooks.startGameSystems2 = &RunProcessGameSystems2;
    hooks.applyVolumes = &KeepSoundVolumes;
    hooks.objectSystemLoadState = &EngineLoadState;
}

void SetDemoPad(uint32_t everyFrames) { g_demoPadEvery = everyFrames; }

uint32_t NextGameRandom() {
    g_gameRandomState = g_gameRandomState * 0x41C64E6Du + 0x3039u;
    return g_gameRandomState >> 16;
}

void SetGameSystemsTrace(GameSystemsTrace trace) { g_trace = trace; }

void StampTime(SGameSystems& systems) {
    const auto frequency = static_cast<uint64_t>(platform::os::GetPerformanceFrequency());
    const uint64_t perMicrosecond = frequency / 1000000u;
    auto seconds = [perMicrosecond] {
        const auto counter = static_cast<uint64_t>(platform::os::GetPerformanceCounter());
        const float micro = static_cast<float>(perMicrosecond != 0 ? counter / perMicrosecond : 0);
        return static_cast<uint64_t>(static_cast<uint32_t>(micro / 1000000.0f));
    };
    systems.startSeconds = seconds();
    systems.lastSeconds = seconds();
}

SGameServices& ShellGameServices() {
    static SGameServices services;
    return services;
}

bool StartGameSystems(SGameSystems& systems) {
    jxgl::CCoreServices* services = jxgl::EngineServices();
    if (systems.lock == nullptr) systems.lock = jxgl::CreateLockObject(services);
    systems.flags &= ~2u;
    Trace("+lock");

    if (systems.textPool == nullptr) {
        void* memory = GetAppHeap(4).AllocateZeroed(sizeof(STextPool), kSystemsTag);
        if (memory != nullptr) {
            systems.textPool = new (memory) STextPool();
            systems.textPool->lock = jxgl::CreateLockObject(services);
        }
    }
    Trace("+text pool");
    InstallOnlineNotices();  // the online layer's close and pause notices

    g_frameRate.Set(1);
    SDateTime now;
    GetLocalDateTime(&now);
    platform::os::SystemTime time;
    time.year = now.year, time.month = now.month, time.day = now.day;
    time.hour = now.hour, time.minute = now.minute, time.second = now.second;
    uint64_t fileTime = 0;
    platform::os::SystemTimeToFileTime(time, fileTime);
    g_gameRandomState = static_cast<uint32_t>(fileTime);
    Trace("+random");

    // The input interface; the registry settings are read only when it exists.
    platform::input::IInputSystem* input = GetAppHost() != nullptr ? GetAppHost()->GetInputSystem() : nullptr;
    if (g_appSettings != nullptr && g_appSettings->directInput == nullptr && input != nullptr) {
        g_appSettings->directInput = input;
    }
    if (g_appSettings != nullptr && g_appSettings->directInput != nullptr) {
        LoadRegistrySettings();
        Trace("+registry settings");
    }
    // The file layer picks its language files by the language the settings chose.
    if (!systems.servicesInstalled) {
        SGameServices& shell = ShellGameServices();
        shell.language = static_cast<int32_t>(g_languageCode);
        shell.quitRequested.store(false);
        shell.frameStep = 1;
        shell.battleRunning.store(false);
        // Saves and their storage work in heap 0 (a save's image and its cipher text are
        // several MiB each, more than the core services' allocator keeps for the file layer).
        shell.generalHeap = GetAppHeap(0).GetIndex() == 0 ? &GetAppHeap(0) : nullptr;
        systems.previousServices = InstalledGameServices();
        InstallGameServices(&shell);
        systems.servicesInstalled = true;
    }
    Trace("+game services");
    StampTime(systems);
    if (!systems.padInputUp) {
        CreatePadInput();
        systems.padInputUp = true;
    }
    ShareKeyMaps(ShellGameServices());
    Trace("+pad input");

    if (systems.backRead == nullptr) systems.backRead = CreateBackReadQueue(services);
    Trace("+back read");
    if (!systems.archiveUp) {
        if (CreateLinkDataArchive(services, &BundleContentManager()) == nullptr) return false;
        systems.archiveUp = true;
    }
    Trace("+archive");

    if (systems.asyncProcessor == nullptr) {
        void* memory = GetAppHeap(0).AllocateZeroed(sizeof(SAsyncProcessor), kSystemsTag);
        if (memory != nullptr) {
            auto* processor = new (memory) SAsyncProcessor();
            processor->slot.step = &RunResourceRequests;
            processor->slot.stepArgument = processor;
            processor->slot.thread = jxgl::CreateNamedThread(services, &jxgl::WorkerSlotLoop, &processor->slot,
                                                             0x20000, 3, 0, "ResourceAsyncProcessor");
            processor->slot.lock = jxgl::CreateLockObject(services);
            systems.asyncProcessor = processor;
        }
    }
    Trace("+resource processor");
    if (systems.jobKicker == nullptr) systems.jobKicker = CreateJobQueueKicker();
    Trace("+job kicker");
    if (g_workThreadManager == nullptr && CreateWorkThreadManager() != nullptr) {
        g_workThreadManager->Initialize();
        InstallWorkJobPoster(GameServices());
    }
    Trace("+work thread manager");
    // The flow's states (start-up, logo, title, movie) go into the factory table first: the
    // manager's own registration keeps entries already set.
    RegisterFlowStateFactories();
    RegisterHudScreens();  // the battle screens the second start-up makes
    MainMenuSources().requestClose = &PostQuitMenuClose;
    FlowHooks().language = static_cast<int32_t>(g_languageCode);
    FlowHooks().frameRate = g_frameRate.rateF[0] > 0.0f ? g_frameRate.rateF[0] : 60.0f;
    InstallFlowSystemHooks();
    if (GetGameStateManager() == nullptr && CGameStateManager::Create()) Trace("+game states");
    LoadParameterTables();
    DeriveDamageCoefficients();
    Trace("+parameter tables");

    if (!systems.tablesUp) {
        StartExcelDataSystems();  // a table that cannot load reads as default rows
        systems.tablesUp = true;
    }
    Trace("+tables");
    if (!systems.saveDataUp) {
        StartSaveDataSystems();  // without a container progress reads as missing
        InstallStorageSaveBackend();
        systems.saveDataUp = true;
    }
    Trace("+save data");
    if (GetBattleSnapshot() == nullptr && CreateBattleSnapshot()) Trace("+battle snapshot");
    if (GetMovieManager() == nullptr) {
        void* memory = GetAppHeap(0).AllocateZeroed(sizeof(CMovieManager), kSystemsTag);
        if (memory != nullptr) {
            SetMovieManager(new (memory) CMovieManager());
            Trace("+movie manager");
        }
    }
    if (GetScenarioEventPlayer() == nullptr && CScenarioEventPlayer::Create() && CEventManager::Create()) {
        Trace("+events");
    }
    if (GetSaveManager() == nullptr && CSaveManager::Create(jxgl::CreateLockObject(services))) Trace("+save manager");
    if (systems.bundleChecker == nullptr) systems.bundleChecker = CreateBundleState(services);
    Trace("+bundle checker");
    if (GetOnlineManager() == nullptr && COnlineManager::Create(g_connectLobbyId)) Trace("+online manager");
    if (VoiceMessageText() == nullptr) {
        SetVoiceTextPackQuery(&IsContentPackPresent);
        if (InitVoiceMessageText()) {
            Trace("+voice texts");
        } else {
            FreeVoiceMessageText();  // a half-made pair is not kept
        }
    }
    MountDataDrive(systems, services);
    return true;
}

void StopGameSystems(SGameSystems& systems) {
    if (systems.dataDrive) {
        systems.dataDrive = false;  // the mount goes with the file system
        Trace("-data drive");
    }
    if (VoiceMessageText() != nullptr) {
        FreeVoiceMessageText();
        SetVoiceTextPackQuery(nullptr);
        Trace("-voice texts");
    }
    if (GetOnlineManager() != nullptr) {
        COnlineManager::Destroy();
        StopNetworkStatus();
        Trace("-online manager");
    }
    if (systems.bundleChecker != nullptr) {
        DestroyBundleState(systems.bundleChecker);
        Trace("-bundle checker");
    }
    if (GetSaveManager() != nullptr) {
        CSaveManager::Destroy();
        Trace("-save manager");
    }
    if (GetScenarioEventPlayer() != nullptr) {
        CEventManager::Destroy();
        CScenarioEventPlayer::Destroy();
        Trace("-events");
    }
    if (CMovieManager* movies = GetMovieManager()) {
        SetMovieManager(nullptr);
        movies->~CMovieManager();
        GetAppHeap(0).Free(movies);
        Trace("-movie manager");
    }
    if (GetBattleSnapshot() != nullptr) {
        DestroyBattleSnapshot();
        Trace("-battle snapshot");
    }
    if (systems.saveDataUp) {
        FlowSaveManager().backend = SFlowSaveBackend{};
        StopSaveDataSystems();
        systems.saveDataUp = false;
        Trace("-save data");
    }
    if (systems.tablesUp) {
        StopExcelDataSystems();
        systems.tablesUp = false;
        Trace("-tables");
    }
    if (g_parameterTables[0] != nullptr) {
        FreeParameterTables();
        Trace("-parameter tables");
    }
    if (GetGameStateManager() != nullptr) {
        CGameStateManager::Destroy();
        Trace("-game states");
    }
    MainMenuSources().requestClose = nullptr;
    FlowHooks().startGameSystems2 = nullptr;
    FlowHooks().applyVolumes = nullptr;
    FlowHooks().objectSystemLoadState = nullptr;
    if (g_workThreadManager != nullptr) {
        GameServices().postStorageJob = nullptr;
        DestroyWorkThreadManager();
        Trace("-work thread manager");
    }
    if (systems.jobKicker != nullptr) {
        DestroyJobQueueKicker(systems.jobKicker);
        systems.jobKicker = nullptr;
        Trace("-job kicker");
    }
    if (systems.asyncProcessor != nullptr) {
        jxgl::StopWorkerThread(systems.asyncProcessor->slot);
        ReleaseLock(systems.asyncProcessor->slot.lock);
        systems.asyncProcessor->~SAsyncProcessor();
        GetAppHeap(0).Free(systems.asyncProcessor);
        systems.asyncProcessor = nullptr;
        Trace("-resource processor");
    }
    if (systems.archiveUp) {
        DestroyLinkDataArchive();
        systems.archiveUp = false;
        Trace("-archive");
    }
    if (systems.backRead != nullptr) {
        DestroyBackReadQueue();
        systems.backRead = nullptr;
        Trace("-back read");
    }
    if (systems.padInputUp) {
        for (uint8_t*& buffer : ShellGameServices().inputMapBuffers) buffer = nullptr;
        DestroyPadInput();
        systems.padInputUp = false;
        Trace("-pad input");
    }
    if (systems.servicesInstalled) {
        InstallGameServices(systems.previousServices);
        systems.previousServices = nullptr;
        systems.servicesInstalled = false;
        Trace("-game services");
    }
    if (g_appSettings != nullptr && GetAppHost() != nullptr &&
        g_appSettings->directInput == GetAppHost()->GetInputSystem()) {
        g_appSettings->directInput = nullptr;
    }
    if (systems.textPool != nullptr) {
        ReleaseLock(systems.textPool->lock);
        systems.textPool->~STextPool();
        GetAppHeap(4).Free(systems.textPool);
        systems.textPool = nullptr;
        Trace("-text pool");
    }
    if (systems.lock != nullptr) {
        ReleaseLock(systems.lock);
        Trace("-lock");
    }
}

bool StartGameSystemsLate(SGameSystems& systems) {
    jxgl::CCoreServices* services = jxgl::EngineServices();
    // The client size of the configured resolution, then the configured window mode; a
    // full-screen mode that fell back to a window is tried once more after 1.5 seconds.
    if (g_appSettings != nullptr && g_appSettings->windowSystem != nullptr) {
        SRegistrySettings& registry = GetRegistrySettings();
        g_appSettings->clientWidth = GetResolutionWidth(int32_t(registry.Resolution));
        g_appSettings->clientHeight = GetResolutionHeight(int32_t(registry.Resolution));
        const uint32_t configured = registry.WindowMode;
        ApplyDisplayMode(*g_appSettings, quon::impl_jxgl::GetCurrentRenderer());
        if (configured == 0 && registry.WindowMode == 2) {
            platform::os::Sleep(kFullScreenRetryMilliseconds);
            registry.WindowMode = 0;
            ApplyDisplayMode(*g_appSettings, quon::impl_jxgl::GetCurrentRenderer());
        }
        Trace("+display mode");
    }
    if (AchievementProgress() == nullptr && (AchievementProgress() = new SAchievementProgress()) != nullptr) {
        Trace("+achievements");
    }
    if (GetGameSoundManagers() == nullptr && CreateGameSoundManagers()) {
        GetGameSoundManagers()->ready = 1;
        Trace("+sound managers");
    }
    if (systems.cameraTuning == nullptr) {
        void* memory = GetAppHeap(0).AllocateZeroed(sizeof(SCameraTuning), kSystemsTag);
        if (memory != nullptr) {
            systems.cameraTuning = new (memory) SCameraTuning();
            g_cameraTuning = systems.cameraTuning;
        }
    }
    Trace("+camera tuning");
    if (systems.graphicsSettings == nullptr) {
        void* memory = GetAppHeap(0).AllocateZeroed(sizeof(SGraphicsSettings) * 2, kSystemsTag);
        if (memory != nullptr) {
            systems.graphicsSettings = new (memory) SGraphicsSettings[2]();
            FillGraphicsSettings(systems.graphicsSettings[0]);
            std::memcpy(&systems.graphicsSettings[1], &systems.graphicsSettings[0], kGraphicsPreviousBytes);
            if (g_graphicsSettings == nullptr) g_graphicsSettings = &systems.graphicsSettings[0];
            Trace("+graphics settings");
        }
    }
    if (GetViewManager() == nullptr && CViewManager::Create() && CEffectRequestTable::Create(services)) {
        Trace("+views");
    }
    if (UILists() == nullptr && (UILists() = new SUILists()) != nullptr) Trace("+ui lists");
    // The layout registry depends on the language, which the settings fixed by now.
    if (!systems.layoutRegistryBuilt && BuildLayoutRegistry()) {
        systems.layoutRegistryBuilt = true;
        Trace("+layout registry");
    }
    if (jxgl::scl::CScreenLayoutSystem::Get() == nullptr &&
        jxgl::scl::CScreenLayoutSystem::Create(jxgl::GetGraphicsDevice(), nullptr, nullptr, {}) != nullptr) {
        systems.ownsLayoutSystem = true;
        Trace("+layout system");
    }
    if (GetScreenLayoutManager() == nullptr && CScreenLayoutManager::Create()) {
        systems.ownsLayoutManager = true;
        Trace("+screen layouts");
    }
    if (systems.ownsLayoutManager && systems.layoutLoader == nullptr) {
        systems.layoutLoader = new CScreenLayoutResourceLoader(EngineSystem());
        systems.layoutLoader->KeepSharedOffScreenObject();
        GetScreenLayoutManager()->SetLayoutFileSource(systems.layoutLoader);
        Trace("+layout resources");
    }
    if (systems.layoutDrawLayer == nullptr && GetScreenLayoutManager() != nullptr) {
        systems.layoutDrawLayer = new CUILayoutDrawLayer();
        systems.layoutDrawLayer->Attach(*GetScreenLayoutManager());
        SetRendererLayoutLayer(CUILayoutDrawLayer::kLayer, systems.layoutDrawLayer);
        Trace("+layout draw layer");
    }
    if (GetUIManager() == nullptr && CUIManager::Create()) {
        GetUIManager()->Initialize();
        Trace("+ui manager");
    }
    if (!systems.commonPartsUp && GetUIManager() != nullptr && CreateCommonParts()) {
        systems.commonPartsUp = true;
        Trace("+common parts");
    }
    // No scenario is chosen yet: the load leaves both voice text tables empty.
    if (VoiceMessageText() != nullptr) LoadScenarioVoiceText(-1);
    if (GetCharacterResourceLists() == nullptr && CreateCharacterResourceLists()) Trace("+character lists");
    if (SCharacterResourceLists* lists = GetCharacterResourceLists()) KeepCharacterSharedObject(*lists, EngineSystem());
    DeriveDamageCoefficients();
    if (GetEffectManager() == nullptr && CEffectManager::Create()) Trace("+effect manager");
    if (GetStageManager() == nullptr && CStageManager::Create()) {
        systems.stageManager = GetStageManager();
        GetStageManager()->Initialize();
        Trace("+stage manager");
    }
    return true;
}

void StopGameSystemsEarly(SGameSystems& systems) {
    // What follows frees layouts: the renderer must not draw any of them.
    if (systems.layoutDrawLayer != nullptr) {
        std::lock_guard holdLayers(RendererLayerLock());
        systems.layoutDrawLayer->Clear();
    }
    StopBattleSystems(systems);
    // The states hold screens and common parts: they are left before the UI goes.
    if (CGameStateManager* states = GetGameStateManager()) {
        while (states->Depth() > 0) states->PopState();
    }
    if (CStageManager* stage = GetStageManager()) {
        stage->Teardown();
        CStageManager::Destroy();
        systems.stageManager = nullptr;
        Trace("-stage manager");
    }
    if (GetEffectManager() != nullptr) {
        CEffectManager::Destroy();
        Trace("-effect manager");
    }
    if (SCharacterResourceLists* lists = GetCharacterResourceLists()) {
        ReleaseCharacterSharedObject(*lists, EngineSystem());
        DestroyCharacterResourceLists();
        Trace("-character lists");
    }
    if (systems.commonPartsUp) {
        ReleaseCommonParts();
        systems.commonPartsUp = false;
        Trace("-common parts");
    }
    if (GetUIManager() != nullptr) {
        CUIManager::Destroy();
        Trace("-ui manager");
    }
    if (systems.layoutDrawLayer != nullptr) {
        SetRendererLayoutLayer(CUILayoutDrawLayer::kLayer, nullptr);
        if (CScreenLayoutManager* layouts = GetScreenLayoutManager()) layouts->SetDrawFunction(nullptr, nullptr);
        delete systems.layoutDrawLayer;
        systems.layoutDrawLayer = nullptr;
        Trace("-layout draw layer");
    }
    if (systems.layoutLoader != nullptr) {
        if (CScreenLayoutManager* layouts = GetScreenLayoutManager()) layouts->SetLayoutFileSource(nullptr);
        delete systems.layoutLoader;  // the shared off-screen object and the layout database go
        systems.layoutLoader = nullptr;
        Trace("-layout resources");
    }
    if (systems.ownsLayoutManager) {
        CScreenLayoutManager::Destroy();
        systems.ownsLayoutManager = false;
        Trace("-screen layouts");
    }
    if (systems.ownsLayoutSystem) {
        if (jxgl::scl::CScreenLayoutSystem* layoutSystem = jxgl::scl::CScreenLayoutSystem::Get()) layoutSystem->Release();
        systems.ownsLayoutSystem = false;
        Trace("-layout system");
    }
    if (systems.layoutRegistryBuilt) {
        FreeLayoutRegistry();
        systems.layoutRegistryBuilt = false;
        Trace("-layout registry");
    }
    if (UILists() != nullptr) {
        delete UILists();
        UILists() = nullptr;
        Trace("-ui lists");
    }
    if (GetViewManager() != nullptr) {
        CEffectRequestTable::Destroy();
        CViewManager::Destroy();
        Trace("-views");
    }
    if (systems.graphicsSettings != nullptr) {
        if (g_graphicsSettings == &systems.graphicsSettings[0]) g_graphicsSettings = nullptr;
        GetAppHeap(0).Free(systems.graphicsSettings);
        systems.graphicsSettings = nullptr;
        Trace("-graphics settings");
    }
    if (systems.cameraTuning != nullptr) {
        if (g_cameraTuning == systems.cameraTuning) g_cameraTuning = nullptr;
        GetAppHeap(0).Free(systems.cameraTuning);
        systems.cameraTuning = nullptr;
        Trace("-camera tuning");
    }
    if (GetGameSoundManagers() != nullptr) {
        DestroyGameSoundManagers();
        Trace("-sound managers");
    }
    if (AchievementProgress() != nullptr) {
        delete AchievementProgress();
        AchievementProgress() = nullptr;
        Trace("-achievements");
    }
}

bool StartBattleSystems(SGameSystems& systems) {
    if (systems.battleSystemsUp != 0) return true;
    if (CUIManager* ui = GetUIManager()) {
        ui->SetLayoutRequestsDeferred(true);
        for (const auto& [id, slot] : kBattleUIObjects) {
            if (ui->slots[slot] == 0) ui->CreateObject(id, slot);
        }
        ui->SetLayoutRequestsDeferred(false);
    }
    if (CEffectManager* effects = GetEffectManager()) effects->PrepareBattle();
    if (GetBattleAIWorld() == nullptr && CBattleAIWorld::Create()) GetBattleAIWorld()->started = 1;
    // The behaviour manager over heap 3, then the battle tree of archive entry 881.
    CAlgBehaviorManager& behaviours = GetBehaviorManager();
    behaviours.Reset();
    if (behaviours.Start(&GetAppHeap(3))) LoadBattleBehaviourTree(behaviours);
    CActDataMgr::Create(kCharacterLimits, kCharacterListCapacity, kCharacterModelCapacity);
    if (CActDataMgr* characters = GetCharacterManager()) characters->Start();
    systems.battleSystemsUp = 1;
    Trace("+battle");
    return true;
}

void StopBattleSystems(SGameSystems& systems) {
    if (systems.battleSystemsUp != 1) return;
    if (CUIManager* ui = GetUIManager()) {
        ui->SetLayoutRequestsDeferred(true);
        CActDataMgr* characters = GetCharacterManager();
        if ((ui->slotFlags[12] & 4u) != 0 && characters != nullptr) characters->RunBattleEndSteps();
    }
    if (CEventManager* events = GetEventManager(); events != nullptr && (IsEventSceneRunning() || events->IsRunning())) {
        events->Stop();
    }
    if (CUIManager* ui = GetUIManager()) {
        for (uint32_t slot : {4u, 5u, 3u}) ui->ReleaseObject(slot);
        ui->ReloadObjectLayouts(1);
        ui->SetLayoutRequestsDeferred(false);
    }
    if (CActDataMgr* characters = GetCharacterManager()) characters->Stop();
    if (SCharacterResourceLists* lists = GetCharacterResourceLists()) {
        for (uint32_t kind = 0; kind < 150; ++kind) lists->motions.Unload(kind);
        lists->motions.Clear();
        lists->models.Clear();
        lists->actions.Clear();
    }
    CActDataMgr::Destroy();
    GetBehaviorManager().Reset();
    CBattleAIWorld::Destroy();
    if (CEffectManager* effects = GetEffectManager()) effects->ReleaseBattleObjects();
    systems.battleSystemsUp = 0;
    Trace("-battle");
}

void StepGameFlow(SGameSystems& systems) {
    // The renderer draws the layers only between two steps, when the layouts they hold live.
    std::lock_guard holdLayers(RendererLayerLock());
    if (systems.layoutDrawLayer != nullptr) systems.layoutDrawLayer->Clear();
    if (g_appClosing.load(std::memory_order_acquire) != 0) {
        IAppHost* host = GetAppHost();
        if (host != nullptr && host->CountClosingFrame() > kCloseDelayFrames) {
            if (g_appSettings != nullptr && g_appSettings->hWnd != nullptr && g_appSettings->windowSystem != nullptr) {
                g_appSettings->windowSystem->PostMessage(g_appSettings->hWnd, platform::WM_CLOSE,
                                                         static_cast<uint64_t>(CloseRequestCode::Destroy), 0);
            }
            host->ResetClosingFrames();
        }
    }
    if (SCameraTuning* tuning = systems.cameraTuning) {
        tuning->graphicsValue = systems.graphicsSettings != nullptr ? systems.graphicsSettings[0].cameraValue : 0;
    }
    if (CViewManager* views = GetViewManager()) views->PrepareFrame(nullptr);
    if (systems.graphicsSettings != nullptr) {
        FillGraphicsSettings(systems.graphicsSettings[0]);
        systems.graphicsSettings[0].resolutionIndex = GetRegistrySettings().Resolution;
    }
    if (SAchievementProgress* achievements = AchievementProgress()) achievements->Step();
    const float step = 1.0f / (g_frameRate.rateF[0] > 0.0f ? g_frameRate.rateF[0] : 60.0f);
    UpdateGameSound(step);
    if (g_padInputManager != nullptr) {
        UpdatePlayerPads(g_padInputManager);
        MapPadFunctions(g_padInputManager);
    }
    CopyUIPads();
    if (systems.backRead != nullptr) systems.backRead->Update();
    CGameStateManager* states = GetGameStateManager();
    PressDemoPad(systems, states);
    if (states != nullptr) {
        states->ApplyRequests();
        states->UpdateTop(step);
    }
    if (COnlineManager* online = GetOnlineManager()) online->FrameUpdate(step);
    // The UI's frame (matrices, device switch, queued layout requests, readiness, the common
    // parts) comes between the states and the layout manager, which animates what it bound.
    if (CUIManager* ui = GetUIManager()) ui->Update(step);
    if (CScreenLayoutManager* layouts = GetScreenLayoutManager()) layouts->UpdateFrame(step);
    if (states != nullptr) {
        states->PostUpdateTop();
        systems.topState = states->Top() != nullptr ? states->Top()->GetStateId() : 0;
    }
}
