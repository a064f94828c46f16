// UI data lookups (ui_lookups.h).

#include "game/ui/lookup/ui_lookups.h"

#include "game/battle/battle_mode_flags.h"
#include "game/data/access/growth_levels.h"
#include "game/data/access/officer_access.h"
#include "game/data/access/officer_params.h"
#include "game/data/access/progress_flags.h"
#include "game/data/progress/content_progress.h"
#include "game/data/progress/player_progress.h"
#include "game/data/progress/progress_rules.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_data_tables.h"
#include "game/data/table/excel_row.h"
#include "game/shared/small_routines.h"
#include "engine/core/base/shared_routines.h"

#include <algorithm>

namespace ui_lookups {

constexpr uint32_t kColorRows = 129;
constexpr uint32_t kCostumeEnabled = 0x1, kCostumeChosen = 0xC, kCostumeChosenBit2 = 0x4;
constexpr uint32_t kTextureSets = 64;
constexpr int32_t kLayoutIds = 1078;
constexpr int32_t kLockedHorseStill = 1064;
constexpr uint32_t kThresholdCap = 9999999, kTopRank = 6;
// The battle mode bit of battles that keep their officers (beside online battles).
constexpr uint64_t kRestrictedBattle = 1ull << 48;
// Unit-type row columns: character id, own face still (u16 each).
constexpr uint32_t kUnitCharacter = 8, kUnitFaceStill = 10;
constexpr int32_t kUnitTypes = 2118, kFirstPlayerUnitType = 2114;
// Officer still row: first and third layout-id columns (u16).
constexpr uint32_t kStillFirstLayout = 0, kStillThirdLayout = 4;
// Dictionary row: unlocking scenario (u16), detail byte.
constexpr uint32_t kDictionaryScenario = 4, kDictionaryDetail = 6;
constexpr uint32_t kDictionaryRows = 100, kScenarios = 300;
// Weapon kind row: the weapon kind byte.
constexpr uint32_t kWeaponKind = 29;

MenuTwoPlayerQuery g_menuTwoPlayer = nullptr;
GameStateKindQuery g_gameStateKind = nullptr;
constexpr int32_t kScenarioStateKind = 3;
// Scenario control row: the costume byte (bits 4 and 5 the two costume switches).
constexpr uint32_t kCtrlCostumeByte = 140;
constexpr uint8_t kCtrlCostumeA = 0x10, kCtrlCostumeB = 0x20;

bool IsPlayersOfficer(int32_t officer) {
    return GetPlayerCharacterId(0) == officer || GetPlayerCharacterId(1) == officer;
}

// The row the current scenario's costume switches pick for the officer, or -1 outside a
// state of kind 3, without a current scenario, or for a left-out player's officer.
int32_t ScenarioCostumeRow(int32_t officer, bool excludePlayers) {
    if (g_gameStateKind == nullptr || g_gameStateKind() != kScenarioStateKind) return -1;
    if (excludePlayers && IsPlayersOfficer(officer)) return -1;
    const CPlayerProgress* progress = PlayerProgress();
    const SFlowSaveData* flow = progress != nullptr ? progress->flow : nullptr;
    if (flow == nullptr || flow->scenario < 0 || flow->scenario >= int16_t(kScenarios)) return -1;
    const uint8_t switches = RowU8(ExcelRow<CScenarioCtrlExcelData>(uint32_t(flow->scenario)), kCtrlCostumeByte);
    return FindDefaultCostumeSetRow(officer, (switches & kCtrlCostumeA) != 0, (switches & kCtrlCostumeB) != 0);
}

int32_t LayoutOrNone(uint32_t id) { return id < uint32_t(kLayoutIds) ? int32_t(id) : -1; }

uint32_t Threshold(int32_t rank) {
    return std::min(static_cast<uint32_t>(RowI32(ExcelRow<CWeaponTrainingRankExcelData>(uint32_t(rank)), 0)),
                    kThresholdCap);
}

bool CostumeRowOf(uint32_t row, int32_t officer) {
    const auto& r = ExcelRow<CCostumeSetExcelData>(row);
    return (RowU8(r, kCostumeSetFlags) & kCostumeEnabled) != 0 &&
           static_cast<int16_t>(RowU16(r, kCostumeSetCharacter)) == officer;
}

bool IsDefaultRow(uint32_t row) {
    const auto& r = ExcelRow<CCostumeSetExcelData>(row);
    return RowU8(r, kCostumeSetVariant) == 0 && RowU8(r, kCostumeSetSlot) == 0;
}

} // namespace ui_lookups

