// Data texts used as formats (ui_checked_format.h).

#include "game/ui/common/base/ui_checked_format.h"

#include "game/ui/layout/ui_text.h"

bool FormatExactTexts(char* out, uint32_t capacity, const char* format, const char* const* args, uint32_t count) {
    if (capacity > 0) out[0] = '\0';
    if (format == nullptr) return false;
    uint32_t texts = 0;
    for (const char* c = format; c[0] != '\0'; ++c) {
        if (c[0] != '%') continue;
        if (c[1] == 's') ++texts;
        if (c[1] != '\0') ++c;
    }
    // Every other conversion is refused by the text formatter itself.
    return texts == count && FormatTextArguments(out, capacity, format, args, count);
}
