#pragma once
// Horse records, horse skills and skill gems: the skill rules of a horse's first skill set,
// training from a partner horse, the copies between horse records and the other records
// that carry a horse (stable line-up entries, reward entries) through the exchange list,
// the random skill draws, the horse accessors and two small skill-gem queries.
//
//   RecordRef<SHaveHorseSaveData> horse = MakeHorseEntry(3);
//   if (TrainHorseSkillsFrom(horse, partner, true)) TrainHorseSkillsFrom(horse, partner, false);
//   RerollDuplicateHorseSkills(horse, seed);      // seed: the game's shared random seed
//
// Sets A and B are a horse's first and second skill sets (positions 0..2, ids 0..99, 255
// none, levels 0..9). Draws advance the given seed as seed * 1103515245 + 12345 and use
// seed >> 16. Main thread only.

#include "game/data/progress/record_view.h"
#include "game/data/record/inventory_records.h"
#include "game/data/record/officer_records.h"

#include <cstdint>

/// The exchange form of a horse's skills: entry n is {idA, levelA, idB, levelB} of position n.
struct SHorseSkillList {
    int32_t entries[3][4] = {};
};

/// {the horse block's live record at `index` (null past its count), index}.
RecordRef<SHaveHorseSaveData> MakeHorseEntry(uint32_t index);

/// The skill-list rule on set A (three positions).
bool SetHorseSkill(const RecordRef<SHaveHorseSaveData>& horse, uint32_t position, uint32_t id, uint32_t level);
/// Raises the level of set A's skill at `position` by 1..9 levels, up to the skill's maximum;
/// check only: whether the current level is below the maximum.
bool AddHorseSkillLevel(const RecordRef<SHaveHorseSaveData>& horse, uint32_t position, uint32_t levels,
                        bool checkOnly);
/// For each skill the horse and the partner both hold in set A, adds the partner's level;
/// true when any add was true.
bool TrainHorseSkillsFrom(const RecordRef<SHaveHorseSaveData>& horse, const RecordRef<SHaveHorseSaveData>& partner,
                          bool checkOnly);
/// The number of valid ids in set A (0..3).
uint32_t CountHorseSkills(const RecordRef<SHaveHorseSaveData>& horse);

/// Copies a list into the record: an id outside 0..99 stores 255 with level 0; a valid id is
/// stored and its level only when the level is 0..9.
void SetHorseSkillsFromList(const RecordRef<SHaveHorseSaveData>& horse, const SHorseSkillList& list);
void SetStableHorseSkillsFromList(SStableSaveData* entry, const SHorseSkillList& list);
void SetRewardHorseSkillsFromList(SRewardSaveData* entry, const SHorseSkillList& list);
/// The record's skills as a list: an empty position {-1, 0}, a valid one {id, min(level, 9)}.
void GetStableHorseSkillsAsList(const SStableSaveData* entry, SHorseSkillList* out);
void GetRewardHorseSkillsAsList(const SRewardSaveData* entry, SHorseSkillList* out);
/// Stores {skill, level} as set A of list entry `position` (0..2) for a horse skill 0..99.
void SetListHorseSkill(SHorseSkillList& list, uint32_t position, uint32_t skill, uint32_t level);
/// The fixed skills of horse kind 0..31 (when its row has them) into list positions 0, 1, 2.
void SetListFixedHorseSkills(SHorseSkillList& list, uint32_t horseKind);

/// The highest tier row whose threshold the progress count reaches, plus `offset`, at most
/// the last row; 0 for an empty table or no such row.
uint32_t GetHorseSkillTier(int32_t offset);
uint32_t GetStableLineupTier(int32_t offset);
/// Scenarios 0..69 with a valid scenario-control kind (the tier value).
uint32_t CountProgressScenarios();
/// A rarity 0..3 drawn with the tier row's weights; 0 when no weight range covers the draw.
uint32_t RollHorseSkillRarity(uint32_t tierRow, uint32_t& seed);
/// A horse skill of `rarity` that the horse (both sets) or the list (both ids of each entry)
/// does not hold; -1 when there is none.
int32_t DrawHorseSkill(const RecordRef<SHaveHorseSaveData>& horse, uint32_t rarity, uint32_t& seed);
int32_t DrawListSkill(const SHorseSkillList& list, uint32_t rarity, uint32_t& seed);
/// Redraws every skill of set B that also stands in set A.
void RerollDuplicateHorseSkills(const RecordRef<SHaveHorseSaveData>& horse, uint32_t& seed);

/// The horse kind 0..31 or -1; whether there is a horse; resets the record.
int32_t GetHorseKind(const RecordRef<SHaveHorseSaveData>& horse);
bool HasHorse(const RecordRef<SHaveHorseSaveData>& horse);
void ClearHorseRecord(const RecordRef<SHaveHorseSaveData>& horse);
/// Kind 0..31, not held, and its type row has a price, a class 0..3 and no "not sellable" flag.
bool IsHorseSellable(const RecordRef<SHaveHorseSaveData>& horse);
/// The same test on a reward entry's horse kind (no held byte).
bool IsRewardHorseSellable(const SRewardSaveData* entry);
/// The shell's game parameter 29, the price rate in percent (100 until the shell sets it).
int32_t& HorsePriceRate();
/// The price of a horse of kind 0..31 at `level`: (class + 1) x (level + 1) x the type row's
/// base price x the price rate / 100; 0 for a kind out of range or whose row has no price, a
/// class past 3 or the "not sellable" flag. Capped at the largest 32-bit value.
int32_t GetHorseKindPrice(int32_t kind, uint32_t level);
/// The price of the horse at its level (0 for an unbound record or no horse).
int32_t GetHorsePrice(const RecordRef<SHaveHorseSaveData>& horse);
/// The price of a reward entry's horse at level 0 (0 unless the entry holds a horse).
int32_t GetRewardHorsePrice(const RecordRef<SRewardSaveData>& entry);
/// Growth values: stored only up to 4000 and 600; the type row's level-9 values clamped so.
void SetHorseParam0(const RecordRef<SHaveHorseSaveData>& horse, uint32_t value);
void SetHorseParam1(const RecordRef<SHaveHorseSaveData>& horse, uint32_t value);
uint32_t GetHorseTypeParam0Max(uint32_t horseKind);
uint32_t GetHorseTypeParam1Max(uint32_t horseKind);

/// Some gem skill 0..99 (its skill row's first u16 non-zero) is owned at one of its levels 1..9.
bool HasAnySkillGem();
/// Skill rows 0..99 whose source is 0.
uint32_t CountSourceZeroSkills();
