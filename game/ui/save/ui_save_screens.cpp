// The save selection screens (ui_save_screens.h).

#include "game/ui/save/ui_save_screens.h"

void RegisterSaveScreens() {
    RegisterUIScreenMaker(CUISaveStartupLoad::kId, []() -> CUIBase* { return new CUISaveStartupLoad(); });
}
