// The application's start-up data and their release (startup.h).

#include "app/application/startup.h"

#include "app/shell/app_globals.h"
#include "app/application/application.h"
#include "app/shell/display_modes.h"
#include "app/shell/registry_settings.h"
#include "app/application/startup_types.h"
#include "app/shell/app_settings.h"
#include "engine/core/data/animation/array_list_type_info.h"
#include "engine/core/database/database_chain.h"
#include "engine/core/io/object_input_stream_files.h"
#include "engine/core/io/section_data_analyzer.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_container_types.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/services/core_services.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/task/list_container.h"
#include "engine/core/base/bit_lock.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/render/vantor_renderer.h"
#include "platform/base/log.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

jxgl::CTexture* g_tinyUavTexture = nullptr;

namespace startup {

constexpr SAllocTag kGameTag{48, 0, nullptr};
constexpr SAllocTag kObjectSystemTag{quon::kObjectSystemRequester, 0, nullptr};

/// The analyzer of the packages' data files and the files it reads through, made together.
struct SPackageAnalyzer {
    explicit SPackageAnalyzer(jxgl::CFileSystem* fileSystem)
        : files(fileSystem), analyzer(&files, kStartupPackageCount, kSplitCacheSlots, 1, 2) {}
    static constexpr uint32_t kSplitCacheSlots = 32;
    quon::CEngineObjectFiles files;
    quon::CTolvanPackageResourceInformationSectionDataAnalyzer analyzer;
};

bool Fail(CVantorApplication& app, EStartupStep step) {
    app.startupReport.failedStep = step;
    platform::Log(platform::LogLevel::Error, std::string("start-up failed: ") + DescribeStartupStep(step));
    return false;
}

/// Polls the database chain with a yield between polls until no load is in progress.
void WaitForDatabases(quon::CDatabaseChain& chain) {
    while (!chain.PollDatabaseLoading(nullptr)) quon::YieldThread();
}

/// Loads the files of one wave, each as a database of its own; false at the first that cannot
/// be made.
bool LoadWave(CVantorApplication& app, quon::CDatabaseChain& chain, const char* const* files, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (!chain.LoadDatabase(nullptr, quon::TypePathHash(files[i]), false, false)) {
            platform::Log(platform::LogLevel::Error, std::string("start-up: the database \"") + files[i] +
                                                         "\" cannot be loaded");
            return false;
        }
        ++app.startupReport.databasesLoaded;
    }
    return true;
}

/// Finds a fixed object and waits until it is set up; null when absent or without instance.
quon::CObjectRecord* FindReadyObject(quon::CQuonSystem* system, uint32_t nameHash) {
    quon::CObjectRecord* record = FindObjectInstance(system, nameHash);
    return WaitObjectReady(system, record) ? record : nullptr;
}

/// The renderer set-up record and its companion (values fixed by the game; their meaning is
/// the renderer's).
struct SRendererSetupRecord {
    const uint32_t* glyphPairA = nullptr;
    uint32_t valueA = 0x80000;
    uint8_t flagA = 1;
    uint32_t valueB = 0;
    uint32_t valueC = 1;
    uint32_t sizes[3] = {0x100000, 0x100000, 0x100000};
    uint32_t valueD = 204800;
    uint32_t valueE = 512000;
    uint8_t flagB = 1;
    uint32_t valueF = 64;
    uint8_t flagC = 1;
    uint8_t flagD = 0;
    uint64_t valueG = 0;
    uint8_t flagE = 1;
    uint32_t valueH = 3;
    uint64_t valueI = 0;
    uint32_t valueJ = 1024;
    uint32_t valueK = 256;
    uint32_t valueL = 0x20000;
    const uint32_t* glyphPairB = nullptr;
    uint64_t platformValue = 0;
};
struct SRendererCompanionRecord {
    uint32_t size = 0x1000000;
    uint8_t flag = 1;
};

/// Gives one reference of each held preload back and frees the array.
void ReleasePreloads(CVantorApplication& app, quon::CQuonSystem* system) {
    if (app.preloadedResources == nullptr) return;
    for (uint32_t i = 0; i < app.preloadedCount; ++i) {
        if (quon::CResourceHeader* entry = app.preloadedResources[i]) quon::ReleaseResourceRef(entry, system);
        app.preloadedResources[i] = nullptr;
    }
    if (system != nullptr) system->GetMainAllocator()->Free(app.preloadedResources);
    app.preloadedResources = nullptr;
    app.preloadedCount = 0;
}

} // namespace startup

