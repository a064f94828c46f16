// The screen-layout UI object (ui_screen_layout_base.h).

#include "game/ui/ui_screen_layout_base.h"

#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/animation/layout_animation.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "engine/scl/model/pane/pane.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/layout/layout_registry.h"
#include "game/ui/layout/screen_layout_manager.h"

#include <algorithm>
#include <cmath>

using jxgl::scl::CLayoutAnimation;
using jxgl::scl::CPane;

void SUIAnimationIdList::RemoveAt(uint32_t i) {
    if (i >= count) return;
    for (uint32_t k = i + 1; k < count; ++k) ids[k - 1] = ids[k];
    --count;
}

void SUIAnimationIdList::RemoveAll(int32_t id) {
    uint32_t kept = 0;
    for (uint32_t k = 0; k < count; ++k) {
        if (ids[k] != id) ids[kept++] = ids[k];
    }
    count = kept;
}

CUIScreenLayoutBase::~CUIScreenLayoutBase() {
    if (m_instance != nullptr) ReleaseLayout(false);
}

bool CUIScreenLayoutBase::CreateLayoutInstance(CScreenLayoutManager* manager) {
    m_instance = new CUILayoutInstance(manager);
    (void)GetLayoutId();
    const uint32_t variant = GetLayoutVariant();
    const uint32_t id = GetLayoutId();
    if (id >= kLayoutIdCount || variant >= CScreenLayoutManager::kGroupCount) return false;
    m_instance->SetLayout(static_cast<int32_t>(id), variant);
    if (manager != nullptr) {
        const SLayoutManagerEntry* entry = manager->Entry(id);
        if ((entry->state & kLayoutEntryLoading) == 0 && entry->pool == nullptr) manager->LoadLayout(id);
    }
    m_attachmentCount = GetAttachedObjectCount();
    if (m_attachmentCount != 0) {
        m_attachments = static_cast<SUIAttachment*>(UIAllocate(uint64_t{m_attachmentCount} * sizeof(SUIAttachment)));
        if (m_attachments == nullptr) {
            m_attachmentCount = 0;
            return false;
        }
        for (uint32_t i = 0; i < m_attachmentCount; ++i) m_attachments[i] = SUIAttachment{};
    }
    return true;
}

bool CUIScreenLayoutBase::Init(CScreenLayoutManager* manager) {
    if (!CreateLayoutInstance(manager)) return false;
    return CUIBase::Init(manager);
}

void CUIScreenLayoutBase::Release(bool flag) {
    OnRelease();
    ReleaseLayout(flag);
}

void CUIScreenLayoutBase::Open(bool flag) {
    if (HasState(kUIStateOpening | kUIStateOpen)) return;
    CUIBase::Open(flag);
    m_transitionStarted = false;
    if (m_instance != nullptr) m_instance->StepOneFrame();
}

void CUIScreenLayoutBase::Close(bool flag) {
    if (HasState(kUIStateIdle | kUIStateClosing | kUIStateClosed)) return;
    m_transitionStarted = false;
    CUIBase::Close(flag);
}

void CUIScreenLayoutBase::Update(float dt) {
    CUIBase::Update(dt);
    if (IsActive()) {
        if (m_instance != nullptr) m_instance->timeStep = dt;
        for (uint32_t i = 0; i < m_watchedIds.count;) {
            const int32_t id = m_watchedIds.ids[i];
            CLayoutAnimation* player = m_instance != nullptr && id >= 0
                                           ? m_instance->FindAnimation(static_cast<uint32_t>(id))
                                           : nullptr;
            if (player != nullptr && (player->state & CLayoutAnimation::kFinished) != 0) {
                OnAnimationEnd(id);
                m_watchedIds.RemoveAt(i);
            } else {
                ++i;
            }
        }
        for (uint32_t i = 0; i < m_attachmentCount; ++i) {
            SUIAttachment& attachment = m_attachments[i];
            if (attachment.object == nullptr) continue;
            CPane* pane = attachment.pane >= 0 ? ResolvePane(static_cast<uint32_t>(attachment.pane)) : nullptr;
            if (pane != nullptr) {
                int32_t rect[4] = {};
                pane->GetScreenRect(rect);
                attachment.object->SetPlacementXY(rect[0], rect[1]);
            }
            attachment.object->SetInputEnabled(pane != nullptr && pane->IsVisibleInHierarchy());
        }
    }
    UpdateVisibility();
}

