// Weapon records, skill lists and storage slots (weapon_access.h).

#include "game/data/access/weapon_access.h"

#include "game/data/access/rare_weapon_tracker.h"
#include "game/data/progress/content_progress.h"
#include "game/data/progress/player_progress.h"
#include "game/data/progress/progress_rules.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"

namespace weapon_access {

constexpr uint32_t kSkillIds = 100, kNoSkill = 255, kMaxLevel = 9, kPositions = 8, kWeaponKinds = 300;
// Weapon kind row: fixed skill levels, class, type, fixed skill ids.
constexpr uint32_t kRowFixedLevels = 17, kRowClass = 25, kRowType = 29, kRowFixedIds = 30;
constexpr uint32_t kSkillRarity = 13;
constexpr uint32_t kSlotMark = 0x20;
constexpr uint32_t kCompactPositions = 20, kHighFirst = 41, kDefaultPosition = 40;
// Preset drop rows a reward entry may name (the common record keeps 31 bytes).
constexpr uint32_t kPresetDropRows = 30;
// Weapon kind row flags (bit 2 enabled, bit 3 content weapon); weapon type row flags.
constexpr uint32_t kRowFlags = 38, kTypeRowFlags = 18;

int32_t g_pointBase = 0;

/// The rule over one list of `count` positions (ids and levels of any width).
template <class Id, class Level>
bool SetListSkill(Id* ids, Level* levels, uint32_t count, bool bound, uint32_t position, uint32_t id, uint32_t level) {
    if (id >= kSkillIds) {
        if (bound && position < kPositions) {
            ids[position] = Id(kNoSkill);
            levels[position] = 0;
        }
        return true;
    }
    if (!bound) return false;
    const uint32_t limit = count < kPositions ? count : kPositions;
    bool found = false;
    for (uint32_t p = 0; p < limit; ++p) {
        if (uint32_t(ids[p]) != id) continue;
        if (p != position) return false;  // no duplicates
        found = true;
        break;
    }
    if (!found && position < kPositions && uint32_t(ids[position]) < kSkillIds) return false;  // occupied
    if (position >= limit || level > kMaxLevel) return false;
    ids[position] = Id(id);
    levels[position] = Level(level);
    return true;
}

template <class Id>
bool FindListSkill(const Id* ids, uint32_t count, uint32_t id, uint32_t* outPosition) {
    if (id >= kSkillIds) return false;
    for (uint32_t p = 0; p < count && p < kPositions; ++p) {
        if (uint32_t(ids[p]) != id) continue;
        if (outPosition != nullptr) *outPosition = p;
        return true;
    }
    return false;
}

template <class Id, class Level>
int32_t SumList(const Id* ids, const Level* levels, uint32_t count) {
    int32_t sum = 0;
    for (uint32_t p = 0; p < count && p < kPositions; ++p) {
        const uint32_t level = uint32_t(levels[p]) > kMaxLevel ? kMaxLevel : uint32_t(levels[p]);
        sum += GetSkillPointValue(uint32_t(ids[p]), level);
    }
    return sum;
}

SHaveWeaponSaveData* SlotRecord(int32_t slot) {
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr || slot < 0 || uint32_t(slot) >= kWeaponSlotCount) return nullptr;
    return progress->weapons.Get(uint32_t(slot));
}

bool Occupied(const SHaveWeaponSaveData* record) { return record != nullptr && record->weaponId < kWeaponKinds; }

