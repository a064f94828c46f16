#pragma once
// What the new-game set-up asks of the battle world: preparing its scenario work state,
// loading a scenario's stage data into the battle mode record, the missions that scenario
// activates, and releasing the stage data again. The battle world builds these out; in their
// present form they load nothing (a scenario load reports failure, no mission is active) and
// count their calls.
//
//   PrepareBattleWorldForScenarios();
//   if (SetBattleScenario(7, true)) objectives = CountObjectiveMissions();
//   ReleaseBattleStageData();

#include <cstdint>

/// Resets the battle world's scenario work state before new-game scenario scanning.
void PrepareBattleWorldForScenarios();
/// Loads scenario `scenario`'s stage files into the battle mode record; true when loaded.
bool SetBattleScenario(int32_t scenario, bool skipEventFile);
/// Mission slots (of 20) in use whose kind matches the scenario's victory type.
int32_t CountObjectiveMissions();
/// Whether mission slot `slot` (0..19) is in use for the current scenario.
bool IsMissionActive(int32_t slot);
/// Releases the stage data and the battle mode record.
void ReleaseBattleStageData();

/// Calls so far, by operation (for tests of their callers).
struct SBattleWorldScenarioCalls {
    int32_t prepare = 0;
    int32_t setScenario = 0;
    int32_t release = 0;
};
SBattleWorldScenarioCalls& BattleWorldScenarioCalls();
