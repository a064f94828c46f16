#pragma once
// CFrameView: the view object's instance as the frame task graph drives it. Each frame the
// frame synchronisation job runs the view's camera frame start, writes its clock and asks its
// render context for a step or a frame-rate override; the registration nodes then open and
// close the view's light and primitive registration and hand it the frame's lights and
// placeables. The view keeps a ring of wind samples and a wind scale that the particle
// system's wind callback reads. A view type derives from CFrameView and overrides what it
// does; the defaults are those of a view without render context, cameras or passes.
//
//   class CSceneView final : public quon::CFrameView { ... };
//   view.clock.time;                          // seconds, wrapped below 3600
//
// CViewCamera is a camera as the frame jobs see it (mode, flags, its controller's
// begin-of-task-graph hook); IViewLight is what a light object offers the registration node.

#include "engine/core/base/float_vector4.h"
#include "engine/render/render_context.h"

#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
class IRenderJob;
class CWindOctreeManager;
struct CObjectRecord;

/// The view's clock (seconds).
struct SViewClock {
    float time = 0.0f;      ///< wrapped below 3600
    float previous = 0.0f;  ///< last frame's time
    float step = 0.0f;
    float rate = 1.0f;
};

/// A camera as the frame jobs see it.
class CViewCamera {
public:
    static constexpr std::uint32_t kPaused = 0x8u;      ///< flag bit 3: time stands still
    static constexpr std::uint32_t kFlagBit9 = 0x200u;  ///< with mode 1: the first entry's switch

    virtual ~CViewCamera() = default;
    /// Whether the camera has a controller (which then receives the begin-of-task-graph call).
    virtual bool HasController() { return false; }
    /// The controller's begin-of-task-graph operation with the frame block of the frame job.
    virtual void ExecuteOnBeginTaskGraph(CTaskContext* task, CQuonSystem* system, const void* frameBlock) {
        (void)task, (void)system, (void)frameBlock;
    }
    bool IsPaused() const { return (flags & kPaused) != 0; }
    /// Mode 1 with flag bit 9 set.
    bool IsModeOneWithBit9() const { return mode == 1 && (flags & kFlagBit9) != 0; }

    std::uint32_t mode = 0;
    std::uint32_t flags = 0;
};

/// The view object's instance.
class CFrameView {
public:
    /// Wind samples in the ring.
    static constexpr std::uint32_t kWindRingSize = 300;

    virtual ~CFrameView() = default;

    // --- cameras and render context ---
    /// Frame start: the first camera entry's camera runs its frame-start update, then the
    /// view's camera is updated from its camera source (the source's controller first).
    virtual void BeginCameraFrame(CTaskContext* task, CQuonSystem* system) { (void)task, (void)system; }
    /// The view's camera of this frame (none without camera or camera source).
    virtual CViewCamera* GetCamera() { return nullptr; }
    /// Tells the first camera entry's camera whether the view camera is in mode 1 with bit 9.
    virtual void SetFirstEntryModeOne(bool on) { (void)on; }
    /// The camera record of the view's first camera entry (none without camera entries).
    virtual CObjectRecord* GetFirstCameraRecord() { return nullptr; }
    /// The render-context provider's frame-rate override; false when it gives none.
    virtual bool GetFrameRateOverride(std::uint32_t* rate) {
        (void)rate;
        return false;
    }
    /// The step held by the current render context; false when the view has none.
    virtual bool GetRenderContextStep(float* step) {
        (void)step;
        return false;
    }
    /// The eight frustum corners of the render context's main camera; false when the view has
    /// no render context or main camera.
    virtual bool GetMainCameraCorners(jxgl::S_FLOAT_VECTOR4 corners[8]) {
        (void)corners;
        return false;
    }
    /// The flag word of the render context's camera record; false when there is none.
    virtual bool GetCameraRecordFlags(std::uint32_t* flags) {
        (void)flags;
        return false;
    }

    // --- registration ---
    /// Opens the frame's light registration for `mask` and the `count` light lists (entries
    /// may be none).
    virtual void BeginLightRegistration(CTaskContext* task, CQuonSystem* system, std::uint32_t mask,
                                        CObjectRecord* const* lists, std::uint32_t count) {
        (void)task, (void)system, (void)mask, (void)lists, (void)count;
    }
    /// Closes light registration and opens primitive registration.
    virtual void EndLightRegistration(CTaskContext* task, CQuonSystem* system) { (void)task, (void)system; }
    /// Closes primitive registration.
    virtual void EndPrimitiveRegistration(CTaskContext* task, CQuonSystem* system) { (void)task, (void)system; }

    // --- wind ---
    /// The view's local wind at `position` into `out`; false when no wind contributed.
    virtual bool GetLocalWind(CQuonSystem* system, float out[3], const float position[3]) {
        (void)system, (void)out, (void)position;
        return false;
    }

    SViewClock clock;
    /// What placeable registration ORs into its masks (the view's three extra layer masks).
    RenderContext placeableContext;
    /// The job placeables draw into this frame (none outside a render job).
    IRenderJob* job = nullptr;
    /// The view's wind octree manager (none: no wind grid).
    CWindOctreeManager* windOctreeManager = nullptr;
    float windRing[kWindRingSize][3] = {};
    std::uint32_t windWritePosition = 0;
    float windScale = 1.0f;
    /// Time the view still has to account for; the application clears it on request, the
    /// value beside it stays.
    std::uint64_t pendingTime = 0;
    float pendingTimeValue = 0.0f;
};

/// What a light object offers the light registration node.
class IViewLight {
public:
    /// Per-view preparation before registration.
    virtual void PrepareForView(CQuonSystem* system, CFrameView* view) = 0;
    /// Registers the light with the view for `mask`.
    virtual void RegisterToView(CQuonSystem* system, CFrameView* view, std::uint32_t mask, std::uint32_t all) = 0;

protected:
    ~IViewLight() = default;
};

} // namespace quon
