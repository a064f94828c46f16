// The smaller common parts (ui_common_parts.h).

#include "game/ui/common/ui_common_parts.h"

#include "game/ui/common/ui_common_services.h"
#include "game/ui/common/ui_pad.h"
#include "game/ui/layout/layout_instance.h"

bool CUICommonSimplePart::OnCreate() {
    if (m_lists[0] >= 0) m_openingIds.Append(m_lists[0]);
    if (m_lists[1] >= 0) m_loopingIds.Append(m_lists[1]);
    if (m_lists[2] >= 0) m_closingIds.Append(m_lists[2]);
    return true;
}

void CUIBackgroundFrameCapture::OnOpen(bool flag) {
    (void)flag;
    CUILayoutInstance* instance = GetInstance();
    if (instance == nullptr) return;
    for (uint32_t pane = 0; pane < instance->RegistryPaneCount(); ++pane) {
        instance->SetPaneAlpha(pane, 255);
        instance->SetPaneVertexColors(pane, 0xff808080u);
    }
}

bool CUINetworkMessageWin::CanAcceptInput() {
    if (IsCommonFadeCovering()) return false;
    return HasState(kUIStateOpen) && HasState(kUIStateInput);
}

bool CUITutorial::Setup(int32_t id) {
    if (id < 0 || id > 149) return false;
    tutorial = id;
    return true;
}

void CUITutorial::OnUpdateOpen(float dt) {
    (void)dt;
    if (!CanAcceptInput()) return;
    if (CPadAccessor(GetPadMask()).Pressed(UIPadInput().decide)) {
        Close(false);
        SetStepWord(2);
    }
}
