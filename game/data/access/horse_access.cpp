// Horse records, horse skills and skill gems (horse_access.h).

#include "game/data/access/horse_access.h"

#include "game/data/access/reward_corps_access.h"
#include "game/data/access/weight_readers.h"
#include "game/data/progress/player_progress.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"

#include <algorithm>

namespace horse_access {

constexpr uint32_t kSkillIds = 100, kHorseKinds = 32, kNoSkillId = 255, kMaxSkillLevel = 9;
// Skill row: maximum level, source (2 = horse skill), rarity.
constexpr uint32_t kSkillMaxLevel = 11, kSkillSource = 12, kSkillRarity = 13;
// Horse type row: price, growth values, fixed skills, class, flags.
constexpr uint32_t kTypeFixedLevels = 20, kTypeClass = 23, kTypeFixedIds = 24, kTypeFlags = 27;
constexpr uint32_t kParam0Cap = 4000, kParam1Cap = 600;

uint32_t Draw(uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
}

bool IsHorseSkill(uint32_t skill) {
    return skill < kSkillIds && RowU8(ExcelRow<CSkillExcelData>(skill), kSkillSource) == 2;
}

int32_t g_priceRate = 100;

bool KindSellable(uint32_t kind) {
    if (kind >= kHorseKinds) return false;
    const auto& row = ExcelRow<CHorseTypeExcelData>(kind);
    return RowI32(row, 0) >= 0 && RowU8(row, kTypeClass) <= 3 && (RowU8(row, kTypeFlags) & 2u) == 0;
}

// Copies a list into two skill sets (levels A, ids A, levels B, ids B).
void FromList(uint8_t* levelsA, uint8_t* idsA, uint8_t* levelsB, uint8_t* idsB, const SHorseSkillList& list) {
    uint8_t* levels[2] = {levelsA, levelsB};
    uint8_t* ids[2] = {idsA, idsB};
    for (uint32_t n = 0; n < 3; ++n) {
        for (uint32_t set = 0; set < 2; ++set) {
            const int32_t id = list.entries[n][2 * set];
            const int32_t level = list.entries[n][2 * set + 1];
            if (id < 0 || id >= int32_t(kSkillIds)) {
                ids[set][n] = uint8_t(kNoSkillId);
                levels[set][n] = 0;
            } else {
                ids[set][n] = uint8_t(id);
                if (level >= 0 && level <= int32_t(kMaxSkillLevel)) levels[set][n] = uint8_t(level);
            }
        }
    }
}

void ToList(const uint8_t* levelsA, const uint8_t* idsA, const uint8_t* levelsB, const uint8_t* idsB,
            SHorseSkillList* out) {
    const uint8_t* levels[2] = {levelsA, levelsB};
    const uint8_t* ids[2] = {idsA, idsB};
    for (uint32_t n = 0; n < 3; ++n) {
        for (uint32_t set = 0; set < 2; ++set) {
            const bool valid = ids[set][n] < kSkillIds;
            out->entries[n][2 * set] = valid ? ids[set][n] : -1;
            out->entries[n][2 * set + 1] = valid ? std::min<int32_t>(levels[set][n], kMaxSkillLevel) : 0;
        }
    }
}

template <class Table>
uint32_t Tier(int32_t offset) {
    const auto* table = GetExcelTable<Table>();
    const uint32_t rows = table != nullptr ? table->GetRowCount() : 0;
    if (rows == 0) return 0;
    const uint32_t progress = CountProgressScenarios();
    int64_t found = -1;
    for (uint32_t row = 0; row < rows; ++row) {
        if (RowU8(ExcelRow<Table>(row), 0) <= progress) found = row;
    }
    if (found < 0) return 0;
    return uint32_t(std::clamp<int64_t>(found + offset, 0, int64_t(rows) - 1));
}

// A horse skill of `rarity` that `held` does not report, drawn from the candidates.
template <class Held>
int32_t DrawSkill(uint32_t rarity, uint32_t& seed, Held held) {
    uint8_t candidates[kSkillIds];
    uint32_t count = 0;
    for (uint32_t skill = 0; skill < kSkillIds; ++skill) {
        if (!IsHorseSkill(skill) || RowU8(ExcelRow<CSkillExcelData>(skill), kSkillRarity) != rarity) continue;
        if (!held(skill)) candidates[count++] = uint8_t(skill);
    }
    if (count == 0) return -1;
    if (count == 1) return candidates[0];
    return candidates[Draw(seed) % count];
}

} // namespace horse_access

