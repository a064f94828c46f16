#pragma once
// CUIListCtrlBase: every scrolling list of the menus. The layout has a fixed number of row
// slots, a cursor highlight and a scroll bar; the list shows a window of visibleRows rows
// over its item array. The base owns the items, the per-row highlight animations, cursor
// movement by pad (single steps with wrapping, auto-repeat, paging), the scroll bar and the
// cursor sounds; a subclass says how many row slots its layout has and draws one row.
//
//   list->CreateList(32, 5);                  // capacity 32 items, 5 visible rows
//   list->AppendItem(item);                   // or AppendUITextEntry
//   ... each frame: list->MoveCursor(kUIPadDown, kUIPadUp, 1, false, false);
//
// Invariants: 0 <= top <= max(0, count - visibleRows) after SetTop; the cursor lies in
// [top, top + visibleRows - 1] after SetCursor. Main thread only.

#include "game/ui/ui_screen_layout_base.h"

#include <vector>

/// One list entry.
struct SUIListItem {
    char text[512] = {};
    int32_t id = -1;
    uint8_t isNew = 0;
    uint8_t enabled = 1;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    int32_t state = -1;
    uint8_t selectable = 1;
};

/// The highlight animations of one visible row (-1 none).
struct SUIListRow {
    int32_t onAnim = -1;
    int32_t loopAnim = -1;
    int32_t offAnim = -1;
};

class CUIListCtrlBase : public CUIScreenLayoutBase {
public:
    /// False when either value is 0. Keeps an existing item array (and its capacity).
    virtual bool CreateList(uint32_t itemCapacity, uint32_t visibleRows);
    /// Draws every visible row slot.
    virtual void RefreshRows();
    /// Draws one row slot (`item` is the empty item for rows past the count).
    virtual void DrawRow(uint32_t row, const SUIListItem& item, bool highlighted) = 0;
    /// Row slots of the layout.
    virtual uint32_t GetRowCapacity() = 0;
    virtual void ClearItems(bool resetCursor);
    /// Only for an index below the count.
    virtual void SetCursor(int32_t index);
    virtual void ClearNewMark();
    /// One cursor move by pad; see the algorithm in ui_list_ctrl.cpp. True when it moved.
    virtual bool MoveCursor(uint32_t forwardMask, uint32_t backMask, int32_t steps, bool wrapOnRepeat,
                            bool noWrapOnPress);
    /// A page up or down (never wraps). True when it moved.
    virtual bool PageCursor(uint32_t forwardMask, uint32_t backMask);
    virtual int32_t ComputeTopForCursor();
    virtual void PlayCursorSound(bool moved);

    /// Appends a copy; nothing when the array is missing or full.
    bool AppendItem(const SUIListItem& item);
    void SetTop(int32_t index);
    int32_t FindItemById(int32_t id) const;
    int32_t CountItems(bool selectableOnly) const;
    void SetCursorVisible(bool visible);
    void RefreshRow(int32_t index, bool highlighted);
    /// From `from` one selectable item on in the direction (see ui_list_ctrl.cpp).
    int32_t NextSelectableIndex(int32_t from, bool forward, bool wrap) const;
    void SetupScrollBar(int32_t knob, int32_t rail, int32_t knobAnimation, int32_t railAnimation, int32_t defaultLength);
    void UpdateScrollBar();
    /// The id of the item under the cursor, -1 when none.
    int32_t GetCurrentItemId() const;

    void OnRelease() override { ReleaseList(); }
    void OnOpen(bool flag) override;
    void OnUpdate(float dt) override;
    void OnClosed() override { RefreshRow(cursor, false); }
    /// Open, no block animation playing and no network message posted (the fade and the
    /// input bit are not consulted).
    bool CanAcceptInput() override;
    void ReleaseList();

    uint32_t ItemCount() const { return static_cast<uint32_t>(items.size()); }

    std::vector<SUIListItem> items;
    uint32_t itemCapacity = 0;
    std::vector<SUIListRow> rows;
    bool hasArrays = false;
    int32_t cursor = 0;
    int32_t reserved = 0;
    int32_t top = 0;
    int32_t visibleRows = 0;
    uint8_t cursorShown = 0;
    int32_t blockAnimA = -1;
    int32_t blockAnimB = -1;
    int32_t knobPane = -1;
    int32_t railPane = -1;
    int32_t knobAnim = -1;
    int32_t railAnim = -1;
    int16_t railLength = -1;
    uint8_t vertical = 0;
    int32_t moveSound = 531;
    int32_t otherSound = 535;
};

/// The stand-alone scroll bar (factory id 60, layout 31).
class CUICommonListScrollBar : public CUIScreenLayoutBase {
public:
    static constexpr uint32_t kFactoryId = 60;
    static constexpr uint32_t kLayoutId = 31;
    enum EPane : int32_t { kPaneTop = 0, kPaneRail, kPaneCursor, kPaneCount };
    enum EAnimation : int32_t { kAnimCursorUp = 0, kAnimRailUp, kAnimCursorDown, kAnimRailDown, kAnimAllIn, kAnimAllOut, kAnimationCount };
    uint32_t GetLayoutId() override { return kLayoutId; }
    bool OnCreate() override { return true; }
    void OnRelease() override {}
    void OnOpen(bool flag) override;
    void OnClose(bool flag) override;
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override { (void)dt; }
    /// Places and sizes the bar for `visible` of `count` rows starting at `first`.
    void UpdateBar(const int32_t position[2], int32_t first, int32_t visible, int32_t count, float availableLength);
    int32_t placedX = 0;
    int32_t placedY = 0;
};
