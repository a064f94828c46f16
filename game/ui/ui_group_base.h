#pragma once
// CUIGroupBase: a UI object without a layout of its own that owns up to 64 child UI objects
// (made through the UI object cache) and carries the life cycle to them: a screen of the game
// is such a group of a background, a header, lists and windows that open, run and close
// together.
//
//   class CMyScreen : public CUIGroupBase {
//       bool OnCreate() override {
//           return AddChild(GetUIObjectCache()->CreateById(62, Manager()), true);
//       }
//       ...
//   };
//
// State changes go to the children first and then to the group (Close, SetInputEnabled,
// ResetState, SetVisible, SetPlayerSlot, SetPadOwner, Relayout); Open and Update do the group
// first. Children are given back through the cache in the reverse order of adding. UI thread
// only.

#include "game/ui/ui_base.h"

#include <cstdint>

class CUIGroupBase : public CUIBase {
public:
    static constexpr uint32_t kMaxChildren = 64;

    CUIGroupBase() = default;
    ~CUIGroupBase() override;

    /// Stores the manager and makes the child list; then the CUIBase steps and OnCreate.
    bool Init(CScreenLayoutManager* manager) override;
    /// OnRelease, then every child back to the cache, the last added first.
    void Release(bool flag) override;
    void Open(bool flag) override;
    void Close(bool flag) override;
    void Update(float dt) override;
    /// Every child is held by the cache and marked ready there (true without children).
    bool IsReady() override;
    void Relayout() override;
    /// Not while a child that opens with the group has input and is not open yet; then
    /// OnOpening.
    bool IsOpenFinished() override;
    /// Not while a child is neither idle nor closed; then OnClosing.
    bool IsCloseFinished() override;
    /// False while a child is opening or closing; else the CUIBase answer.
    bool CanAcceptInput() override;
    void SetPlayerSlot(uint8_t slot) override;
    void SetPadOwner(uint8_t pads) override;
    void ResetState() override;
    void SetInputEnabled(bool on) override;
    void SetVisible(bool on) override;

    /// False for a null child, a full or missing list or a child already in it.
    bool AddChild(CUIBase* child, bool openWithGroup);
    /// Gives the child back to the cache and forgets it; nothing when it is not a child.
    void RemoveChild(CUIBase* child);

    uint32_t ChildCount() const { return m_childCount; }
    CUIBase* Child(uint32_t i) const { return i < m_childCount ? m_children[i].object : nullptr; }
    CScreenLayoutManager* Manager() const { return m_manager; }

private:
    struct SChild {
        CUIBase* object = nullptr;
        uint8_t openWithGroup = 0;
    };
    /// The child is held by the cache and marked ready (without a cache: its own answer).
    static bool ChildReady(CUIBase* child);

    SChild* m_children = nullptr;
    uint32_t m_childCount = 0;
    CScreenLayoutManager* m_manager = nullptr;
};
