// Text measuring (text_measure.h).

#include "engine/scl/font/text_measure.h"

#include <algorithm>

namespace jxgl::scl {

namespace text_measure {

bool IsNoLineStart(const STextLayoutSettings& settings, char16_t c) {
    for (uint32_t i = 0; i < settings.noLineStartCount; ++i) {
        if (settings.noLineStart != nullptr && settings.noLineStart[i] == c) return true;
    }
    return false;
}

/// The running state of one layout.
struct SLines {
    uint32_t count = 1;
    float width = 0.0f;      ///< of the current line
    float widest = 0.0f;
    float sinceSpace = 0.0f; ///< width after the last space of the current line
    bool hasSpace = false;

    void Break(float kept) {
        widest = std::max(widest, width - kept);
        ++count;
        width = kept;
        sinceSpace = kept;
        hasSpace = false;
    }
};

} // namespace text_measure

float TextCharacterAdvance(char16_t c) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6);
    return wide ? kTextCellSize : kTextCellSize * 0.5f;
}

bool MeasureLayoutText(const char16_t* text, uint32_t length, const STextLayoutSettings& settings,
                       STextLayoutResult* result) {
    if (result == nullptr) return false;
    *result = {};
    if (text == nullptr) return true;
    uint32_t end = 0;
    while (end < length && text[end] != 0) ++end;
    if (end == 0) return true;

    const bool wraps = settings.boxWidth > 0 && settings.lineMode != kTextLineNoWrap;
    const float box = float(settings.boxWidth);
    text_measure::SLines lines;
    for (uint32_t i = 0; i < end; ++i) {
        const char16_t c = text[i];
        if (c == u'\n') {
            lines.Break(0.0f);
            continue;
        }
        float advance = 0.0f;
        if (c == u'^') {
            // A control sequence: two code characters, then an optional "~argument~".
            const char16_t a = i + 1 < end ? text[i + 1] : 0, b = i + 2 < end ? text[i + 2] : 0;
            i = std::min(i + 2, end - 1);
            if (i + 1 < end && text[i + 1] == u'~') {
                ++i;
                while (i + 1 < end && text[i + 1] != u'~') ++i;
                if (i + 1 < end) ++i;
            }
            if (a != u'0' || (b != u'7' && b != u'8')) continue;
            advance = kTextCellSize * settings.scaleX + float(settings.letterSpacing);
        } else {
            advance = TextCharacterAdvance(c) * settings.scaleX + float(settings.letterSpacing);
        }
        const bool space = c == u' ';
        if (wraps && lines.width > 0.0f && lines.width + advance > box && !text_measure::IsNoLineStart(settings, c)) {
            if (space) {
                lines.Break(0.0f);  // the space at the break is not drawn
                continue;
            }
            if (settings.lineMode == kTextLineKeepWords && lines.hasSpace && lines.sinceSpace + advance <= box) {
                lines.Break(lines.sinceSpace);
            } else {
                lines.Break(0.0f);
            }
        }
        lines.width += advance;
        if (space) {
            lines.hasSpace = true;
            lines.sinceSpace = 0.0f;
        } else {
            lines.sinceSpace += advance;
        }
    }
    lines.widest = std::max(lines.widest, lines.width);
    result->lineCount = lines.count;
    result->width = lines.widest;
    const float cell = kTextCellSize * settings.scaleY;
    result->height = float(lines.count) * cell + float(lines.count - 1) * float(settings.lineSpacing);
    return true;
}

} // namespace jxgl::scl
