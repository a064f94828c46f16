// The eight display targets of the screen-layout system.

#include "engine/scl/math/display_target.h"

#include "engine/core/math/matrix_math.h"

#include <cmath>

namespace jxgl::scl {

namespace display_target_detail {

void Refresh(SDisplayTarget& target) {
    target.tracker.Attach(&target.camera);
    target.tracker.SetScreenSize(target.size.width, target.size.height);
    target.tracker.Capture(true);
}

} // namespace display_target_detail

SDisplayTarget* GetDisplayTargetRecord(SDisplayTarget* block, uint32_t index) {
    return block != nullptr && index < kDisplayTargetCount ? &block[index] : nullptr;
}

void InitDisplayTargets(SDisplayTarget* block) {
    if (block == nullptr) return;
    for (uint32_t i = 0; i < kDisplayTargetCount; ++i) {
        SDisplayTarget& target = block[i];
        SetUpDefaultLayoutCamera(target.camera);
        target.mode = kLayoutCameraFlat;
        target.size = {1920, 1080};
        SetUpLayoutCamera(target.camera, target.mode, target.size);
        display_target_detail::Refresh(target);
    }
}

bool SetDisplayTargetSize(SDisplayTarget& target, SLayoutSize size) {
    if (!SetUpLayoutCamera(target.camera, target.mode, size)) return false;
    target.size = size;
    display_target_detail::Refresh(target);
    return true;
}

void SetDisplayTargetMode(SDisplayTarget& target, uint32_t mode) {
    SetUpLayoutCamera(target.camera, mode, target.size);
    target.mode = mode;
    display_target_detail::Refresh(target);
}

bool ScreenToLayoutPlane(SDisplayTarget* block, uint32_t index, float x, float y, S_FLOAT_VECTOR4* out) {
    const SDisplayTarget* target = GetDisplayTargetRecord(block, index);
    if (target == nullptr) return false;
    const S_FLOAT_MATRIX44& vp = target->camera.m_viewProjection;
    const float w = static_cast<float>(target->size.width), h = static_cast<float>(target->size.height);
    if (w <= 0.0f || h <= 0.0f) return false;
    // The clip-space depth of the world origin fixes the plane; the pixel goes back through
    // the viewport and then through the inverse view-projection.
    const float z0 = vp.at(3, 2), w0 = vp.at(3, 3);
    const float ndc[4] = {(x * w0 - w / 2 * w0) / (w / 2), (y * w0 - h / 2 * w0) / (-h / 2), z0, w0};
    S_FLOAT_VECTOR4 determinant{};
    S_FLOAT_MATRIX44 inverse;
    InvertMatrix4x4Simd(&inverse, &determinant, &vp);
    if (!(std::fabs(determinant.x) > 0.0f)) return false;
    float p[4];
    for (int c = 0; c < 4; ++c) {
        p[c] = ndc[0] * inverse.at(0, c) + ndc[1] * inverse.at(1, c) + ndc[2] * inverse.at(2, c) + ndc[3] * inverse.at(3, c);
    }
    *out = {p[0], p[1], p[2], p[3]};
    return true;
}

} // namespace jxgl::scl
