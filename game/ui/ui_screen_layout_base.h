#pragma once
// CUIScreenLayoutBase: the UI object that shows one screen layout. On top of the CUIBase life
// cycle it owns one layout instance, waits until the layout is loaded and binds it, plays
// the opening, looping and closing animations as the object opens, runs and closes, reports
// the end of watched animations, keeps the layout drawn only while the object is visible and
// active, remembers every pane's bind-time placement (panes move relative to it and go back
// to it at release) and keeps other UI objects pinned to panes.
//
//   class CMorale : public CUIScreenLayoutBase {
//       uint32_t GetLayoutId() override { return 28; }
//       bool OnCreate() override { m_openingIds.Append(0); return true; }
//       ...
//   };
//   object->Init(GetScreenLayoutManager());   // requests the layout's load
//   while (!object->IsReady()) {}             // the factory's cache polls this
//   object->Open(false);
//
// An id of -1 in a transition list is skipped. UI thread only.

#include "game/ui/ui_base.h"

#include <cstdint>

class CUILayoutInstance;
namespace jxgl::scl {
class CPane;
}

/// A fixed-capacity list of animation ids; an append to a full list is dropped.
struct SUIAnimationIdList {
    static constexpr uint32_t kMaxCapacity = 32;
    explicit SUIAnimationIdList(uint32_t listCapacity) : capacity(listCapacity) {}
    /// False (nothing changed) when full.
    bool Append(int32_t id) {
        if (count >= capacity) return false;
        ids[count++] = id;
        return true;
    }
    /// Removes entry i, moving the later ones up.
    void RemoveAt(uint32_t i);
    /// Removes every occurrence of id.
    void RemoveAll(int32_t id);
    void Clear() { count = 0; }

    int32_t ids[kMaxCapacity] = {};
    uint32_t count = 0;
    uint32_t capacity = 0;
};

/// A pane's bind-time placement: position (x, y, z, 1) and rotation in degrees.
struct SUIPanePlacement {
    float position[4] = {0, 0, 0, 1};
    float rotation[4] = {};
};

/// A UI object kept at a pane's screen position.
struct SUIAttachment {
    CUIBase* object = nullptr;
    int32_t pane = 0;
    uint8_t flags[2] = {0, 1};
};

class CUIScreenLayoutBase : public CUIBase {
public:
    CUIScreenLayoutBase() = default;
    ~CUIScreenLayoutBase() override;

    bool Init(CScreenLayoutManager* manager) override;
    void Release(bool flag) override;
    void Open(bool flag) override;
    void Close(bool flag) override;
    void Update(float dt) override;
    bool IsReady() override;
    void SetOpened() override;
    void SetClosed() override;
    bool IsOpenFinished() override;
    bool IsCloseFinished() override;
    bool CanShare() override;
    void ResetState() override;
    void SetInputEnabled(bool on) override;

    /// The instance is drawn exactly while the visible bit is set and the object is neither
    /// idle nor closed.
    virtual void UpdateVisibility();
    /// Adds the object's run-time panes; binding is retried while this answers false.
    virtual bool PrepareExtraPanes() { return true; }
    virtual uint32_t GetLayoutId() = 0;
    /// The draw and update group 0..9.
    virtual uint32_t GetLayoutVariant() { return 1; }
    /// A watched animation ended.
    virtual void OnAnimationEnd(int32_t id) { (void)id; }
    virtual uint32_t GetExtraTextureSlotCount() { return 0; }
    virtual int32_t GetExtraPaneCount() { return 0; }
    virtual uint32_t GetAttachedObjectCount() { return 0; }
    /// Puts the registry panes back to their bind-time placement, frees the caches and
    /// unbinds and destroys the instance.
    virtual void ReleaseLayout(bool flag);

    /// Makes the instance and requests the layout's load when nothing loads it yet.
    bool CreateLayoutInstance(CScreenLayoutManager* manager);
    /// Binds the instance and builds the placement caches; retried until it succeeds.
    bool BindLayout();
    /// Stops the animation and forgets every watch of it.
    void StopAnimation(int32_t id);

    // --- panes (each does nothing, or answers the neutral value, for a pane that does not
    // resolve) ------------------------------------------------------------------------------
    /// Registry pane n's record, then the extra records; null past them.
    const SUIPanePlacement* GetPaneCache(uint32_t n) const;
    /// To the bind-time position + (dx, -dy) keeping the bind-time z (dy > 0 moves down).
    void MovePaneBy(uint32_t n, int32_t dx, int32_t dy);
    void MovePaneByWithDepth(uint32_t n, int32_t dx, int32_t dy, float z);
    /// To the bind-time rotation + delta.
    void RotatePaneFromRest(uint32_t n, const float delta[4]);
    /// With fromScreen and a parent, the position is converted from screen to local.
    void SetPaneWorldPosition(uint32_t n, const float position[3], bool fromScreen);
    /// Local position with w = 1; (0, 0, 0, 1) when the pane does not resolve.
    void GetPanePosition(uint32_t n, float out[4]);
    /// x, y (world with a parent, else local; truncated), width, height.
    void GetPaneRect(uint32_t n, int32_t out[4]);
    /// Stores both scales when either differs by more than the layout tolerance.
    void SetPaneScale(uint32_t n, float sx, float sy);
    void SetPaneSize(uint32_t n, int16_t width, int16_t height);
    bool SetPaneTextScaled(uint32_t n, const char* text, uint8_t tagFlag, float scale);
    /// Turns on a text pane's fit flag (its text is fitted to the box) and sets its height
    /// (0: unchanged), keeping the width. Nothing for other panes.
    void SetTextPaneHeight(uint32_t n, int32_t height);
    /// The four corner points of pane n (top-left, top-right, bottom-left, bottom-right; x, y
    /// each); GetPaneCorners answers all 0 when the pane does not resolve.
    void SetPaneCorners(uint32_t n, const float corners[8]);
    void GetPaneCorners(uint32_t n, float out[8]);
    /// Pins `object` to pane n in attachment slot `slot`; false past the slots.
    bool AttachObject(uint32_t slot, CUIBase* object, int32_t pane);

    CUILayoutInstance* GetInstance() const { return m_instance; }
    bool IsBound() const { return m_bound; }
    const SUIAnimationIdList& WatchedIds() const { return m_watchedIds; }

protected:
    /// Starts the opening or closing animations, or checks whether they ended.
    bool TransitionFinished(SUIAnimationIdList& played, bool inputWasOn);
    void StopList(const SUIAnimationIdList& list);
    jxgl::scl::CPane* ResolvePane(uint32_t n) const;

    CUILayoutInstance* m_instance = nullptr;
    SUIPanePlacement* m_paneCache = nullptr;
    uint32_t m_paneCacheCount = 0;
    SUIPanePlacement* m_extraPaneCache = nullptr;
    SUIAttachment* m_attachments = nullptr;
    uint32_t m_attachmentCount = 0;
    bool m_bound = false;
    bool m_transitionStarted = false;
    bool m_defaultsAppended = false;
    SUIAnimationIdList m_openingIds{15};
    SUIAnimationIdList m_loopingIds{8};
    SUIAnimationIdList m_closingIds{15};
    SUIAnimationIdList m_watchedIds{32};
};
