#pragma once
// The UI's text services: the language test that switches on the text rules of the western,
// Korean and simplified-Chinese texts.
//
//   if (IsAltTextLanguage()) ...     // smaller text, extra line-break rules, nine more layouts

#include <cstdint>

/// Whether a language code (0 Japanese .. 8 simplified Chinese) is an alternate-text
/// language: 1, 2, 3, 4, 5, 7 and 8.
bool IsAltTextLanguageCode(int32_t languageCode);
/// Whether the current language (the game services' language setting) is one.
bool IsAltTextLanguage();
