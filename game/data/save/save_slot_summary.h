#pragma once
// The slot summary of the current progress that the save stamp copies into the header. The
// save manager builds the full summary from the battle snapshot and the scenario records;
// until it exists this form answers a summary of no battle and counts its calls.
//
//   SSaveSlotSummary summary = BuildSaveSlotSummary(true, false);

#include <cstdint>

/// What a save slot shows before it is loaded.
struct SSaveSlotSummary {
    bool exists = false;
    bool damaged = false;
    int32_t battleKind = -1;       ///< 0..2, -1 none
    int16_t routeAScenario = 0;
    int16_t routeBScenario = 0;
    int16_t shownScenario = 0;
    uint8_t routeACleared = 0;
    uint8_t routeBCleared = 0;
    uint8_t inBattle = 0;
    int16_t player1Officer = 0;
    int16_t player1CostumeRow = 0;
    int16_t player2Officer = 0;
    int16_t player2CostumeRow = 0;
    uint8_t commonFlag = 0;
};

/// Builds the summary of the live progress with the given flags.
SSaveSlotSummary BuildSaveSlotSummary(bool exists, bool damaged);
/// Calls of BuildSaveSlotSummary so far.
uint32_t GetSaveSlotSummaryCalls();
