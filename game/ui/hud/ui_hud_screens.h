#pragma once
// The battle HUD screens in the form the game flow needs today: each opens, takes the decide or cancel
// button and closes with its result; their own screens grow here.

#include "game/ui/common/screen/ui_scripted_screen.h"

/// The battle HUD's main group (UI object 255).
class CUIBattleHudMain : public CUIScriptedScreen {
public:
    static constexpr uint32_t kId = 255;
    CUIBattleHudMain() : CUIScriptedScreen(kId, 2, 3) {}
};

/// The battle HUD's pause group (UI object 349).
class CUIBattleHudPause : public CUIScriptedScreen {
public:
    static constexpr uint32_t kId = 349;
    CUIBattleHudPause() : CUIScriptedScreen(kId, 2, 3) {}
};

/// The battle HUD's result group (UI object 263).
class CUIBattleHudResult : public CUIScriptedScreen {
public:
    static constexpr uint32_t kId = 263;
    CUIBattleHudResult() : CUIScriptedScreen(kId, 2, 3) {}
};

/// Registers the makers of these screens.
void RegisterHudScreens();
