// The UI's text services (ui_text.h).

#include "game/ui/ui_text.h"

#include "engine/file/game/game_services.h"

bool IsAltTextLanguageCode(int32_t languageCode) {
    return languageCode >= 1 && languageCode <= 8 && languageCode != 6;
}

bool IsAltTextLanguage() { return IsAltTextLanguageCode(GameServices().language); }
