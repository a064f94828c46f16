// UI groups (ui_group_base.h).

#include "game/ui/ui_group_base.h"

#include "game/ui/ui_object_cache.h"

namespace ui_group_base {

/// Gives a child back through the cache; a child the cache does not hold is destroyed here.
void ReleaseChild(CUIBase* child) {
    CUIObjectCache* cache = GetUIObjectCache();
    if (cache != nullptr && cache->Contains(child)) {
        cache->Release(child);
        return;
    }
    child->Release(false);
    delete child;
}

bool Settled(const CUIBase* child) { return child->HasState(kUIStateIdle | kUIStateClosed); }

} // namespace ui_group_base

CUIGroupBase::~CUIGroupBase() { UIFree(m_children); }

bool CUIGroupBase::ChildReady(CUIBase* child) {
    CUIObjectCache* cache = GetUIObjectCache();
    return cache != nullptr ? cache->IsObjectReady(child) : child->IsReady();
}

bool CUIGroupBase::Init(CScreenLayoutManager* manager) {
    m_manager = manager;
    m_children = static_cast<SChild*>(UIAllocate(kMaxChildren * sizeof(SChild)));
    if (m_children == nullptr) return false;
    m_childCount = 0;
    return CUIBase::Init(manager);
}

void CUIGroupBase::Release(bool flag) {
    (void)flag;
    OnRelease();
    if (m_children == nullptr) return;
    while (m_childCount > 0) {
        CUIBase* child = m_children[--m_childCount].object;
        if (child != nullptr) ui_group_base::ReleaseChild(child);
    }
    UIFree(m_children);
    m_children = nullptr;
}

void CUIGroupBase::Open(bool flag) {
    if (!HasState(kUIStateOpening | kUIStateOpen)) CUIBase::Open(flag);
    for (uint32_t i = 0; i < m_childCount; ++i) {
        if (m_children[i].openWithGroup != 0) m_children[i].object->Open(flag);
    }
}

void CUIGroupBase::Close(bool flag) {
    for (uint32_t i = 0; i < m_childCount; ++i) {
        CUIBase* child = m_children[i].object;
        if (!child->HasState(kUIStateIdle | kUIStateClosing | kUIStateClosed)) child->Close(flag);
    }
    CUIBase::Close(flag);
}

void CUIGroupBase::Update(float dt) {
    CUIBase::Update(dt);
    if (!IsActive()) return;
    for (uint32_t i = 0; i < m_childCount; ++i) {
        if (ChildReady(m_children[i].object)) m_children[i].object->Update(dt);
    }
}

bool CUIGroupBase::IsReady() {
    if (m_children == nullptr) return false;
    for (uint32_t i = 0; i < m_childCount; ++i) {
        if (!ChildReady(m_children[i].object)) return false;
    }
    return true;
}

void CUIGroupBase::Relayout() {
    if (HasState(kUIStateIdle | kUIStateClosed | kUIStateClosing)) return;
    for (uint32_t i = 0; i < m_childCount; ++i) {
        CUIBase* child = m_children[i].object;
        if (!child->HasState(kUIStateIdle | kUIStateClosed | kUIStateClosing)) child->Relayout();
    }
    OnRelayout();
}

bool CUIGroupBase::IsOpenFinished() {
    for (uint32_t i = 0; i < m_childCount; ++i) {
        const CUIBase* child = m_children[i].object;
        if (m_children[i].openWithGroup != 0 && child->HasState(kUIStateInput) && !child->HasState(kUIStateOpen)) {
            return false;
        }
    }
    return OnOpening();
}

bool CUIGroupBase::IsCloseFinished() {
    for (uint32_t i = 0; i < m_childCount; ++i) {
        if (!ui_group_base::Settled(m_children[i].object)) return false;
    }
    // A group with closing work of its own finishes when that work is done too.
    return OnClosing();
}

bool CUIGroupBase::CanAcceptInput() {
    for (uint32_t i = 0; i < m_childCount; ++i) {
        if (m_children[i].object->HasState(kUIStateOpening | kUIStateClosing)) return false;
    }
    return CUIBase::CanAcceptInput();
}

void CUIGroupBase::SetPlayerSlot(uint8_t slot) {
    for (uint32_t i = 0; i < m_childCount; ++i) m_children[i].object->SetPlayerSlot(slot);
    CUIBase::SetPlayerSlot(slot);
}

void CUIGroupBase::SetPadOwner(uint8_t pads) {
    for (uint32_t i = 0; i < m_childCount; ++i) m_children[i].object->SetPadOwner(pads);
    CUIBase::SetPadOwner(pads);
}

void CUIGroupBase::ResetState() {
    for (uint32_t i = 0; i < m_childCount; ++i) m_children[i].object->ResetState();
    CUIBase::ResetState();
}

void CUIGroupBase::SetInputEnabled(bool on) {
    for (uint32_t i = 0; i < m_childCount; ++i) {
        CUIBase* child = m_children[i].object;
        if (!on || !ui_group_base::Settled(child)) child->SetInputEnabled(on);
    }
    CUIBase::SetInputEnabled(on);
}

void CUIGroupBase::SetVisible(bool on) {
    for (uint32_t i = 0; i < m_childCount; ++i) m_children[i].object->SetVisible(on);
    CUIBase::SetVisible(on);
}

bool CUIGroupBase::AddChild(CUIBase* child, bool openWithGroup) {
    if (child == nullptr || m_children == nullptr || m_childCount >= kMaxChildren) return false;
    for (uint32_t i = 0; i < m_childCount; ++i) {
        if (m_children[i].object == child) return false;
    }
    m_children[m_childCount++] = SChild{child, static_cast<uint8_t>(openWithGroup ? 1 : 0)};
    return true;
}

void CUIGroupBase::RemoveChild(CUIBase* child) {
    for (uint32_t i = 0; i < m_childCount; ++i) {
        if (m_children[i].object != child) continue;
        ui_group_base::ReleaseChild(child);
        for (uint32_t k = i + 1; k < m_childCount; ++k) m_children[k - 1] = m_children[k];
        --m_childCount;
        return;
    }
}
