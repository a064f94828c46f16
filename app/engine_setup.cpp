// The engine set-up and teardown (engine_setup.h).

#include "app/engine_setup.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/memory/allocator_front16.h"
#include "engine/core/memory/shared_memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/debug_log_writer.h"
#include "engine/core/services/lock_object.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/feature/material_feature_registry.h"
#include "engine/gfx/graphics_device.h"
#include "engine/script/vm/environment.h"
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
    static quon::impl_jxgl::setup_util::CRendererCreator<quon::impl_jxgl::CVantorRenderer> s_baseCreator;
    SEngineSetup setup;
    setup.rendererCreator = &s_baseCreator;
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

    // 7. Graphics device.
    if (setup.deviceCreateCallback != nullptr) {
        objects.device = setup.deviceCreateCallback(setup.deviceSetup, objects.mainAllocator, setup.deviceCreateData);
    } else {
        jxgl::DeviceCreateParams params;
        jxgl::InitDeviceCreateParams(params);
        objects.device = jxgl::CreateGraphicsDevice(&params, objects.mainAllocator);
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
    arguments.application = setup.application;
    objects.renderer = setup.rendererCreator->Create(services, arguments);
    if (objects.renderer == nullptr) return nullptr;
    SetupTrace("+renderer");

    // 16. The system object.
    quon::SQuonSystemSetup systemSetup;
    systemSetup.mainAllocator = objects.mainAllocator;
    systemSetup.secondAllocator = objects.shared[1];
    systemSetup.renderStateFallbackAllocator = objects.rendererAllocator;
    systemSetup.extraAllocators[0] = objects.shared[0];
    systemSetup.extraAllocators[1] = objects.shared[2];
    systemSetup.fileSystem = objects.services->GetFileSystem();
    systemSetup.renderer = objects.renderer;
    objects.system = NewFrom<quon::CQuonSystem>(services, systemSetup);
    if (objects.system == nullptr) return nullptr;
    SetupTrace("+system");
    return objects.system;
}

void DestroyEngineSystem(SEngineObjects& objects) {
    jxgl::CCoreServices* services = objects.services;
    jxgl::IMemoryAllocator* servicesAllocator = services != nullptr ? services->GetAllocator() : nullptr;
    if (objects.system != nullptr) {
        objects.system->Shutdown();
        DeleteFrom(servicesAllocator, objects.system);
        SetupTrace("-system");
    }
    if (objects.renderer != nullptr) {
        objects.renderer->Flush(true);
        quon::impl_jxgl::setup_util::DestroyRenderer(objects.renderer, servicesAllocator);
        objects.renderer = nullptr;
        SetupTrace("-renderer");
    }
    if (objects.features != nullptr) {
        objects.features->SetSharedTableSize(0);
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
