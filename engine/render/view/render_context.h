#pragma once
// CViewRenderContext: the render data of one sub-view for one frame (the view passes call it
// the camera render data), carved from the frame arena when the frame starts: a copy of the
// sub-view's camera, its frustum, its display lists with the depth-key scale, the display
// sets of the lights registered this frame, the capture views of reflection probes, the
// pooled item lists handed over by the view passes, the per-kind batch pointers and the
// shadow volumes the submission tests drawables against.
//
//   auto* context = quon::CreateViewRenderContext(&arena, desc);   // null: the arena is full
//   quon::SubmitToViewMask(...);                                   // workers append
//   quon::CloseRenderContextLists(context);                        // then sort and draw
//
// Everything here lives in the frame arena and holds raw pointers, no references.

#include "engine/physics/geometry/frustum.h"
#include "engine/physics/geometry/primitive_records.h"
#include "engine/render/view/display_list.h"
#include "engine/scene/camera/quon_camera.h"

#include <atomic>
#include <cstdint>

namespace quon {

struct FrameArena;
struct ViewItemList;
struct SCommonViewSetting;
struct CViewFrame;

/// A set of shadow or capture volumes as the view passes hand them over: a caster callback
/// that answers which of its volumes a box reaches (a mask) and one depth per volume hit.
struct SVolumeHolder {
    std::uint32_t (*test)(void* user, const jxgl::Aabb& box, float* depths, std::uint32_t count) = nullptr;
    void* user = nullptr;
    std::atomic<std::uint32_t> lock{0};
};
/// Under the holder's lock: the callback's mask AND `mask`; depths of the volumes hit (0 for
/// the others). 0 for a null holder or one without callback.
std::uint32_t TestVolumeHolder(SVolumeHolder* holder, const jxgl::Aabb& box, float* depths, std::uint32_t count,
                               std::uint32_t mask);

/// The parallel light's shadow volumes of a sub-view.
struct SViewShadowSystem {
    std::uint32_t enabled = 1;
    SVolumeHolder* cascades = nullptr;       ///< four volumes
    SVolumeHolder* fixedLevels[8] = {};      ///< levels 1..7 (entry 0 unused)
    SVolumeHolder* far = nullptr;
};

/// One light registered into a sub-view this frame (the light display sets own the rest).
struct SDisplaySet {
    std::uint32_t kind = 0;       ///< 1 parallel, 2 sphere-bounded, 3 cone-bounded
    std::uint32_t layerMask = 0;  ///< drawables whose layer word shares a bit are ignored
    const void* lightData = nullptr;
    std::uint8_t shadowFlags[3] = {};  ///< kind 1: the shadow flag bytes A, B, C
    DisplayList* currentLists = nullptr;  ///< its current lists 0 and 1
    DisplayList* ownLists = nullptr;
    std::uint32_t base = 0;
    std::uint32_t listCount = 0;
    bool ownArray = false;
    const jxgl::Obb* box = nullptr;  ///< kind 1: an optional oriented-box volume
    /// Kinds 2 and 3: the light volume's overlap test with a drawable's box (null: overlaps).
    bool (*overlaps)(const SDisplaySet* set, const jxgl::Aabb& box) = nullptr;
};

/// A local light that casts shadows through its own faces (chain of the render context).
struct SLocalShadowLight {
    SLocalShadowLight* next = nullptr;
    std::uint32_t kind = 2;         ///< 2: six faces, second-list offset 6; 3: one face, offset 1
    std::uint8_t flags = 0;         ///< takes casters when (flags & 0x24) == 4 or bit 6 is set
    SVolumeHolder* faces = nullptr; ///< six face volumes
    DisplayList* lists = nullptr;
    std::uint32_t listCount = 0;
};

/// One capture face of a reflection probe in a sub-view.
struct CaptureView {
    CaptureView* next = nullptr;
    SVolumeHolder* faceVolumes = nullptr;  ///< the pass buffers' six face volumes (null: none)
    SVolumeHolder* ownVolume = nullptr;    ///< the own slot's volume tester (null: none)
    DisplayList* listsA = nullptr;
    std::uint32_t countA = 0;
    std::uint32_t capacityA = 0;
    DisplayList* listsB = nullptr;
    std::uint32_t countB = 0;
    std::uint32_t capacityB = 0;
    std::uint8_t flag = 0;
};
/// Opens both list groups: list i of a group uses the group's slot storage at i x stride.
void ConstructCaptureView(CaptureView* view, DisplayList* listsA, void** slotsA, std::uint32_t countA,
                          std::uint32_t capacityA, DisplayList* listsB, void** slotsB, std::uint32_t countB,
                          std::uint32_t capacityB);

/// The occluder set of a view's occlusion culling (its tables answer whether they hide a box).
struct SOccluderSet {
    bool counting = false;
    std::uint32_t occluderIndex = 0;
    std::atomic<std::uint32_t> tests{0};
    std::atomic<std::uint32_t> hits{0};
    std::atomic<std::uint32_t> tableCount{0};
    bool (*hides)(const SOccluderSet* set, std::uint32_t table, std::uint32_t index, const jxgl::Aabb& box) = nullptr;
};

/// Batch kinds of a render context (per-view batches, batch registration).
enum EViewBatchKind : std::uint32_t {
    E_BatchLandscapeA,
    E_BatchLandscapeB,
    E_BatchLandscapeC,
    E_BatchLandscapeD,
    E_BatchStaticTerrain,
    E_BatchWaterB,
    E_BatchLayout,
    E_BatchLayoutAlternative,
    E_ViewBatchKindCount,
};
/// Item-list kinds of a render context.
enum EViewItemListKind : std::uint32_t {
    E_ItemListSphereLights,  ///< the four-stream light lists of sphere- and cone-bounded lights
    E_ItemListConeLights,
    E_ItemListLights,        ///< the light list of the clustered passes
    E_ItemListClusterA,
    E_ItemListClusterB,
    E_ItemListClusterC,
    E_ItemListMarkers,
    E_ItemListBoxes,
    E_ItemListBoundaries,
    E_ItemListPoints,
    E_ItemListVolumes,
    E_ItemListProbes,
    E_ViewItemListKindCount,
};

/// What the view pass hands the constructor for one sub-view.
struct SRenderContextDesc {
    const impl_jxgl::CQUONCamera* camera = nullptr;
    float detailCullingRef = 0.0f;
    std::uint32_t displaySetCapacity = 1024;   ///< the sub-view's "MaxLightNum"
    SOccluderSet* occluders = nullptr;
    DisplayList* lists = nullptr;              ///< the sub-view's display lists (EViewListIndex)
    std::uint32_t listCount = 0;
    ViewItemList* itemLists[E_ViewItemListKindCount] = {};
    SViewShadowSystem* shadowSystem = nullptr;
    SViewShadowSystem* auxiliaryShadow = nullptr;  ///< the static shadow volumes (two volumes)
};

struct CViewRenderContext {
    impl_jxgl::CQUONCamera camera;
    jxgl::Frustum frustum;
    DisplayList* lists = nullptr;
    std::uint32_t listCount = 0;
    float detailCullingRef = 0.0f;
    float depthRange = 1.0f;  ///< far - near + 1
    float keyScale = 0.0f;    ///< 2^64 / (2 x depthRange)
    DisplayList displaySets;  ///< SDisplaySet pointers; capacity 0 when its array did not fit
    ViewItemList* itemLists[E_ViewItemListKindCount] = {};
    SViewShadowSystem* shadowSystem = nullptr;
    SViewShadowSystem* auxiliaryShadow = nullptr;
    SLocalShadowLight* localShadowChain = nullptr;  ///< pushed under occlusionLock
    std::int32_t word = -1;
    std::uint32_t shadowExclusionMask = 0;
    std::atomic<std::uint32_t> occlusionLock{0};
    SOccluderSet* occluders = nullptr;
    std::atomic<std::uint32_t> captureLock{0};
    std::uint32_t captureChainCount = 0;
    CaptureView* captureChain = nullptr;
    DisplayList captureList;  ///< {64-bit 0, capture view} records; 16 slots
    // Per-view batches (batch registration); null at the start of each frame.
    void* batches[E_ViewBatchKindCount] = {};
    void* weatherBlock = nullptr;
    void* waterCopy = nullptr;
    void* waterBlock = nullptr;
    void* layoutNodes = nullptr;
    std::uint8_t effectModes[64] = {};  ///< by effect index
    void* effectBatches[4] = {};
    float rangeCentre[2] = {};  ///< item range tests (x, z)
    float rangeRadius = 3.4028235e38f;
    float markerRangeRadius = 3.4028235e38f;
};

/// Carves a render context from the arena and constructs it (camera copy, key scale, display
/// set array, capture list, frustum). Null when the context itself does not fit; an array that
/// does not fit leaves its list at capacity 0.
CViewRenderContext* CreateViewRenderContext(FrameArena* arena, const SRenderContextDesc& desc);
/// Closes every display list, the display-set list and the capture list of the context.
void CloseRenderContextLists(CViewRenderContext* context);
/// Runs the render context's destructor (its camera copy); the memory stays in the arena.
void DestroyViewRenderContext(CViewRenderContext* context);

} // namespace quon
