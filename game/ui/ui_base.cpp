// The UI object base (ui_base.h).

#include "game/ui/ui_base.h"

#include "game/ui/ui_manager.h"

namespace ui_base {
uint8_t g_secondPlayerPadFlag = 0;
} // namespace ui_base

uint8_t& UISecondPlayerPadFlag() { return ui_base::g_secondPlayerPadFlag; }

bool CUIBase::Init(CScreenLayoutManager* manager) {
    (void)manager;
    m_state = kUIStateIdle | kUIStateVisible;
    SetInputEnabled(false);
    SetVisible(true);
    for (int32_t& value : m_placement) value = 0;
    return OnCreate();
}

void CUIBase::Release(bool flag) {
    (void)flag;
    OnRelease();
}

void CUIBase::Open(bool flag) {
    if (HasState(kUIStateOpening | kUIStateOpen)) return;
    SetInputEnabled(true);
    SetLifeCycle(kUIStateOpening);
    m_stepWord = 0;
    OnOpen(flag);
}

void CUIBase::Close(bool flag) {
    if (HasState(kUIStateIdle | kUIStateClosing | kUIStateClosed)) return;
    SetLifeCycle(kUIStateClosing);
    OnClose(flag);
}

void CUIBase::Update(float dt) {
    if (HasState(kUIStateIdle | kUIStateClosed)) return;
    if (HasState(kUIStateOpening)) {
        if (IsOpenFinished()) SetOpened();
    } else if (HasState(kUIStateClosing)) {
        if (IsCloseFinished()) SetClosed();
    } else {
        OnUpdateOpen(dt);
    }
    OnUpdate(dt);
}

void CUIBase::SetOpened() {
    SetLifeCycle(kUIStateOpen);
    OnOpened();
}

void CUIBase::SetClosed() {
    SetInputEnabled(false);
    SetLifeCycle(kUIStateClosed);
    OnClosed();
}

bool CUIBase::CanAcceptInput() {
    if (CUIManager* manager = GetUIManager()) {
        CUIBase* fade = manager->commonParts[CUIManager::kCommonFade];
        if (fade != nullptr && fade->IsActive() && fade->HasState(kUIStateInput)) return false;
        CUIBase* window = manager->commonParts[CUIManager::kCommonNetworkMessage];
        if (window != nullptr && window->IsMessagePosted()) return false;
    }
    return HasState(kUIStateOpen) && HasState(kUIStateInput);
}

void CUIBase::SetPlacement(const int32_t values[4]) {
    for (uint32_t i = 0; i < 4; ++i) m_placement[i] = values[i];
}

void CUIBase::SetPlacementXY(int32_t x, int32_t y) {
    const int32_t values[4] = {x, y, m_placement[2], m_placement[3]};
    SetPlacement(values);
}

void CUIBase::SetPlayerSlot(uint8_t slot) {
    m_playerSlot = slot;
    m_padOwnerMode = 0;
}

void CUIBase::SetPadOwner(uint8_t pads) {
    m_padOwner = pads;
    m_padOwnerMode = 1;
}

void CUIBase::ResetState() { SetLifeCycle(kUIStateIdle); }

void CUIBase::SetInputEnabled(bool on) { m_state = on ? (m_state | kUIStateInput) : (m_state & ~kUIStateInput); }

void CUIBase::SetVisible(bool on) { m_state = on ? (m_state | kUIStateVisible) : (m_state & ~kUIStateVisible); }

bool CUIBase::IsSecondSlotFlagged() const { return UISecondPlayerPadFlag() != 0 && m_playerSlot != 0; }

uint32_t CUIBase::GetPadMask() const {
    uint32_t mask = 1u << (IsSecondSlotFlagged() ? 1 : 0);
    if (m_padOwnerMode != 0) mask |= m_padOwner;
    return mask;
}
