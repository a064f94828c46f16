#pragma once
// CUIScriptedScreen: the form a screen has until its own screen is built: it opens, takes the
// decide or cancel button and closes with result 2 (decided) or 3 (cancelled) in its step
// word, or with the values its subclass gives. It has no layout of its own yet. Screens of
// this form are made by id through the screen makers (RegisterUIScreenMaker /
// CreateUIScreenById).
//
//   CUIBase* castle = CreateUIScreenById(275);   // null for an id without a maker
//   castle->Open(false);  ... castle->Update(dt);  castle->GetStepWord() == 2

#include "game/ui/ui_base.h"

class CUIScriptedScreen : public CUIBase {
public:
    CUIScriptedScreen(uint32_t id, uint32_t decidedResult = 2, uint32_t cancelledResult = 3)
        : m_id(id), m_decidedResult(decidedResult), m_cancelledResult(cancelledResult) {}
    bool OnCreate() override { return true; }
    void OnRelease() override {}
    void OnUpdate(float dt) override { (void)dt; }
    /// Decide closes with the decided result, cancel with the cancelled one.
    void OnUpdateOpen(float dt) override;
    uint32_t Id() const { return m_id; }

private:
    uint32_t m_id;
    uint32_t m_decidedResult;
    uint32_t m_cancelledResult;
};

using UIScreenMaker = CUIBase* (*)();
/// Registers the maker of UI object `id` (1..368), also as its UI object factory class; a
/// later registration replaces it.
void RegisterUIScreenMaker(uint32_t id, UIScreenMaker maker);
/// Makes and Inits UI object `id`: through the UI object cache once the UI manager has one,
/// else directly; null without a maker or when Init fails (nothing kept).
CUIBase* CreateUIScreenById(uint32_t id);
/// Gives back an object made by CreateUIScreenById (to the cache when it holds it, else
/// released and freed; null: nothing).
void ReleaseUIScreen(CUIBase* object);
