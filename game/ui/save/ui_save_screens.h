#pragma once
// The save selection screens in the form the game flow needs today: each opens, takes the decide or cancel
// button and closes with its result; their own screens grow here.

#include "game/ui/common/screen/ui_scripted_screen.h"

/// The save selection of the start-up (finished value 7 either way) (UI object 356).
class CUISaveStartupLoad : public CUIScriptedScreen {
public:
    static constexpr uint32_t kId = 356;
    CUISaveStartupLoad() : CUIScriptedScreen(kId, 7, 7) {}
};

/// Registers the makers of these screens.
void RegisterSaveScreens();