uint32_t GetColorTableValue(uint32_t row) {
    if (row >= ui_lookups::kColorRows) return 0;
    const auto& r = ExcelRow<CColorExcelData>(row);
    return uint32_t(RowU8(r, 3)) << 24 | uint32_t(RowU8(r, 2)) << 16 | uint32_t(RowU8(r, 1)) << 8 | RowU8(r, 0);
}

uint32_t GetPlayerColor(uint32_t player) {
    const uint32_t row = player == 1 ? 24 : player == 2 ? 4 : 23;
    return 0xFF000000u | (GetColorTableValue(row) & 0xFFFFFFu);
}

int32_t GetCostumeFaceStillId(int32_t costumeRow, bool alternate) {
    if (costumeRow < 0 || uint32_t(costumeRow) >= kCostumeSetRows) return kNoFaceStill;
    uint32_t set = RowU8(ExcelRow<CCostumeSetExcelData>(uint32_t(costumeRow)), kCostumeSetTexture);
    if (set >= ui_lookups::kTextureSets) set = 0;
    const uint16_t still = RowU16(ExcelRow<CCharaUITextureSetExcelData>(set), alternate ? 2 : 0);
    return still < 900 ? int32_t(still) : kNoFaceStill;
}

bool HasChosenCostumeRow(int32_t character) {
    for (uint32_t row = 0; row < kCostumeSetRows; ++row) {
        const auto& r = ExcelRow<CCostumeSetExcelData>(row);
        if (static_cast<int16_t>(RowU16(r, kCostumeSetCharacter)) == character &&
            (RowU8(r, kCostumeSetFlags) & ui_lookups::kCostumeChosenBit2) != 0) {
            return true;
        }
    }
    return false;
}

int32_t GetOfficerFaceStillId(int32_t officer, bool searchChosen, bool searchDefault, bool excludePlayers) {
    if (officer < 0 || officer > 99) return kNoFaceStill;
    int32_t found = -1;
    if (searchChosen) {
        int32_t remembered = -1;
        for (uint32_t row = 0; row < kCostumeSetRows && found < 0; ++row) {
            if (!ui_lookups::CostumeRowOf(row, officer)) continue;
            if (ui_lookups::IsDefaultRow(row)) remembered = int32_t(row);
            if ((RowU8(ExcelRow<CCostumeSetExcelData>(row), kCostumeSetFlags) & ui_lookups::kCostumeChosen) != 0) {
                found = int32_t(row);
            }
        }
        if (found < 0) found = remembered;
    } else if (searchDefault) {
        for (uint32_t row = 0; row < kCostumeSetRows; ++row) {
            if (ui_lookups::CostumeRowOf(row, officer) && ui_lookups::IsDefaultRow(row)) found = int32_t(row);
        }
    } else {
        found = ui_lookups::ScenarioCostumeRow(officer, excludePlayers);
    }
    if (found >= 0) return GetCostumeFaceStillId(found, false);
    int32_t variant = -1;
    if (CPlayerProgress* progress = PlayerProgress()) {
        if (const SHazanBushouSaveData* record = progress->officers.Get(uint32_t(officer))) {
            if (record->shownCostumeVariant <= 1) variant = record->shownCostumeVariant;
        }
    }
    return GetCostumeFaceStillId(FindCostumeSetRow(officer, variant, 0), false);
}

void GetFaceStillRecord(SFaceStillRecord* out, int32_t officer) {
    if (out == nullptr) return;
    out->stillId = GetOfficerFaceStillId(officer, false, false, true);
    out->row = &ExcelRow<CFaceStillExcelData>(uint32_t(out->stillId));
}

void GetOfficerRecordCounters(int32_t officer, uint32_t out[15]) {
    if (out == nullptr) return;
    const SHazanBushouSaveData* record = nullptr;
    CPlayerProgress* progress = PlayerProgress();
    if (progress != nullptr && officer >= 0 && officer < kPlayableOfficerCount) {
        record = progress->officers.Get(uint32_t(officer));
    }
    for (uint32_t i = 0; i < 15; ++i) {
        out[i] = record != nullptr ? std::min(record->trainingPoints[i], ui_lookups::kThresholdCap) : 0u;
    }
}

