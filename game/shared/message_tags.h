#pragma once
// Message text tags: game texts (UTF-8, from the data tables) carry bracketed tags that are
// filled in from parameter lists, adjusted for mission templates, picked apart for selection
// values and turned into the control sequences of the screen-layout text markup
// ("^" + two-character control, and "~argument~" for controls that take one).
//
//   char a[1024], b[1024];
//   ToFullWidth(a, text, true, false, language);
//   ConvertColourTags(b, a);                       // "[r]..[/]" -> "^01~r~..^02"
//   ConvertCodeTags(a, b);
//   ConvertMarkTags(b, a);
//   ConvertAtTags(a, b);                           // the pane text is "^00" + a
//
// Every routine reads its source as UTF-8 characters and never past the source's
// terminator, even inside a tag or a truncated sequence; outputs are buffers of 1024 bytes
// (1023 bytes and the terminator at most), and a source longer than 1024 bytes is refused.

#include <cstddef>
#include <cstdint>

/// Bytes of every text buffer of these routines.
inline constexpr size_t kMessageBufferSize = 1024;
/// The colour letters; colour n is letter n.
inline constexpr char kColourLetters[] = "kbroygawcfdpim";

/// One element of a parameter list.
struct SMessageParam {
    int32_t tagType = 0;   ///< 0..20: the row of the tag-name table
    int32_t value = -1;    ///< 0 or more: GetTagValueText; negative: the inline text
    int32_t unused = 0;
    int32_t colour = -1;   ///< 0..13 wraps the text in that colour
    char text[512] = {};
};

/// A parameter list.
struct SMessageParamList {
    const SMessageParam* params = nullptr;
    uint64_t count = 0;
};

/// Whether the language writes with an alphabet: every code but 0, 6, 7 and 8.
bool IsAlphabetLanguage(int32_t languageCode);

/// Fills each parameter tag ("[" digit ":" name "]") of `source` into `out`: the name's
/// tag type (row of table 155), the digit-th parameter of that type, its text (coloured when
/// it has a colour). False for an unknown name, a missing parameter, an empty text, an
/// unclosed tag or an output that would reach 1024 bytes; `out` holds what was written.
bool ExpandMessageParamTags(char* out, const char* source, const SMessageParamList& list, int32_t languageCode);
/// The text of a tag value by type (see message_tags.cpp); "" outside a type's range,
/// "Dummy" for unknown types. Valid until the next call.
const char* GetTagValueText(int32_t tagType, int32_t value, int32_t languageCode);
/// Mission templates: each "[v" placeholder takes the colour of the parameter before it
/// (values[p] 0: "b", 1: "r", else "y"); "#i" becomes "%s". In place.
void ApplyValueColourTags(char* text, const int32_t values[6]);
/// Copies `source` (at most 511 bytes) into `out` without its select tags ("[s" digit "]"),
/// storing tag i's digit 0..4 into values[i] for i below `valueCount`.
void ExtractSelectTags(char* out, const char* source, int32_t* values, size_t valueCount);
/// Colour tags to control 01 ("[r" ... "]") and the end tag "[/]" to control 02.
bool ConvertColourTags(char* out, const char* source);
/// "[*]" to control 04, "[#n]" and "[#b]" to control 03.
bool ConvertMarkTags(char* out, const char* source);
/// "[@...]" to control 06 (without its "@"), "[`...]" to control 05 (content dropped).
bool ConvertAtTags(char* out, const char* source);
/// "[$xxxx]" (exactly four bytes) to control 07; stray bytes become U+3000. False for an
/// unclosed "[$" tag.
bool ConvertCodeTags(char* out, const char* source);
/// Half-width to full-width characters outside tags: with `force`, or with `convert` in a
/// language without an alphabet. In an alphabet language only digits change.
bool ToFullWidth(char* out, const char* source, bool convert, bool force, int32_t languageCode);
/// Characters of `text`, line feeds not counted (0 for null).
uint32_t CountTextCharacters(const char* text);
/// The first `count` characters of `text` (line feeds and escape sequences not counted),
/// at least one of a non-empty text, into `out` (`capacity` bytes, terminated).
void CopyLeadingCharacters(char* out, size_t capacity, const char* text, uint32_t count);
/// Characters numbered first + 1 .. first + count of `text` (line feeds once past `first`,
/// escape sequences always) into `out` (`capacity` bytes, terminated).
void CopyCharactersFrom(char* out, size_t capacity, const char* text, uint32_t first, uint32_t count);
