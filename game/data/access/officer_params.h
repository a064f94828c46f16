#pragma once
// Officer parameters and skill values: the owner's level of a skill (a stored weapon's skill
// pairs, an officer's skill-tree nodes, a horse's learned skills), the skill's value at that
// level, and the five parameters of a playable officer with their breakdown, attack total and
// the room left for growth.
//
//   int32_t grade = GetSkillEffectValue(49, officer, record->equippedHorseSlot, record->equippedWeaponSlot);
//   SOfficerParamBreakdown parts;
//   int32_t health = GetOfficerParamBreakdown(officer, &parts, 0);
//
// Skill ids are 0..99; missing owners, records or rows give 0. Main thread only.

#include <cstdint>

/// A parameter's parts (the weapon value only for parameter 1).
struct SOfficerParamBreakdown {
    uint32_t levelPart = 0;
    uint32_t trainingPart = 0;
    uint32_t growthPart = 0;
    int32_t skill = 0;
    uint32_t weapon = 0;
};

/// The owner's level 0..9 of `skill` by the skill's kind: 0 the stored weapon of
/// `weaponSlot`, 1 the skill-tree node of playable officer `officer` (its second level into
/// `secondLevel` when asked and present), 2 the horse of `horseSlot`.
uint32_t GetSkillLevel(uint32_t skill, int32_t officer, int32_t horseSlot, int32_t weaponSlot, uint32_t* secondLevel);
/// The skill's value at the owner's level: interpolated from the value at level 1 to the
/// value at the maximum level (officer skills: by both levels, bounded by the skill's cap),
/// clamped between the two ends; 0 without a level.
int32_t GetSkillEffectValue(uint32_t skill, int32_t officer, int32_t horseSlot, int32_t weaponSlot);
/// The value (byte 16 of its kind row) of the weapon in the officer's equipped slot; 0 none.
uint32_t GetEquippedWeaponValue(int32_t officer);
/// Parameter 1, the attack total: weapon value + skill 0 + training part + min(level part +
/// growth part, 300), each part read capped at 300, the total at 593.
int32_t ComputeOfficerParamTotal(int32_t officer, SOfficerParamBreakdown* out);
/// Parameter 0..4 of playable officer `officer` (0 past 4 or without a record); `out` (may be
/// null) is cleared and receives the parts.
int32_t GetOfficerParamBreakdown(int32_t officer, SOfficerParamBreakdown* out, uint32_t param);
/// The largest third (rounded up) of the room left below a parameter's component cap; the
/// largest third of the growth parts into `largestGrowthThird` (may be null).
int32_t ComputeOfficerParamGaps(int32_t officer, int32_t* largestGrowthThird);
