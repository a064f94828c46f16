// Officer parameters and skill values (officer_params.h).

#include "game/data/access/officer_params.h"

#include "game/data/access/growth_levels.h"
#include "game/data/progress/player_progress.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_data_tables.h"
#include "game/data/table/excel_row.h"

#include <algorithm>
#include <cstdlib>

namespace officer_params {

constexpr uint32_t kSkills = 100, kMaxLevel = 9;
// Skill row: value at level 1, value at the maximum level, officer-skill cap (u16 each);
// maximum level and kind (bytes).
constexpr uint32_t kSkillBase = 0, kSkillTop = 2, kSkillCap = 4, kSkillMaxLevel = 11, kSkillKind = 12;
// Skill-tree node flags: learned, level not counted, second level present.
constexpr uint8_t kNodeLearned = 0x1, kNodeIgnored = 0x2, kNodeSecond = 0x4;
constexpr uint32_t kWeaponSlots = 1680, kHorseSlots = 64, kWeaponKinds = 300;
constexpr uint32_t kWeaponValue = 16;
// The skill added to each parameter (parameter 1's is skill 0).
constexpr uint32_t kParamSkill[5] = {32, 0, 33, 34, 35};

const SHazanBushouSaveData* Officer(int32_t officer) {
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr || officer < 0 || officer >= kPlayableOfficerCount) return nullptr;
    return progress->officers.Get(uint64_t(officer));
}

const SHaveWeaponSaveData* Weapon(int32_t slot) {
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr || slot < 0 || uint32_t(slot) >= kWeaponSlots) return nullptr;
    return progress->weapons.Get(uint64_t(slot));
}

} // namespace officer_params

uint32_t GetSkillLevel(uint32_t skill, int32_t officer, int32_t horseSlot, int32_t weaponSlot, uint32_t* secondLevel) {
    if (secondLevel != nullptr) *secondLevel = 0;
    if (skill >= officer_params::kSkills) return 0;
    switch (RowU8(ExcelRow<CSkillExcelData>(skill), officer_params::kSkillKind)) {
    case 0:
        if (const SHaveWeaponSaveData* weapon = officer_params::Weapon(weaponSlot)) {
            const uint32_t pairs = std::min<uint32_t>(weapon->slotCount, 8);
            for (uint32_t p = 0; p < pairs; ++p) {
                if (weapon->skillId[p] != skill) continue;
                return std::min<uint32_t>(weapon->skillLevel[p], officer_params::kMaxLevel);
            }
        }
        return 0;
    case 1:
        if (const SHazanBushouSaveData* record = officer_params::Officer(officer)) {
            const uint8_t flags = record->skillFlags[skill];
            if (secondLevel != nullptr && (flags & officer_params::kNodeSecond) != 0) {
                *secondLevel = std::min<uint32_t>(record->skillLevel2[skill], officer_params::kMaxLevel);
            }
            if ((flags & officer_params::kNodeLearned) != 0 && (flags & officer_params::kNodeIgnored) == 0) {
                return std::min<uint32_t>(record->skillLevel[skill], officer_params::kMaxLevel);
            }
        }
        return 0;
    case 2: {
        CPlayerProgress* progress = PlayerProgress();
        const bool known = progress != nullptr && horseSlot >= 0 && uint32_t(horseSlot) < officer_params::kHorseSlots;
        const SHaveHorseSaveData* horse = known ? progress->horses.Get(uint64_t(horseSlot)) : nullptr;
        for (uint32_t p = 0; horse != nullptr && p < 3; ++p) {
            if (horse->skill[p] == skill) return std::min<uint32_t>(horse->skillLevel[p], officer_params::kMaxLevel);
        }
        return 0;
    }
    default:
        return 0;
    }
}

int32_t GetSkillEffectValue(uint32_t skill, int32_t officer, int32_t horseSlot, int32_t weaponSlot) {
    uint32_t second = 0;
    const uint32_t level = GetSkillLevel(skill, officer, horseSlot, weaponSlot, &second);
    if (level == 0 || skill >= officer_params::kSkills) return 0;
    const auto& row = ExcelRow<CSkillExcelData>(skill);
    const int32_t maxLevel = RowU8(row, officer_params::kSkillMaxLevel);
    if (maxLevel == 0) return 0;
    const int32_t base = RowU16(row, officer_params::kSkillBase), top = RowU16(row, officer_params::kSkillTop);
    const int32_t n = std::min(int32_t(level), maxLevel), d = top - base;
    int32_t value = 0, upper = top;
    if (RowU8(row, officer_params::kSkillKind) == 1) {
        value = (std::abs(d) / maxLevel) * (n + std::min(maxLevel, int32_t(second)));
        upper = RowU16(row, officer_params::kSkillCap);
    } else {
        value = maxLevel == 1 ? top : base + d * (n - 1) / (maxLevel - 1);
    }
    const int32_t lo = std::min(base, upper), hi = std::max(base, upper);
    return std::clamp(value, lo, hi);
}

uint32_t GetEquippedWeaponValue(int32_t officer) {
    const SHazanBushouSaveData* record = officer_params::Officer(officer);
    const SHaveWeaponSaveData* weapon = record != nullptr ? officer_params::Weapon(record->equippedWeaponSlot) : nullptr;
    if (weapon == nullptr || weapon->weaponId >= officer_params::kWeaponKinds) return 0;
    return RowU8(ExcelRow<CWeaponExcelData>(weapon->weaponId), officer_params::kWeaponValue);
}

int32_t GetOfficerParamBreakdown(int32_t officer, SOfficerParamBreakdown* out, uint32_t param) {
    SOfficerParamBreakdown parts;
    if (out != nullptr) *out = parts;
    const SHazanBushouSaveData* record = officer_params::Officer(officer);
    if (param > 4 || record == nullptr) return 0;
    const uint32_t cap = kOfficerParamCaps[param];
    parts.levelPart = std::min<uint32_t>(record->levelPart[param], cap);
    parts.trainingPart = std::min<uint32_t>(record->trainingPart[param], cap);
    parts.growthPart = std::min<uint32_t>(record->growthPart[param], cap);
    parts.skill = GetSkillEffectValue(officer_params::kParamSkill[param], officer, record->equippedHorseSlot,
                                      record->equippedWeaponSlot);
    if (param == 1) parts.weapon = GetEquippedWeaponValue(officer);
    const int64_t total = int64_t(parts.weapon) + parts.skill + parts.trainingPart +
                          std::min(parts.levelPart + parts.growthPart, cap);
    if (out != nullptr) *out = parts;
    return int32_t(std::clamp<int64_t>(total, 0, kOfficerParamTotalCaps[param]));
}

int32_t ComputeOfficerParamTotal(int32_t officer, SOfficerParamBreakdown* out) {
    return GetOfficerParamBreakdown(officer, out, 1);
}

int32_t ComputeOfficerParamGaps(int32_t officer, int32_t* largestGrowthThird) {
    if (largestGrowthThird != nullptr) *largestGrowthThird = 0;
    const SHazanBushouSaveData* record = officer_params::Officer(officer);
    if (record == nullptr) return 0;
    int32_t gap = 0, growth = 0;
    for (uint32_t p = 0; p < 5; ++p) {
        const int32_t room = int32_t(kOfficerParamCaps[p]) - (int32_t(record->levelPart[p]) + record->growthPart[p]);
        if (room > 0) gap = std::max(gap, (room + 2) / 3);
        growth = std::max(growth, (int32_t(record->growthPart[p]) + 2) / 3);
    }
    if (largestGrowthThird != nullptr) *largestGrowthThird = growth;
    return gap;
}
