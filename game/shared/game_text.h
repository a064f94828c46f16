#pragma once
// The texts of the game's text tables and the formatting of character names.
//
//   const char* title = GetGameStringById(&id);                 // "" for ids outside 0..399
//   char name[256];
//   FormatCharacterName(&nameRow, name, sizeof name);           // "Ichiro Sato" in English
//
// A text table row holds 32-bit offsets, each relative to its own address, to UTF-8 texts in
// the table's image. A missing table, an id outside the table's range (or -1), a row past the
// row count and an offset that leaves the image all give the empty text.

#include <cstddef>
#include <cstdint>

/// The text tables with fixed id ranges.
enum class ETextTable : uint8_t {
    GameString,        ///< table 96, ids 0..399
    WordString,        ///< table 94, ids 0..399
    PlatformString,    ///< table 93, ids 0..149
    ModeHelpString,    ///< table 99, ids 0..149
    InfluenceString,   ///< table 111, ids 0..55
    TroopString,       ///< table 112, ids 0..70
    ScenarioString,    ///< table 113, ids 0..299, 16-byte rows
    HorseTypeString,   ///< table 116, ids 0..31
    WeaponTypeString,  ///< table 124, ids 0..59
    SkillString,       ///< table 120, ids 0..99, 8-byte rows
    UseItemString,     ///< table 123, ids 0..63, 8-byte rows
    DifficultyString,  ///< table 128, ids 0..3
    FacilityString,    ///< table 131, ids 0..9
};

/// Text number `field` (0: the first offset of the row) of row `id` of table `tableId`, when
/// `id` lies in [0, lastId]; "" otherwise.
const char* GetTableText(int32_t tableId, int32_t lastId, const int32_t* id, uint32_t field = 0);
/// The first text of row *id of one of the fixed text tables.
const char* GetTextTableText(ETextTable table, const int32_t* id);
/// Table 96.
inline const char* GetGameStringById(const int32_t* id) { return GetTextTableText(ETextTable::GameString, id); }

/// Whether names read given name first: every language but 0 and 6.
bool IsLanguageNotJapaneseOrTraditionalChinese(int32_t languageCode);

/// The name of name-table row *rowId (table 225: family id, given id; texts in table 110) in
/// the order of `languageCode`, into `out` (always terminated). Answers `out`.
char* FormatCharacterName(const int32_t* rowId, int32_t languageCode, char* out, size_t capacity);
/// The name of officer `*officer` (0..1699): its name id in the player progress (above 1100,
/// -1 or no progress: none), formatted as FormatCharacterName does.
char* FormatOfficerName(const int32_t* officer, int32_t languageCode, char* out, size_t capacity);
/// The name of entry `*entry` of the progress's officer list (its default item outside the
/// list): the entry's 16-bit name id (above 1100 or -1: none), formatted as
/// FormatCharacterName does.
char* FormatCharacterNameByEntry(const int32_t* entry, int32_t languageCode, char* out, size_t capacity);
/// As FormatCharacterName with the second text of each name-string row.
char* FormatCharacterFullName(const int32_t* rowId, int32_t languageCode, char* out, size_t capacity);