/// Steps 2 to 7 of an add, after the caller's checks: the kind and list come from `ids` /
/// `levels` when given.
void FillSlot(int32_t slot, SHaveWeaponSaveData& record, uint32_t kind, uint32_t skillCount, int32_t mode,
              const int32_t* ids, const int32_t* levels) {
    record = SHaveWeaponSaveData{};
    if (kind < kWeaponKinds) record.weaponId = uint16_t(kind);
    if (skillCount <= kPositions) record.slotCount = uint8_t(skillCount);
    const RecordRef<SHaveWeaponSaveData> entry{&record, slot};
    if (ids != nullptr) {
        for (uint32_t p = 0; p < kPositions; ++p) SetWeaponSkill(entry, p, uint32_t(ids[p]), uint32_t(levels[p]));
    }
    const auto& row = ExcelRow<CWeaponExcelData>(record.weaponId);
    if (RowU8(row, kRowClass) == 3) {
        SetWeaponSkillsFromKindRow(entry, record.weaponId);
        record.mainMark = 1;
        record.inUse = 1;
    } else if (mode == 3) {
        record.mainMark = 0;
        record.inUse = 1;
    } else {
        record.mainMark = record.inUse = mode != 0 ? 1 : 0;
    }
    record.locked = mode == 3 ? 1 : 0;
    if (mode != 2) {
        record.identity |= kSlotMark;
        const uint32_t type = RowU8(row, kRowType);
        CPlayerProgress* progress = PlayerProgress();
        const bool known = type < 60 && progress != nullptr && progress->common != nullptr &&
                           (progress->common->weaponTypeFlags[type] & 1u) != 0;
        if (!known) MarkWeaponTypeUnlocked(type, true, 0);
    } else {
        record.identity &= ~kSlotMark;
    }
    RareWeaponCollectionTracker::Instance().Reevaluate();
}

/// Whether some slot of storage type `weaponType` holds `kind`.
bool TypeHolds(uint32_t weaponType, uint32_t kind) {
    for (uint32_t position = 0; position < kWeaponSlotsPerType; ++position) {
        const SHaveWeaponSaveData* record = SlotRecord(int32_t(weaponType * kWeaponSlotsPerType + position));
        if (record != nullptr && record->weaponId == kind) return true;
    }
    return false;
}

} // namespace weapon_access


int32_t& WeaponSkillPointBase() { return weapon_access::g_pointBase; }

RecordRef<SHaveWeaponSaveData> MakeWeaponEntry(uint32_t index) {
    CPlayerProgress* progress = PlayerProgress();
    return {progress != nullptr ? progress->weapons.Get(index) : nullptr, int32_t(index)};
}

bool SetWeaponSkill(const RecordRef<SHaveWeaponSaveData>& entry, uint32_t position, uint32_t id, uint32_t level) {
    SHaveWeaponSaveData* r = entry.record;
    if (r == nullptr) return weapon_access::SetListSkill<uint8_t, uint8_t>(nullptr, nullptr, 0, false, position, id, level);
    return weapon_access::SetListSkill(r->skillId, r->skillLevel, r->slotCount, true, position, id, level);
}

bool SetRewardSkill(const RecordRef<SRewardSaveData>& entry, uint32_t position, uint32_t id, uint32_t level) {
    SRewardSaveData* r = entry.record;
    if (r == nullptr) return weapon_access::SetListSkill<uint8_t, uint8_t>(nullptr, nullptr, 0, false, position, id, level);
    return weapon_access::SetListSkill(r->weaponSkillId, r->weaponSkillLevel, r->weaponSkillCount, true, position, id, level);
}

bool SetShopSkill(SShopSkillList& list, uint32_t position, uint32_t id, uint32_t level) {
    const uint32_t count = list.count > 0 ? uint32_t(list.count) : 0u;
    return weapon_access::SetListSkill(list.ids, list.levels, count, true, position, id, level);
}

bool FindWeaponSkill(const RecordRef<SHaveWeaponSaveData>& entry, uint32_t id, uint32_t* outPosition) {
    return entry.record != nullptr && weapon_access::FindListSkill(entry.record->skillId, entry.record->slotCount, id, outPosition);
}

bool FindRewardSkill(const RecordRef<SRewardSaveData>& entry, uint32_t id, uint32_t* outPosition) {
    return entry.record != nullptr &&
           weapon_access::FindListSkill(entry.record->weaponSkillId, entry.record->weaponSkillCount, id, outPosition);
}