using namespace horse_access;

RecordRef<SHaveHorseSaveData> MakeHorseEntry(uint32_t index) {
    CPlayerProgress* progress = PlayerProgress();
    return {progress != nullptr ? progress->horses.Get(index) : nullptr, int32_t(index)};
}

bool SetHorseSkill(const RecordRef<SHaveHorseSaveData>& horse, uint32_t position, uint32_t id, uint32_t level) {
    SHaveHorseSaveData* r = horse.record;
    if (id >= kSkillIds) {
        if (r != nullptr && position <= 2) {
            r->skill[position] = uint8_t(kNoSkillId);
            r->skillLevel[position] = 0;
        }
        return true;
    }
    if (r == nullptr) return false;
    for (uint32_t p = 0; p < 3; ++p) {
        if (r->skill[p] == id && p != position) return false;  // no duplicates
    }
    if (position > 2 || level > kMaxSkillLevel) return false;
    if (r->skill[position] < kSkillIds && r->skill[position] != id) return false;  // occupied by another skill
    r->skill[position] = uint8_t(id);
    r->skillLevel[position] = uint8_t(level);
    return true;
}

bool AddHorseSkillLevel(const RecordRef<SHaveHorseSaveData>& horse, uint32_t position, uint32_t levels,
                        bool checkOnly) {
    const SHaveHorseSaveData* r = horse.record;
    if (r == nullptr || levels < 1 || levels > 9 || position > 2 || r->skill[position] >= kSkillIds) return false;
    const uint32_t id = r->skill[position];
    const uint32_t max = RowU8(ExcelRow<CSkillExcelData>(id), kSkillMaxLevel);
    const uint32_t current = r->skillLevel[position];
    if (checkOnly) return current < max;
    if (current >= max) return false;
    const uint32_t level = current + levels >= max ? max : current + levels;
    return SetHorseSkill(horse, position, id, std::min(level, kMaxSkillLevel));
}

bool TrainHorseSkillsFrom(const RecordRef<SHaveHorseSaveData>& horse, const RecordRef<SHaveHorseSaveData>& partner,
                          bool checkOnly) {
    if (horse.record == nullptr || partner.record == nullptr) return false;
    bool any = false;
    for (uint32_t i = 0; i < 3; ++i) {
        for (uint32_t j = 0; j < 3; ++j) {
            if (horse.record->skill[i] >= kSkillIds || horse.record->skill[i] != partner.record->skill[j]) continue;
            any = AddHorseSkillLevel(horse, i, partner.record->skillLevel[j], checkOnly) || any;
        }
    }
    return any;
}

uint32_t CountHorseSkills(const RecordRef<SHaveHorseSaveData>& horse) {
    if (horse.record == nullptr) return 0;
    return uint32_t(std::count_if(horse.record->skill, horse.record->skill + 3, [](uint8_t id) { return id < kSkillIds; }));
}

void SetHorseSkillsFromList(const RecordRef<SHaveHorseSaveData>& horse, const SHorseSkillList& list) {
    if (SHaveHorseSaveData* r = horse.record) FromList(r->skillLevel, r->skill, r->learnLevel, r->learnable, list);
}
void SetStableHorseSkillsFromList(SStableSaveData* e, const SHorseSkillList& list) {
    if (e != nullptr) FromList(e->skillLevel, e->skill, e->learnLevel, e->learnable, list);
}
void SetRewardHorseSkillsFromList(SRewardSaveData* e, const SHorseSkillList& list) {
    if (e != nullptr) FromList(e->horseSkillLevelA, e->horseSkillIdA, e->horseSkillLevelB, e->horseSkillIdB, list);
}
void GetStableHorseSkillsAsList(const SStableSaveData* e, SHorseSkillList* out) {
    if (e != nullptr && out != nullptr) ToList(e->skillLevel, e->skill, e->learnLevel, e->learnable, out);
}
void GetRewardHorseSkillsAsList(const SRewardSaveData* e, SHorseSkillList* out) {
    if (e != nullptr && out != nullptr) {
        ToList(e->horseSkillLevelA, e->horseSkillIdA, e->horseSkillLevelB, e->horseSkillIdB, out);
    }
}

