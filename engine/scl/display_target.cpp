// The eight display targets of the screen-layout system.

#include "engine/scl/display_target.h"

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

} // namespace jxgl::scl