int32_t BuildOfficerStatusRecord(int32_t officer, SOfficerStatusRecord* out) {
    CPlayerProgress* progress = PlayerProgress();
    if (out == nullptr || officer < 0 || officer >= kPlayableOfficerCount || progress == nullptr) return 0;
    const SHazanBushouSaveData* record = progress->officers.Get(uint32_t(officer));
    if (record == nullptr) return 0;
    SOfficerStatusRecord r;
    r.officer = officer;
    r.progress = std::min<int32_t>(record->level, 49);
    r.firstWord = int32_t(std::min(record->experience, ui_lookups::kThresholdCap));
    const SHaveWeaponSaveData* weapon = record->equippedWeaponSlot >= 0 && record->equippedWeaponSlot < 1680
                                            ? progress->weapons.Get(uint32_t(record->equippedWeaponSlot))
                                            : nullptr;
    if (weapon != nullptr && weapon->weaponId < 300) {
        r.weaponId = weapon->weaponId;
        const uint8_t kind = RowU8(ExcelRow<CWeaponExcelData>(weapon->weaponId), ui_lookups::kWeaponKind);
        r.weaponKind = kind < 60 ? kind : -1;
    }
    r.total0 = GetOfficerParamBreakdown(officer, nullptr, 0);
    const int32_t grade = GetSkillEffectValue(49, officer, record->equippedHorseSlot, record->equippedWeaponSlot);
    r.skillGrade = std::min(grade != 0 && grade != -1 ? grade + 1 : 1, 3);
    r.total1 = ComputeOfficerParamTotal(officer, nullptr);
    r.total2 = GetOfficerParamBreakdown(officer, nullptr, 2);
    r.total4 = GetOfficerParamBreakdown(officer, nullptr, 4);
    r.total3 = GetOfficerParamBreakdown(officer, nullptr, 3);
    if (r.weaponKind >= 0) {
        r.proficiency = int32_t(std::min(record->trainingPoints[r.weaponKind], ui_lookups::kThresholdCap));
    }
    r.largestGap = ComputeOfficerParamGaps(officer, &r.growthThird);
    r.skill53 = GetSkillEffectValue(53, officer, record->equippedHorseSlot, record->equippedWeaponSlot) != 0 ? 1 : 0;
    *out = r;
    return 0;
}

bool StepToUnlockedOfficer(int32_t* current, int32_t a, int32_t b, int32_t step, bool keep) {
    if (current == nullptr) return false;
    int32_t target = -1;
    if (step != 0) {
        constexpr int32_t kOfficers = 100;
        int32_t at = *current;
        for (int32_t tries = 0; tries < kOfficers && target < 0; ++tries) {
            at = ((at + step) % kOfficers + kOfficers) % kOfficers;
            if (at != *current && IsPlayableOfficerUnlocked(uint32_t(at))) target = at;
        }
    } else {
        if (TestBattleModeFlags(kBattleModeOnline | ui_lookups::kRestrictedBattle)) return false;
        if (*current == a) {
            target = b;
        } else if (*current == b) {
            target = a;
        } else {
            return false;
        }
        if (target < 0 || target >= 1700) return false;
    }
    if (target < 0) return false;
    if (!keep) *current = target;
    return true;
}

int32_t GetCorpsStillId(int32_t corps) {
    if (corps < 0 || corps > 69) return 0;
    return static_cast<int8_t>(RowU8(ExcelRow<CCorpsStillExcelData>(uint32_t(corps)), 0));
}

int32_t GetExtraCorpsCategoryStillId(int32_t category) {
    if (category < 0 || category > 10) return 0;
    return static_cast<int8_t>(RowU8(ExcelRow<CExtraCorpsCategoryStillExcelData>(uint32_t(category)), 0));
}

int32_t GetUnitFaceStillId(int32_t unitType) {
    if (unitType < 0 || unitType >= ui_lookups::kUnitTypes) return kNoFaceStill;
    CPlayerProgress* progress = PlayerProgress();
    const SUnitType& row = progress != nullptr && progress->unitTypes.Get(uint64_t(unitType)) != nullptr
                               ? *progress->unitTypes.Get(uint64_t(unitType))
                               : ExcelRow<CUnitTypeExcelData>(uint32_t(unitType));
    const uint16_t character = RowU16(row, ui_lookups::kUnitCharacter);
    if (character < kPlayableOfficerCount) {
        return GetOfficerFaceStillId(character, false, false, unitType >= ui_lookups::kFirstPlayerUnitType);
    }
    const uint16_t still = RowU16(row, ui_lookups::kUnitFaceStill);
    return still < 900 ? int32_t(still) : kNoFaceStill;
}

