// The home-castle screens (ui_home_castle.h).

#include "game/ui/castle/ui_home_castle.h"

void RegisterCastleScreens() {
    RegisterUIScreenMaker(CUIHomeCastleMenu::kId, []() -> CUIBase* { return new CUIHomeCastleMenu(); });
}
