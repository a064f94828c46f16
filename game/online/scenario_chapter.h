#pragma once
// The chapter text row of a scenario, from where the scenario select map places it.
//
//   const int32_t row = GetScenarioChapterTextIndex(scenario);   // -1 when not placed
//   const char* chapter = GetTableText(114, 29, &row, 1);

#include <cstdint>

/// Scenario select place table (table 169): 48 rows of four 16-bit scenario ids; chapter page
/// p (0..7) is rows 6p..6p+5, column c is route line c, and an id of 300 or more an empty slot.
inline constexpr int32_t kScenarioSelectPlaceTable = 169;
inline constexpr uint32_t kScenarioSelectPages = 8;
/// Chapter string table (table 114): 12-byte rows, the chapter text at byte 4 (text 1).
inline constexpr int32_t kChapterStringTable = 114;
inline constexpr int32_t kLastChapterTextRow = 29;

/// The chapter text row of table 114 for `scenario`: its page p (0..5) on lines 0..1 gives p,
/// on lines 2..3 p + 6; page 6 gives 18 and page 7 24. -1 when the map does not place it (or
/// the tables are not loaded).
int32_t GetScenarioChapterTextIndex(int32_t scenario);
