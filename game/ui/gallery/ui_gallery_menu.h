#pragma once
// The gallery screens in the form the game flow needs today: each opens, takes the decide or cancel
// button and closes with its result; their own screens grow here.

#include "game/ui/common/screen/ui_scripted_screen.h"

/// The gallery menu (UI object 346).
class CUIGalleryMenu : public CUIScriptedScreen {
public:
    static constexpr uint32_t kId = 346;
    CUIGalleryMenu() : CUIScriptedScreen(kId, 2, 3) {}
};

/// Registers the makers of these screens.
void RegisterGalleryScreens();
