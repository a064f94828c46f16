#pragma once
// Text measuring: lays a UTF-16 text out in a box the way text panes show it and reports how
// many lines it takes and how wide and tall it is, without drawing anything.
//
//   STextLayoutSettings settings;
//   settings.boxWidth = 400;
//   settings.lineMode = kTextLineKeepWords;
//   STextLayoutResult result;
//   MeasureLayoutText(u"Hello world", 11, settings, &result);   // result.lineCount
//
// Glyph cells follow the 48-pixel em of the game's fonts: characters of the wide scripts
// (CJK, kana, Hangul, full-width forms) advance a whole cell, the others half a cell, each
// times the horizontal scale and followed by the letter spacing. A control sequence ("^",
// two code characters, an optional argument between two "~") takes no room, except the
// button icon codes "07" and "08", which draw one whole cell.

#include <cstdint>

namespace jxgl::scl {

/// Line modes of a text pane.
enum ETextLineMode : int8_t {
    kTextLineWrapAnywhere = 0,  ///< a line breaks before the character that does not fit
    kTextLineKeepWords = 1,     ///< a line breaks after the last space that fits
    kTextLineNoWrap = 2,        ///< only line feeds break lines
};

/// What a text is laid out with.
struct STextLayoutSettings {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int16_t letterSpacing = 0;  ///< pixels after each character
    int16_t lineSpacing = 0;    ///< pixels between lines
    int8_t lineMode = kTextLineWrapAnywhere;
    int32_t boxWidth = 0;       ///< 0 or less: lines never wrap
    const char16_t* noLineStart = nullptr;  ///< characters that may not begin a wrapped line
    uint32_t noLineStartCount = 0;
};

/// What a layout reports.
struct STextLayoutResult {
    uint32_t lineCount = 0;  ///< 0 for an empty text
    float width = 0.0f;      ///< the widest line
    float height = 0.0f;     ///< lines x cell height plus the spacings between them
};

/// The em of the fonts, in pixels.
inline constexpr float kTextCellSize = 48.0f;

/// Lays `length` units of `text` out (a terminator ends it early); false for a null result.
bool MeasureLayoutText(const char16_t* text, uint32_t length, const STextLayoutSettings& settings,
                       STextLayoutResult* result);
/// Advance of one character at scale 1: a whole cell for the wide scripts, else half a cell.
float TextCharacterAdvance(char16_t character);

} // namespace jxgl::scl
