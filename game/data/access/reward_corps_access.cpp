// Reward entry, corps and facility accessors (reward_corps_access.h).

#include "game/data/access/reward_corps_access.h"

#include "game/data/access/officer_access.h"
#include "game/data/progress/player_progress.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"

#include "engine/core/base/shared_routines.h"

#include <algorithm>

namespace reward_corps_access {

constexpr uint32_t kCorpsCount = 70;
// Corps row: the option class byte, the unlock kind per level, the flags byte.
constexpr uint32_t kCorpsOptionClass = 26, kCorpsUnlockKinds = 29, kCorpsFlags = 35;

bool KindValid(const SRewardSaveData* r) { return r != nullptr && r->source >= 0 && r->source <= 10; }

// The reward's value when below `limit`, else -1.
int32_t ValidOrNone(const SRewardSaveData* r, uint32_t value, uint32_t limit) {
    return r != nullptr && value < limit ? int32_t(value) : -1;
}

SCorpsSaveData* CorpsRecord(uint32_t corps) {
    CPlayerProgress* progress = PlayerProgress();
    return progress != nullptr && corps < kCorpsCount ? progress->corps.Get(corps) : nullptr;
}

// Facility byte `index` (0..5) of the castle record, clamped to 4.
uint32_t FacilityLevel(uint32_t index) {
    CPlayerProgress* progress = PlayerProgress();
    const SResidenceSaveData* r = progress != nullptr ? progress->residence : nullptr;
    if (r == nullptr) return 0;
    const uint8_t levels[6] = {r->residenceLevel, r->itemShopLevel, r->itemShopRestockStreak,
                               r->weaponShopLevel, r->stableLevel,  r->trainingHallLevel};
    return std::min<uint32_t>(levels[index], 4);
}

constexpr uint32_t kPartySkill = 38;

// Skill 38's value for the officer flow player `player` plays (0 without one).
int32_t PartySkillValue(uint32_t player) {
    CPlayerProgress* progress = PlayerProgress();
    const SFlowPlayerSaveData* p = progress != nullptr ? progress->flowPlayers.Get(player) : nullptr;
    if (p == nullptr || p->officer < 0) return 0;
    return GetOfficerSkillValue(kPartySkill, uint32_t(p->officer));
}

} // namespace reward_corps_access

using namespace reward_corps_access;

bool RewardEntryHasWeapon(const RecordRef<SRewardSaveData>& entry) {
    return KindValid(entry.record) && uint16_t(entry.record->weaponId) < 300;
}
bool RewardEntryHasSkillGem(const RecordRef<SRewardSaveData>& entry) {
    return KindValid(entry.record) && entry.record->gemSkillId < 100;
}
bool RewardEntryHasHorse(const RecordRef<SRewardSaveData>& entry) {
    return KindValid(entry.record) && entry.record->horseType < 32;
}

int32_t GetRewardWeaponKind(const RecordRef<SRewardSaveData>& entry) {
    return ValidOrNone(entry.record, entry.record != nullptr ? uint16_t(entry.record->weaponId) : 0, 300);
}
int32_t GetRewardSkillGem(const RecordRef<SRewardSaveData>& entry) {
    return ValidOrNone(entry.record, entry.record != nullptr ? entry.record->gemSkillId : 0, 100);
}
int32_t GetRewardHorseKind(const RecordRef<SRewardSaveData>& entry) {
    return ValidOrNone(entry.record, entry.record != nullptr ? entry.record->horseType : 0, 32);
}
int32_t GetRewardItem(const RecordRef<SRewardSaveData>& entry) {
    return ValidOrNone(entry.record, entry.record != nullptr ? entry.record->itemId : 0, 36);
}
uint32_t GetRewardSkillCount(const RecordRef<SRewardSaveData>& entry) {
    return entry.record != nullptr ? std::min<uint32_t>(entry.record->weaponSkillCount, 8) : 0;
}

void ClearRewardEntry(const RecordRef<SRewardSaveData>& entry) {
    if (entry.record != nullptr) *entry.record = SRewardSaveData{};
}

bool FindRewardEntry(int32_t kind, uint32_t index, RecordRef<SRewardSaveData>* outEntry, uint32_t* outCount) {
    RecordRef<SRewardSaveData> found{nullptr, -1};
    uint32_t count = 0;
    CPlayerProgress* progress = PlayerProgress();
    const uint64_t entries = progress != nullptr ? progress->rewards.GetCount() : 0;
    for (uint64_t i = 0; i < entries; ++i) {
        SRewardSaveData* r = progress->rewards.Get(i);
        if (!KindValid(r) || r->source != kind) continue;
        if (count++ == index) found = {r, int32_t(i)};
    }
    if (outEntry != nullptr) *outEntry = found;
    if (outCount != nullptr) *outCount = count;
    return found.record != nullptr;
}

bool MarkRewardEntry(int32_t kind, uint32_t index, uint8_t value) {
    RecordRef<SRewardSaveData> entry;
    if (!FindRewardEntry(kind, index, &entry, nullptr)) return false;
    entry.record->claimable = 1;
    entry.record->owner = value;
    return true;
}

bool TestCorpsTableFlag(uint32_t corps) {
    return corps < kCorpsCount && (RowU8(ExcelRow<CCorpsExcelData>(corps), kCorpsFlags) & 2u) != 0;
}

bool IsCorpsOwned(uint32_t corps) {
    const SCorpsSaveData* r = CorpsRecord(corps);
    return TestCorpsTableFlag(corps) && r != nullptr && (r->flags & 1u) != 0;
}

uint32_t GetCorpsLevel(uint32_t corps) {
    const SCorpsSaveData* r = CorpsRecord(corps);
    return TestCorpsTableFlag(corps) && r != nullptr ? std::min<uint32_t>(r->level, 4) : 0;
}

bool CorpsAllowsOption(uint32_t corps) {
    if (!IsCorpsOwned(corps)) return false;
    const auto& row = ExcelRow<CCorpsExcelData>(corps);
    if (RowU8(row, kCorpsOptionClass) > 38) return false;
    const uint32_t levels = std::min<uint32_t>(GetCorpsLevel(corps), 4);
    for (uint32_t level = 0; level < levels; ++level) {
        if (RowU8(row, kCorpsUnlockKinds + level) == 2) return true;
    }
    return false;
}

bool GetCorpsOption(uint32_t corps) {
    const SCorpsSaveData* r = CorpsRecord(corps);
    return r != nullptr && r->selection != 0;
}

void SetCorpsOption(uint32_t corps, uint32_t value) {
    SCorpsSaveData* r = CorpsRecord(corps);
    if (r != nullptr) r->selection = CorpsAllowsOption(corps) && value == 1 ? 1 : 0;
}

void ToggleCorpsOption(uint32_t corps) { SetCorpsOption(corps, GetCorpsOption(corps) ? 0 : 1); }

uint32_t GetFacilityLevel0() { return FacilityLevel(0); }
uint32_t GetFacilityLevel1() { return FacilityLevel(1); }
uint32_t GetFacilityLevel3() { return FacilityLevel(3); }
uint32_t GetFacilityLevel4() { return FacilityLevel(4); }
uint32_t GetFacilityLevel5() { return FacilityLevel(5); }

bool RollPartySkillChance(uint8_t requestFlag) {
    if (requestFlag == 0) return false;
    uint32_t chance = 100;
    for (uint32_t player = 0; player < 2; ++player) {
        if (reward_corps_access::PartySkillValue(player) == 0) chance -= 50;
    }
    return jxgl::NextRandom() % 100 < chance;
}
