// A layout's animations by id and its per-frame update: animation steps, pane transforms,
// derived state and the depth order.

#include "engine/scl/model/layout/layout.h"

#include "engine/scl/model/animation/layout_animation.h"
#include "engine/scl/model/animation/layout_animation_data.h"
#include "engine/scl/model/pane/pane.h"

#include <cmath>
#include <cstring>

namespace jxgl::scl {

CLayoutAnimationData* CLayout::FindAnimationData(const char* name) const {
    if (!name) return nullptr;
    for (uint32_t i = 0; i < m_animationData.Count(); ++i) {
        CLayoutAnimationData* data = m_animationData[i];
        if (data && std::strcmp(data->Name(), name) == 0) return data;
    }
    return nullptr;
}

CLayoutAnimation* CLayout::CreateAnimation(const char* name) {
    CLayoutAnimationData* data = FindAnimationData(name);
    if (!data) return nullptr;
    SLayoutAnimationFactory factory;
    factory.Init(&m_memory, m_allocator);
    CLayoutAnimation* animation = factory.CreateAnimationInstance(data);
    factory.Release();
    if (!animation) return nullptr;
    if (!m_animations.Push(animation)) {
        animation->Release();
        return nullptr;
    }
    animation->IncrementRefCount();  // the caller's; the array keeps the first
    return animation;
}

uint32_t CLayout::RemoveAnimations(CLayoutAnimation* const* players, uint32_t count) {
    uint32_t found = 0;
    for (uint32_t p = 0; p < count; ++p) {
        if (players[p] == nullptr) continue;
        const auto end = static_cast<int64_t>(m_animations.Count()) - found;
        for (int64_t i = 0; i < end; ++i) {
            if (m_animations[i] != players[p]) continue;
            for (int64_t k = i; k + 1 < static_cast<int64_t>(m_animations.Count()); ++k) m_animations.Swap(k, k + 1);
            ++found;
            break;
        }
    }
    for (uint32_t i = 0; i < found; ++i) m_animations.Pop()->Release();
    return found;
}

void CLayout::PlayLayoutAnimation(uint32_t id, int32_t mode, bool rewind) {
    if (CLayoutAnimation* animation = Animation(id)) animation->Play(mode, rewind);
}

void CLayout::PlayWithSpeed(uint32_t id, int32_t mode, float speed, bool rewind) {
    if (CLayoutAnimation* animation = Animation(id)) animation->PlayWithSpeed(mode, speed, rewind);
}

void CLayout::StopLayoutAnimation(uint32_t id) {
    if (CLayoutAnimation* animation = Animation(id)) animation->Stop();
}

void CLayout::SetLayoutAnimationFrame(uint32_t id, float frame, bool clamp) {
    if (CLayoutAnimation* animation = Animation(id)) animation->SetFrame(frame, clamp);
}

bool CLayout::IsAnimationPlaying(uint32_t id) const {
    const CLayoutAnimation* animation = Animation(id);
    return animation && animation->IsPlaying();
}

bool CLayout::IsAnimationFrameEnd(uint32_t id) const {
    const CLayoutAnimation* animation = Animation(id);
    return animation && animation->IsFrameEnd();
}

void CLayout::AdvanceLayoutAnimations(float dt) {
    for (uint32_t i = 0; i < m_animations.Count(); ++i) {
        if (CLayoutAnimation* animation = m_animations[i]) {
            animation->Apply();
            animation->Step(dt);
        }
    }
    SetLayoutFrameEventHook(nullptr, nullptr);
}

void CLayout::UpdateLayoutPaneTransforms(const float* eye, float dt) {
    for (CPane::ListNode* node = m_panes.First(); node != m_panes.Sentinel(); node = node->next) {
        CPane* pane = node->payload;
        if (!pane || pane->Parent()) continue;
        pane->UpdateSubtree(nullptr, true);
        pane->UpdateTreeDerived(eye, dt);
    }
    if (m_flags & kSortByDepth) SortPanesByDepth();
}

void CLayout::SortPanesByDepth() {
    m_panes.StableSort([](const CPane* a, const CPane* b) {
        // a goes first only when it is deeper by more than the tolerance.
        return a && b && a->depth - b->depth > kLayoutTolerance;
    });
}

void CLayout::ApplyFrameToAllPanes(float frame) {
    const SAnimationEnableMask all;
    for (CPane::ListNode* node = m_panes.First(); node != m_panes.Sentinel(); node = node->next) {
        if (node->payload) node->payload->ApplyAnimationBindings(frame, all);
    }
}

} // namespace jxgl::scl
