#pragma once
// Weapon records, skill lists and storage slots: the skill-list rule shared by weapon slots,
// reward entries and shop entries, skill point values, adding a weapon to a storage slot,
// compacting a weapon type's first twenty positions and finding a free high slot.
//
//   RecordRef<SHaveWeaponSaveData> slot = MakeWeaponEntry(3 * 56 + 2);
//   SetWeaponSkill(slot, 0, 17, 4);              // skill 17 at level 4 in position 0
//   AddWeaponToSlot(FindFreeWeaponSlotHigh(3), 120, 2, 0, nullptr);
//   AddWeapon(121, 0, 0, nullptr);               // picks the slot itself
//
// Storage slot = weapon type x 56 + position (types 0..29, positions 0..55). Skill ids are
// 0..99 (255 none), levels 0..9, at most eight positions below the list's count. Main thread
// only.

#include "game/data/progress/record_view.h"
#include "game/data/record/inventory_records.h"

#include <cstdint>

inline constexpr uint32_t kWeaponSlotCount = 1680;
inline constexpr uint32_t kWeaponSlotsPerType = 56;
inline constexpr uint32_t kWeaponStorageTypes = 30;

/// A shop entry's skill list.
struct SShopSkillList {
    int32_t count = 0;
    int32_t ids[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    int32_t levels[8] = {};
};

/// A weapon description for direct adds.
struct SWeaponDescription {
    uint32_t kind = 0;
    uint8_t skillCount = 0;
    int32_t ids[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    int32_t levels[8] = {};
};

/// The shell's entry 8 of the first game parameter block, which skill point values add to
/// the level (0 until the shell sets it).
int32_t& WeaponSkillPointBase();

/// {the weapon block's live record at `index` (null past its count), index}.
RecordRef<SHaveWeaponSaveData> MakeWeaponEntry(uint32_t index);

/// The skill-list rule: an id of 100 or more clears the position (<= 7) and succeeds; an id
/// held at another position fails; a position holding another valid id fails; an unbound
/// record, a position at or past the count or a level above 9 fails.
bool SetWeaponSkill(const RecordRef<SHaveWeaponSaveData>& entry, uint32_t position, uint32_t id, uint32_t level);
bool SetRewardSkill(const RecordRef<SRewardSaveData>& entry, uint32_t position, uint32_t id, uint32_t level);
bool SetShopSkill(SShopSkillList& list, uint32_t position, uint32_t id, uint32_t level);
/// The first position below the count holding `id` (0..99); false when none.
bool FindWeaponSkill(const RecordRef<SHaveWeaponSaveData>& entry, uint32_t id, uint32_t* outPosition);
bool FindRewardSkill(const RecordRef<SRewardSaveData>& entry, uint32_t id, uint32_t* outPosition);
/// Clears all positions, then takes the kind row's fixed skills (ids 0..99) in order.
void SetWeaponSkillsFromKindRow(const RecordRef<SHaveWeaponSaveData>& entry, uint32_t kindRow);
/// (level + base) x the point value of the skill's rarity; 0 for an id past 99 or a rarity
/// past 3.
int32_t GetSkillPointValue(uint32_t skill, uint32_t level);
/// Sums of point values over a weapon slot's or a reward entry's list (levels clamped to 9).
int32_t SumWeaponSkillPoints(const RecordRef<SHaveWeaponSaveData>& entry);
int32_t SumEntrySkillValues(const RecordRef<SRewardSaveData>& entry);
uint32_t GetWeaponSkillCount(const RecordRef<SHaveWeaponSaveData>& entry);
bool IsWeaponSlotOccupied(const RecordRef<SHaveWeaponSaveData>& entry);

/// The add test: the weapon row is enabled (bit 2 of byte 38) and so is its weapon type row
/// (bit 0 of byte 18); a content weapon (bit 3 of byte 38) needs `flagA` and its content
/// installed (bit 1 of its weapon word), any other needs bit 0 of its word when `flagB`.
bool CanAddWeapon(uint32_t kind, bool flagA, bool flagB);
/// The slot for a new weapon of `kind` in storage type `weaponType` (the row's type must
/// match): a rare weapon (class 3) not yet held and mode 3 take a free high slot, classes
/// above 3 none, mode 2 position 40 when empty, other modes the first empty of 0..19; -1
/// when there is none.
int32_t FindWeaponSlot(uint32_t weaponType, uint32_t kind, int32_t mode);
/// Stores a new weapon of `kind` (from a reward entry when given) in the slot FindWeaponSlot
/// picks; false when the add test (content weapons need their content) fails or no slot is
/// free.
bool AddWeapon(uint32_t kind, uint32_t skillCount, int32_t mode, const SRewardSaveData* reward);

/// Adds a weapon of `kind` (0..299) to an empty slot, from a reward entry when given; the
/// flags follow the mode (see the source). A reward entry's preset drop row 0..29 is marked
/// obtained in the common record. False for a slot past 1679, a missing record or an
/// occupied slot (left unchanged).
bool AddWeaponToSlot(int32_t slot, uint32_t kind, uint32_t skillCount, int32_t mode, const SRewardSaveData* reward);
/// The same from a description; a dry run only checks the slot.
bool AddWeaponToSlotFromDesc(int32_t slot, uint32_t kind, uint32_t skillCount, int32_t mode, bool dryRun,
                             const SWeaponDescription* desc);
/// Moves the weapons of positions 0..19 of a type to the front, re-equipping the officers
/// that held a moved slot.
void CompactWeaponCategory(uint32_t weaponType);
/// The first free slot among positions 41..55 of the type; -1 when none.
int32_t FindFreeWeaponSlotHigh(uint32_t weaponType);
