#pragma once
// Display targets: the eight screen cameras of the screen-layout system. Each has a camera
// mode (0 perspective, 1 flat), a pixel size, the camera itself and the tracker the layout
// renderers read. Target 0 is the perspective screen camera, target 1 the flat screen of
// the heads-up display; the others start the same way and serve whoever asks by index.
//
//   SDisplayTarget* hud = jxgl::scl::GetDisplayTargetRecord(targets, 1);
//   jxgl::scl::SetDisplayTargetSize(*hud, {1920, 540});   // split screen

#include "engine/scl/math/layout_camera.h"

#include <cstdint>

namespace jxgl::scl {

/// Number of display targets of the system.
inline constexpr uint32_t kDisplayTargetCount = 8;

/// One display target.
struct SDisplayTarget {
    uint32_t mode = kLayoutCameraFlat;
    CCamera camera;
    CLayoutCameraTracker tracker;
    SLayoutSize size{1920, 1080};
};

/// Record `index` of the block of eight, or null above 7.
SDisplayTarget* GetDisplayTargetRecord(SDisplayTarget* block, uint32_t index);

/// Sets every record of the block to the default layout view, then flat at 1920 by 1080,
/// with its tracker bound to its camera.
void InitDisplayTargets(SDisplayTarget* block);

/// Reconfigures the camera for the record's mode and `size`, refreshes the tracker and
/// stores the size; false (nothing changed) for a size without area.
bool SetDisplayTargetSize(SDisplayTarget& target, SLayoutSize size);

/// Reconfigures the camera for `mode` and the stored size, refreshes the tracker and stores
/// the mode (a mode other than 0 and 1 is stored and leaves the camera as it was).
void SetDisplayTargetMode(SDisplayTarget& target, uint32_t mode);

/// The point of the layout plane (z = 0) that the camera of record `index` of `block` shows at
/// pixel (x, y), as a homogeneous point (divide by w). False for an index above 7 or a camera
/// whose view-projection cannot be inverted.
bool ScreenToLayoutPlane(SDisplayTarget* block, uint32_t index, float x, float y, S_FLOAT_VECTOR4* out);

} // namespace jxgl::scl
