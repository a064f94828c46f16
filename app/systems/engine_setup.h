#pragma once
// The engine set-up: CreateEngineSystem takes the engine arena from application heap 6, fills
// the set-up record and hands it to CreateSystemFromSetup, which builds in a fixed order the
// debug log writer, the core services, the two engine heaps, the shared allocators, the main
// allocator front, the script environment, the graphics device, the material feature
// registry with every feature, the default feature parameter objects, the cloth services, the
// collision system, the behaviour-tree system (unless the game set it up), the height-field
// builder, the renderer's support object, the renderer (through the renderer creator), the
// sound scene manager, the act modules' model support, the profiling meters and the system
// object. DestroyEngineSystem undoes it, skipping what was never made, so a set-up that fails
// half-way is torn down from what it had built: first the system with the sound scene, the
// renderer and the act-module support, then the physics services, the default feature
// objects, the device, the script environment, the allocators and the core services. Main
// thread only.
//
//   SEngineObjects objects;
//   quon::CQuonSystem* system = CreateEngineSystem(&g_application, objects);
//   ...
//   DestroyEngineSystem(objects);       // the arena stays allocated until the shutdown frees it
//   FreeEngineArena();

#include "engine/core/memory/locked_memory_allocator.h"
#include "engine/render/renderer_creator.h"
#include "engine/render/vantor_renderer.h"

#include <cstdint>

namespace jxgl {
class CCoreServices;
class CGraphicsDevice;
class CLockObject;
class CMaterialFeatureRegistry;
class CAllocatorFront16;
struct SGraphicsDeviceSetup;
}
namespace quon {
class CQuonSystem;
class ISharedMemoryAllocator;
namespace impl_jxgl {
class IApplication;
namespace internal {
class CQUONDebugLogWriter;
}
}
}
namespace quon::impl_jxgl {
class CActModuleModelBase;
class CSoundSceneManager;
}
namespace quon {
class CFrameMeter;
}
namespace jxgl {
class CCollisionSystem;
class CRenderSupportObject;
}
namespace zor {
class CEnvironment;
}

/// Bytes of the engine arena and its three parts.
inline constexpr uint64_t kEngineArenaSize = 0x49D00000ull;
inline constexpr uint32_t kCoreServicesRegionSize = 0x800000u;
inline constexpr uint32_t kMainEngineHeapSize = 0x46300000u;
inline constexpr uint32_t kSecondEngineHeapSize = 0x3200000u;

/// Makes the graphics device in place of the default creator; null fails the set-up.
using DeviceCreateCallback = jxgl::CGraphicsDevice* (*)(const jxgl::SGraphicsDeviceSetup* setup,
                                                         jxgl::IMemoryAllocator* allocator, void* data);

/// Collision system creation: world capacity, 48 bytes (their first 8 a share source), shapes
/// per pool block, and whether the system runs its steps in parallel.
struct SCollisionSetup {
    uint64_t worldCapacity = 1;
    jxgl::CCollisionSystem* shareSource = nullptr;
    uint8_t reserved[40] = {};
    uint64_t shapesPerBlock = 512;
    uint8_t parallel = 1;
};

/// Behaviour-tree set-up: `alreadySetUp` 1 means the game set the system up itself.
struct SBehaviourTreeSetup {
    uint8_t alreadySetUp = 1;
    const void* settings = nullptr;
};

/// Renderer record H: 40 bytes.
struct SRendererRecordH {
    uint8_t flag = 0;
    uint32_t values[4] = {1, 1, 1, 1};
    uint8_t rest[20] = {};
};
static_assert(sizeof(SRendererRecordH) == 40);

/// The records the game's set-up points at (kept alive by CreateEngineSystem).
struct SGameEngineRecords {
    SCollisionSetup collision;                                         ///< record C
    uint32_t rendererD[5] = {0x100000, 5120, 10240, 0x100000, 0x1900000};
    uint32_t rendererE[3] = {0, 0, 0};
    uint64_t rendererValueC = ~uint64_t{0};
    uint64_t rendererF[3] = {~uint64_t{0}, ~uint64_t{0}, 0};           ///< 16 bytes, then a u64
    uint64_t rendererG[3] = {0, 0, 0};
    uint32_t featureCounts[2] = {0, 0};
    SRendererRecordH rendererH;
    SBehaviourTreeSetup behaviourTree;                                 ///< record I
};