void CUIScreenLayoutBase::UpdateVisibility() {
    if (m_instance != nullptr) m_instance->visible = HasState(kUIStateVisible) && IsActive() ? 1 : 0;
}

bool CUIScreenLayoutBase::IsReady() {
    if (m_bound) return true;
    if (m_instance == nullptr) return false;
    const int32_t extraPanes = GetExtraPaneCount();
    const uint32_t extraTextures = GetExtraTextureSlotCount();
    const int32_t id = m_instance->LayoutId();
    bool result = false;
    if (m_instance->IsBound() || id < 0 || id >= static_cast<int32_t>(kLayoutIdCount)) {
        result = true;
    } else {
        CScreenLayoutManager* manager = m_instance->Manager();
        const SLayoutManagerEntry* entry = manager != nullptr ? manager->Entry(static_cast<uint32_t>(id)) : nullptr;
        if (entry != nullptr && entry->pool != nullptr) {
            m_instance->Bind(extraTextures, static_cast<uint32_t>(std::max(extraPanes, 0)));
            result = true;
        } else if (entry == nullptr || (entry->state & kLayoutEntryLoading) == 0) {
            m_instance->SetErrorBits(kLayoutErrorNotLoaded);
        }
    }
    if (result) BindLayout();
    if (jxgl::scl::CLayout* layout = m_instance->Layout()) {
        for (CPane::ListNode* node = layout->Panes().First(); node != layout->Panes().Sentinel(); node = node->next) {
            if (node->payload != nullptr) node->payload->UpdateWorldTransform(nullptr, false);
        }
    }
    return result;
}

bool CUIScreenLayoutBase::BindLayout() {
    if (m_bound) return true;
    if (m_instance == nullptr) return false;
    const int32_t extraPanes = GetExtraPaneCount();
    if (!m_instance->Bind(GetExtraTextureSlotCount(), static_cast<uint32_t>(std::max(extraPanes, 0)))) return false;
    if (m_paneCache == nullptr) {
        jxgl::scl::CLayout* layout = m_instance->Layout();
        const uint32_t count = std::max({layout != nullptr ? layout->PaneCount() : 0u,
                                         m_instance->RegistryPaneCount(), 1u});
        m_paneCache = static_cast<SUIPanePlacement*>(UIAllocate(uint64_t{count} * sizeof(SUIPanePlacement)));
        if (m_paneCache == nullptr) return false;
        m_paneCacheCount = count;
        for (uint32_t i = 0; i < count; ++i) {
            SUIPanePlacement& record = m_paneCache[i];
            record = SUIPanePlacement{};
            CPane* pane = i < m_instance->RegistryPaneCount() ? m_instance->GetPane(i) : nullptr;
            if (pane == nullptr || pane->LocalMatrix() == nullptr) continue;
            const jxgl::S_FLOAT_VECTOR4& t = pane->LocalMatrix()->r[3];
            record.position[0] = t.x, record.position[1] = t.y, record.position[2] = t.z, record.position[3] = 1.0f;
            std::copy(pane->rotation, pane->rotation + 4, record.rotation);
        }
    }
    if (m_extraPaneCache == nullptr && extraPanes > 0) {
        m_extraPaneCache = static_cast<SUIPanePlacement*>(UIAllocate(uint64_t(extraPanes) * sizeof(SUIPanePlacement)));
        if (m_extraPaneCache == nullptr) return false;
    }
    // The registry's defaults go in once, however often a refused preparation makes the
    // binding run again.
    const int32_t id = m_instance->LayoutId();
    if (!m_defaultsAppended && id >= 0 && id < static_cast<int32_t>(kLayoutIdCount)) {
        const int32_t* defaults = GetLayoutRegistryEntry(static_cast<uint32_t>(id)).defaultAnimations;
        if (defaults[0] >= 0) m_openingIds.Append(defaults[0]);
        if (defaults[1] >= 0) m_loopingIds.Append(defaults[1]);
        if (defaults[2] >= 0) m_closingIds.Append(defaults[2]);
        m_defaultsAppended = true;
    }
    if (!PrepareExtraPanes()) return false;
    m_bound = true;
    return true;
}

