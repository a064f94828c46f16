#pragma once
// The engine set-up: CreateEngineSystem takes the engine arena from application heap 6, fills
// the set-up record and hands it to CreateSystemFromSetup, which builds in a fixed order the
// debug log writer, the core services, the two engine heaps, the shared allocators, the main
// allocator front, the script environment, the graphics device, the material feature
// registry with every feature, the renderer (through the renderer creator) and the system
// object. DestroyEngineSystem undoes it in reverse, skipping what was never made, so a set-up
// that fails half-way is torn down from what it had built. Main thread only.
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
    jxgl::IMemoryAllocator* rendererAllocator = nullptr;
};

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
    quon::impl_jxgl::CVantorRenderer* renderer = nullptr;
    jxgl::IMemoryAllocator* rendererAllocator = nullptr;
    quon::CQuonSystem* system = nullptr;
};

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
