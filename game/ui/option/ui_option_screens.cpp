// The option screens (ui_option_screens.h).

#include "game/ui/option/ui_option_screens.h"

void RegisterOptionScreens() {
    RegisterUIScreenMaker(CUIOptionMenu::kId, []() -> CUIBase* { return new CUIOptionMenu(); });
    RegisterUIScreenMaker(CUISetupOption::kId, []() -> CUIBase* { return new CUISetupOption(); });
}
