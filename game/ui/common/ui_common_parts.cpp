// The smaller common parts (ui_common_parts.h).

#include "game/ui/common/ui_common_parts.h"

#include "game/ui/common/ui_pad.h"

bool CUICommonSimplePart::OnCreate() {
    if (m_lists[0] >= 0) m_openingIds.Append(m_lists[0]);
    if (m_lists[1] >= 0) m_loopingIds.Append(m_lists[1]);
    if (m_lists[2] >= 0) m_closingIds.Append(m_lists[2]);
    return true;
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
