#pragma once
// CViewObject: the instance of the type "View" (the view passes call it the view's render
// context): 32 sub-view slots {ViewParam, camera}, four frames in flight, the settings taken
// from the View properties, the View's own common setting and the masks of its sub-views.
// It is the CFrameView the frame task graph drives: opening light registration takes a frame
// and builds a render context per active sub-view, closing primitive registration closes and
// sorts their display lists; the frame is released when the next one begins.
//
//   auto* view = static_cast<quon::CViewObject*>(static_cast<quon::CFrameView*>(record->instance));
//   quon::SubmitToViewMask(view, ...);        // drawables, from any worker
//
// The sub-view slots change under bit 0x8000 of the slot lock word.

#include "engine/render/frame_view.h"
#include "engine/render/view/common_view_setting.h"
#include "engine/render/view/display_list.h"
#include "engine/render/view/view_frame.h"
#include "engine/render/view/view_types.h"

#include <atomic>
#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;
struct PropertyValueList;

/// The settings a View copies from its properties.
struct SViewSettings {
    std::uint32_t effectDisplaylistDepthResolution = 4096;
    std::uint32_t effectDisplaylistMaxPrimNum = 163840;
    std::uint32_t effectDisplaylistMaxGPUEffectObjectNum = 1024;
    std::uint32_t effectDisplaylistMaxDecalParticleNum = 256;
    std::uint32_t effectLightGroupID = 0;
    std::uint32_t effectParallelLightNum = 1;
    std::uint32_t screenLayoutDLVertexBufferSize = 1048576;
    std::uint32_t screenLayoutDLIndexBufferSize = 262144;
    std::uint32_t screenLayoutDLMaxRegisterObjectNum = 1024;
    std::uint32_t screenLayoutDLDataCopyBufferSize = 1048576;
    std::int32_t shadowmapWidth = 1024;
    std::int32_t shadowmapHeight = 2048;
    std::int32_t cubeShadowmapWidth = 1024;
    std::int32_t planeShadowmapWidth = 1024;
    std::int32_t planeShadowmapHeight = 1024;
    float shadowElevationClamp[2] = {-90.0f, 90.0f};
};

/// Most display-list slots per list of the frame contexts the View builds itself (fewer when
/// half the frame arena cannot hold them for every sub-view).
inline constexpr std::uint32_t kDefaultViewListCapacity = 4096;

class CViewObject final : public CFrameView {
public:
    struct SSubView {
        CObjectRecord* viewParam = nullptr;
        CObjectRecord* camera = nullptr;  ///< the slot is free while this is null
    };

    CViewObject(const SViewSettings& settings, const SCommonViewSetting* common);
    ~CViewObject() override;

    /// Puts a {ViewParam, camera} pair into the first free slot (both keep a reference taken
    /// by the caller); the slot index, or -1 when all 32 are taken.
    std::int32_t AddSubView(CObjectRecord* viewParam, CObjectRecord* camera);
    /// Releases every sub-view and the frames' resources.
    void ReleaseSubViewsAndFrames(CTaskContext* task, CQuonSystem* system);
    /// The frame being registered into (null between frames).
    CViewFrame* CurrentFrame() const { return current.load(std::memory_order_acquire); }
    /// Builds the render contexts of the active sub-views in the current frame (the view
    /// passes' work, done here while no pass does it).
    void BuildFrameContexts(CViewFrame* frame);
    /// Closes and sorts every display list of the current frame.
    void CloseAndSortFrameLists(CViewFrame* frame, CTaskContext* task);

    // CFrameView
    void BeginLightRegistration(CTaskContext* task, CQuonSystem* system, std::uint32_t mask,
                                CObjectRecord* const* lists, std::uint32_t count) override;
    void EndLightRegistration(CTaskContext* task, CQuonSystem* system) override;
    void EndPrimitiveRegistration(CTaskContext* task, CQuonSystem* system) override;

    SSubView subViews[kMaxSubViews];
    CViewFrame frames[4];
    std::atomic<CViewFrame*> current{nullptr};
    std::atomic<std::uint32_t> slotLock{0};
    std::uint32_t occupiedMask = 0;
    std::uint32_t requestMasks[3] = {0xFFFFFFFFu, 0, 0};
    std::atomic<std::uint32_t> activeMask{0};
    std::int32_t word = -65535;
    float nextBeginRegisterLightShaderTime = 0.0f;
    float lowest = -3.4028235e38f;
    float oneCycleDeltaTime = 0.0f;
    SFrameResourceRecord resourceRecords[2];
    std::atomic<std::uint32_t> familyLocks[7] = {};  ///< batch registration: L0 .. L6
    SViewSettings settings;
    SCommonViewSetting commonSetting;
    bool hasCommonSetting = false;
    // Memory laid out by SetupViewFrames.
    jxgl::IMemoryAllocator* allocator = nullptr;
    std::uint8_t* frameBlock = nullptr;
    FrameArena scratchArenas[2][4];
    std::uint8_t* scratchBlocks[2][4] = {};
    std::uint32_t listCapacity = kDefaultViewListCapacity;
    // View interface values.
    float matrix[16] = {};
    std::uint32_t values[2] = {};
    std::uint32_t dirty = 0;
    std::uint64_t sortedFrames = 0;  ///< frames whose lists were closed and sorted
};

/// The View type's create and destroy operations (view_types.cpp dispatches to them).
bool CreateViewObjectInstance(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                              const PropertyValueList* values);
void DestroyViewObjectInstance(CTaskContext* context, CQuonSystem* system, CObjectRecord* record);
/// The View of a record's instance, or null when the record holds no View.
CViewObject* ViewObjectOf(CObjectRecord* record);

/// SetViewMatrixAndValue / SetViewValue of the View interface (dirty bits 2 and 3).
std::uint32_t SetViewMatrixAndValue(CViewObject* view, const float matrix[16], std::uint32_t value);
std::uint32_t SetViewValue(CViewObject* view, const std::uint32_t* value);

} // namespace quon