void CUIScreenLayoutBase::StopList(const SUIAnimationIdList& list) {
    for (uint32_t i = 0; i < list.count; ++i) {
        if (list.ids[i] >= 0) StopAnimation(list.ids[i]);
    }
}

void CUIScreenLayoutBase::StopAnimation(int32_t id) {
    if (m_instance == nullptr) return;
    if (id >= 0) m_instance->StopAnimation(static_cast<uint32_t>(id));
    m_watchedIds.RemoveAll(id);
}

void CUIScreenLayoutBase::SetOpened() {
    StopList(m_openingIds);
    StopList(m_closingIds);
    if (m_instance != nullptr) {
        for (uint32_t i = 0; i < m_loopingIds.count; ++i) {
            const int32_t id = m_loopingIds.ids[i];
            if (id < 0) continue;
            m_instance->SetAnimationNormalizedTime(static_cast<uint32_t>(id), 0.0f, false);
            m_instance->PlayAnimation(static_cast<uint32_t>(id), 1, true);
        }
    }
    m_transitionStarted = false;
    CUIBase::SetOpened();
}

void CUIScreenLayoutBase::SetClosed() {
    StopList(m_openingIds);
    StopList(m_loopingIds);
    StopList(m_closingIds);
    m_transitionStarted = false;
    CUIBase::SetClosed();
}

bool CUIScreenLayoutBase::TransitionFinished(SUIAnimationIdList& played, bool inputWasOn) {
    if (m_transitionStarted) {
        // An id of -1 names no animation: it is skipped, never waited for.
        for (uint32_t i = 0; i < played.count; ++i) {
            const int32_t id = played.ids[i];
            if (id < 0 || m_instance == nullptr) continue;
            const CLayoutAnimation* player = m_instance->FindAnimation(static_cast<uint32_t>(id));
            if (player != nullptr && player->IsPlaying()) return false;
        }
        return true;
    }
    for (uint32_t i = 0; i < played.count && m_instance != nullptr; ++i) {
        const int32_t id = played.ids[i];
        if (id < 0) continue;
        const auto animation = static_cast<uint32_t>(id);
        if (inputWasOn) {
            m_instance->SetAnimationNormalizedTime(animation, 0.0f, false);
            m_instance->PlayAnimation(animation, 0, true);
            m_watchedIds.Append(id);
        } else {
            m_instance->SetAnimationNormalizedTime(animation, 1.0f, true);
        }
    }
    m_transitionStarted = true;
    return false;
}

bool CUIScreenLayoutBase::IsOpenFinished() {
    if (!OnOpening()) return false;
    const bool inputWasOn = HasState(kUIStateInput);
    if (!m_transitionStarted) {
        StopList(m_loopingIds);
        StopList(m_closingIds);
        if (!inputWasOn) {
            // Snapping to the last frame runs with input and animation on for the moment.
            m_state |= kUIStateInput;
            if (m_instance != nullptr) m_instance->active = 1;
            TransitionFinished(m_openingIds, false);
            m_state &= ~kUIStateInput;
            if (m_instance != nullptr) m_instance->active = 0;
            return false;
        }
    }
    return TransitionFinished(m_openingIds, inputWasOn);
}

bool CUIScreenLayoutBase::IsCloseFinished() {
    if (!OnClosing()) return false;
    const bool inputWasOn = HasState(kUIStateInput);
    m_state |= kUIStateInput;
    if (m_instance != nullptr) m_instance->active = 1;
    if (!m_transitionStarted) {
        StopList(m_openingIds);
        StopList(m_loopingIds);
    }
    return TransitionFinished(m_closingIds, inputWasOn);
}