void FillStartupRoots(SStartupRoots& roots) {
    for (int i = 3; i >= 0; --i) {
        const char* source = i >= 2 ? kStartupAssetRoot : roots.buffers[i + 2];
        std::snprintf(roots.buffers[i], sizeof roots.buffers[i], "%s", source);
    }
}

uint32_t RegionVariantFor(uint32_t languageCode) {
    switch (languageCode) {
    case 0: return 0;
    case 6: return 0xFF35FC61u;
    default: return 0x2C2D91B1u;
    }
}

const char* DescribeStartupStep(EStartupStep step) {
    switch (step) {
    case EStartupStep::None: return "none";
    case EStartupStep::EngineSystem: return "the engine system";
    case EStartupStep::GameSystems: return "the global game systems";
    case EStartupStep::TypeRegistration: return "the type registration";
    case EStartupStep::Packages: return "the resource packages";
    case EStartupStep::Display: return "the display";
    case EStartupStep::SoundOutput: return "the sound output information";
    case EStartupStep::WaveOne: return "the wave 1 databases";
    case EStartupStep::SceneDatabase: return "the scene database";
    case EStartupStep::WaveTwo: return "the wave 2 databases";
    case EStartupStep::WaveThree: return "the wave 3 databases";
    case EStartupStep::GameSystemsLate: return "the late game systems";
    }
    return "unknown";
}

bool OpenResourcePackages(CVantorApplication& app, quon::CQuonSystem* system, const SStartupRoots& roots) {
    jxgl::IMemoryAllocator* allocator = system->GetMainAllocator();
    if (app.packageAnalyzer == nullptr) {
        void* memory = allocator->Allocate(sizeof(startup::SPackageAnalyzer), startup::kObjectSystemTag);
        if (memory == nullptr) return false;
        app.packageAnalyzer = new (memory) startup::SPackageAnalyzer(system->GetFileSystem());
    }
    auto* block = static_cast<startup::SPackageAnalyzer*>(app.packageAnalyzer);
    if (!system->OpenPackages(kStartupPackageCount, &block->analyzer, nullptr, nullptr)) return false;
    for (uint32_t i = 0; i < kStartupPackageCount; ++i) {
        char path[1024];
        const char* root = roots.buffers[i == 0 ? 0 : 1];
        const int length = std::snprintf(path, sizeof path, "%s\\%s\\%s", ".", root, kStartupPackages[i]);
        if (length < 0 || static_cast<size_t>(length) >= sizeof path || !system->AddPackage(path, 0, 2)) {
            platform::Log(platform::LogLevel::Error, std::string("start-up: the package \"") + kStartupPackages[i] +
                                                         "\" cannot be opened");
            // The packages opened so far are closed now, while the analyzer exists: the
            // teardown frees it before the engine system goes.
            system->AbandonPackages();
            return false;
        }
        ++app.startupReport.packagesOpened;
    }
    // The section loader runs only in the packages' phase; it clears the packages-open bit.
    const uint32_t state = system->GetState();
    if ((state & quon::kStatePackagesOpen) == 0 || (state & quon::kStateRunning) != 0) return false;
    if (system->BuildResourceIndex(0x20000)) return true;
    platform::Log(platform::LogLevel::Error, "start-up: the resource index of the packages cannot be built");
    system->AbandonPackages();
    return false;
}

bool SetUpDisplay(quon::CQuonSystem* system) {
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    auto* renderer = dynamic_cast<quon::impl_jxgl::CVantorRenderer*>(system->GetRenderer());
    if (device == nullptr || renderer == nullptr) return false;
    jxgl::DisplayParams display;
    display.width = 1920;
    display.height = 1080;
    display.bufferCount = 3;
    display.colorFormat = 1;
    display.depthFormat = 5;
    display.presentInterval = static_cast<int32_t>(g_frameRate.divisor[0]);
    display.reserved = 8;
    display.multisample = 0;
    display.depthWidth = 1920;
    display.depthHeight = 1080;
    display.depthAsTexture = 1;
    display.srgb = 1;
    jxgl::DeviceRuntimeParams runtime;
    jxgl::DeviceRuntimeParams* runtimeRecord = nullptr;
    if (g_appSettings != nullptr) {
        runtimeRecord = &g_appSettings->deviceSetup.runtime;
        runtimeRecord->window = reinterpret_cast<uint64_t>(g_appSettings->hWnd);
    } else {
        runtimeRecord = &runtime;
    }
    if (!device->Setup(display, runtimeRecord)) return false;

    const auto resolution = static_cast<int32_t>(GetRegistrySettings().Resolution);
    renderer->SetRenderSize(GetResolutionWidth(resolution), GetResolutionHeight(resolution));

    // Both pairs are process-wide and filled on first use.
    static const uint32_t s_glyphPairA[2] = {2048, 1024};
    static const uint32_t s_glyphPairB[2] = {1024, 1024};
    startup::SRendererSetupRecord record;
    record.glyphPairA = s_glyphPairA;
    record.glyphPairB = s_glyphPairB;
    const startup::SRendererCompanionRecord companion;
    return renderer->SetUp(0, 1, 1, &record, &companion);
}

