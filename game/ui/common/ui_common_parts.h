#pragma once
// The smaller common parts in the form the start-up and the title need today: the key guide
// (a main and a second line with their text ids), the tutorial window (one page per pending
// tutorial, closed by decide), the network message window (a message window whose posted
// message blocks every other UI object's input), the connecting and saving indicators and
// the opening-animation group. Each is a full UI object of its common-parts slot; their
// layouts gain panes and animations as their screens grow.

#include "game/ui/common/ui_msg_win.h"

/// A common part that only shows and hides (connecting indicator, opening-animation group).
class CUICommonSimplePart : public TUILayoutObject<CUIBase> {
public:
    CUICommonSimplePart() : TUILayoutObject(1, 1) {}
    bool OnCreate() override { return true; }
    void OnRelease() override {}
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override { (void)dt; }
};

/// The key guide (factory id 66).
class CUICommonKeyGuide : public CUICommonSimplePart {
public:
    int32_t mainTextId = -1;
    int32_t subTextId = -1;
    int32_t subPlatformTextId = -1;
    uint8_t mainShown = 0;
    uint8_t subShown = 0;
    uint8_t mainVisible = 1;  ///< the main line's text and window panes (message windows hide them)
};

/// The saving indicator (factory id 68): word string row 293 or 294 in "text_saving".
class CUICommonSaving : public CUICommonSimplePart {
public:
    int32_t textRow = -1;
};

/// The tutorial window (factory id 57): one tutorial at a time, closed by the decide button.
class CUITutorial : public CUICommonSimplePart {
public:
    /// Sets the window up for `tutorial` (0..149); false for another id.
    bool Setup(int32_t tutorial);
    void OnUpdateOpen(float dt) override;
    int32_t tutorial = -1;
};

/// The network message window (factory id 104, the message window's layout in layer 6).
class CUINetworkMessageWin : public CUIMsgWinLayoutBase {
public:
    CUINetworkMessageWin() : CUIMsgWinLayoutBase(1, 1) {}
    bool OnCreate() override { return true; }
    void OnRelease() override {}
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override {
        (void)dt;
        HandleInput();
    }
};
