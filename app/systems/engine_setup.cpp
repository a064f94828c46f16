// The engine set-up and teardown (engine_setup.h).

#include "app/systems/engine_setup.h"
#include "app/systems/app_renderer.h"

#include "app/shell/app_globals.h"
#include "app/shell/app_settings.h"
#include "app/shell/display_modes.h"

#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/scene/resource/resource_kind.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/allocator_front16.h"
#include "engine/core/memory/shared_memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/debug_log_writer.h"
#include "engine/core/services/frame_meter.h"
#include "engine/core/services/height_field_hook.h"
#include "engine/core/services/lock_object.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/feature/feature_parameter_object.h"
#include "engine/gfx/feature/material_feature_registry.h"
#include "engine/gfx/feature/render_support.h"
#include "engine/gfx/graphics_device.h"
#include "engine/physics/cloth/cloth_services.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/physics/grid/height_grid_data.h"
#include "engine/scene/environment/act_module_model_base.h"
#include "engine/script/vm/environment.h"
#include "engine/sound/sound_scene_manager.h"
#include "game/memory/app_memory_allocator.h"

#include <new>

namespace engine_setup {

EngineSetupTrace g_setupTrace = nullptr;
void* g_arena = nullptr;
constexpr SAllocTag kObjectTag{12393, 0, nullptr};

using SharedFirst = quon::CSharedMemoryAllocator<16, 16, 8, 8, 256>;
using SharedSecond = quon::CSharedMemoryAllocator<16, 16, 8, 8, 16>;

void SetupTrace(const char* step) {
    if (g_setupTrace != nullptr) g_setupTrace(step);
}

const char* const kFeatureNames[] = {
    "AmbientOcc", "MaterialScaler", "LightMap", "ToneMap", "TerrainLightMap", "EnvMap", "MRT", "Billboard",
    "BillboardShadow", "Impostor", "VertexScale", "NormalMap", "NormalMapBlend", "Rim", "ParallaxMap", "DetailMap",
    "TexAnimationColor0", "TexAnimationColor1", "TexAnimationColor2", "TexAnimationColor3", "TexAnimationNormalMap",
    "TexAnimationShader0", "TexAnimationShader1", "TexAnimationShader2", "TexAnimationShader3",
    "TexAnimationEmissiveMap", "TexAnimationGlossinessMap", "TexAnimationOcclusionMap", "TexAnimationDirtMaskMap",
    "TextureMatrix", "TexAnimationAll", "TexBlur", "Dir", "WaterDrop", "EmiMap", "LightProbe", "SSSTransmit",
    "GBuffer",
    // The shared table is sized here (see kSharedTableAfter).
    "ColorController", "PatternMap", "PrecomputedPixelLight", "SnowCover", "GlossinessFader", "RenderStateControl",
    "IndexedRim", "IndexedRamp", "Refraction", "ShadowBias", "HairHighlight", "OccFader", "HeightFog",
    "LightTransmission", "ShadowMask", "Weathering", "OcWave", "AdhocSpecularAddition", "DarkMap", "OcBubble",
    "SaturationFader", "Ripple", "Velocity", "Thickness", "RefractionPrePass", "Ggx", "AlbedoRetouch",
    "AlbedoRetouch2", "OcclusionRetouch", "SphereNormal", "Caustics", "VertexDepthBias", "Illustration",
    "VertexDisplacement", "PNTriangles", "ThinSurfaceBSDF", "Tessellation", "AmbientMapTransform",
    "PB2HairHighlight", "AlbedoEmissive", "PB2IndexedRamp", "HatchingShadow", "Silhouette", "HeightAmbient",
    "OilFilm", "UVOffset", "ShadowReceiverBias", "ObstructorClip", "UVRepeat", "PreLight", "OverwriteAlbedo",
    "RenderVelocity", "BranchCurveType", "ClusterLightList", "NearClip", "Dissolve", "TileLightList",
    "PolygonalLights", "LinearLights", "ClusterDecalList", "ClusterBoxBoundaryList", "LocalAmbSpecMaps", "LPV",
    "MultiMap", "MultiPatternMap", "SubShadowMaps", "SubPointLightShadows", "SubSpotLightShadows", "VolumetricFog",
    "LayeredBRDF", "SoftBody", "RefinedNormalSkinning", "SSSS", "PB2MultiMap", "PB2Weathering", "SDFOcclusion",
    "ObjectOcclusion", "EyeTwinkle", "UVHair", "AdhocSpecularAddition", "Scattering2FogAccel", "DetailMap2",
    "ReflectionProbeGBuffer", "ReflectionProbeLighting", "TearsDrop", "PL3Decal", "PL3Break", "Rg", "OPRamp"};
// Features registered before the shared table gets its 256 entries (through GBuffer).
constexpr uint32_t kSharedTableAfter = 38;
// Bytes of the cloth services' working area.
constexpr uint64_t kClothWorkingBytes = 0x10000;

// The profiling meters the set-up names: (name, unit 0 GPU ticks, 1 time-counter ticks, 2 count).
struct SMeterName {
    const char* name;
    int unit;
};
constexpr SMeterName kMeterNames[] = {{"RenderGraphGPU", 0},
                                      {"RenderGraphCPU", 1},
                                      {"AllRender", 1},
                                      {"TaskGraphCPU", 1},
                                      {"RenderGraphGPUCommandNum", 2}};

bool MakeHeap(jxgl::CCoreServices* services, SEngineHeap& out, void* base, uint64_t size) {
    out.lock = jxgl::CreateLockObject(services);
    if (out.lock == nullptr) return false;
    void* memory = services->GetAllocator()->AllocateAligned(sizeof(jxgl::CLockedMemoryAllocator),
                                                             alignof(jxgl::CLockedMemoryAllocator), kObjectTag);
    if (memory == nullptr) return false;
    out.heap = new (memory) jxgl::CLockedMemoryAllocator(out.lock->GetCriticalSection());
    return out.heap->Initialize(base, size, 4, 4, 16);
}

void DestroyHeap(jxgl::CCoreServices* services, SEngineHeap& heap) {
    if (heap.heap != nullptr) {
        heap.heap->Detach();
        heap.heap->~CLockedMemoryAllocator();
        services->GetAllocator()->Free(heap.heap);
        heap.heap = nullptr;
    }
    if (heap.lock != nullptr) {
        heap.lock->Release();
        heap.lock = nullptr;
    }
}

template <typename T, typename... Args>
T* NewFrom(jxgl::IMemoryAllocator* allocator, Args&&... args) {
    void* memory = allocator->AllocateAligned(sizeof(T), alignof(T), kObjectTag);
    return memory != nullptr ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

template <typename T>
void DeleteFrom(jxgl::IMemoryAllocator* allocator, T*& object) {
    if (object == nullptr) return;
    object->~T();
    allocator->Free(object);
    object = nullptr;
}

} // namespace engine_setup

using namespace engine_setup;

void SetEngineSetupTrace(EngineSetupTrace trace) { g_setupTrace = trace; }

const char* const* EngineFeatureNames(uint32_t* count) {
    if (count != nullptr) *count = static_cast<uint32_t>(std::size(kFeatureNames));
    return kFeatureNames;
}

void* EngineArena() { return g_arena; }

quon::CFrameMeter* ProfilingMeters() {
    static quon::CFrameMeter s_meters[kProfilingMeterCount];
    return s_meters;
}

void* CreateHeightFieldObject(const void* data, uint64_t bytes, jxgl::IMemoryAllocator* allocator) {
    return jxgl::CreateHeightGridData(data, bytes, allocator);
}

void FillGameEngineSetup(SEngineSetup& setup, const SGameEngineRecords& records) {
    setup.collisionSetup = &records.collision;
    setup.rendererRecordA = records.rendererD;
    setup.rendererRecordB = records.rendererE;
    setup.rendererValueC = &records.rendererValueC;
    setup.rendererRecordC = records.rendererF;
    setup.rendererRecordD = records.rendererG;
    setup.featureCounts = records.featureCounts;
    setup.rendererRecordE = &records.rendererH;
    setup.behaviourTreeSetup = &records.behaviourTree;
    setup.rendererRecordF = nullptr;
    setup.systemExtra = nullptr;
}

void FillDeviceSetupRecord(jxgl::SGraphicsDeviceSetup& record, const SAppSettings* settings) {
    jxgl::InitDeviceCreateParams(record);  // the defaults, with the backend chosen at start-up
    record.createFlags = 0;
    record.contextConfig = jxgl::ContextConfig{32, 100, 100, 100, 100};
    record.existingDevice = nullptr;
    record.loaderAllocator = nullptr;
    record.viewOptions = 1;
    record.multithreadProtect = 1;
    jxgl::DeviceRuntimeParams& runtime = record.runtime;
    runtime.window = settings != nullptr ? reinterpret_cast<uint64_t>(settings->hWnd) : 0;
    jxgl::ContextResourceConfig& resources = runtime.resources;
    resources.batchVertexCapacity = 1024;
    resources.timestampQueriesPerFrame = 128;
    resources.commandBufferBytes = 0x800000;
    resources.largeCommandsPerFlush = 32;
    resources.ringSize = 128;
    resources.dispatcherPriority = 3;
    resources.dispatcherStackBytes = 0x10000;
    resources.fencesPerFrame = 32;
    resources.pendingCapacity = 1024;
    resources.markersAtExecution = 0;
    resources.replayOnImmediate = 1;
    resources.noAnnotation = 0;
    resources.pipelineStatisticsQueriesPerFrame = 2;
    runtime.windowed = settings != nullptr ? settings->isWindowed : 1;
    runtime.lockMappedAccess = 1;
}

void FreeEngineArena() {
    if (g_arena == nullptr) return;
    GetAppHeap(6).Free(g_arena);
    g_arena = nullptr;
}

quon::CQuonSystem* CreateEngineSystem(quon::impl_jxgl::IApplication* application, SEngineObjects& objects) {
    if (g_arena == nullptr) {
        // Not zero-filled: the pool's pages are fresh, and touching them would commit 1181 MiB.
        g_arena = GetAppHeap(6).AllocateAligned(kEngineArenaSize, 16, SAllocTag{kGameRequester, 0, nullptr});
        if (g_arena == nullptr) return nullptr;
    }
    static const SGameEngineRecords s_records;
    SEngineSetup setup;
    FillGameEngineSetup(setup, s_records);
    // Record B lives for the call: the device copies what it keeps.
    jxgl::SGraphicsDeviceSetup deviceSetup;
    FillDeviceSetupRecord(deviceSetup, g_appSettings);
    if (g_appSettings != nullptr) DetectMonitor(*g_appSettings);
    setup.deviceSetup = &deviceSetup;
    setup.rendererCreator = &g_rendererCreator;  // the game's renderer
    setup.arenaBase = g_arena;
    setup.application = application;
    quon::CQuonSystem* system = CreateSystemFromSetup(setup, objects);
    if (system == nullptr) DestroyEngineSystem(objects);
    return system;
}

quon::CQuonSystem* CreateSystemFromSetup(const SEngineSetup& setup, SEngineObjects& objects) {
    objects = SEngineObjects{};
    auto* arena = static_cast<unsigned char*>(setup.arenaBase);
    if (arena == nullptr) return nullptr;

    // 1. Debug log writer.
    if (jxgl::GetDebugLogWriter() == nullptr) {
        static quon::impl_jxgl::internal::CQUONDebugLogWriter s_writer(
            setup.logOutput, quon::impl_jxgl::internal::CQUONDebugLogWriter::kDefaultMask);
        jxgl::SetDebugLogWriter(&s_writer);
        objects.ownsLogWriter = true;
    }
    SetupTrace("+debug log writer");

    // 2. Core services.
    jxgl::SFileSystemSettings settings;  // record A
    settings.flags = 0x60007;
    settings.handleCount = 56;
    settings.mountCount = 0;
    settings.threadPriority = 1;
    settings.services = setup.coreServices;  // shared services gain one use instead
    objects.sharedServices = setup.coreServices != nullptr;
    objects.services = jxgl::CCoreServices::CreateInBlock(arena, setup.coreServicesSize, &settings);
    if (objects.services == nullptr) return nullptr;
    SetupTrace("+core services");

    // 3. The engine heaps after the services' region.
    unsigned char* mainBase = arena + setup.coreServicesSize;
    if (!MakeHeap(objects.services, objects.heaps[0], mainBase, setup.mainHeapSize) ||
        !MakeHeap(objects.services, objects.heaps[1], mainBase + setup.mainHeapSize, setup.secondHeapSize)) {
        return nullptr;
    }
    SetupTrace("+engine heaps");

    // 4.-5. Backing tables, shared allocators, the main allocator front; the third heap.
    objects.backing[0][15] = objects.heaps[0].heap;
    objects.backing[1][15] = objects.heaps[1].heap;
    jxgl::IMemoryAllocator* services = objects.services->GetAllocator();
    objects.shared[0] = NewFrom<SharedFirst>(services, static_cast<jxgl::IMemoryAllocator* const*>(objects.backing[0]));
    objects.shared[1] = NewFrom<SharedSecond>(services, static_cast<jxgl::IMemoryAllocator* const*>(objects.backing[1]));
    if (objects.shared[0] == nullptr || objects.shared[1] == nullptr) return nullptr;
    objects.mainAllocator = NewFrom<jxgl::CAllocatorFront16>(services, objects.shared[0]);
    if (objects.mainAllocator == nullptr) return nullptr;
    if (setup.thirdHeapSize != 0) {
        if (!MakeHeap(objects.services, objects.heaps[2], mainBase + setup.mainHeapSize + setup.secondHeapSize,
                      setup.thirdHeapSize)) {
            return nullptr;
        }
    }
    SetupTrace("+shared allocators");

    // 6. Script environment.
    objects.script = zor::CEnvironment::Create(objects.mainAllocator);
    if (objects.script == nullptr) return nullptr;
    SetupTrace("+script environment");

    // 7. Graphics device, from record B (the device defaults without one); the loader
    // allocator, when none, is the second shared allocator.
    jxgl::SGraphicsDeviceSetup deviceSetup;
    if (setup.deviceSetup != nullptr) {
        deviceSetup = *setup.deviceSetup;
    } else {
        jxgl::InitDeviceCreateParams(deviceSetup);
    }
    if (deviceSetup.loaderAllocator == nullptr) deviceSetup.loaderAllocator = objects.shared[1];
    if (setup.deviceCreateCallback != nullptr) {
        objects.device = setup.deviceCreateCallback(&deviceSetup, objects.mainAllocator, setup.deviceCreateData);
    } else {
        objects.device = jxgl::CreateGraphicsDevice(&deviceSetup, objects.mainAllocator);
    }
    if (objects.device == nullptr) return nullptr;
    SetupTrace("+graphics device");

    // 8. The material feature registry and every feature, in order.
    objects.features = jxgl::CMaterialFeatureRegistry::Create(objects.mainAllocator);
    if (objects.features == nullptr) return nullptr;
    for (uint32_t i = 0; i < std::size(kFeatureNames); ++i) {
        objects.features->Register(kFeatureNames[i]);
        if (i + 1 == kSharedTableAfter) objects.features->SetSharedTableSize(256);
    }
    SetupTrace("+features");

    // 9. The default feature parameter objects.
    objects.defaultFeatureObjects = true;  // whatever the sequence installed is uninstalled
    if (!jxgl::CreateDefaultFeatureObjects(objects.mainAllocator, objects.features, setup.featureCounts)) {
        return nullptr;
    }
    SetupTrace("+default feature objects");

    // 10. Cloth, collision (its pool taken under its lock), behaviour trees, height fields.
    if (!jxgl::SetUpClothServices(objects.mainAllocator, kClothWorkingBytes)) return nullptr;
    objects.cloth = true;
    SetupTrace("+cloth");
    const SCollisionSetup collision = setup.collisionSetup != nullptr ? *setup.collisionSetup : SCollisionSetup{1, nullptr, {}, 512, 0};
    objects.collision = jxgl::CreateCollisionSystem(objects.mainAllocator, collision.worldCapacity, collision.shareSource,
                                                    collision.shapesPerBlock, collision.parallel != 0, objects.shared[1]);
    if (objects.collision == nullptr) return nullptr;
    objects.collision->SetPoolLocking(true);
    SetupTrace("+collision");
    if (setup.behaviourTreeSetup == nullptr || setup.behaviourTreeSetup->alreadySetUp == 0) {
        jxgl::BehaviorTreeSettings settings;
        if (setup.behaviourTreeSetup != nullptr && setup.behaviourTreeSetup->settings != nullptr) {
            settings = *static_cast<const jxgl::BehaviorTreeSettings*>(setup.behaviourTreeSetup->settings);
        }
        if (settings.generalHeap == nullptr) settings.generalHeap = objects.mainAllocator;
        if (!jxgl::InitializeBehaviorTreeSystem(jxgl::GetBehaviorTreeGlobals(), settings)) return nullptr;
        objects.behaviourTree = true;
        SetupTrace("+behaviour tree");
    }
    jxgl::SetHeightFieldCreator(&CreateHeightFieldObject);
    objects.heightField = true;
    SetupTrace("+height field");

    // 11. The renderer's support object.
    objects.renderSupport = jxgl::CRenderSupportObject::Create(objects.mainAllocator, objects.features);
    if (objects.renderSupport == nullptr) return nullptr;
    SetupTrace("+render support");

    // 12. The renderer through the creator.
    switch (setup.rendererAllocatorKind) {
    case 0: objects.rendererAllocator = objects.shared[0]; break;
    case 1: objects.rendererAllocator = objects.shared[1]; break;
    case 2: objects.rendererAllocator = setup.rendererAllocator; break;
    default: objects.rendererAllocator = nullptr; break;
    }
    if (setup.rendererCreator == nullptr) return nullptr;
    quon::impl_jxgl::setup_util::SRendererArguments arguments;
    arguments.servicesAllocator = services;
    arguments.mainAllocator = objects.mainAllocator;
    arguments.rendererAllocator = objects.rendererAllocator;
    arguments.valueA = setup.rendererValueA;
    arguments.valueB = setup.rendererValueB;
    arguments.flagA = setup.rendererFlagA;
    arguments.flagB = setup.rendererFlagB;
    arguments.device = objects.device;
    arguments.recordD = setup.rendererRecordA;
    arguments.recordE = setup.rendererRecordB;
    arguments.recordH = setup.rendererRecordE != nullptr ? reinterpret_cast<const uint8_t*>(setup.rendererRecordE) : nullptr;
    arguments.application = setup.application;
    arguments.features = objects.features;
    arguments.renderSupport = objects.renderSupport;
    objects.renderer = setup.rendererCreator->Create(services, arguments);
    if (objects.renderer == nullptr) return nullptr;
    objects.renderer->StoreSetupValues(setup.rendererValueC, setup.rendererRecordC, setup.rendererRecordD,
                                       setup.rendererRecordF);
    objects.renderSupport->Release();  // the renderer holds its own reference
    objects.renderSupport = nullptr;
    SetupTrace("+renderer");

    // 13. The sound scene manager; 14. the act modules' model support.
    objects.soundScene = quon::impl_jxgl::CSoundSceneManager::Create(services, objects.shared[0]);
    if (objects.soundScene == nullptr) return nullptr;
    SetupTrace("+sound scene");
    objects.actModule = quon::impl_jxgl::CActModuleModelBase::Create(services, objects.shared[0]);
    if (objects.actModule == nullptr) return nullptr;
    objects.actModule->Initialize(0);
    SetupTrace("+act module");

    // 15. The profiling meters.
    quon::CFrameMeter* meters = ProfilingMeters();
    const auto gpuRate = static_cast<uint64_t>(objects.device->TimestampFrequency());
    const auto cpuRate = static_cast<uint64_t>(objects.services->GetCounterFrequency());
    for (uint32_t i = 0; i < std::size(kMeterNames); ++i) {
        const int unit = kMeterNames[i].unit;
        meters[i].Init(kMeterNames[i].name, unit == 0 ? gpuRate : unit == 1 ? cpuRate : 1);
    }
    SetupTrace("+meters");

    // 16. The system object.
    quon::SQuonSystemSetup systemSetup;
    systemSetup.mainAllocator = objects.mainAllocator;
    systemSetup.secondAllocator = objects.shared[1];
    systemSetup.renderStateFallbackAllocator = objects.rendererAllocator;
    systemSetup.extraAllocators[0] = objects.shared[0];
    systemSetup.extraAllocators[1] = objects.shared[2];
    systemSetup.fileSystem = objects.services->GetFileSystem();
    systemSetup.renderer = objects.renderer;
    systemSetup.soundSceneManager = objects.soundScene;
    systemSetup.profilerCounters = meters;
    systemSetup.profilerCounterCount = static_cast<uint8_t>(kProfilingMeterCount);
    systemSetup.extras.scriptEnvironment = objects.script;
    systemSetup.extras.extraObject = nullptr;
    systemSetup.extras.flagA = setup.systemFlagA;
    systemSetup.extras.flagB = setup.systemFlagB;
    systemSetup.extras.value = setup.systemValue;
    systemSetup.extras.flagC = setup.systemFlagC;
    systemSetup.extras.actModuleSupport = objects.actModule;
    systemSetup.extras.extra = setup.systemExtra;
    objects.system = NewFrom<quon::CQuonSystem>(services, systemSetup);
    if (objects.system == nullptr) return nullptr;
    // The resource kinds that take the engine allocator or the system's alternative one (the
    // first extra allocator that is set) read them from here.
    quon::SetResourceKindAllocators(objects.mainAllocator,
                                    objects.shared[0] != nullptr ? objects.shared[0] : objects.shared[2]);
    SetupTrace("+system");
    return objects.system;
}

void DestroyEngineSystem(SEngineObjects& objects) {
    jxgl::CCoreServices* services = objects.services;
    jxgl::IMemoryAllocator* servicesAllocator = services != nullptr ? services->GetAllocator() : nullptr;
    // 1. The system, then what it used: the sound scene, the renderer, the act-module support.
    if (objects.system != nullptr) {
        objects.system->Shutdown();
        if (objects.soundScene != nullptr) objects.soundScene->Detach();
        if (objects.actModule != nullptr) objects.actModule->Detach();
        DeleteFrom(servicesAllocator, objects.system);
        quon::SetResourceKindAllocators(nullptr, nullptr);  // every resource went with the system
        SetupTrace("-system");
    }
    if (objects.soundScene != nullptr) {
        quon::impl_jxgl::CSoundSceneManager::Destroy(objects.soundScene, servicesAllocator);
        SetupTrace("-sound scene");
    }
    if (objects.renderer != nullptr) {
        objects.renderer->Flush(true);
        quon::impl_jxgl::setup_util::DestroyRenderer(objects.renderer, servicesAllocator);
        objects.renderer = nullptr;
        SetupTrace("-renderer");
    }
    if (objects.actModule != nullptr) {
        quon::impl_jxgl::CActModuleModelBase::Destroy(objects.actModule, servicesAllocator);
        SetupTrace("-act module");
    }
    if (objects.renderSupport != nullptr) {  // the renderer was never made
        objects.renderSupport->Release();
        objects.renderSupport = nullptr;
        SetupTrace("-render support");
    }
    // 2. The feature table, the physics services and the behaviour trees.
    if (objects.features != nullptr) objects.features->SetSharedTableSize(0);
    if (objects.heightField) {
        jxgl::SetHeightFieldCreator(nullptr);
        objects.heightField = false;
        SetupTrace("-height field");
    }
    if (objects.collision != nullptr) {
        objects.collision->Release();
        objects.collision = nullptr;
        SetupTrace("-collision");
    }
    if (objects.cloth) {
        jxgl::ShutDownClothServices();
        objects.cloth = false;
        SetupTrace("-cloth");
    }
    if (objects.behaviourTree) {
        jxgl::ShutdownBehaviorTreeSystem(jxgl::GetBehaviorTreeGlobals());
        objects.behaviourTree = false;
        SetupTrace("-behaviour tree");
    }
    // 3. The default feature objects, in creation order; then the registry.
    if (objects.defaultFeatureObjects) {
        jxgl::UninstallDefaultFeatureObjects();
        objects.defaultFeatureObjects = false;
        SetupTrace("-default feature objects");
    }
    if (objects.features != nullptr) {
        objects.features->Destroy();
        objects.features = nullptr;
        SetupTrace("-features");
    }
    if (objects.device != nullptr) {
        objects.device->Release();
        objects.device = nullptr;
        SetupTrace("-graphics device");
    }
    if (objects.script != nullptr) {
        objects.script->Destroy();
        objects.script = nullptr;
        SetupTrace("-script environment");
    }
    if (objects.mainAllocator != nullptr || objects.shared[0] != nullptr || objects.shared[1] != nullptr) {
        DeleteFrom(servicesAllocator, objects.mainAllocator);
        for (quon::ISharedMemoryAllocator*& shared : objects.shared) DeleteFrom(servicesAllocator, shared);
        DestroyHeap(services, objects.heaps[2]);
        SetupTrace("-shared allocators");
    }
    if (objects.heaps[0].lock != nullptr || objects.heaps[1].lock != nullptr) {
        DestroyHeap(services, objects.heaps[1]);
        DestroyHeap(services, objects.heaps[0]);
        SetupTrace("-engine heaps");
    }
    if (services != nullptr) {
        services->Release();
        objects.services = nullptr;
        SetupTrace("-core services");
    }
    if (objects.ownsLogWriter) {
        jxgl::SetDebugLogWriter(nullptr);
        objects.ownsLogWriter = false;
        SetupTrace("-debug log writer");
    }
    objects = SEngineObjects{};
}