/// The engine set-up record.
struct SEngineSetup {
    quon::impl_jxgl::setup_util::IRendererCreator* rendererCreator = nullptr;
    void (*logOutput)(const char* sourceFile, int line, int severity, const char* text) = nullptr;
    void* arenaBase = nullptr;
    jxgl::CCoreServices* coreServices = nullptr;  ///< services to share; null creates them
    uint32_t coreServicesSize = kCoreServicesRegionSize;
    uint32_t mainHeapSize = kMainEngineHeapSize;
    uint32_t secondHeapSize = kSecondEngineHeapSize;
    uint32_t thirdHeapSize = 0;
    uint32_t rendererValueA = 20480;
    uint32_t rendererValueB = 1;
    uint32_t systemValue = 0x40000;
    uint32_t rendererAllocatorKind = 1;  ///< 0 first shared, 1 second shared, 2 rendererAllocator
    const jxgl::SGraphicsDeviceSetup* deviceSetup = nullptr;
    DeviceCreateCallback deviceCreateCallback = nullptr;
    void* deviceCreateData = nullptr;
    quon::impl_jxgl::IApplication* application = nullptr;
    uint8_t rendererFlagA = 1;
    uint8_t rendererFlagB = 0;
    uint8_t systemFlagA = 0;
    uint8_t systemFlagB = 1;
    uint8_t systemFlagC = 0;
    const SCollisionSetup* collisionSetup = nullptr;       ///< null: {1, none, 512, 0}
    const uint32_t* rendererRecordA = nullptr;             ///< record D: five u32
    const uint32_t* rendererRecordB = nullptr;             ///< record E: three u32 (null: 256 each)
    const uint64_t* rendererValueC = nullptr;              ///< stored in the renderer
    const void* rendererRecordC = nullptr;                 ///< record F: 16 bytes and a u64
    const void* rendererRecordD = nullptr;                 ///< record G: 16 bytes and a u64
    const uint32_t* featureCounts = nullptr;               ///< two counts (null: 3 each)
    const SRendererRecordH* rendererRecordE = nullptr;     ///< record H: 40 bytes
    const SBehaviourTreeSetup* behaviourTreeSetup = nullptr;  ///< record I; null: set the system up
    const void* rendererRecordF = nullptr;                 ///< 12 bytes (null: zero)
    void* systemExtra = nullptr;
    jxgl::IMemoryAllocator* rendererAllocator = nullptr;
};

/// Points `setup` at the game's records (values as the game gives them).
void FillGameEngineSetup(SEngineSetup& setup, const SGameEngineRecords& records);

struct SAppSettings;
/// Record B, the graphics device's set-up: the device defaults, then the game's values (the
/// stack and cache sizes, multithread protection with replay on the immediate context and
/// locked mapping, 128 timestamp queries, an 8 MiB command buffer, 32 fences, two pipeline
/// statistics queries per frame), the main window and the windowed flag of `settings` (none:
/// no window, windowed). The allocator value stays none: the set-up fills it in.
void FillDeviceSetupRecord(jxgl::SGraphicsDeviceSetup& record, const SAppSettings* settings);

/// A locked engine heap and the lock object it holds.
struct SEngineHeap {
    jxgl::CLockObject* lock = nullptr;
    jxgl::CLockedMemoryAllocator* heap = nullptr;
};

/// What the set-up made, as far as it got.
struct SEngineObjects {
    bool ownsLogWriter = false;
    jxgl::CCoreServices* services = nullptr;
    bool sharedServices = false;
    SEngineHeap heaps[3];
    jxgl::IMemoryAllocator* backing[2][16] = {};
    quon::ISharedMemoryAllocator* shared[3] = {};
    jxgl::CAllocatorFront16* mainAllocator = nullptr;
    zor::CEnvironment* script = nullptr;
    jxgl::CGraphicsDevice* device = nullptr;
    jxgl::CMaterialFeatureRegistry* features = nullptr;
    bool defaultFeatureObjects = false;
    bool cloth = false;
    jxgl::CCollisionSystem* collision = nullptr;
    bool behaviourTree = false;    ///< set up here (and shut down at teardown)
    bool heightField = false;
    jxgl::CRenderSupportObject* renderSupport = nullptr;  ///< the set-up's reference, until the renderer has one
    quon::impl_jxgl::CVantorRenderer* renderer = nullptr;
    jxgl::IMemoryAllocator* rendererAllocator = nullptr;
    quon::impl_jxgl::CSoundSceneManager* soundScene = nullptr;
    quon::impl_jxgl::CActModuleModelBase* actModule = nullptr;
    quon::CQuonSystem* system = nullptr;
};

/// Entries of the profiling meter table.
inline constexpr uint32_t kProfilingMeterCount = 128;
/// The process-wide profiling meter table (made on first use); the set-up names entries 0..4.
quon::CFrameMeter* ProfilingMeters();

/// The height-field builder the set-up installs in the core services: a height grid from
/// resource data of `bytes` bytes, or null when the data are refused.
void* CreateHeightFieldObject(const void* data, uint64_t bytes, jxgl::IMemoryAllocator* allocator);

/// Receives each set-up ("+name") and teardown ("-name") step in order; null: none. For tests.
using EngineSetupTrace = void (*)(const char* step);
void SetEngineSetupTrace(EngineSetupTrace trace);

/// The features the set-up registers, in order (AdhocSpecularAddition appears twice).
const char* const* EngineFeatureNames(uint32_t* count);

/// Takes the arena from heap 6 (not zero-filled: the pool's pages are fresh), builds the set-up
/// record and the engine; null when the arena or any step fails (what was built is torn down).
quon::CQuonSystem* CreateEngineSystem(quon::impl_jxgl::IApplication* application, SEngineObjects& objects);
/// Builds the engine from `setup` in order; null at the first failing step, with `objects`
/// holding what was built.
quon::CQuonSystem* CreateSystemFromSetup(const SEngineSetup& setup, SEngineObjects& objects);
/// Tears down what `objects` holds, in reverse order, and clears it.
void DestroyEngineSystem(SEngineObjects& objects);
/// Returns the engine arena to heap 6.
void FreeEngineArena();
/// The engine arena (null when none is allocated).
void* EngineArena();
