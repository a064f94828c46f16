#pragma once
// UI data lookups: the colours, stills and layout ids screens show for officers, corps,
// horses and items, and a training rank's progress, read from the spreadsheet tables and the
// save records. Every lookup range-checks its index and answers a fixed none value: face
// still 899, layout id -1, still byte 0, colour 0.
//
//   uint32_t colour = GetPlayerColor(1);           // 0xFFRRGGBB of colour row 24
//   int32_t still = GetOfficerFaceStillId(12, true, true, false);

#include "game/data/table/excel_data_tables.h"

#include <cstdint>

inline constexpr int32_t kNoFaceStill = 899;

/// Colour row 0..128 as 0xAARRGGBB (bytes blue, green, red, alpha); 0 past 128.
uint32_t GetColorTableValue(uint32_t row);
/// Opaque colour of player 0 (row 23), 1 (row 24) or 2 (row 4); others use row 23.
uint32_t GetPlayerColor(uint32_t player);
/// The face still of a costume-set row's texture set (normal or alternate); 899 when it is
/// 900 or more.
int32_t GetCostumeFaceStillId(int32_t costumeRow, bool alternate);
/// A costume-set row of the character has its chosen-costume bit (flag bit 2).
bool HasChosenCostumeRow(int32_t character);
/// The officer's face still: the chosen costume row (searchChosen), the default row
/// (searchDefault), else in a game state of kind 3 the row the current scenario's costume
/// switches pick (not for the players' own officers when excludePlayers), else the row of the
/// saved costume variant; 899 for none.
int32_t GetOfficerFaceStillId(int32_t officer, bool searchChosen, bool searchDefault, bool excludePlayers);
/// A face still and its row of the face still table.
struct SFaceStillRecord {
    const SFaceStill* row = nullptr;
    int32_t stillId = kNoFaceStill;
};
/// The officer's face still as the screens of other players show it (no chosen or default
/// search, players' own switches left out) and its table row.
void GetFaceStillRecord(SFaceStillRecord* out, int32_t officer);
/// The fifteen counters after the first word of officer 0..99's record, each capped at
/// 9999999; all 0 when the officer or its record is missing.
void GetOfficerRecordCounters(int32_t officer, uint32_t out[15]);
/// An officer's status figures as the status screens show them (all 32-bit, in this order).
struct SOfficerStatusRecord {
    int32_t officer = 0;
    int32_t progress = 0;        ///< level byte, at most 49
    int32_t firstWord = 0;       ///< experience, at most 9999999
    int32_t total0 = 0;          ///< parameter 0
    int32_t skillGrade = 1;      ///< skill 49's value + 1 (1 when it is 0 or -1), at most 3
    int32_t total1 = 0;          ///< the attack total
    int32_t total2 = 0;
    int32_t total3 = 0;
    int32_t total4 = 0;
    int32_t proficiency = 0;     ///< the equipped weapon kind's training points, at most 9999999
    int32_t weaponId = -1;       ///< equipped weapon 0..299, -1 none
    int32_t weaponKind = -1;     ///< its kind 0..59, -1 none
    int32_t growthThird = 0;     ///< the largest third of the growth parts
    int32_t largestGap = 0;      ///< the largest third of the room left
    int32_t skill53 = 0;         ///< 1 when skill 53 has a value
};
/// Fills the status record of playable officer 0..99 (nothing for others); answers 0.
int32_t BuildOfficerStatusRecord(int32_t officer, SOfficerStatusRecord* out);

/// Steps from `*current` to the next unlocked officer by `step` (wrapping over 0..99, at most
/// 100 tries, never the current one). Step 0 swaps between `a` and `b` (a character id below
/// 1700), refused in an online or restricted battle. The target is written back unless
/// `keep`; false when there is none.
bool StepToUnlockedOfficer(int32_t* current, int32_t a, int32_t b, int32_t step, bool keep);

/// Still byte of a corps 0..69, or of an extra corps category 0..10; 0 past them.
int32_t GetCorpsStillId(int32_t corps);
int32_t GetExtraCorpsCategoryStillId(int32_t category);
/// The face still of unit type 0..2117: a playable officer's through GetOfficerFaceStillId
/// (players left out for the four player unit types 2114..2117), else the unit type's own
/// face still when below 900; 899 otherwise.
int32_t GetUnitFaceStillId(int32_t unitType);
/// Layout id of a result screen still: kinds 0/2 for the first player's officer, 1/3 for
/// the second's (the officer still row's first layout column for 0/1, its third for 2/3),
/// kind 4 the still of the battle's stage; -1 when unavailable or past 1077.
int32_t GetResultLayoutId(int32_t kind);

/// Whether the screen shows two halves: in a battle, a local two-player battle that is
/// neither online nor restricted (mode bit 48); outside one, what the menu query answers.
bool IsSplitScreenLayout();
/// In a battle: online (mode bit 27) or restricted (mode bit 48); false outside one.
bool IsRestrictedBattleMode();
/// The menus' two-player state (the UI system sets it; none: false).
using MenuTwoPlayerQuery = bool (*)();
void SetMenuTwoPlayerQuery(MenuTwoPlayerQuery query);
/// The kind of the top game state (the game flow sets it; none: no state). In a state of
/// kind 3 officers' faces follow the current scenario's costume switches.
using GameStateKindQuery = int32_t (*)();
void SetGameStateKindQuery(GameStateKindQuery query);

/// A random dictionary row among rows 0..99 whose detail byte is 0..100 and whose unlocking
/// scenario (below 300) has progress in the common record; 0 when none, the only one
/// without a draw, else one draw of the shared random sequence picks it.
int32_t PickRandomDictionaryEntry();
/// Layout id of a horse kind's still: 1064 for kinds 32 and above and for kinds 20..31 not
/// unlocked; -1 when the table's id is past 1077.
int32_t GetHorseStillLayoutId(int32_t horseKind);
/// Portable item 0..63: its still's layout id (-1 none), icon byte (second: byte 3, else
/// byte 2; 0 none) and index byte (-1 none).
int32_t GetPortableItemStillId(int32_t item);
int32_t GetPortableItemStillIcon(int32_t item, bool second);
int32_t GetPortableItemStillIndex(int32_t item);
/// Progress 0..1 from the rank's threshold to the next one's (1 at rank 6 or equal
/// thresholds); thresholds capped at 9999999.
float GetWeaponTrainingRankProgress(uint32_t points);
