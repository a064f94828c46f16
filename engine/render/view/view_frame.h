#pragma once
// CViewFrame: one of the four frames in flight of a View object (the view passes call it the
// frame slot): its frame arena and the three smaller arenas of its per-frame block, the render
// list that keeps every object that drew this frame alive, the 32 render contexts of its
// sub-views, the frame's copy of the common view setting and its pools of item lists.
//
//   quon::CViewFrame* frame = quon::AcquireViewFrame(view, task, system, a, b);  // waits
//   quon::AppendToRenderList(frame, record);              // one reference until release
//   quon::ReleaseFrameRenderList(frame, task, system);     // the frame is idle again
//
// SetupViewFrames lays the memory of all four frames out once, when the View is created.

#include "engine/render/view/frame_arena.h"
#include "engine/render/view/item_list.h"

#include <atomic>
#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

class CQuonSystem;
class CTaskContext;
class CViewObject;
struct CObjectRecord;
struct CViewFrame;
struct CViewRenderContext;
struct SCommonViewSetting;

/// Pools of a frame, in the order the reset walks them.
enum EViewFramePool : std::uint32_t {
    E_PoolLights,        ///< the light list (four streams: bounds, id, constants, extra)
    E_PoolSpotLights,
    E_PoolSphereLights,  ///< four-stream light lists of sphere- and cone-bounded lights
    E_PoolConeLights,
    E_PoolDecals,
    E_PoolRefractionDecals,
    E_PoolDecals2,
    E_PoolDecals3,
    E_PoolSdf,
    E_PoolExtraFirst,
    E_PoolExtraSecond,
    E_PoolPolyLights,
    E_PoolPolyLights2,
    E_PoolGrassSpheres,
    E_PoolRenderer0,
    E_PoolRenderer1,
    E_PoolRenderer2,
    E_PoolProjectionMaps,
    E_PoolRenderer3,
    E_PoolExtra,
    E_ViewFramePoolCount,
};

/// A frame resource record of the View (two of them; a frame takes the first idle one).
struct SFrameResourceRecord {
    std::atomic<CViewFrame*> busy{nullptr};
    std::atomic<std::uint32_t> counters[4] = {};
};

/// The light or decal cluster grid a frame keeps from its set-up.
struct SClusterGrid {
    std::uint32_t cellWidth = 0;
    std::uint32_t cellHeight = 0;
    std::uint32_t cellsX = 0;
    std::uint32_t cellsY = 0;
    std::uint32_t slices = 0;
    std::uint32_t indexSize = 0;      ///< 2 or 4 bytes
    std::uint64_t indexBytes = 0;
};

struct CViewFrame {
    std::atomic<std::uint32_t> state{0};  ///< bit 0: in use
    std::uint8_t initialised = 0;         ///< set once the pools were warmed up
    FrameArena arena;
    FrameArena hairArena;      ///< MaxHairNum x 816 bytes (also the bone palettes)
    FrameArena softBodyArena;  ///< 128 x 32 bytes
    FrameArena callbackArena;  ///< 64 x 32 bytes
    CObjectRecord** renderList = nullptr;
    std::atomic<std::uint32_t> renderListFill{0};  ///< bytes
    std::uint32_t renderListCapacity = 0;          ///< bytes
    std::atomic<std::uint32_t> renderListDropped{0};
    void* taskRecord = nullptr;
    CViewRenderContext* contexts[32] = {};
    SCommonViewSetting* commonSetting = nullptr;  ///< the frame's copy in its arena (may be null)
    float nextBeginRegisterLightShaderTime = 0.0f;
    float oneCycleDeltaTime = 0.0f;
    std::uint32_t effectParallelLightNum = 1;
    std::uint64_t value = 0;
    SFrameResourceRecord* resource = nullptr;
    SItemListPool pools[E_ViewFramePoolCount];
    std::uint32_t poolCounts[E_ViewFramePoolCount] = {};  ///< what each pool was reset to (0: none)
    SClusterGrid lightGrid;
    SClusterGrid decalGrid;
    SClusterGrid sdfGrid;
    SClusterGrid polyGrid;
    CQuonSystem* system = nullptr;
    void* effectSystem = nullptr;
    void* waterFrameValue = nullptr;
};

