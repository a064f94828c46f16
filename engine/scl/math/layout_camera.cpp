// The two layout camera modes and the camera tracker.

#include "engine/scl/math/layout_camera.h"

#include "engine/core/math/math_kernels.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/math/matrix_math.h"

#include <cmath>

namespace jxgl::scl {

namespace layout_camera_detail {

constexpr float kQuarterPi = 0.7853982f;

float Length3(const S_FLOAT_VECTOR4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

S_FLOAT_VECTOR4 EyeMinusTarget(const S_CAMERA& c) {
    return {c.m_eye.x - c.m_target.x, c.m_eye.y - c.m_target.y, c.m_eye.z - c.m_target.z, 0.0f};
}

} // namespace layout_camera_detail

using layout_camera_detail::kQuarterPi;

void SetUpDefaultLayoutCamera(CCamera& camera) {
    camera.Setup({0.0f, 0.0f, 100.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, kQuarterPi,
                 0.0001f, 100000.0f, 1.7777778f, 1.0f);
    camera.SetOrthographic(true);
}

S_FLOAT_MATRIX44 BuildOrthographicProjection(float width, float height, float nearDistance, float farDistance,
                                             float zoom) {
    S_FLOAT_MATRIX44 p{};
    p.at(0, 0) = 2.0f / width;
    p.at(1, 1) = 2.0f / height;
    p.at(2, 2) = 1.0f / (nearDistance - farDistance);
    p.at(3, 2) = nearDistance / (nearDistance - farDistance);
    p.at(3, 3) = zoom == 0.0f || zoom == 1.0f ? 1.0f : 1.0f / zoom;
    return p;
}

bool SetUpLayoutCamera(CCamera& camera, uint32_t mode, SLayoutSize size) {
    if (size.width <= 0 || size.height <= 0) return false;  // the aspect divides by the height
    const float w = static_cast<float>(size.width);
    const float h = static_cast<float>(size.height);
    if (mode == kLayoutCameraFlat) {
        // Forward is +Z turned half a turn about +Y: (0, 0, -1).
        const S_FLOAT_VECTOR4 halfTurn{0.0f, 1.0f, 0.0f, 0.0f};
        const S_FLOAT_VECTOR4 axis{0.0f, 0.0f, 1.0f, 0.0f};
        S_FLOAT_VECTOR4 forward{};
        RotateVectorByQuaternion(&forward, &halfTurn, &axis);
        NormalizeOrZero3(&forward, &forward);
        camera.m_aspect = w / h;
        camera.SetOrthographic(true);
        camera.m_target = {0.5f * forward.x, 0.5f * forward.y, 1000.0f + 0.5f * forward.z, 1.0f};
        camera.m_eye = {0.0f, 0.0f, 1000.0f, 1.0f};
        camera.m_orthoW = 1.0f;
        camera.m_fieldOfView = 2.0f * std::atan(h);
        camera.m_near = 0.001f;
        camera.m_far = 10000.0f;
        camera.Update(true, true);
        camera.m_projection = BuildOrthographicProjection(w, h, camera.m_near, camera.m_far, camera.m_orthoW);
        camera.m_viewProjection = MultiplyMatrix4x4(camera.m_view, camera.m_projection);
        return true;
    }
    if (mode == kLayoutCameraPerspective) {
        camera.m_fieldOfView = kQuarterPi;
        const float aspect = w / h;
        const float fitting = aspect >= 1.0f ? kQuarterPi : aspect * kQuarterPi;
        const float distance = (h * 0.5f) / std::tan(fitting * 0.5f);
        camera.m_eye = {0.0f, 0.0f, distance, 1.0f};
        camera.m_target = {0.0f, 0.0f, 0.0f, 1.0f};
        camera.m_aspect = aspect;
        camera.SetOrthographic(false);
        camera.m_near = 0.1f;
        camera.m_far = 20000.0f;
        camera.Update(true, true);
    }
    return true;
}

void CLayoutCameraTracker::Attach(CCamera* camera) {
    m_camera = camera;
    if (camera == nullptr) return;
    m_eyeToTarget = layout_camera_detail::EyeMinusTarget(*camera);
    m_resetPending = camera->IsOrthographic();
    m_snapshot = *camera;
}

void CLayoutCameraTracker::Capture(bool snapshot) {
    if (m_camera == nullptr) return;
    if (m_camera->IsOrthographic()) {
        m_zoomScale = m_camera->m_orthoW;
        m_resetPending = true;
    } else {
        const S_FLOAT_VECTOR4 now = layout_camera_detail::EyeMinusTarget(*m_camera);
        const float before = layout_camera_detail::Length3(m_eyeToTarget);
        if (m_resetPending) {
            m_zoomScale = 1.0f;
            m_resetPending = false;
        } else if (before > 0.0f) {
            m_zoomScale *= layout_camera_detail::Length3(now) / before;
        }
        m_eyeToTarget = now;
    }
    if (snapshot) m_snapshot = *m_camera;
}

void CLayoutCameraTracker::Apply() {
    if (m_camera == nullptr) return;
    static_cast<S_CAMERA&>(*m_camera) = m_snapshot;
    m_eyeToTarget = layout_camera_detail::EyeMinusTarget(*m_camera);
    m_zoomScale = 1.0f;
    m_camera->m_orthoW = 1.0f;
    m_camera->Update(true, true);
}

} // namespace jxgl::scl
