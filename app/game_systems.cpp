// The game's process-wide systems (game_systems.h).

#include "app/game_systems.h"

#include "app/app_globals.h"
#include "app/app_settings.h"
#include "app/content_bundle.h"
#include "app/application.h"
#include "app/job_queue.h"
#include "app/pad_input_manager.h"
#include "app/pc_timer.h"
#include "app/registry_settings.h"
#include "app/work_thread_manager.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/core/thread/named_thread.h"
#include "engine/file/archive/link_data_archive.h"
#include "engine/file/game/back_read_queue.h"
#include "engine/file/game/game_services.h"
#include "game/data/progress/player_progress.h"
#include "game/data/table/excel_data_manager.h"
#include "game/memory/app_memory_allocator.h"
#include "game/view/camera_tuning.h"
#include "platform/os/time.h"

#include <cstring>

SGameSystems g_gameSystems;
uint32_t g_gameRandomState = 0;
uint32_t* g_parameterTables[6] = {};

namespace game_systems {

GameSystemsTrace g_trace = nullptr;
constexpr uint32_t kCloseDelayFrames = 10;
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

void FreeParameterTables() {
    for (uint32_t*& table : g_parameterTables) {
        if (table != nullptr) GetAppHeap(0).Free(table);
        table = nullptr;
    }
}

// The resource processing worker's body: the loader requests grow with the game flow.
void RunResourceRequests(void* processor) { static_cast<SAsyncProcessor*>(processor)->count = 0; }

} // namespace game_systems

using namespace game_systems;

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
    if (g_appSettings != nullptr && g_appSettings->directInput == nullptr && g_application.inputSystem != nullptr) {
        g_appSettings->directInput = g_application.inputSystem;
    }
    if (g_appSettings != nullptr && g_appSettings->directInput != nullptr) {
        LoadRegistrySettings();
        Trace("+registry settings");
    }
    StampTime(systems);
    if (!systems.padInputUp) {
        CreatePadInput();
        systems.padInputUp = true;
    }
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
    LoadParameterTables();
    Trace("+parameter tables");

    if (!systems.tablesUp) {
        StartExcelDataSystems();  // a table that cannot load reads as default rows
        systems.tablesUp = true;
    }
    Trace("+tables");
    if (!systems.saveDataUp) {
        StartSaveDataSystems();  // without a container progress reads as missing
        systems.saveDataUp = true;
    }
    Trace("+save data");
    if (systems.bundleChecker == nullptr) systems.bundleChecker = CreateBundleState(services);
    Trace("+bundle checker");
    return true;
}

void StopGameSystems(SGameSystems& systems) {
    if (systems.bundleChecker != nullptr) {
        DestroyBundleState(systems.bundleChecker);
        Trace("-bundle checker");
    }
    if (systems.saveDataUp) {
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
        DestroyPadInput();
        systems.padInputUp = false;
        Trace("-pad input");
    }
    if (g_appSettings != nullptr && g_appSettings->directInput == g_application.inputSystem) {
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
    if (systems.cameraTuning == nullptr) {
        void* memory = GetAppHeap(0).AllocateZeroed(sizeof(SCameraTuning), kSystemsTag);
        if (memory != nullptr) {
            systems.cameraTuning = new (memory) SCameraTuning();
            g_cameraTuning = systems.cameraTuning;
        }
    }
    Trace("+camera tuning");
    return true;
}

void StopGameSystemsEarly(SGameSystems& systems) {
    if (systems.cameraTuning != nullptr) {
        if (g_cameraTuning == systems.cameraTuning) g_cameraTuning = nullptr;
        GetAppHeap(0).Free(systems.cameraTuning);
        systems.cameraTuning = nullptr;
        Trace("-camera tuning");
    }
}

void StepGameFlow(SGameSystems& systems) {
    if (g_appClosing.load(std::memory_order_acquire) != 0) {
        if (++g_application.closingFrames > kCloseDelayFrames) {
            if (g_appSettings != nullptr && g_appSettings->hWnd != nullptr && g_appSettings->windowSystem != nullptr) {
                g_appSettings->windowSystem->PostMessage(g_appSettings->hWnd, platform::WM_CLOSE,
                                                         static_cast<uint64_t>(CloseRequestCode::Destroy), 0);
            }
            g_application.closingFrames = 0;
        }
    }
    if (SCameraTuning* tuning = systems.cameraTuning) tuning->graphicsValue = 0;
    if (g_padInputManager != nullptr) {
        UpdatePlayerPads(g_padInputManager);
        MapPadFunctions(g_padInputManager);
    }
    if (systems.backRead != nullptr) systems.backRead->Update();
}