/// Takes the first idle frame of the view (waiting, helping the scheduler or yielding, while
/// all four are busy), warms its pools up on first use and makes it current.
CViewFrame* AcquireViewFrame(CViewObject* view, CTaskContext* task, CQuonSystem* system, float nextLightTime,
                             float oneCycleDelta);
/// Every pooled list of the frame free again (emptied when taken).
void ResetViewFramePools(CViewFrame* frame);
/// Takes one reference and one instance use of `record` and keeps it in the render list. A
/// full list gives both back at once and counts the drop; false then.
bool AppendToRenderList(CViewFrame* frame, CObjectRecord* record);
/// The end of a frame: arena fill offsets to 0, every kept record released, the render
/// contexts destroyed, the pools reset, the resource record given back, the frame idle.
void ReleaseFrameRenderList(CViewFrame* frame, CTaskContext* task, CQuonSystem* system);

/// A chain of 256-byte record copies in a frame arena (head and tail; the link word follows
/// each copy's 256 bytes).
struct SRecordCopyChain {
    std::uint8_t* head = nullptr;
    std::uint8_t* tail = nullptr;
};
/// Copies `record` (256 bytes) into 272 bytes of the arena and links it at the chain's tail;
/// false when it does not fit.
bool AppendRecordCopy(SRecordCopyChain* chain, FrameArena* arena, const void* record);

/// What SetupViewFrames needs from the View's properties and the renderer.
struct SViewFrameSetup {
    std::uint32_t scratch[4] = {};           ///< vertex, instance, 32-bit index, 16-bit index bytes
    std::uint32_t maxDisplaysetNum = 1024;   ///< render-list records
    std::uint32_t maxHairNum = 128;
    std::uint32_t cullingType = 0;           ///< 1 cluster, 2 tile, other none
    std::uint32_t lightCount = 0;
    std::uint32_t spotCount = 0;
    std::uint32_t lightIndexCount = 0;
    std::uint32_t cellWidth = 0;
    std::uint32_t cellHeight = 0;
    std::uint32_t slices = 16;
    std::uint32_t decalIndexCount = 0, decalCellWidth = 0, decalCellHeight = 0, decalSlices = 16, decalCount = 0,
                  refractionDecalCount = 0;
    std::uint32_t sdfIndexCount = 0, sdfCellWidth = 0, sdfCellHeight = 0, sdfSlices = 16, sdfCount = 0,
                  sdfInstanceCount = 0;
    std::uint32_t grassSphereCount = 0;
    std::uint32_t projectionMapCount = 0;
    std::uint32_t polyLightCount = 0, polyCellWidth = 0, polyCellHeight = 0, polySlices = 16;
    std::int32_t rendererPools[4] = {-1, -1, -1, -1};  ///< three pools (negative: 128), one (negative: 10)
    std::uint32_t renderWidth = 1280;
    std::uint32_t renderHeight = 720;
    std::uint32_t blockSize = 2097152;  ///< B, rounded up to 16
};
/// Bytes of the four fixed tables of a per-frame block.
std::uint64_t FixedFrameTableBytes(const SViewFrameSetup& setup);
/// Allocates 4 x B, the two CPU scratch arena sets and carves each frame's block; false (with
/// a logged reason, nothing kept) when memory is short or B is below the fixed tables.
bool SetupViewFrames(CViewObject* view, jxgl::IMemoryAllocator* allocator, const SViewFrameSetup& setup);
/// One frame's buffers and pools from its block.
bool SetupViewFrameBuffers(CViewFrame* frame, jxgl::IMemoryAllocator* allocator, const SViewFrameSetup& setup,
                           std::uint8_t* block);

} // namespace quon