void SetListHorseSkill(SHorseSkillList& list, uint32_t position, uint32_t skill, uint32_t level) {
    if (position > 2 || !IsHorseSkill(skill)) return;
    list.entries[position][0] = int32_t(skill);
    list.entries[position][1] = int32_t(level);
}

void SetListFixedHorseSkills(SHorseSkillList& list, uint32_t horseKind) {
    if (horseKind >= kHorseKinds) return;
    const auto& row = ExcelRow<CHorseTypeExcelData>(horseKind);
    if ((RowU8(row, kTypeFlags) & 4u) == 0) return;
    uint32_t position = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        const uint8_t id = RowU8(row, kTypeFixedIds + i);
        if (id >= kSkillIds) continue;
        list.entries[position][0] = id;
        list.entries[position][1] = RowU8(row, kTypeFixedLevels + i);
        ++position;
    }
}

uint32_t CountProgressScenarios() {
    uint32_t count = 0;
    for (uint32_t scenario = 0; scenario < 70; ++scenario) {
        const int8_t kind = RowI8(ExcelRow<CScenarioCtrlExcelData>(scenario), 107);
        if (kind >= 0 && kind <= 4) ++count;
    }
    return count;
}

uint32_t GetHorseSkillTier(int32_t offset) { return Tier<CHorseSkillExcelData>(offset); }
uint32_t GetStableLineupTier(int32_t offset) { return Tier<CStableLineupExcelData>(offset); }

uint32_t RollHorseSkillRarity(uint32_t tierRow, uint32_t& seed) {
    const uint32_t r = Draw(seed) % 100;
    const SWeightRow row = WeightRowOf(ExcelRow<CHorseSkillExcelData>(tierRow));
    const int32_t kind = 1;
    const bool flag = false;
    const CWeightReader weight = MakeColumnTableReader(EWeightColumnTable::HorseSkillRarity, &row, &kind, &flag);
    uint32_t sum = 0;
    for (uint32_t rarity = 0; rarity < 4; ++rarity) {
        sum += weight(rarity);
        if (sum > r) return rarity;
    }
    return 0;
}

int32_t DrawHorseSkill(const RecordRef<SHaveHorseSaveData>& horse, uint32_t rarity, uint32_t& seed) {
    const SHaveHorseSaveData* r = horse.record;
    return DrawSkill(rarity, seed, [r](uint32_t skill) {
        if (r == nullptr) return false;
        for (uint32_t p = 0; p < 3; ++p) {
            if (r->skill[p] == skill || r->learnable[p] == skill) return true;
        }
        return false;
    });
}

int32_t DrawListSkill(const SHorseSkillList& list, uint32_t rarity, uint32_t& seed) {
    return DrawSkill(rarity, seed, [&list](uint32_t skill) {
        for (const auto& entry : list.entries) {
            if (entry[0] == int32_t(skill) || entry[2] == int32_t(skill)) return true;
        }
        return false;
    });
}

void RerollDuplicateHorseSkills(const RecordRef<SHaveHorseSaveData>& horse, uint32_t& seed) {
    SHaveHorseSaveData* r = horse.record;
    if (r == nullptr) return;
    const uint32_t tier = GetHorseSkillTier(0);
    for (uint32_t i = 0; i < 3; ++i) {
        const uint8_t id = r->learnable[i];
        if (id >= kSkillIds || std::find(r->skill, r->skill + 3, id) == r->skill + 3) continue;
        int32_t drawn = DrawHorseSkill(horse, RollHorseSkillRarity(tier, seed), seed);
        for (uint32_t rarity = 0; drawn < 0 && rarity < 4; ++rarity) drawn = DrawHorseSkill(horse, rarity, seed);
        if (drawn >= 0) r->learnable[i] = uint8_t(drawn);
    }
}

