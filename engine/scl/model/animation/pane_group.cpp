// Pane groups: members, name and their shared fixed block.

#include "engine/scl/model/animation/pane_group.h"

#include "engine/scl/base/layout_fixed_storage.h"
#include "engine/scl/model/pane/pane.h"

#include <new>

namespace jxgl::scl {

CPaneGroup::~CPaneGroup() {
    ReleaseMembers();
    m_name.BindAllocator(nullptr);
    m_members.BindAllocator(nullptr);
}

void CPaneGroup::OnFinalRelease() { DestroyCarved(this, m_memory, m_memoryMode); }

const char* CPaneGroup::Name() const { return ArrayText(m_name); }

void CPaneGroup::SetName(const char* text) {
    SetArrayName(m_name, text, m_growable == 0, &m_nameLength);
}

void CPaneGroup::ReserveMembers(CAllocatorHandle* handle, uint32_t count) {
    if (m_growable) {
        if (!m_name.Allocator()) m_name.BindAllocator(handle);
        if (!m_members.Allocator()) m_members.BindAllocator(handle);
        m_members.Reserve(count);
        return;
    }
    // Fixed storage is sized once.
    void* block = m_block.Take(handle, uint64_t{count} * sizeof(CPane*) + (kMaxFixedName + 1));
    if (!block) return;
    CFixedBlockCarver carver(block);
    carver.Take(m_members, count);
    carver.Take(m_name, kMaxFixedName + 1);
}

bool CPaneGroup::AddMember(CPane* pane) {
    if (!pane) return false;
    for (uint32_t i = 0; i < m_members.Count(); ++i) {
        if (m_members[i] == pane) return true;
    }
    if (!m_members.Push(pane)) return false;
    pane->IncrementRefCount();
    return true;
}

void CPaneGroup::ReleaseMembers() {
    if (m_memory) {
        for (uint32_t i = 0; i < m_members.Count(); ++i) {
            CPane* member = m_members[i];
            m_members[i] = nullptr;
            if (member) member->Release();
        }
        m_members.ClearCount();
        m_members.ReleaseStorage();
        m_name.ReleaseStorage();
        m_block.Free();
    }
    m_layout = nullptr;
    m_groupIndex = -1;
    m_growable = 1;
    m_nameLength = 0;
}

CPaneGroup* CreatePaneGroup(SLayoutMemory* memory, CLayout* layout, bool growable) {
    if (!memory) return nullptr;
    void* place = memory->AllocateAligned(sizeof(CPaneGroup), 16, kLayoutTag);
    if (!place) return nullptr;
    auto* group = new (place) CPaneGroup();
    group->ReleaseMembers();
    group->m_memory = memory;
    group->m_memoryMode = memory->Mode();
    group->m_layout = layout;
    group->m_growable = growable ? 1 : 0;
    group->IncrementRefCount();
    return group;
}

uint64_t GetPaneGroupSize() { return sizeof(CPaneGroup); }

} // namespace jxgl::scl
