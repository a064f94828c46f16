// The new-game set-up of the progress object (InitNewGameProgress, player_progress.h): the
// common record, the starting weapons and unlocks, the playable officers, corps slots, the
// party, scenario 0's progress bits, the scenarios' objective counts and mission bits, the
// starting horse types, the buttons and the model variant lists.

#include "game/battle/battle_world_scenario.h"
#include "game/data/progress/player_progress.h"
#include "game/data/progress/progress_rules.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"

namespace new_game_progress {

bool WeaponTypeEnabled(uint32_t type) { return (RowU8(ExcelRow<CWeaponTypeExcelData>(type), 18) & 1) != 0; }

// Sets bits 6 and 5 unless 6 is set, bits 4 and 3 unless 4 is set, then the final bit.
void RaiseUnlock(uint32_t& word, uint32_t finalBit) {
    if ((word & (1u << 6)) == 0) word |= (1u << 6) | (1u << 5);
    if ((word & (1u << 4)) == 0) word |= (1u << 4) | (1u << 3);
    word |= 1u << finalBit;
}

void InitNewGameUnlocks(CPlayerProgress& p, SCommonSaveData& common) {
    for (uint32_t t = 0; t < 60; ++t) {
        if (WeaponTypeEnabled(t)) common.weaponTypeFlags[t] &= ~1u;
    }
    for (uint32_t w = 0; w < 300; ++w) common.weaponFlags[w] &= ~1u;
    if (WeaponTypeEnabled(0)) common.weaponTypeFlags[0] |= 1u;
    for (uint64_t i = 0; i < p.weapons.GetCount(); ++i) {
        if (SHaveWeaponSaveData* weapon = p.weapons.Get(i)) *weapon = SHaveWeaponSaveData{};
    }
    for (uint32_t w = 0; w < 300; ++w) {
        const uint8_t flags = RowU8(ExcelRow<CWeaponExcelData>(w), 38);
        if ((flags & 1) == 0) continue;
        AddWeaponFromRewardEntry(int32_t(w), 0, 2);
        if ((flags & 2) != 0 && IsWeaponAvailable(int32_t(w))) common.weaponFlags[w] |= 1u;
    }
}

void InitNewGameOfficers(CPlayerProgress& p, SCommonSaveData& common) {
    for (uint64_t i = 0; i < p.officers.GetCount(); ++i) {
        SHazanBushouSaveData* officer = p.officers.Get(i);
        if (officer == nullptr) continue;
        *officer = SHazanBushouSaveData{};
        const int32_t id = int32_t(i);
        const SHazanBushou& row = ExcelRow<CHazanBushouExcelData>(uint32_t(i));
        if ((RowU8(row, 58) & 1) == 0) continue;
        const int32_t costumeRow = FindCostumeSetRow(id, 0, 0);
        if (costumeRow >= 0) {
            SetShownCostume(*officer, 0);
        } else {
            ClearShownCostume(*officer);
        }
        ApplyStartingParameterGrowth(id);
        const uint8_t mainType = RowU8(row, 54);
        if (mainType <= 29) {
            const int32_t slot = int32_t(mainType) * 56 + 40;
            if (CanOfficerEquipWeapon(id, slot)) {
                officer->equippedWeaponSlot = slot;
            } else {
                EquipDefaultWeapon(id);
            }
        }
        for (uint32_t art = 0; art < 255; ++art) {
            if (RowU8(ExcelRow<CBugeiExcelData>(art), 11) == 2) LearnWeaponArt(*officer, int32_t(art));
        }
        for (uint32_t t = 0; t < 60; ++t) {
            if (WeaponTypeEnabled(t)) OpenWeaponArtsForRank(id, int32_t(t));
        }
        for (uint32_t t = 0; t < 60; ++t) {
            if (!WeaponTypeEnabled(t) || (id == 0 && t == 0)) continue;
            const SWeaponType& typeRow = ExcelRow<CWeaponTypeExcelData>(t);
            const uint32_t offsets[4] = {10, 12, 14, 16};
            for (int32_t slot = 0; slot < 4; ++slot) {
                const uint16_t art = RowU16(typeRow, offsets[slot]);
                SetOfficerWeaponArt(*officer, int32_t(t), slot, art <= 254 ? int32_t(art) : -1);
            }
        }
        RollWeaponSkillSlots(id);
        if (costumeRow >= 0 && costumeRow <= 99) officer->baseCostumeFlags[0] |= 1u;
    }
    if ((RowU8(ExcelRow<CHazanBushouExcelData>(0), 58) & 1) != 0) {
        common.officerPlayableFlags[0] |= 1u;
        CheckAchievementProgress();
    }
    if (SHazanBushouSaveData* first = p.officers.Get(0)) first->catchUpDone = 1;
}

} // namespace new_game_progress

void InitNewGameProgress() {
    using namespace new_game_progress;
    CPlayerProgress* p = PlayerProgress();
    if (p == nullptr || p->common == nullptr) return;
    SCommonSaveData& common = *p->common;
    common = SCommonSaveData{};
    common.newGameSetUp = 1;
    InitNewGameUnlocks(*p, common);
    InitNewGameOfficers(*p, common);
    RefreshCorpsUnlocks();

    int32_t slot = 0;
    for (uint32_t c = 0; c < 70 && slot < 3; ++c) {
        const SCorpsSaveData* corps = p->corps.Get(c);
        if (corps == nullptr || (corps->flags & 1) == 0) continue;
        if ((RowU8(ExcelRow<CCorpsExcelData>(c), 35) & 4) == 0) continue;
        SetCorpsSlot(common, slot++, int32_t(c));
    }

    common.selectedOfficer[0] = 0xFFFF;
    common.selectedOfficer[1] = 0xFFFF;
    common.selectedOfficer[0] = 0;
    if (SHazanBushouSaveData* first = p->officers.Get(0)) SetShownCostume(*first, 0);

    PrepareBattleWorldForScenarios();
    RaiseUnlock(common.scenarioProgress[0], 0);
    for (int32_t j = 0; j < kScenarioCount; ++j) {
        p->scenarioObjectiveCount[j] = 0;
        p->scenarioMissionBits[j][0] = p->scenarioMissionBits[j][1] = p->scenarioMissionBits[j][2] = 0;
        if (!IsScenarioSelectable(j) || (j >= 200 && j <= 299)) continue;
        if (!SetBattleScenario(j, true)) continue;
        const int32_t objectives = CountObjectiveMissions();
        p->scenarioObjectiveCount[j] = uint8_t(objectives > 0 ? (objectives < 255 ? objectives : 255) : 0);
        for (int32_t k = 0; k < 20; ++k) {
            if (IsMissionActive(k)) p->scenarioMissionBits[j][k / 8] |= uint8_t(1u << (k % 8));
        }
    }
    ReleaseBattleStageData();

    for (uint32_t j = 0; j < 32; ++j) {
        if ((RowU8(ExcelRow<CHorseTypeExcelData>(j), 27) & 1) != 0 && (j < 20 || j > 31)) common.horseTypeFlags[j] |= 1u;
    }
    for (uint64_t i = 0; i < 2; ++i) {
        if (SPlayerOptionSaveData* player = p->playerOptions.Get(i)) ResetPlayerButtons(*player);
    }
    BuildModelVariantLists();
}
