// The new-game rules in their present form (see progress_rules.h).

#include "game/data/progress/progress_rules.h"

#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"

#include <cstring>

namespace progress_rules {

std::vector<SProgressRuleCall>& Calls() {
    static std::vector<SProgressRuleCall> calls;
    return calls;
}

void Record(const char* rule, int32_t a = 0, int32_t b = 0, int32_t c = 0) { Calls().push_back({rule, a, b, c}); }

} // namespace progress_rules

const std::vector<SProgressRuleCall>& ProgressRuleCalls() { return progress_rules::Calls(); }
void ClearProgressRuleCalls() { progress_rules::Calls().clear(); }

int32_t CountProgressRuleCalls(const char* rule) {
    int32_t n = 0;
    for (const SProgressRuleCall& call : progress_rules::Calls()) n += std::strcmp(call.rule, rule) == 0 ? 1 : 0;
    return n;
}

bool AddWeaponFromRewardEntry(int32_t weaponId, int32_t slotCount, int32_t mode) {
    progress_rules::Record("AddWeaponFromRewardEntry", weaponId, slotCount, mode);
    return true;
}

bool IsWeaponAvailable(int32_t weaponId) {
    progress_rules::Record("IsWeaponAvailable", weaponId);
    return true;
}

int32_t FindCostumeSetRow(int32_t officer, int32_t variant, int32_t slot) {
    if (officer < 0 || officer > 99 || variant < 0 || variant > 1 || slot < 0 || slot > 15) return -1;
    for (uint32_t row = 0; row < kCostumeSetRows; ++row) {
        const SCostumeSet& costume = ExcelRow<CCostumeSetExcelData>(row);
        if (RowI16(costume, kCostumeSetCharacter) == officer && RowU8(costume, kCostumeSetVariant) == variant &&
            RowU8(costume, kCostumeSetSlot) == slot && (RowU8(costume, kCostumeSetFlags) & 1u) != 0) {
            return int32_t(row);
        }
    }
    return -1;
}

int32_t FindDefaultCostumeSetRow(int32_t character, bool wantFlag2, bool wantFlag3) {
    const uint8_t wanted = uint8_t((wantFlag2 ? 4u : 0u) | (wantFlag3 ? 8u : 0u));
    int32_t fallback = -1;
    for (uint32_t row = 0; row < kCostumeSetRows; ++row) {
        const SCostumeSet& costume = ExcelRow<CCostumeSetExcelData>(row);
        const uint8_t flags = RowU8(costume, kCostumeSetFlags);
        if (RowI16(costume, kCostumeSetCharacter) != character || (flags & 1u) == 0) continue;
        if ((flags & wanted) != 0) return int32_t(row);
        if (RowU8(costume, kCostumeSetVariant) == 0 && RowU8(costume, kCostumeSetSlot) == 0) fallback = int32_t(row);
    }
    return fallback;
}

void SetShownCostume(SHazanBushouSaveData& officer, int32_t slot) {
    if (slot >= 0 && slot <= 15) officer.shownCostumeSlot0 = uint8_t(slot);
}

void ClearShownCostume(SHazanBushouSaveData& officer) { officer.shownCostumeSlot0 = 0; }

void ApplyStartingParameterGrowth(int32_t officer) { progress_rules::Record("ApplyStartingParameterGrowth", officer); }

bool CanOfficerEquipWeapon(int32_t officer, int32_t slot) {
    progress_rules::Record("CanOfficerEquipWeapon", officer, slot);
    return true;
}

void EquipDefaultWeapon(int32_t officer) { progress_rules::Record("EquipDefaultWeapon", officer); }

void LearnWeaponArt(SHazanBushouSaveData& officer, int32_t art) {
    if (art < 0 || art > 254) return;
    uint32_t& word = officer.weaponArtFlags[art];
    if ((word & (1u << 6)) == 0) word |= (1u << 6) | (1u << 5);
    if ((word & (1u << 4)) == 0) word |= (1u << 4) | (1u << 3);
    word |= 1u;
}

void OpenWeaponArtsForRank(int32_t officer, int32_t type) { progress_rules::Record("OpenWeaponArtsForRank", officer, type); }

void SetOfficerWeaponArt(SHazanBushouSaveData& officer, int32_t type, int32_t slot, int32_t art) {
    if (type < 0 || type > 29 || slot < 0 || slot > 3) return;
    officer.weaponArtSlot[4 * type + slot] = int16_t((art >= 0 && art <= 254) ? art : -1);
}

void RollWeaponSkillSlots(int32_t officer) { progress_rules::Record("RollWeaponSkillSlots", officer); }

void RefreshCorpsUnlocks() { progress_rules::Record("RefreshCorpsUnlocks"); }

void SetCorpsSlot(SCommonSaveData& common, int32_t slot, int32_t corps) {
    if (slot < 0 || slot > 2) return;
    common.corpsSlot[slot] = uint8_t((corps >= 0 && corps <= 69) ? corps : 255);
}

bool IsScenarioSelectable(int32_t scenario) {
    if (scenario < 0 || scenario >= 300) return false;
    const int8_t kind = RowI8(ExcelRow<CScenarioCtrlExcelData>(uint32_t(scenario)), 107);
    return kind >= 0 && kind <= 2;
}

void ResetPlayerButtons(SPlayerOptionSaveData& player) {
    for (uint32_t i = 0; i < 16; ++i) {
        const uint8_t button = RowU8(ExcelRow<CButtonExcelData>(i), 0);
        player.buttonAssign[i] = button <= 38 ? int32_t(button) : -1;
    }
}

void CheckAchievementProgress() { progress_rules::Record("CheckAchievementProgress"); }
