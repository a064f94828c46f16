// The player cameras as the application drives them (see player_cameras.h).

#include "app/application/player_cameras.h"

#include "engine/core/object/object_record.h"

quon::impl_jxgl::CCameraObject* PlayerCameraOf(quon::CQuonSystem* system, quon::CObjectRecord* record) {
    return dynamic_cast<quon::impl_jxgl::CCameraObject*>(quon::GetCameraObject(record, system));
}

bool ResetCameraObject(quon::CQuonSystem* system, quon::CObjectRecord* record) {
    quon::impl_jxgl::CCameraObject* camera = PlayerCameraOf(system, record);
    if (camera == nullptr) return false;
    camera->ResetAdjustments();
    camera->RecomputeDerived();
    camera->OnLayoutApplied(system);
    return true;
}

quon::impl_jxgl::SCameraViewport LayoutViewport(const int32_t viewport[4], uint64_t extra) {
    quon::impl_jxgl::SCameraViewport out;
    out.x = static_cast<float>(viewport[2]) / kLayoutWidth;
    out.y = static_cast<float>(viewport[3]) / kLayoutHeight;
    out.width = static_cast<float>(viewport[0]) / kLayoutWidth;
    out.height = static_cast<float>(viewport[1]) / kLayoutHeight;
    out.extra = extra;
    return out;
}

void BuildPlayerFrustum(const quon::impl_jxgl::CQUONCamera& camera, jxgl::Frustum* frustum) {
    const bool swapDepthPlanes = (camera.m_modeFlags & jxgl::CCamera::kSwapNearFar) != 0;
    jxgl::FrustumSetFromMatrix(frustum, &camera.m_viewProjection, swapDepthPlanes, kPlayerFrustumMode);
}
