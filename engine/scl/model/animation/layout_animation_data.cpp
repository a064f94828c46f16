// Animation definitions: targets, frame events, name and their shared fixed block.

#include "engine/scl/model/animation/layout_animation_data.h"

#include "engine/scl/base/layout_fixed_storage.h"
#include "engine/scl/model/animation/pane_group.h"

#include <new>

namespace jxgl::scl {

CLayoutAnimationData::~CLayoutAnimationData() {
    ReleaseStorage();
    m_name.BindAllocator(nullptr);
    m_targets.BindAllocator(nullptr);
    m_events.BindAllocator(nullptr);
}

void CLayoutAnimationData::OnFinalRelease() { DestroyCarved(this, m_memory, m_memoryMode); }

const char* CLayoutAnimationData::Name() const { return ArrayText(m_name); }

void CLayoutAnimationData::SetName(const char* text) {
    SetArrayName(m_name, text, !Growable(), &m_nameLength);
}

void CLayoutAnimationData::Reserve(CAllocatorHandle* handle, uint32_t targets, uint32_t events) {
    if (Growable()) {
        if (!m_name.Allocator()) m_name.BindAllocator(handle);
        if (!m_targets.Allocator()) m_targets.BindAllocator(handle);
        if (!m_events.Allocator()) m_events.BindAllocator(handle);
        m_targets.Reserve(targets);
        m_events.Reserve(events);
        return;
    }
    // Fixed storage is sized once.
    const uint64_t size = uint64_t{targets} * sizeof(CPaneGroup*) + uint64_t{events} * sizeof(SLayoutFrameEvent) +
                          (kMaxFixedName + 1);
    void* block = m_block.Take(handle, size);
    if (!block) return;
    CFixedBlockCarver carver(block);
    carver.Take(m_targets, targets);
    carver.Take(m_events, events);
    carver.Take(m_name, kMaxFixedName + 1);
}

bool CLayoutAnimationData::AddTarget(CPaneGroup* group) {
    if (!group || !m_targets.Push(group)) return false;
    group->IncrementRefCount();
    return true;
}

void CLayoutAnimationData::Reset() {
    flags |= 0xFFF;
    startFrame = 0;
    endFrame = 0;
    firstSubElement = 0;
    lastSubElement = 9999;
    animationCode = 1;
    if (!m_memory) return;
    for (uint32_t i = 0; i < m_targets.Count(); ++i) {
        CPaneGroup* target = m_targets[i];
        m_targets[i] = nullptr;
        if (target) target->Release();
    }
    m_targets.ClearCount();
    m_name.ClearCount();
    m_nameLength = 0;
    m_events.ClearCount();
}

void CLayoutAnimationData::ReleaseStorage() {
    Reset();
    if (m_memory) {
        m_name.ReleaseStorage();
        m_targets.ReleaseStorage();
        m_events.ReleaseStorage();
        m_block.Free();
    }
    m_layout = nullptr;
    flags |= kGrowableFlag;
}

CLayoutAnimationData* CreateAnimationData(SLayoutMemory* memory, CLayout* layout, bool growable) {
    if (!memory) return nullptr;
    void* place = memory->AllocateAligned(sizeof(CLayoutAnimationData), 16, kLayoutTag);
    if (!place) return nullptr;
    auto* data = new (place) CLayoutAnimationData();
    data->channelWord |= 0x7F;
    data->ReleaseStorage();
    data->m_memory = memory;
    data->m_memoryMode = memory->Mode();
    if (!growable) data->flags &= ~CLayoutAnimationData::kGrowableFlag;
    data->m_layout = layout;
    data->IncrementRefCount();
    return data;
}

} // namespace jxgl::scl
