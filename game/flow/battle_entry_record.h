#pragma once
// The entry record of a battle: what the state that starts a battle posts with its push or
// replace of state kind 3, and what the battle state reads from the game-state manager.
//
//   SBattleEntryRecord record;  record.scenarioId = 12;  record.skipSelection = 1;
//   GetGameStateManager()->RequestWithParameter(kGameStateRequestReplace, kGameStateBattle,
//                                               &record, sizeof(record));

#include <cstdint>

/// The battle entry record: four 32-bit values, then three bytes (20 bytes in all).
struct SBattleEntryRecord {
    int32_t scenarioId = 0;
    int32_t setupValueA = 0;  ///< passed to the battle set-up (the scenario record's fifth value)
    int32_t setupValueB = 0;  ///< passed to the battle set-up (the scenario record's third value)
    int32_t battleType = 0;
    uint8_t setupOption = 0;    ///< an option of the battle set-up
    uint8_t skipSelection = 0;  ///< straight to the briefing
    uint8_t eventBattle = 0;    ///< a battle started by the event player
    uint8_t reserved = 0;
};
static_assert(sizeof(SBattleEntryRecord) == 20, "the entry record is 20 bytes");
