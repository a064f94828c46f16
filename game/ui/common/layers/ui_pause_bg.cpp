// The pause background (ui_pause_bg.h).

#include "game/ui/common/layers/ui_pause_bg.h"

#include "game/ui/common/base/ui_layout_anim.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/ui_manager.h"

namespace ui_pause_bg {
void RequestPicture(bool load) {
    CUIManager* manager = GetUIManager();
    if (manager == nullptr) return;
    if (load) {
        manager->layoutResources.RequestLoad(CUIPauseBG::kPictureLayout, CUIPauseBG::kLayoutId);
    } else {
        manager->layoutResources.RequestRelease(CUIPauseBG::kPictureLayout, CUIPauseBG::kLayoutId, false);
    }
}
} // namespace ui_pause_bg

bool CUIPauseBG::OnCreate() {
    m_openingIds.Append(0);
    m_openingIds.Append(3);
    m_closingIds.Append(2);
    m_closingIds.Append(5);
    return true;
}

void CUIPauseBG::OnRelease() {
    if (m_pictureRequested) ui_pause_bg::RequestPicture(false);
    m_pictureRequested = false;
    pictureBound = 0;
}

void CUIPauseBG::OnOpen(bool flag) {
    (void)flag;
    // One request per opening: a second Open before the close does not count twice.
    if (!m_pictureRequested) ui_pause_bg::RequestPicture(true);
    m_pictureRequested = true;
    pictureBound = 0;
    CUILayoutInstance* instance = GetInstance();
    if (instance == nullptr) return;
    if (!IsAnimationPlaying(instance, kAnimLoop)) PlayAnimationFromStart(instance, kAnimLoop, 1);
    if (instance->FindAnimation(kAnimLoop) != nullptr) instance->SetAnimationNormalizedTime(kAnimLoop, savedLoopPosition, true);
}

void CUIPauseBG::OnUpdate(float dt) {
    (void)dt;
    if (pictureBound != 0 || GetInstance() == nullptr) return;
    if (BindLayoutTextureToPane(GetInstance(), kPanePicture, kPictureLayout, 0)) pictureBound = 1;
}

void CUIPauseBG::OnClosed() {
    savedLoopPosition = GetAnimationNormalizedTime(GetInstance(), kAnimLoop);
    if (m_pictureRequested) ui_pause_bg::RequestPicture(false);
    m_pictureRequested = false;
    pictureBound = 0;
}