bool CUIScreenLayoutBase::CanShare() {
    if (m_instance == nullptr || m_instance->Manager() == nullptr) return false;
    const int32_t id = m_instance->LayoutId();
    if (id < 0) return false;
    const SLayoutManagerEntry* entry = m_instance->Manager()->Entry(static_cast<uint32_t>(id));
    return entry != nullptr && (entry->pool == nullptr || entry->usedCount >= entry->poolSize);
}

void CUIScreenLayoutBase::ResetState() {
    CUIBase::ResetState();
    if (m_instance != nullptr) m_instance->active = 0;
}

void CUIScreenLayoutBase::SetInputEnabled(bool on) {
    CUIBase::SetInputEnabled(on);
    if (m_instance != nullptr) m_instance->active = on ? 1 : 0;
}

void CUIScreenLayoutBase::ReleaseLayout(bool flag) {
    (void)flag;
    if (m_instance != nullptr && m_instance->Layout() != nullptr && m_paneCache != nullptr) {
        const uint32_t count = std::min(m_paneCacheCount, m_instance->RegistryPaneCount());
        for (uint32_t i = 0; i < count; ++i) {
            CPane* pane = m_instance->GetPane(i);
            if (pane == nullptr) continue;
            const SUIPanePlacement& record = m_paneCache[i];
            pane->SetTranslation(record.position[0], record.position[1], record.position[2]);
            pane->SetRotation(record.rotation[0], record.rotation[1], record.rotation[2]);
            pane->rotation[3] = record.rotation[3];
        }
    }
    UIFree(m_extraPaneCache);
    m_extraPaneCache = nullptr;
    UIFree(m_paneCache);
    m_paneCache = nullptr;
    m_paneCacheCount = 0;
    UIFree(m_attachments);
    m_attachments = nullptr;
    m_attachmentCount = 0;
    if (m_instance != nullptr) {
        m_instance->Unbind();
        delete m_instance;
        m_instance = nullptr;
    }
    m_bound = false;
}

CPane* CUIScreenLayoutBase::ResolvePane(uint32_t n) const {
    return m_instance != nullptr && m_instance->Layout() != nullptr ? m_instance->GetPane(n) : nullptr;
}

const SUIPanePlacement* CUIScreenLayoutBase::GetPaneCache(uint32_t n) const {
    if (m_paneCache == nullptr || m_instance == nullptr) return nullptr;
    const uint32_t registryCount = m_instance->RegistryPaneCount();
    if (n < registryCount) return &m_paneCache[n];
    const uint32_t extra = n - registryCount;
    const int32_t extraCount = const_cast<CUIScreenLayoutBase*>(this)->GetExtraPaneCount();
    if (m_extraPaneCache != nullptr && extra < static_cast<uint32_t>(std::max(extraCount, 0))) {
        return &m_extraPaneCache[extra];
    }
    return nullptr;
}

void CUIScreenLayoutBase::MovePaneBy(uint32_t n, int32_t dx, int32_t dy) {
    const SUIPanePlacement* record = GetPaneCache(n);
    if (record != nullptr) MovePaneByWithDepth(n, dx, dy, record->position[2]);
}

void CUIScreenLayoutBase::MovePaneByWithDepth(uint32_t n, int32_t dx, int32_t dy, float z) {
    const SUIPanePlacement* record = GetPaneCache(n);
    CPane* pane = ResolvePane(n);
    if (record == nullptr || pane == nullptr) return;
    pane->SetTranslation(record->position[0] + static_cast<float>(dx), record->position[1] - static_cast<float>(dy), z);
}

void CUIScreenLayoutBase::RotatePaneFromRest(uint32_t n, const float delta[4]) {
    const SUIPanePlacement* record = GetPaneCache(n);
    CPane* pane = ResolvePane(n);
    if (record == nullptr || pane == nullptr) return;
    pane->SetRotation(record->rotation[0] + delta[0], record->rotation[1] + delta[1], record->rotation[2] + delta[2]);
    pane->rotation[3] = record->rotation[3] + delta[3];
}