bool LoadStartupData(CVantorApplication& app, quon::CQuonSystem* system, const SStartupRoots& roots) {
    SStartupReport& report = app.startupReport;
    // 1.-6. Every type, then the registry closes (a refusal closes it too).
    if (!RegisterStartupTypeInfos(system, &app)) return startup::Fail(app, EStartupStep::TypeRegistration);
    report.typeRegistrations = system->GetTypeCount();
    // 7.-8.
    if (!OpenResourcePackages(app, system, roots)) return startup::Fail(app, EStartupStep::Packages);
    if (!SetUpDisplay(system)) return startup::Fail(app, EStartupStep::Display);

    // 9. The resources held for the whole run; missing ones are skipped.
    void* memory = system->GetMainAllocator()->AllocateZeroed(sizeof(quon::CResourceHeader*) * kPreloadedResourceCount,
                                                              startup::kGameTag);
    if (memory != nullptr) {
        app.preloadedResources = static_cast<quon::CResourceHeader**>(memory);
        app.preloadedCount = kPreloadedResourceCount;
        for (uint32_t i = 0; i < kPreloadedResourceCount; ++i) {
            quon::CResourceHeader* entry = system->FindResourceByHash(kPreloadedResources[i]);
            app.preloadedResources[i] = entry;
            if (entry == nullptr) continue;
            quon::AddResourceRef(entry, system);
            entry->WaitLoaded(nullptr, system);
            ++report.resourcesPreloaded;
        }
    }

    // 10. The meters.
    if (jxgl::CCoreServices* services = jxgl::EngineServices()) {
        app.StartMeters(static_cast<uint64_t>(services->GetCounterFrequency()));
    }
    // 11. The sound scene that the sound configuration goes to.
    if (system->GetSoundSceneManager() == nullptr) return startup::Fail(app, EStartupStep::SoundOutput);

    quon::CDatabaseChain* chain = system->GetDatabaseChain();
    if (chain == nullptr) return startup::Fail(app, EStartupStep::WaveOne);
    // 12.-14. Wave 1 and the scene database.
    if (!startup::LoadWave(app, *chain, kWaveOneDatabases, std::size(kWaveOneDatabases))) {
        return startup::Fail(app, EStartupStep::WaveOne);
    }
    if (!chain->PushSceneDatabase(nullptr, kStartupSceneDatabase, false, false)) {
        return startup::Fail(app, EStartupStep::SceneDatabase);
    }
    ++report.databasesLoaded;
    startup::WaitForDatabases(*chain);
    app.databaseSystem = system;
    startup::WaitForDatabases(*chain);
    report.wavesLoaded = 1;

    // 15. The sound configuration object: waited for and given back (its data are the sound
    // library's, which takes nothing from it yet).
    if (quon::CObjectRecord* sound = startup::FindReadyObject(system, kSoundConfigurationObject)) {
        ReleaseHeldObject(system, sound);
    }

    // 16. Wave 2.
    if (!startup::LoadWave(app, *chain, kWaveTwoDatabases, std::size(kWaveTwoDatabases))) {
        return startup::Fail(app, EStartupStep::WaveTwo);
    }
    startup::WaitForDatabases(*chain);
    report.wavesLoaded = 2;

    // 17. The application's object references.
    uint32_t resolved = 0;
    if (quon::CObjectRecord* shared = FindObjectInstance(system, kSharedObjectName)) {
        app.sharedObject.record = shared;
        app.sharedObject.useCount = 1;
        ++resolved;
    }
    for (uint32_t i = 0; i < 6; ++i) resolved += app.cameraGroup.Resolve(system, i, kCameraGroupNames[i]) ? 1 : 0;
    for (uint32_t i : {0u, 4u}) resolved += app.viewGroup.Resolve(system, i, kViewGroupNames[i]) ? 1 : 0;
    for (uint32_t i = 0; i < 2; ++i) resolved += app.objectPairA.Resolve(system, i, kObjectPairANames[i]) ? 1 : 0;
    for (uint32_t i = 0; i < 6; ++i) resolved += app.callGroup.Resolve(system, i, kCallGroupNames[i]) ? 1 : 0;
    for (uint32_t i = 0; i < 4; ++i) resolved += app.listGroup.Resolve(system, i, kListGroupNames[i]) ? 1 : 0;
    quon::CObjectRecord* container = app.listGroup.Record(0);
    if (container != nullptr && container->instance != nullptr &&
        quon::IsTypeOrDerivedFrom(container->typeInfo, system, quon::kArrayListContainerTypeHash)) {
        auto* list = static_cast<quon::CArrayListContainerObject*>(container->instance);
        for (uint32_t member : {2u, 3u}) {
            if (quon::CObjectRecord* record = app.listGroup.Record(member)) list->AddObjectOnce(nullptr, system, record);
        }
    }
    // 18.-19.
    for (uint32_t i = 0; i < 2; ++i) resolved += app.objectPairB.Resolve(system, i, kObjectPairBNames[i]) ? 1 : 0;
    // The main view (use count 1). Its render settings sink takes the start-up form of the
    // render settings once views offer one; until then the view is only held.
    resolved += app.mainView.Resolve(system, 0, kMainViewName) ? 1 : 0;

    // 20. Wave 3.
    if (!startup::LoadWave(app, *chain, kWaveThreeDatabases, std::size(kWaveThreeDatabases))) {
        return startup::Fail(app, EStartupStep::WaveThree);
    }
    startup::WaitForDatabases(*chain);
    report.wavesLoaded = 3;

    // 21.-22. The common objects and the environment object.
    for (uint32_t i = 0; i < 18; ++i) {
        if (quon::CObjectRecord* record = FindObjectInstance(system, kCommonObjectNames[i])) {
            app.commonObjects[i] = record;
            ++resolved;
        }
    }
    if (quon::CObjectRecord* environment = startup::FindReadyObject(system, kEnvironmentObjectName)) {
        app.environmentObject = environment;
        ++resolved;
    }
    report.objectsResolved = resolved;

    // 23. The tiny texture the render graph binds where it needs an unordered-access view.
    if (jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice()) {
        app.tinyUavTexture = device->CreateRenderTextureUAV(2, 1, 1, 2, 0, 0);
        g_tinyUavTexture = app.tinyUavTexture;
    }

    // 24. The region variant of the language, when its object exists.
    const uint32_t variant = RegionVariantFor(g_languageCode);
    if (variant != 0) {
        if (quon::CObjectHandle* handle = system->FindObject(nullptr, variant)) {
            if (auto* renderer = dynamic_cast<quon::impl_jxgl::CVantorRenderer*>(system->GetRenderer())) {
                renderer->SetRegionVariant(variant);
            }
            quon::ReleaseObjectHandle(handle, nullptr, system);
        }
    }
    return true;
}

