// Transition functor registry and runner (shift_func.h).

#include "game/flow/shift_func.h"

CShiftFuncMap::~CShiftFuncMap() {
    DestroyAll();
    GetAppHeap(0).Free(m_entries);
}

bool CShiftFuncMap::Init(uint32_t capacity) {
    DestroyAll();
    GetAppHeap(0).Free(m_entries);
    m_entries = static_cast<SEntry*>(
        GetAppHeap(0).AllocateZeroed(sizeof(SEntry) * capacity, SAllocTag{kGameRequester, 0, nullptr}));
    m_capacity = m_entries != nullptr ? capacity : 0;
    return m_entries != nullptr;
}

bool CShiftFuncMap::Register(uint32_t key, IShiftFunc* functor) {
    if (functor == nullptr) return false;
    if (m_count >= m_capacity || Find(key) != nullptr) {
        delete functor;
        return false;
    }
    m_entries[m_count++] = SEntry{key, functor};
    return true;
}

IShiftFunc* CShiftFuncMap::Find(uint32_t key) const {
    for (uint32_t i = 0; i < m_count; ++i) {
        if (m_entries[i].key == key) return m_entries[i].functor;
    }
    return nullptr;
}

void CShiftFuncMap::DestroyAll() {
    for (uint32_t i = 0; i < m_count; ++i) delete m_entries[i].functor;
    m_count = 0;
}

void RunStepChange(const CShiftFuncMap& map, uint32_t& previous, uint32_t& current, bool& suppressed,
                   IGameState* owner) {
    if (!suppressed && current != previous) {
        if (IShiftFunc* functor = map.Find(MakeShiftKey(previous, current))) functor->Execute(owner);
        previous = current;
    }
    suppressed = false;
}
