#pragma once
// Scenario and sub-mode battle progress queries: the kind of a scenario-control row, whether
// a scenario may be chosen, was cleared and with which rank, whether a sub-mode battle is
// valid, cleared and how well, and the one writer that records a scenario rank. They read
// the scenario-control (167), sub-mode battle (194) and sub-mode flow (193) tables and the
// scenario and sub-mode save records; a refused id answers false or -1.
//
//   if (IsScenarioClearedWithRank(12, 3)) ...     // cleared with rank 3 or better
//   RecordScenarioRank(4, 12, difficulty, false); // keeps a better stored rank
//
// Ranks are 0..4; a minimum rank outside 0..4 (for example -1) is ignored. Main thread only.

#include <cstdint>

/// Kind tests of a scenario's control row (kinds 0..4; anything else is no kind).
bool TestScenarioCtrlKind0(uint32_t scenario);
bool TestScenarioCtrlKind3(uint32_t scenario);
// TestScenarioCtrlKind4 and IsScenarioSelectable (kinds 0..2) are declared beside the
// content flag words and the progress rules.

/// Sub-mode battle 0..255 whose row names a scenario 0..299 of kind 3: the validity test of
/// every sub-mode battle accessor.
bool TestSubmodeBattleScenarioKind3(uint32_t battle);
/// The rank 0..4 of a score against the battle's four thresholds (sub-mode flow row); -1
/// for an invalid battle.
int32_t GetSubmodeRankForScore(uint32_t battle, uint32_t score);
/// A valid, cleared battle whose rank reaches `minRank` (when minRank is 0..4).
bool IsSubmodeBattleCleared(uint32_t battle, int32_t minRank);
/// The rank of a valid, cleared battle's score; -1 otherwise.
int32_t GetSubmodeBattleRank(uint32_t battle);
/// Every valid battle that its row does not exclude is cleared with `minRank`.
bool AreSubmodeBattlesCleared(int32_t minRank);

/// The best rank 0..4 over the cleared difficulties 0..3 that carry one; -1 when none.
int32_t GetScenarioBestRank(uint32_t scenario);
/// Every selectable scenario is cleared on some difficulty 0..3 (and reaches `minRank`).
bool AreScenariosCleared(int32_t minRank);
/// Some difficulty 0..3 is cleared and (minRank outside 0..4, or its rank reaches minRank).
bool IsScenarioClearedWithRank(uint32_t scenario, int32_t minRank);
/// The scenario's progress word has its clear bit (bit 1 for 200..299, else bit 0) and some
/// difficulty 0..3 is cleared.
bool IsScenarioCleared(uint32_t scenario);
/// Stores `rank` (255 when not 0..4) for (scenario 0..299, difficulty 0..3) when the stored
/// rank, read signed (255 and values above 4 read -1), is below it, or when `force`.
void RecordScenarioRank(int32_t rank, uint32_t scenario, uint32_t difficulty, bool force);
