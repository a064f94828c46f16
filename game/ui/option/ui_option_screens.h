#pragma once
// The option screens in the form the game flow needs today: each opens, takes the decide or cancel
// button and closes with its result; their own screens grow here.

#include "game/ui/common/screen/ui_scripted_screen.h"

/// The option menu (UI object 301).
class CUIOptionMenu : public CUIScriptedScreen {
public:
    static constexpr uint32_t kId = 301;
    CUIOptionMenu() : CUIScriptedScreen(kId, 2, 3) {}
};

/// The first-start setup options (UI object 353).
class CUISetupOption : public CUIScriptedScreen {
public:
    static constexpr uint32_t kId = 353;
    CUISetupOption() : CUIScriptedScreen(kId, 2, 3) {}
};

/// Registers the makers of these screens.
void RegisterOptionScreens();
