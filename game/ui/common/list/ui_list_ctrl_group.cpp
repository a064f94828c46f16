// The list control with child row layouts (ui_list_ctrl_group.h).

#include "game/ui/common/list/ui_list_ctrl_group.h"

#include "game/ui/common/screen/ui_scripted_screen.h"
#include "game/ui/ui_manager.h"
#include "game/ui/ui_object_cache.h"

bool CUIListCtrlGroupBase::CreateRowLayouts() {
    const uint32_t count = GetRowCapacity() != 0 ? GetRowCapacity() : 1;
    if (!m_hasRowLayouts) {
        m_rowLayouts.clear();
        m_rowLayouts.reserve(count);
        m_rowCapacity = count;
        m_hasRowLayouts = true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (m_rowLayouts.size() >= m_rowCapacity) return true;  // the array never grows
        CUIBase* row = CreateRowLayout();
        if (row == nullptr) return false;
        m_rowLayouts.push_back(row);
    }
    return true;
}

void CUIListCtrlGroupBase::ReleaseRowLayouts() {
    for (auto it = m_rowLayouts.rbegin(); it != m_rowLayouts.rend(); ++it) ReleaseUIScreen(*it);
    m_rowLayouts.clear();
    ReleaseList();
    m_rowLayouts.shrink_to_fit();
    m_rowCapacity = 0;
    m_hasRowLayouts = false;
}

uint32_t CUIListCtrlGroupBase::ShownRowLayouts() {
    uint32_t shown = visibleRows > 0 ? static_cast<uint32_t>(visibleRows) : 0;
    const uint32_t capacity = GetRowCapacity();
    if (shown > capacity) shown = capacity;
    return shown < m_rowLayouts.size() ? shown : static_cast<uint32_t>(m_rowLayouts.size());
}

void CUIListCtrlGroupBase::OpenRowLayouts(bool flag) {
    const uint32_t shown = ShownRowLayouts();
    for (uint32_t i = 0; i < shown; ++i) m_rowLayouts[i]->Open(flag);
    CUIListCtrlBase::OnOpen(flag);
}

void CUIListCtrlGroupBase::UpdateRowLayouts(float dt) {
    CUIListCtrlBase::OnUpdate(dt);
    for (CUIBase* row : m_rowLayouts) row->Update(dt);
}

void CUIListCtrlGroupBase::CloseRowLayouts(bool flag) {
    for (CUIBase* row : m_rowLayouts) {
        if (!row->HasState(kUIStateClosed | kUIStateIdle)) row->Close(flag);
    }
}

bool CUIListCtrlGroupBase::AreRowLayoutsOpen() {
    const uint32_t shown = ShownRowLayouts();
    for (uint32_t i = 0; i < shown; ++i) {
        if (!m_rowLayouts[i]->HasState(kUIStateOpen)) return false;
    }
    return true;
}

bool CUIListCtrlGroupBase::AreRowLayoutsClosed() const {
    for (const CUIBase* row : m_rowLayouts) {
        if (!row->HasState(kUIStateClosed | kUIStateIdle)) return false;
    }
    return true;
}

bool CUIListCtrlGroupBase::IsReady() {
    const CUIManager* manager = GetUIManager();
    const CUIObjectCache* cache = manager != nullptr ? manager->objectCache : nullptr;
    if (m_rowLayouts.size() < m_rowCapacity) return false;
    for (CUIBase* row : m_rowLayouts) {
        if (cache != nullptr && cache->Contains(row)) {
            if (!cache->IsObjectReady(row)) return false;
        } else if (!row->IsReady()) {
            return false;
        }
    }
    return CUIListCtrlBase::IsReady();
}