int32_t GetHorseKind(const RecordRef<SHaveHorseSaveData>& horse) {
    return horse.record != nullptr && horse.record->type < kHorseKinds ? horse.record->type : -1;
}
bool HasHorse(const RecordRef<SHaveHorseSaveData>& horse) { return GetHorseKind(horse) >= 0; }
void ClearHorseRecord(const RecordRef<SHaveHorseSaveData>& horse) {
    if (horse.record != nullptr) *horse.record = SHaveHorseSaveData{};
}

bool IsHorseSellable(const RecordRef<SHaveHorseSaveData>& horse) {
    return HasHorse(horse) && horse.record->specialSlot == 0 && KindSellable(horse.record->type);
}
bool IsRewardHorseSellable(const SRewardSaveData* entry) { return entry != nullptr && KindSellable(entry->horseType); }

void SetHorseParam0(const RecordRef<SHaveHorseSaveData>& horse, uint32_t value) {
    if (horse.record != nullptr && value <= kParam0Cap) horse.record->stat0 = uint16_t(value);
}
void SetHorseParam1(const RecordRef<SHaveHorseSaveData>& horse, uint32_t value) {
    if (horse.record != nullptr && value <= kParam1Cap) horse.record->stat1 = uint16_t(value);
}
uint32_t GetHorseTypeParam0Max(uint32_t horseKind) {
    return std::min<uint32_t>(RowU16(ExcelRow<CHorseTypeExcelData>(horseKind), 6), kParam0Cap);
}
uint32_t GetHorseTypeParam1Max(uint32_t horseKind) {
    return std::min<uint32_t>(RowU16(ExcelRow<CHorseTypeExcelData>(horseKind), 12), kParam1Cap);
}

bool HasAnySkillGem() {
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr) return false;
    for (uint32_t skill = 0; skill < kSkillIds; ++skill) {
        if (RowU16(ExcelRow<CSkillExcelData>(skill), 0) == 0) continue;
        for (uint32_t level = 1; level <= kMaxSkillLevel; ++level) {
            const SHaveSkillGemSaveData* gem = progress->skillGems.Get(skill * 10 + level);
            if (gem != nullptr && std::min<uint32_t>(gem->count, 20) > 0) return true;
        }
    }
    return false;
}

uint32_t CountSourceZeroSkills() {
    uint32_t count = 0;
    for (uint32_t skill = 0; skill < kSkillIds; ++skill) {
        if (RowU8(ExcelRow<CSkillExcelData>(skill), kSkillSource) == 0) ++count;
    }
    return count;
}

int32_t& HorsePriceRate() { return horse_access::g_priceRate; }

int32_t GetHorseKindPrice(int32_t kind, uint32_t level) {
    if (kind < 0 || !horse_access::KindSellable(uint32_t(kind))) return 0;
    const auto& row = ExcelRow<CHorseTypeExcelData>(uint32_t(kind));
    const int64_t price = int64_t(RowU8(row, horse_access::kTypeClass) + 1) * (int64_t(level) + 1) *
                          RowI32(row, 0) * horse_access::g_priceRate / 100;
    return int32_t(std::clamp<int64_t>(price, INT32_MIN, INT32_MAX));
}

int32_t GetHorsePrice(const RecordRef<SHaveHorseSaveData>& horse) {
    if (horse.record == nullptr) return 0;
    return GetHorseKindPrice(GetHorseKind(horse), horse.record->level);
}

int32_t GetRewardHorsePrice(const RecordRef<SRewardSaveData>& entry) {
    return RewardEntryHasHorse(entry) ? GetHorseKindPrice(GetRewardHorseKind(entry), 0) : 0;
}
