#pragma once
// The player cameras as the application drives them: the camera instance of a held camera
// record, its reset to the base view, the viewport a screen layout gives a player, and the
// view frustum of a player's camera.
//
//   if (auto* camera = PlayerCameraOf(system, record)) camera->SetLayoutHash(hash);
//   ResetCameraObject(system, record);                       // thirteen values to 0, rebuilt
//   SCameraViewport vp = LayoutViewport(views->players[0].viewport, 0);
//   BuildPlayerFrustum(views->players[0].camera, &frustum);

#include "engine/physics/geometry/frustum.h"
#include "engine/scene/camera/camera_instance.h"

#include <cstdint>

namespace quon {
class CQuonSystem;
struct CObjectRecord;
}

/// Pixels of the layout the view manager's viewport integers are given in.
inline constexpr float kLayoutWidth = 1920.0f;
inline constexpr float kLayoutHeight = 1080.0f;
/// Flags of the player frustums (the depth start plane at z = 0).
inline constexpr uint32_t kPlayerFrustumMode = 2;

/// The camera instance of `record`: null for no record, no instance, a type that is not a
/// camera, or an instance that is not a camera object.
quon::impl_jxgl::CCameraObject* PlayerCameraOf(quon::CQuonSystem* system, quon::CObjectRecord* record);

/// Sets the thirteen adjustable values of the camera of `record` to 0 (its layout hash among
/// them), recomputes the camera and tells it the layout took effect. False when `record` is
/// not a camera object.
bool ResetCameraObject(quon::CQuonSystem* system, quon::CObjectRecord* record);

/// The viewport record of the four viewport integers (width, height, left, top in layout
/// pixels): {left / 1920, top / 1080, width / 1920, height / 1080}, then `extra`.
quon::impl_jxgl::SCameraViewport LayoutViewport(const int32_t viewport[4], uint64_t extra);

/// The frustum of `camera`'s view-projection matrix, with its depth planes swapped when the
/// camera's mode word has bit 1.
void BuildPlayerFrustum(const quon::impl_jxgl::CQUONCamera& camera, jxgl::Frustum* frustum);