void SetWeaponSkillsFromKindRow(const RecordRef<SHaveWeaponSaveData>& entry, uint32_t kindRow) {
    SHaveWeaponSaveData* r = entry.record;
    if (r == nullptr) return;
    for (uint32_t p = 0; p < weapon_access::kPositions; ++p) {
        r->skillId[p] = uint8_t(weapon_access::kNoSkill);
        r->skillLevel[p] = 0;
    }
    const auto& row = ExcelRow<CWeaponExcelData>(kindRow);
    uint32_t taken = 0;
    for (uint32_t p = 0; p < weapon_access::kPositions; ++p) {
        const uint32_t id = RowU8(row, weapon_access::kRowFixedIds + p);
        if (id >= weapon_access::kSkillIds) continue;
        r->slotCount = uint8_t(taken + 1);
        r->skillId[taken] = uint8_t(id);
        r->skillLevel[taken] = RowU8(row, weapon_access::kRowFixedLevels + p);
        ++taken;
    }
    r->slotCount = uint8_t(taken);
}

int32_t GetSkillPointValue(uint32_t skill, uint32_t level) {
    if (skill >= weapon_access::kSkillIds) return 0;
    const uint32_t rarity = RowU8(ExcelRow<CSkillExcelData>(skill), weapon_access::kSkillRarity);
    if (rarity > 3) return 0;
    return (int32_t(level) + weapon_access::g_pointBase) * int32_t(RowU8(ExcelRow<CSkillRarityExcelData>(rarity), 0));
}

int32_t SumWeaponSkillPoints(const RecordRef<SHaveWeaponSaveData>& entry) {
    return entry.record != nullptr ? weapon_access::SumList(entry.record->skillId, entry.record->skillLevel, entry.record->slotCount) : 0;
}

int32_t SumEntrySkillValues(const RecordRef<SRewardSaveData>& entry) {
    const SRewardSaveData* r = entry.record;
    return r != nullptr ? weapon_access::SumList(r->weaponSkillId, r->weaponSkillLevel, r->weaponSkillCount) : 0;
}

uint32_t GetWeaponSkillCount(const RecordRef<SHaveWeaponSaveData>& entry) {
    return entry.record != nullptr ? entry.record->slotCount : 0;
}

bool IsWeaponSlotOccupied(const RecordRef<SHaveWeaponSaveData>& entry) { return weapon_access::Occupied(entry.record); }

bool CanAddWeapon(uint32_t kind, bool flagA, bool flagB) {
    using namespace weapon_access;
    if (kind >= kWeaponKinds) return false;
    const auto& row = ExcelRow<CWeaponExcelData>(kind);
    const uint32_t flags = RowU8(row, kRowFlags);
    if ((flags & 4u) == 0) return false;
    if ((RowU8(ExcelRow<CWeaponTypeExcelData>(RowU8(row, kRowType)), kTypeRowFlags) & 1u) == 0) return false;
    if ((flags & 8u) != 0) return flagA && TestWeaponFlagBit(kind, 1);
    return !flagB || TestWeaponFlagBit(kind, 0);
}

int32_t FindWeaponSlot(uint32_t weaponType, uint32_t kind, int32_t mode) {
    using namespace weapon_access;
    if (weaponType >= kWeaponStorageTypes || kind >= kWeaponKinds) return -1;
    const auto& row = ExcelRow<CWeaponExcelData>(kind);
    if (RowU8(row, kRowType) != weaponType) return -1;
    const uint32_t weaponClass = RowU8(row, kRowClass);
    if ((weaponClass == 3 && !TypeHolds(weaponType, kind)) || mode == 3) return FindFreeWeaponSlotHigh(weaponType);
    if (weaponClass > 3) return -1;
    const int32_t base = int32_t(weaponType * kWeaponSlotsPerType);
    if (mode == 2) return Occupied(SlotRecord(base + int32_t(kDefaultPosition))) ? -1 : base + int32_t(kDefaultPosition);
    for (uint32_t position = 0; position < kCompactPositions; ++position) {
        if (!Occupied(SlotRecord(base + int32_t(position)))) return base + int32_t(position);
    }
    return -1;
}

bool AddWeapon(uint32_t kind, uint32_t skillCount, int32_t mode, const SRewardSaveData* reward) {
    if (!CanAddWeapon(kind, true, false)) return false;
    const uint32_t type = RowU8(ExcelRow<CWeaponExcelData>(kind), weapon_access::kRowType);
    const int32_t slot = FindWeaponSlot(type, kind, mode);
    return slot >= 0 && AddWeaponToSlot(slot, kind, skillCount, mode, reward);
}

