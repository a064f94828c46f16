// The gallery screens (ui_gallery_menu.h).

#include "game/ui/gallery/ui_gallery_menu.h"

void RegisterGalleryScreens() {
    RegisterUIScreenMaker(CUIGalleryMenu::kId, []() -> CUIBase* { return new CUIGalleryMenu(); });
}
