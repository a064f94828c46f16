// The battle HUD screens (ui_hud_screens.h).

#include "game/ui/hud/ui_hud_screens.h"

void RegisterHudScreens() {
    RegisterUIScreenMaker(CUIBattleHudMain::kId, []() -> CUIBase* { return new CUIBattleHudMain(); });
    RegisterUIScreenMaker(CUIBattleHudPause::kId, []() -> CUIBase* { return new CUIBattleHudPause(); });
    RegisterUIScreenMaker(CUIBattleHudResult::kId, []() -> CUIBase* { return new CUIBattleHudResult(); });
}
