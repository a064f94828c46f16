#pragma once
// Reward entry, corps and facility accessors: what result screens, shops, briefing and castle
// screens read of the reward entries (256), the corps (70) and the castle's facility levels.
// Every accessor takes the record's entry and treats an unbound record as empty.
//
//   RecordRef<SRewardSaveData> reward = {progress->rewards.Get(i), int32_t(i)};
//   if (RewardEntryHasHorse(reward)) kind = GetRewardHorseKind(reward);
//   ToggleCorpsOption(12);
//
// Main thread only.

#include "game/data/progress/record_view.h"
#include "game/data/record/inventory_records.h"

#include <cstdint>

/// The entry's kind is 0..10 and, respectively, its weapon kind is below 300, its skill gem
/// below 100, its horse kind below 32.
bool RewardEntryHasWeapon(const RecordRef<SRewardSaveData>& entry);
bool RewardEntryHasSkillGem(const RecordRef<SRewardSaveData>& entry);
bool RewardEntryHasHorse(const RecordRef<SRewardSaveData>& entry);
/// The value when valid (weapon kind 0..299, skill gem 0..99, horse kind 0..31, item 0..35),
/// else -1 (also when unbound).
int32_t GetRewardWeaponKind(const RecordRef<SRewardSaveData>& entry);
int32_t GetRewardSkillGem(const RecordRef<SRewardSaveData>& entry);
int32_t GetRewardHorseKind(const RecordRef<SRewardSaveData>& entry);
int32_t GetRewardItem(const RecordRef<SRewardSaveData>& entry);
/// The weapon's skill count, 0..8 (0 when unbound).
uint32_t GetRewardSkillCount(const RecordRef<SRewardSaveData>& entry);
/// Whether a party skill takes effect for a request whose flag byte is `requestFlag`: false
/// without the flag; else one draw of the shared random sequence against a chance of 100%,
/// less 50 for each of the first two battle players whose officer has no value of skill 38.
bool RollPartySkillChance(uint8_t requestFlag);

/// Clears the entry: weapon kind 65535, counts and levels 0, ids, kinds and values 255.
void ClearRewardEntry(const RecordRef<SRewardSaveData>& entry);

/// The `index`-th entry (0 first, in table order) of the reward entries of kind `kind` (0..10);
/// false when there is none (the entry is then unbound, index -1). `outCount`, when given,
/// receives how many entries of that kind the table holds. Either output may be null.
bool FindRewardEntry(int32_t kind, uint32_t index, RecordRef<SRewardSaveData>* outEntry, uint32_t* outCount);
/// Marks the entry `FindRewardEntry` finds for (kind, index) as taken, with `value` as its
/// value byte; false when there is no such entry.
bool MarkRewardEntry(int32_t kind, uint32_t index, uint8_t value);

/// Corps 0..69 whose row of the corps table (32) has flags bit 1 (the corps exists).
bool TestCorpsTableFlag(uint32_t corps);
/// The corps exists and bit 0 of its flags is set.
bool IsCorpsOwned(uint32_t corps);
/// Its level 0..4 (0 when it does not exist or is unbound).
uint32_t GetCorpsLevel(uint32_t corps);
/// The corps exists and is owned, its row's byte 26 is 0..38, and one of its unlock kinds of
/// the levels below its level is 2.
bool CorpsAllowsOption(uint32_t corps);
/// Corps 0..69 whose option byte is non-zero.
bool GetCorpsOption(uint32_t corps);
/// Stores 1 when the option is allowed and `value` is 1, else 0 (corps 0..69).
void SetCorpsOption(uint32_t corps, uint32_t value);
/// SetCorpsOption with the opposite of the stored option.
void ToggleCorpsOption(uint32_t corps);

/// Facility levels of the castle record clamped to 4 (0 when unbound).
uint32_t GetFacilityLevel0();
uint32_t GetFacilityLevel1();
uint32_t GetFacilityLevel3();
uint32_t GetFacilityLevel4();
uint32_t GetFacilityLevel5();
