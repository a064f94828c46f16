#pragma once
// The progress rules the new-game set-up calls. The officer-growth, weapon-storage, costume
// and corps-unlock services build these out; in their present form the rules whose effect
// the records fully describe are carried out (learning a weapon art, showing a costume slot,
// an officer's weapon-art slot, a corps slot, the default buttons), and the others only
// record that they were called (RuleCalls), changing nothing.
//
//   AddWeaponFromRewardEntry(12, 0, 2);            // recorded
//   LearnWeaponArt(*officer, 40);                  // sets the art's flag word bits

#include "game/data/record/common_record.h"
#include "game/data/record/officer_records.h"
#include "game/data/record/system_records.h"

#include <cstdint>
#include <vector>

/// One recorded rule call.
struct SProgressRuleCall {
    const char* rule;
    int32_t a;
    int32_t b;
    int32_t c;
};
/// The calls recorded since the last ClearProgressRuleCalls.
const std::vector<SProgressRuleCall>& ProgressRuleCalls();
void ClearProgressRuleCalls();
/// How often `rule` was called.
int32_t CountProgressRuleCalls(const char* rule);

// Weapon storage (recorded).
/// Adds a weapon of `weaponId` with `slotCount` skill slots to storage; true when stored.
bool AddWeaponFromRewardEntry(int32_t weaponId, int32_t slotCount, int32_t mode);
/// Whether weapon `weaponId` can be had (its content, if any, is owned).
bool IsWeaponAvailable(int32_t weaponId);

// Officers (growth, equipment and costumes recorded; the rest carried out).
/// Rows of the costume-set table (table 34): 0..99 ordinary costumes, 100..199 content costumes.
inline constexpr uint32_t kCostumeSetRows = 200;
/// Columns of a costume-set row: character id (i16), model (u16), voice type (u16), variant,
/// slot, two further bytes, flags (bit 0 enabled, bit 1 usable as content).
inline constexpr uint32_t kCostumeSetCharacter = 0;
inline constexpr uint32_t kCostumeSetModel = 2;
inline constexpr uint32_t kCostumeSetVoice = 6;
inline constexpr uint32_t kCostumeSetVariant = 12;
inline constexpr uint32_t kCostumeSetSlot = 13;
inline constexpr uint32_t kCostumeSetExtra = 14;
inline constexpr uint32_t kCostumeSetTexture = 15;
inline constexpr uint32_t kCostumeSetFlags = 16;
/// The first enabled costume-set row of (officer 0..99, variant 0..1, slot 0..15), or -1.
int32_t FindCostumeSetRow(int32_t officer, int32_t variant, int32_t slot);
/// The costume-set row a character wears by default: the first enabled row of the character
/// with flag bit 2 (when `wantFlag2`) or bit 3 (when `wantFlag3`); else its last enabled row
/// with slot 0 and variant 0; else -1.
int32_t FindDefaultCostumeSetRow(int32_t character, bool wantFlag2, bool wantFlag3);
/// Shows costume slot 0..15 (other values are ignored).
void SetShownCostume(SHazanBushouSaveData& officer, int32_t slot);
/// Shows costume slot 0.
void ClearShownCostume(SHazanBushouSaveData& officer);
/// Applies the officer's starting parameter growth.
void ApplyStartingParameterGrowth(int32_t officer);
/// Whether the officer may equip the weapon in storage slot `slot`.
bool CanOfficerEquipWeapon(int32_t officer, int32_t slot);
/// Equips the officer's default weapon.
void EquipDefaultWeapon(int32_t officer);
/// Learns weapon art `art` (0..254): bits 6 and 5 unless 6 is set, 4 and 3 unless 4 is set, then bit 0.
void LearnWeaponArt(SHazanBushouSaveData& officer, int32_t art);
/// Opens the weapon arts of weapon type `type` up to the officer's rank.
void OpenWeaponArtsForRank(int32_t officer, int32_t type);
/// Puts art `art` (0..254, else -1) into art slot `slot` (0..3) of weapon type `type` (0..29).
void SetOfficerWeaponArt(SHazanBushouSaveData& officer, int32_t type, int32_t slot, int32_t art);
/// Rolls the officer's weapon skill slots.
void RollWeaponSkillSlots(int32_t officer);

// Corps (the sweep recorded, the slot carried out).
/// Runs the corps unlock sweep.
void RefreshCorpsUnlocks();
/// Puts corps `corps` (0..69, else 255) into corps slot `slot` (0..2) of the common record.
void SetCorpsSlot(SCommonSaveData& common, int32_t slot, int32_t corps);

// Scenarios and players.
/// Whether scenario `scenario` (0..299) can be chosen: its control row's kind is 0, 1 or 2.
bool IsScenarioSelectable(int32_t scenario);
/// The 16 button assignments of a player from the button table (0..38, else -1).
void ResetPlayerButtons(SPlayerOptionSaveData& player);
/// Recomputes the achievement progress (recorded).
void CheckAchievementProgress();