void ReleaseFrameObjects(CVantorApplication& app, quon::CQuonSystem* system) {
    if (app.tinyUavTexture != nullptr) {
        auto* renderer = system != nullptr ? dynamic_cast<quon::impl_jxgl::CVantorRenderer*>(system->GetRenderer())
                                           : nullptr;
        // The list takes over the reference: the recorded frames may still bind the texture.
        if (renderer != nullptr) {
            renderer->QueueDeferredRelease(nullptr, app.tinyUavTexture);
        } else {
            app.tinyUavTexture->Release();
        }
        app.tinyUavTexture = nullptr;
        g_tinyUavTexture = nullptr;
    }
    ReleaseHeldObject(system, app.environmentObject);
    app.environmentObject = nullptr;
    for (quon::CObjectRecord*& record : app.commonObjects) {
        ReleaseHeldObject(system, record);
        record = nullptr;
    }
}

void ReleaseStartupObjects(CVantorApplication& app, quon::CQuonSystem* system) {
    // a.-b.
    startup::ReleasePreloads(app, system);
    ReleaseFrameObjects(app, system);
    // c.-d.
    if (system != nullptr && app.databaseSystem != nullptr) {
        if (quon::CDatabaseChain* chain = system->GetDatabaseChain()) chain->UnloadDatabase(nullptr, kStartupSceneDatabase);
    }
    app.databaseSystem = nullptr;
    // e.-f. Every held reference, in the reverse of their resolution.
    app.ReleaseHeldObjects();
    // g. The analyzer: its data files are closed as it goes.
    if (app.packageAnalyzer != nullptr) {
        auto* block = static_cast<startup::SPackageAnalyzer*>(app.packageAnalyzer);
        block->~SPackageAnalyzer();
        if (system != nullptr) system->GetMainAllocator()->Free(block);
        app.packageAnalyzer = nullptr;
    }
}
