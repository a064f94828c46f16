#pragma once
// TUILayoutObject: the screen-layout life cycle of the common UI parts over their
// SUILayoutView: opening starts the opening list (set to its end at once while input is
// off), the object is open once the subclass's OnOpening hook and every opening animation
// are done; open starts the looping list; closing runs the closing list the same way. The
// base may be CUIBase or a CUIBase subclass (the message windows derive from the message
// window gate). Animations advance in Update while the object is active.
//
//   class CMyPart : public TUILayoutObject<CUIBase> {
//   public:
//       CMyPart() : TUILayoutObject(kAnimationCount, kPaneCount) {}
//   };

#include "game/ui/common/ui_layout_view.h"
#include "game/ui/ui_base.h"

template <class TBase>
class TUILayoutObject : public TBase {
public:
    TUILayoutObject(uint32_t animations, uint32_t panes) : m_view(animations, panes) {}

    void Open(bool flag) override {
        if (!this->HasState(kUIStateOpening | kUIStateOpen)) m_started = 0;
        TBase::Open(flag);
    }
    void Close(bool flag) override {
        if (!this->HasState(kUIStateIdle | kUIStateClosing | kUIStateClosed)) m_started = 0;
        TBase::Close(flag);
    }
    void Update(float dt) override {
        TBase::Update(dt);
        if (this->IsActive()) m_view.Step(dt);
    }
    bool IsOpenFinished() override {
        if (!this->OnOpening()) return false;
        return RunList(m_openingIds, m_closingIds);
    }
    bool IsCloseFinished() override {
        if (!this->OnClosing()) return false;
        this->SetInputEnabled(true);
        return RunList(m_closingIds, m_openingIds);
    }
    void SetOpened() override {
        for (uint32_t i = 0; i < m_openingIds.count; ++i) m_view.Stop(m_openingIds.ids[i]);
        for (uint32_t i = 0; i < m_closingIds.count; ++i) m_view.Stop(m_closingIds.ids[i]);
        for (uint32_t i = 0; i < m_loopingIds.count; ++i) m_view.PlayLoop(m_loopingIds.ids[i]);
        m_started = 0;
        TBase::SetOpened();
    }
    void SetClosed() override {
        for (const SUIAnimationIdList* list : {&m_openingIds, &m_loopingIds, &m_closingIds}) {
            for (uint32_t i = 0; i < list->count; ++i) m_view.Stop(list->ids[i]);
        }
        m_started = 0;
        TBase::SetClosed();
    }

    SUILayoutView& View() { return m_view; }

protected:
    /// The first call starts `list` (stopping the looping list and `other`); later calls
    /// answer whether none of it still plays.
    bool RunList(const SUIAnimationIdList& list, const SUIAnimationIdList& other) {
        if (m_started == 0) {
            m_started = 1;
            for (uint32_t i = 0; i < m_loopingIds.count; ++i) m_view.Stop(m_loopingIds.ids[i]);
            for (uint32_t i = 0; i < other.count; ++i) m_view.Stop(other.ids[i]);
            const bool instant = !this->HasState(kUIStateInput);
            for (uint32_t i = 0; i < list.count; ++i) {
                if (instant) {
                    m_view.SetNormalizedTime(list.ids[i], 1.0f);
                } else {
                    m_view.PlayOnce(list.ids[i]);
                }
            }
        }
        for (uint32_t i = 0; i < list.count; ++i) {
            if (m_view.IsPlaying(list.ids[i])) return false;
        }
        return true;
    }

    SUILayoutView m_view;
    // The transition lists, as the screen-layout object keeps them.
    SUIAnimationIdList m_openingIds{15};
    SUIAnimationIdList m_loopingIds{8};
    SUIAnimationIdList m_closingIds{15};
    uint8_t m_started = 0;  ///< the current transition's list was started
};