bool AddWeaponToSlot(int32_t slot, uint32_t kind, uint32_t skillCount, int32_t mode, const SRewardSaveData* reward) {
    SHaveWeaponSaveData* record = weapon_access::SlotRecord(slot);
    if (record == nullptr || weapon_access::Occupied(record)) return false;
    if (reward == nullptr) {
        weapon_access::FillSlot(slot, *record, kind, skillCount, mode, nullptr, nullptr);
        return true;
    }
    int32_t ids[weapon_access::kPositions], levels[weapon_access::kPositions];
    for (uint32_t p = 0; p < weapon_access::kPositions; ++p) ids[p] = reward->weaponSkillId[p], levels[p] = reward->weaponSkillLevel[p];
    const uint32_t rewardKind = reward->weaponId >= 0 ? uint32_t(reward->weaponId) : weapon_access::kWeaponKinds;
    weapon_access::FillSlot(slot, *record, rewardKind, reward->weaponSkillCount, mode, ids, levels);
    // A preset drop row 0..29 counts as obtained once its weapon is stored.
    CPlayerProgress* progress = PlayerProgress();
    if (reward->presetWeaponRow < weapon_access::kPresetDropRows && progress != nullptr && progress->common != nullptr) {
        progress->common->presetDropObtained[reward->presetWeaponRow] = 1;
    }
    return true;
}

bool AddWeaponToSlotFromDesc(int32_t slot, uint32_t kind, uint32_t skillCount, int32_t mode, bool dryRun,
                             const SWeaponDescription* desc) {
    SHaveWeaponSaveData* record = weapon_access::SlotRecord(slot);
    if (record == nullptr || weapon_access::Occupied(record)) return false;
    if (dryRun) return true;
    if (desc == nullptr) {
        weapon_access::FillSlot(slot, *record, kind, skillCount, mode, nullptr, nullptr);
    } else {
        weapon_access::FillSlot(slot, *record, desc->kind, desc->skillCount, mode, desc->ids, desc->levels);
    }
    return true;
}

void CompactWeaponCategory(uint32_t weaponType) {
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr || weaponType >= kWeaponStorageTypes) return;
    const int32_t base = int32_t(weaponType * kWeaponSlotsPerType);
    for (uint32_t i = 0; i < weapon_access::kCompactPositions; ++i) {
        SHaveWeaponSaveData* target = weapon_access::SlotRecord(base + int32_t(i));
        if (target == nullptr || weapon_access::Occupied(target)) continue;
        for (uint32_t j = i + 1; j < weapon_access::kCompactPositions; ++j) {
            SHaveWeaponSaveData* source = weapon_access::SlotRecord(base + int32_t(j));
            if (!weapon_access::Occupied(source)) continue;
            *target = *source;
            for (uint32_t officer = 0; officer < 100; ++officer) {
                SHazanBushouSaveData* record = progress->officers.Get(officer);
                if (record == nullptr || record->equippedWeaponSlot != base + int32_t(j)) continue;
                if (CanOfficerEquipWeapon(int32_t(officer), base + int32_t(i))) {
                    record->equippedWeaponSlot = base + int32_t(i);
                } else {
                    EquipDefaultWeapon(int32_t(officer));
                    if (record->equippedWeaponSlot == base + int32_t(j)) record->equippedWeaponSlot = -1;
                }
            }
            *source = SHaveWeaponSaveData{};
            break;
        }
    }
}

int32_t FindFreeWeaponSlotHigh(uint32_t weaponType) {
    if (weaponType >= kWeaponStorageTypes) return -1;
    for (uint32_t position = weapon_access::kHighFirst; position < kWeaponSlotsPerType; ++position) {
        const int32_t slot = int32_t(weaponType * kWeaponSlotsPerType + position);
        if (!weapon_access::Occupied(weapon_access::SlotRecord(slot))) return slot;
    }
    return -1;
}
