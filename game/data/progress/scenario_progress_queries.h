#pragma once
// Small queries that join the scenario-control table (167) with the player's progress, or
// test values that index them. They change nothing; an index out of range finds nothing.
//
//   if (GetScenarioProgressFlag(scenario, 0)) ...           // scenario open
//   int32_t index = 12;
//   if (IsEnumValid<kScenarioIndexEnumSize>(&index)) ...
//   bool any = IsScenarioClearedOnAnyDifficulty(&index);

#include <cstdint>

/// Instances of IsEnumValid: scenario indices 0..299 and a four-valued selector 0..3.
inline constexpr uint32_t kScenarioIndexEnumSize = 300;
inline constexpr uint32_t kFourValuedEnumSize = 4;

/// Bit `bit` (0..7; others read false) of the low byte of scenario `scenario`'s progress word;
/// false when the scenario's control row has a kind outside 0..4, when there is no progress
/// record, or for a scenario above 300.
bool GetScenarioProgressFlag(uint32_t scenario, uint32_t bit);
/// Whether the 32-bit value at `value`, read unsigned, is below `Size` (-1 never is).
template <uint32_t Size>
bool IsEnumValid(const int32_t* value) {
    return uint32_t(*value) < Size;
}
/// Whether the scenario at index `*scenario` has one of its four clear flags set; false for
/// an index at or past the scenario entries and for a missing record.
bool IsScenarioClearedOnAnyDifficulty(const int32_t* scenario);
/// The state byte (the 18th byte) of the record `*record` points at when it lies in 0..2, else
/// -1 (also for no record).
int32_t GetRecordStateByte(const void* const* record);