void CUIScreenLayoutBase::SetPaneWorldPosition(uint32_t n, const float position[3], bool fromScreen) {
    CPane* pane = ResolvePane(n);
    if (pane == nullptr || pane->LocalMatrix() == nullptr) return;
    if (fromScreen && pane->Parent() != nullptr && pane->WorldMatrix() != nullptr) {
        pane->UpdateWorldTransform(nullptr, false);
        const jxgl::S_FLOAT_VECTOR4& world = pane->WorldMatrix()->r[3];
        const jxgl::S_FLOAT_VECTOR4& local = pane->LocalMatrix()->r[3];
        pane->SetTranslation(std::trunc(position[0] - world.x) + local.x, std::trunc(position[1] - world.y) + local.y,
                             local.z);
        return;
    }
    pane->SetTranslation(position[0], position[1], position[2]);
}

void CUIScreenLayoutBase::GetPanePosition(uint32_t n, float out[4]) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    CPane* pane = ResolvePane(n);
    if (pane == nullptr || pane->LocalMatrix() == nullptr) return;
    const jxgl::S_FLOAT_VECTOR4& t = pane->LocalMatrix()->r[3];
    out[0] = t.x, out[1] = t.y, out[2] = t.z;
}

void CUIScreenLayoutBase::GetPaneRect(uint32_t n, int32_t out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0;
    CPane* pane = ResolvePane(n);
    if (pane == nullptr || pane->LocalMatrix() == nullptr) return;
    const jxgl::S_FLOAT_VECTOR4* t = &pane->LocalMatrix()->r[3];
    if (pane->Parent() != nullptr && pane->WorldMatrix() != nullptr) {
        pane->UpdateWorldTransform(nullptr, false);
        t = &pane->WorldMatrix()->r[3];
    }
    out[0] = static_cast<int32_t>(t->x);
    out[1] = static_cast<int32_t>(t->y);
    out[2] = pane->width;
    out[3] = pane->height;
}

void CUIScreenLayoutBase::SetPaneScale(uint32_t n, float sx, float sy) {
    if (CPane* pane = ResolvePane(n)) pane->SetScale(sx, sy);
}

void CUIScreenLayoutBase::SetPaneSize(uint32_t n, int16_t width, int16_t height) {
    if (CPane* pane = ResolvePane(n)) {
        pane->width = width;
        pane->height = height;
    }
}

bool CUIScreenLayoutBase::SetPaneTextScaled(uint32_t n, const char* text, uint8_t tagFlag, float scale) {
    if (m_instance == nullptr) return false;
    return m_instance->SetPaneText(n, text, tagFlag, false, scale, -1, -1, false, 1);
}

void CUIScreenLayoutBase::SetTextPaneHeight(uint32_t n, int32_t height) {
    jxgl::scl::SPaneTextData* text = jxgl::scl::PaneTextSettings(ResolvePane(n));
    if (text == nullptr) return;
    text->SetFitMode(jxgl::scl::kTextFitToBox);
    if (height != 0) ResolvePane(n)->height = static_cast<int16_t>(height);
}

void CUIScreenLayoutBase::SetPaneCorners(uint32_t n, const float corners[8]) {
    CPane* pane = ResolvePane(n);
    if (pane == nullptr || corners == nullptr) return;
    for (int32_t c = 0; c < 4; ++c) pane->SetCornerPoint(c, corners[2 * c], corners[2 * c + 1]);
}

void CUIScreenLayoutBase::GetPaneCorners(uint32_t n, float out[8]) {
    for (int32_t i = 0; i < 8; ++i) out[i] = 0.0f;
    CPane* pane = ResolvePane(n);
    if (pane == nullptr) return;
    for (int32_t c = 0; c < 4; ++c) {
        const jxgl::scl::SVector2 point = pane->GetCornerPoint(c);
        out[2 * c] = point.x;
        out[2 * c + 1] = point.y;
    }
}

bool CUIScreenLayoutBase::AttachObject(uint32_t slot, CUIBase* object, int32_t pane) {
    if (slot >= m_attachmentCount) return false;
    m_attachments[slot].object = object;
    m_attachments[slot].pane = pane;
    return true;
}
