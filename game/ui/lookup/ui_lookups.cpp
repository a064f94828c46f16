// UI data lookups (ui_lookups.h).

#include "game/ui/lookup/ui_lookups.h"

#include "game/battle/battle_mode_flags.h"
#include "game/data/access/progress_flags.h"
#include "game/data/progress/content_progress.h"
#include "game/data/progress/player_progress.h"
#include "game/data/progress/progress_rules.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_data_tables.h"
#include "game/data/table/excel_row.h"
#include "game/shared/small_routines.h"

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
    (void)excludePlayers;  // only the battle's own costume switches use it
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

int32_t GetWeaponTrainingRankForPoints(uint32_t points) {
    int32_t rank = 0;
    for (int32_t r = 1; r <= int32_t(ui_lookups::kTopRank); ++r) {
        if (points >= ui_lookups::Threshold(r)) rank = r;
    }
    return rank;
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
