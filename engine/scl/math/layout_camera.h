#pragma once
// The layout camera: the two camera modes of the screen-layout runtime and the tracker that
// keeps a snapshot of a camera and the zoom its eye distance implies.
//
//   jxgl::CCamera camera;
//   jxgl::scl::SetUpDefaultLayoutCamera(camera);
//   jxgl::scl::SetUpLayoutCamera(camera, jxgl::scl::kLayoutCameraFlat, {1920, 1080});
//
// Mode 0 (perspective) puts the eye where the plane z = 0 shows exactly `height` layout
// units from top to bottom (in a landscape view); mode 1 (flat) is an exact orthographic
// projection of width by height pixels, one layout unit per pixel, centred, +Y up.

#include "engine/scene/camera/camera.h"

#include <cstdint>

namespace jxgl::scl {

/// Camera modes of the screen-layout runtime; any other value leaves a camera unchanged.
inline constexpr uint32_t kLayoutCameraPerspective = 0;
inline constexpr uint32_t kLayoutCameraFlat = 1;

/// A layout size in pixels.
struct SLayoutSize {
    int32_t width = 0;
    int32_t height = 0;
};

/// The first set-up of a fresh layout camera: eye (0, 0, 100), target the origin, +Y up,
/// field of view pi/4, near 0.0001, far 100000, aspect 16/9, orthographic.
void SetUpDefaultLayoutCamera(CCamera& camera);

/// Re-derives the camera from a mode and a size; false (camera unchanged) for a size without
/// area. A mode other than 0 and 1 leaves the camera unchanged and answers true.
bool SetUpLayoutCamera(CCamera& camera, uint32_t mode, SLayoutSize size);

/// An exact orthographic projection of width by height units (depth 0..1 at near..far),
/// scaled by `zoom` (the camera's orthographic w divisor).
S_FLOAT_MATRIX44 BuildOrthographicProjection(float width, float height, float nearDistance, float farDistance,
                                             float zoom);

/// A snapshot of a layout camera for the layout renderers, with a zoom scale that follows
/// the eye distance of a perspective camera.
class CLayoutCameraTracker {
public:
    /// Binds the tracker to `camera` and takes its state.
    void Attach(CCamera* camera);
    void SetScreenSize(int32_t width, int32_t height) {
        m_width = width;
        m_height = height;
    }
    /// Follows the camera: an orthographic camera gives its zoom (and the next perspective
    /// capture starts again at 1); a perspective one scales the zoom by the ratio of its new
    /// eye distance to the previous one. With `snapshot` the camera's state is copied too.
    void Capture(bool snapshot);
    /// Puts the snapshot back into the camera at zoom 1 and rebuilds its matrices.
    void Apply();
    /// Forgets the camera and the snapshot.
    void Reset() { *this = CLayoutCameraTracker{}; }

    CCamera* Camera() const { return m_camera; }
    float ZoomScale() const { return m_zoomScale; }
    const S_CAMERA& Snapshot() const { return m_snapshot; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

private:
    CCamera* m_camera = nullptr;
    S_FLOAT_VECTOR4 m_eyeToTarget{};  ///< eye minus target at the last capture
    bool m_resetPending = false;
    float m_zoomScale = 1.0f;
    int32_t m_width = 0;
    int32_t m_height = 0;
    S_CAMERA m_snapshot;
};

} // namespace jxgl::scl
