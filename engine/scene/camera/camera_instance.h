#pragma once
// quon::impl_jxgl::CCameraObject: the instance of a "Perspective" or "Ortho" camera object. It
// is a placeable (its placement is the camera's eye) that carries the object system's camera
// (CQUONCamera), the screen layout it was last laid out for, its viewport as fractions of the
// screen and thirteen adjustable values that game code sets on top of the base view (offsets
// of eye and target, roll, field of view, zoom, shake, distance and the layout hash).
//
//   CCameraObject camera(eye, target, 1.0471976f, false);
//   camera.SetLayoutHash(0xB82579E4);
//   camera.SetViewport(system, {0.0f, 0.0f, 0.5f, 1.0f}, 16.0f / 9.0f);  // aspect 8/9
//   camera.OnLayoutApplied(system);                                       // matrices rebuilt
//   camera.ResetAdjustments();   camera.RecomputeDerived();               // back to the base view
//
// Every change only stores values; RecomputeDerived and OnLayoutApplied rebuild the camera.

#include "engine/scene/camera/camera_object.h"
#include "engine/scene/camera/quon_camera.h"
#include "engine/scene/placeable/empty_object.h"

#include <cstdint>

namespace quon::impl_jxgl {

/// A viewport as fractions of the screen, and the 8 bytes that travel with it.
struct SCameraViewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
    std::uint64_t extra = 0;
};

/// The thirteen values game code adjusts on top of the base view; all 0 is the base view.
struct SCameraAdjustments {
    std::uint32_t layoutHash = 0;       ///< the screen layout the camera was laid out for
    float eyeOffset[3] = {};            ///< added to the base eye
    float targetOffset[3] = {};         ///< added to the base target
    float roll = 0.0f;                  ///< added to the base roll, radians
    float fieldOfView = 0.0f;           ///< added to the base field of view, radians
    float zoom = 0.0f;                  ///< the field of view shrinks by this fraction (0..1)
    float shake[2] = {};                ///< screen-space shake of the target
    float distance = 0.0f;              ///< moves the eye along the viewing axis
};

/// A camera object's instance.
class CCameraObject final : public CEmptyObject, public ICameraObject {
public:
    /// A camera at `eye` looking at `target`, base field of view `fieldOfView` (radians);
    /// `orthographic` selects the "Ortho" projection. Nothing adjusted, full-screen viewport.
    CCameraObject(const jxgl::S_FLOAT_VECTOR4& eye, const jxgl::S_FLOAT_VECTOR4& target, float fieldOfView, bool orthographic);

    /// Rebuilds the camera from the placement (the eye) and the adjustments.
    void CommitChanges(CQuonSystem* system) override;
    /// Camera animation data is taken by the animation player, not here.
    void ApplyCameraData(CQuonSystem*, CG1ACameraAnimationDataObject*) override {}
    void SetActiveFlag(bool on) override { m_active = on; }
    bool IsActive() const { return m_active; }

    /// Stores the screen layout the camera is laid out for (adjustment value 0).
    void SetLayoutHash(std::uint32_t hash) { m_adjustments.layoutHash = hash; }
    std::uint32_t GetLayoutHash() const { return m_adjustments.layoutHash; }
    /// Stores the viewport and the aspect ratio renderAspect × (width / height), where
    /// `renderAspect` is the render width over the render height. A viewport of no height
    /// keeps the aspect it had.
    void SetViewport(CQuonSystem* system, const SCameraViewport& viewport, float renderAspect);
    const SCameraViewport& GetViewport() const { return m_viewport; }
    /// The layout (viewport, aspect) took effect: rebuilds the matrices.
    void OnLayoutApplied(CQuonSystem* system);
    /// How often a layout took effect.
    std::uint32_t LayoutApplications() const { return m_layoutApplications; }

    /// Sets all thirteen adjustable values to 0 (the layout hash among them).
    void ResetAdjustments() { m_adjustments = SCameraAdjustments{}; }
    SCameraAdjustments& Adjustments() { return m_adjustments; }
    /// Recomputes the camera (eye, target, roll, field of view and matrices) from the base view
    /// and the adjustments.
    void RecomputeDerived();

    /// The camera as the renderer reads it.
    const CQUONCamera& Camera() const { return m_camera; }
    CQUONCamera& Camera() { return m_camera; }

private:
    CQUONCamera m_camera;
    jxgl::S_FLOAT_VECTOR4 m_baseTarget;
    float m_baseFieldOfView;
    SCameraAdjustments m_adjustments;
    SCameraViewport m_viewport;
    std::uint32_t m_layoutApplications = 0;
    bool m_active = false;
};

} // namespace quon::impl_jxgl
