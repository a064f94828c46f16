#pragma once
// CUIListCtrlGroupBase: a list control whose visible rows are separate child layouts, one
// per row slot. The row layouts are made through the UI object factory when the list is
// created, opened with it (as many as rows are visible), stepped after the list's own update,
// closed with it, and given back to the UI object cache (last first) when it is released.
// The list opens only once its shown rows are open, closes once every row is closed, and is
// ready only once every row layout is ready. Rows are given back only by the list's release.
//
//   class CMyRows : public CUIListCtrlGroupBase {
//       CUIBase* CreateRowLayout() override { return CreateUIScreenById(kRowId); }
//       uint32_t GetRowCapacity() override { return 6; }
//       bool OnCreate() override { return CreateRowLayouts(); }
//       ...
//   };
//
// Main thread only.

#include "game/ui/common/list/ui_list_ctrl.h"

#include <vector>

class CUIListCtrlGroupBase : public CUIListCtrlBase {
public:
    using CUIListCtrlBase::CUIListCtrlBase;

    /// Makes one row's child layout; null when it cannot be made.
    virtual CUIBase* CreateRowLayout() = 0;

    /// Makes GetRowCapacity() row layouts (1 for a capacity of 0) into the row array; false at
    /// the first that cannot be made (those made so far are kept for ReleaseRowLayouts).
    bool CreateRowLayouts();
    /// Gives every row layout back (last first), releases the list's arrays, frees the row array.
    void ReleaseRowLayouts();
    /// Opens the row layouts of the visible rows, then the list's own opening.
    void OpenRowLayouts(bool flag);
    /// The list's own update, then every row layout's.
    void UpdateRowLayouts(float dt);
    /// Closes every row layout that is neither closed nor idle.
    void CloseRowLayouts(bool flag);
    /// Whether the row layouts of the visible rows are all open (true for none).
    bool AreRowLayoutsOpen();
    /// Whether every row layout is closed or idle.
    bool AreRowLayoutsClosed() const;

    /// Row layout `row`, or null.
    CUIBase* RowLayout(uint32_t row) const { return row < m_rowLayouts.size() ? m_rowLayouts[row] : nullptr; }
    uint32_t RowLayoutCount() const { return static_cast<uint32_t>(m_rowLayouts.size()); }

    /// False while a row layout is missing or not ready (in the UI object cache when it holds
    /// the row, else by the row's own answer); then the list's own readiness.
    bool IsReady() override;
    void OnRelease() override { ReleaseRowLayouts(); }
    void OnOpen(bool flag) override { OpenRowLayouts(flag); }
    void OnUpdate(float dt) override { UpdateRowLayouts(dt); }
    void OnClose(bool flag) override { CloseRowLayouts(flag); }
    bool OnOpening() override { return AreRowLayoutsOpen(); }
    bool OnClosing() override { return AreRowLayoutsClosed(); }

private:
    /// Rows that open with the list: min(visibleRows, GetRowCapacity()), within the array.
    uint32_t ShownRowLayouts();

    std::vector<CUIBase*> m_rowLayouts;
    uint32_t m_rowCapacity = 0;
    bool m_hasRowLayouts = false;
};
