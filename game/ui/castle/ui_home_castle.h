#pragma once
// The home-castle screens in the form the game flow needs today: each opens, takes the decide or cancel
// button and closes with its result; their own screens grow here.

#include "game/ui/common/screen/ui_scripted_screen.h"

/// The home-castle hub (UI object 275).
class CUIHomeCastleMenu : public CUIScriptedScreen {
public:
    static constexpr uint32_t kId = 275;
    CUIHomeCastleMenu() : CUIScriptedScreen(kId, 2, 3) {}
};

/// Registers the makers of these screens.
void RegisterCastleScreens();
