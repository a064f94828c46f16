#pragma once
// Unlock flag words and capped progress counters of the common save record, and the
// martial-art flag words of the playable officers. Every accessor checks its id (and the
// array's extra row test) and does nothing, or answers false, for an id out of range, a
// failed test or an unbound record. The content-id numbering and the music, scenario and
// weapon words live in content_progress.h; this file adds the other arrays.
//
//   SetEventFlagBit(12, 2, true);                 // seen
//   MarkCastleFeatureUnlocked(3);                 // bit 0 and the first-time new marks
//   if (AddSkillPoints(-10, true)) AddSkillPoints(-10, false);   // check, then spend
//
// Flag word bits: 0 unlocked in play, 1 unlocked through content, 2 seen, 3 new mark B (4 its
// guard), 5 new mark A (6 its guard). Main thread only.

#include <cstdint>

/// Caps of the common record's counters.
inline constexpr uint32_t kOfficerTrainingPointsCap = 9999999;
inline constexpr uint32_t kSkillPointsCap = 99999;
inline constexpr uint32_t kWeaponTrainingPointsCap = 9999999;
inline constexpr uint32_t kPortableItemUseCap = 99999;

/// Sets (value true) or clears bit `bit` of one flag word; ids as listed per array.
void SetProgressFlagBit(uint32_t id, uint32_t bit, bool value);        ///< 0..99
void SetSubmodeBattleFlagBit(uint32_t id, uint32_t bit, bool value);   ///< valid sub-mode battles
void SetMovieFlagBit(uint32_t id, uint32_t bit, bool value);           ///< 0..82, movie row enabled
void SetEventFlagBit(uint32_t id, uint32_t bit, bool value);           ///< 0..401
void SetUseItemFlagBit(uint32_t id, uint32_t bit, bool value);         ///< 0..64, usable item rows
void SetWeaponTypeFlagBit(uint32_t id, uint32_t bit, bool value);      ///< 0..59
void SetCastleFeatureFlagBit(uint32_t id, uint32_t bit, bool value);   ///< 0..13
void SetPlayableOfficerFlagBit(uint32_t id, uint32_t bit, bool value); ///< 0..99
void SetRareWeaponConditionFlagBit(uint32_t id, uint32_t bit, bool value); ///< 0..39

/// Bit tests of the sub-mode battle and movie words (false when the id is refused).
bool TestSubmodeBattleFlagBit(uint32_t id, uint32_t bit);
bool TestMovieFlagBit(uint32_t id, uint32_t bit);
/// A valid sub-mode battle unlocked in play or through content (bit 0 or 1).
bool IsSubmodeBattleOpened(uint32_t id);
/// Playable officer 0..99 unlocked in play or through content (bit 0 or 1).
bool IsPlayableOfficerUnlocked(uint32_t id);

/// Martial-art flag words of playable officer 0..99, by a usable row of the martial-art
/// table (byte 9 not 255, kind byte 11 in 0..2; a kind-1 row only for the officer in its
/// first u32).
bool TestOfficerBugeiFlag(uint32_t officer, uint32_t row, uint32_t bit);
void SetOfficerBugeiFlag(uint32_t officer, uint32_t row, uint32_t bit, bool value);

/// The unlock rule with bit 0 as the source bit.
void MarkProgressUnlocked(uint32_t id);
void MarkEventUnlocked(uint32_t id);
void MarkMovieUnlocked(uint32_t id);
void MarkCastleFeatureUnlocked(uint32_t id);
void MarkRareWeaponConditionMet(uint32_t id);
void MarkOfficerBugeiUnlocked(uint32_t officer, uint32_t row);

/// Counter adds: true for delta 0; a raise fails at the cap, a spend fails when short;
/// otherwise the value becomes min(value + delta, cap) unless `checkOnly`.
bool AddOfficerTrainingPoints(int32_t delta, bool checkOnly);
bool AddSkillPoints(int32_t delta, bool checkOnly);
bool AddWeaponTrainingPoints(int32_t delta, bool checkOnly);
/// Counts one portable item use; false (unchanged) once the count is at its cap.
bool CountPortableItemUse();

/// Raises the content-notice record's costume notices for every owned, new content id of
/// kind 0 (bits 0 and 3 of its word) and records the officers those costumes belong to.
void CollectContentCostumeNotices();