int32_t GetResultLayoutId(int32_t kind) {
    if (kind < 0 || kind > 4) return -1;
    if (kind == 4) {
        const BattleModeFlags* battle = GetBattleModeFlags();
        const int32_t stage = battle != nullptr ? battle->stageValue.load() : -1;
        if (stage < 0) return -1;
        return ui_lookups::LayoutOrNone(RowU16(ExcelRow<CStageStillExcelData>(uint32_t(stage)), 0));
    }
    const int32_t officer = GetPlayerCharacterId(uint32_t(kind & 1));
    if (officer < 0 || officer >= kPlayableOfficerCount) return -1;
    const int32_t still = GetOfficerFaceStillId(officer, false, false, true);
    if (still >= kNoFaceStill) return -1;
    const uint32_t column = kind < 2 ? ui_lookups::kStillFirstLayout : ui_lookups::kStillThirdLayout;
    return ui_lookups::LayoutOrNone(RowU16(ExcelRow<CHazanBushouStillExcelData>(uint32_t(still)), column));
}

void SetMenuTwoPlayerQuery(MenuTwoPlayerQuery query) { ui_lookups::g_menuTwoPlayer = query; }
void SetGameStateKindQuery(GameStateKindQuery query) { ui_lookups::g_gameStateKind = query; }

bool IsSplitScreenLayout() {
    const BattleModeFlags* battle = GetBattleModeFlags();
    if (battle == nullptr) return ui_lookups::g_menuTwoPlayer != nullptr && ui_lookups::g_menuTwoPlayer();
    const uint64_t mode = battle->mode.load();
    return (mode & kBattleModeTwoPlayers) != 0 && (mode & (kBattleModeOnline | ui_lookups::kRestrictedBattle)) == 0;
}

bool IsRestrictedBattleMode() {
    const BattleModeFlags* battle = GetBattleModeFlags();
    return battle != nullptr && (battle->mode.load() & (kBattleModeOnline | ui_lookups::kRestrictedBattle)) != 0;
}

int32_t PickRandomDictionaryEntry() {
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr || progress->common == nullptr) return 0;
    int32_t candidates[ui_lookups::kDictionaryRows];
    uint32_t count = 0;
    for (uint32_t row = 0; row < ui_lookups::kDictionaryRows; ++row) {
        const auto& r = ExcelRow<CDictionaryExcelData>(row);
        const uint16_t scenario = RowU16(r, ui_lookups::kDictionaryScenario);
        if (RowU8(r, ui_lookups::kDictionaryDetail) > 100 || scenario >= ui_lookups::kScenarios) continue;
        if (progress->common->scenarioProgress[scenario] != 0) candidates[count++] = int32_t(row);
    }
    if (count == 0) return 0;
    if (count == 1) return candidates[0];
    return candidates[jxgl::RandomBelow(count)];
}

int32_t GetHorseStillLayoutId(int32_t horseKind) {
    if (horseKind < 0) return -1;
    if (horseKind >= 32) return ui_lookups::kLockedHorseStill;
    if (horseKind >= 20 && !TestHorseTypeFlagBit(uint32_t(horseKind), 0) && !TestHorseTypeFlagBit(uint32_t(horseKind), 1)) {
        return ui_lookups::kLockedHorseStill;
    }
    const int32_t id = RowU16(ExcelRow<CHorseStillExcelData>(uint32_t(horseKind)), 0);
    return id < ui_lookups::kLayoutIds ? id : -1;
}

int32_t GetPortableItemStillId(int32_t item) {
    if (item < 0 || item > 63) return -1;
    const int32_t id = RowU16(ExcelRow<CPortableItemStillExcelData>(uint32_t(item)), 0);
    return id < ui_lookups::kLayoutIds ? id : -1;
}

int32_t GetPortableItemStillIcon(int32_t item, bool second) {
    if (item < 0 || item > 63) return 0;
    return RowU8(ExcelRow<CPortableItemStillExcelData>(uint32_t(item)), second ? 3 : 2);
}

int32_t GetPortableItemStillIndex(int32_t item) {
    if (item < 0 || item > 63) return -1;
    return RowU8(ExcelRow<CPortableItemStillExcelData>(uint32_t(item)), 4);
}

float GetWeaponTrainingRankProgress(uint32_t points) {
    const int32_t rank = GetWeaponTrainingRankForPoints(points);
    if (rank >= int32_t(ui_lookups::kTopRank)) return 1.0f;
    const uint32_t t0 = ui_lookups::Threshold(rank);
    const uint32_t t1 = ui_lookups::Threshold(rank + 1);
    if (t0 == t1) return 1.0f;
    const float f = (float(points) - float(t0)) / (float(t1) - float(t0));
    return std::clamp(f, 0.0f, 1.0f);
}
