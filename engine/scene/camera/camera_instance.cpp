// The camera object's instance (see camera_instance.h).

#include "engine/scene/camera/camera_instance.h"

#include <cmath>

namespace quon::impl_jxgl {

namespace camera_instance {

constexpr float kIdentityRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kUnitScale[3] = {1.0f, 1.0f, 1.0f};
// The field of view never closes completely, whatever the zoom.
constexpr float kMinFieldOfView = 0.0017453292f;

} // namespace camera_instance

CCameraObject::CCameraObject(const jxgl::S_FLOAT_VECTOR4& eye, const jxgl::S_FLOAT_VECTOR4& target, float fieldOfView,
                             bool orthographic)
    : CEmptyObject(&eye.x, camera_instance::kIdentityRotation, camera_instance::kUnitScale),
      m_baseTarget(target),
      m_baseFieldOfView(fieldOfView) {
    m_camera.Setup(eye, target, *jxgl::CCamera::GetWorldUp(), 0.0f, fieldOfView, 0.1f, 1000.0f, 16.0f / 9.0f, 0.0f);
    if (orthographic) {
        m_camera.SetOrthographic(true);
        m_camera.Update(false, false);
    }
}

void CCameraObject::CommitChanges(CQuonSystem* /*system*/) { RecomputeDerived(); }

void CCameraObject::SetViewport(CQuonSystem* /*system*/, const SCameraViewport& viewport, float renderAspect) {
    m_viewport = viewport;
    const float aspect = renderAspect * (viewport.width / viewport.height);
    // A viewport of no height (or a broken render size) would give an infinite or NaN aspect,
    // which poisons every matrix built from it.
    if (std::isfinite(aspect) && aspect > 0.0f) {
        m_camera.m_aspect = aspect;
        m_camera.m_projectionDirty = true;
    }
}

void CCameraObject::OnLayoutApplied(CQuonSystem* /*system*/) {
    m_camera.Update(false, false);
    ++m_layoutApplications;
}

void CCameraObject::RecomputeDerived() {
    Vector4 eye;
    GetWorldPosition(&eye);
    const SCameraAdjustments& a = m_adjustments;
    jxgl::S_FLOAT_VECTOR4 target{m_baseTarget.x + a.targetOffset[0] + a.shake[0], m_baseTarget.y + a.targetOffset[1] + a.shake[1],
                           m_baseTarget.z + a.targetOffset[2], 1.0f};
    eye = {eye.x + a.eyeOffset[0], eye.y + a.eyeOffset[1], eye.z + a.eyeOffset[2], 1.0f};
    if (a.distance != 0.0f) {
        const float dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (length > 0.0f) {
            const float f = a.distance / length;
            eye = {eye.x + dx * f, eye.y + dy * f, eye.z + dz * f, 1.0f};
        }
    }
    float fieldOfView = (m_baseFieldOfView + a.fieldOfView) * (1.0f - a.zoom);
    if (!(fieldOfView > camera_instance::kMinFieldOfView)) fieldOfView = camera_instance::kMinFieldOfView;
    m_camera.m_eye = eye;
    m_camera.m_target = target;
    m_camera.m_roll = a.roll;
    m_camera.m_fieldOfView = fieldOfView;
    m_camera.Update(true, true);
}

} // namespace quon::impl_jxgl
