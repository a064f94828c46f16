// Playable officer record accessors (officer_access.h).

#include "game/data/access/officer_access.h"

#include "game/data/access/growth_levels.h"
#include "game/data/access/officer_params.h"
#include "game/data/progress/flag_word.h"
#include "game/data/progress/player_progress.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"

#include <algorithm>

namespace officer_access {

constexpr uint32_t kNodes = 50, kSkillTreeRows = 1500, kWeaponSlots = 1680, kBugeiSlots = 120;
// Skill-tree row: group kinds, node skill, node kind, flags.
constexpr uint32_t kGroupKinds = 52, kNodeSkill = 45, kNodeKind = 55, kNodeFlags = 65;

SHazanBushouSaveData* Officer(uint32_t officer) {
    return officer < uint32_t(kPlayableOfficerCount) ? MakeOfficerEntry(officer).record : nullptr;
}

// Node `node` of the officer's tree, or null when the node is not a member.
uint32_t* NodeWord(uint32_t officer, uint32_t node) {
    CPlayerProgress* progress = PlayerProgress();
    SHazanBushouSaveData* record = Officer(officer);
    if (progress == nullptr || record == nullptr || node >= kNodes) return nullptr;
    if ((progress->skillTreeNodes[officer][node / 8] >> (node % 8) & 1u) == 0) return nullptr;
    return &record->skillNodeState[node];
}

int32_t GroupKind(uint32_t row, uint32_t group) {
    const uint8_t kind = RowU8(ExcelRow<CSkillTreeExcelData>(row), kGroupKinds + group);
    return kind <= 19 ? kind : -1;
}

uint32_t GroupValue(uint32_t row, uint32_t group, uint32_t index) {
    return index <= 2 ? RowU32(ExcelRow<CSkillTreeExcelData>(row), 4 * (3 * group + index)) : 0;
}

int32_t SelectedSlot(uint8_t value) { return value <= 15 ? value : -1; }

} // namespace officer_access

using namespace officer_access;

RecordRef<SHazanBushouSaveData> MakeOfficerEntry(uint32_t index) {
    CPlayerProgress* progress = PlayerProgress();
    return {progress != nullptr ? progress->officers.Get(index) : nullptr, int32_t(index)};
}

void SetSkillTreeNodeFlag(uint32_t officer, uint32_t node, uint32_t bit) {
    flag_word::SetBit(NodeWord(officer, node), bit, true);
}

bool TestSkillTreeNodeFlag(uint32_t officer, uint32_t node, uint32_t bit) {
    return bit < 8 && flag_word::TestBit(NodeWord(officer, node), bit);
}

int32_t GetSkillTreeNodeKind(const SSkillTreeNodeRef& node) {
    if (node.rowId >= kSkillTreeRows) return -1;
    const uint8_t kind = RowU8(ExcelRow<CSkillTreeExcelData>(node.rowId), kNodeKind);
    return kind <= 5 ? kind : -1;
}

int32_t GetSkillTreeNodeSkill(const SSkillTreeNodeRef& node) {
    if (node.rowId >= kSkillTreeRows) return -1;
    const uint8_t skill = RowU8(ExcelRow<CSkillTreeExcelData>(node.rowId), kNodeSkill);
    return skill <= 99 ? skill : -1;
}

bool IsSkillTreeNodeSpecial(const SSkillTreeNodeRef& node) {
    return node.rowId < kSkillTreeRows && (RowU8(ExcelRow<CSkillTreeExcelData>(node.rowId), kNodeFlags) & 1u) != 0;
}

bool IsSkillTreeNodeAvailable(const SSkillTreeNodeRef& node) {
    if ((RowU8(ExcelRow<CSkillTreeExcelData>(node.rowId), kNodeFlags) & 2u) == 0) return true;
    return flag_word::TestBit(flag_word::CommonWord(&SCommonSaveData::officerUnlockFlags, 18, 100), 0);
}

int32_t GetSkillTreeGroupKind0(uint32_t row) { return GroupKind(row, 0); }
int32_t GetSkillTreeGroupKind1(uint32_t row) { return GroupKind(row, 1); }
int32_t GetSkillTreeGroupKind2(uint32_t row) { return GroupKind(row, 2); }
uint32_t GetSkillTreeGroupValue0(uint32_t row, uint32_t index) { return GroupValue(row, 0, index); }
uint32_t GetSkillTreeGroupValue1(uint32_t row, uint32_t index) { return GroupValue(row, 1, index); }
uint32_t GetSkillTreeGroupValue2(uint32_t row, uint32_t index) { return GroupValue(row, 2, index); }

void ReadSkillTreeRequirements(uint32_t row, SSkillTreeRequirement out[3]) {
    int32_t (*const kinds[3])(uint32_t) = {&GetSkillTreeGroupKind0, &GetSkillTreeGroupKind1, &GetSkillTreeGroupKind2};
    uint32_t (*const values[3])(uint32_t, uint32_t) = {&GetSkillTreeGroupValue0, &GetSkillTreeGroupValue1,
                                                       &GetSkillTreeGroupValue2};
    for (uint32_t g = 0; g < 3; ++g) {
        out[g].kind = kinds[g](row);
        for (uint32_t i = 0; i < 3; ++i) out[g].values[i] = values[g](row, i);
    }
}

CSkillTreeView::CSkillTreeView() {
    for (SSkillTreeNodeRef& entry : m_entries) entry.rowId = UINT32_MAX;
}

SSkillTreeNodeRef& CSkillTreeView::Entry(int32_t node) {
    return m_entries[node >= 0 && uint32_t(node) < kNodes ? uint32_t(node) + 1 : 0];
}

const SSkillTreeNodeRef& CSkillTreeView::Entry(int32_t node) const {
    return m_entries[node >= 0 && uint32_t(node) < kNodes ? uint32_t(node) + 1 : 0];
}

bool CSkillTreeView::TestLearn(int32_t node, bool /*checkOnly*/, SSkillTreeRequirement* outRequirements,
                               int32_t* outSkill) const {
    const SSkillTreeNodeRef& entry = Entry(node);
    const bool defined = entry.rowId < kSkillTreeRows;
    if (outRequirements != nullptr) {
        if (defined) {
            ReadSkillTreeRequirements(entry.rowId, outRequirements);
        } else {
            for (uint32_t g = 0; g < 3; ++g) outRequirements[g] = {};
        }
    }
    if (outSkill != nullptr) *outSkill = GetSkillTreeNodeSkill(entry);
    return defined && IsSkillTreeNodeAvailable(entry);
}

bool IsSkillTreeViewNodeDefined(const CSkillTreeView& view, int32_t node) {
    return view.Entry(node).rowId < kSkillTreeRows;
}

bool CanLearnSkillTreeViewNode(const CSkillTreeView& view, int32_t node) {
    return view.TestLearn(node, true, nullptr, nullptr);
}

int32_t GetOfficerEquippedWeaponType(uint32_t officer) {
    const SHazanBushouSaveData* record = Officer(officer);
    CPlayerProgress* progress = PlayerProgress();
    if (record == nullptr || progress == nullptr || uint32_t(record->equippedWeaponSlot) >= kWeaponSlots) return -1;
    const SHaveWeaponSaveData* weapon = progress->weapons.Get(uint32_t(record->equippedWeaponSlot));
    if (weapon == nullptr || weapon->weaponId >= 300) return -1;
    const uint8_t type = RowU8(ExcelRow<CWeaponExcelData>(weapon->weaponId), 29);
    return type < 60 ? type : -1;
}

int32_t GetOfficerEquippedBugei(uint32_t officer, uint32_t category, uint32_t position) {
    const SHazanBushouSaveData* record = Officer(officer);
    if (record == nullptr || category >= kBugeiSlots || position >= kBugeiSlots) return -1;
    const uint32_t slot = category * 4 + position;
    if (slot >= kBugeiSlots) return -1;
    const int32_t art = uint16_t(record->weaponArtSlot[slot]);
    return art <= 254 ? art : -1;
}

int32_t GetSelectedCostume(uint32_t officer) {
    const SHazanBushouSaveData* record = Officer(officer);
    return record != nullptr ? SelectedSlot(record->shownCostumeSlot0) : -1;
}
void SetSelectedCostume(uint32_t officer, int32_t slot) {
    SHazanBushouSaveData* record = Officer(officer);
    if (record != nullptr && slot >= 0 && slot <= 15) record->shownCostumeSlot0 = uint8_t(slot);
}
void ResetSelectedCostume(uint32_t officer) { SetSelectedCostume(officer, 0); }
int32_t GetSelectedColor(uint32_t officer) {
    const SHazanBushouSaveData* record = Officer(officer);
    return record != nullptr ? SelectedSlot(record->shownCostumeSlot1) : -1;
}
void SetSelectedColor(uint32_t officer, int32_t slot) {
    SHazanBushouSaveData* record = Officer(officer);
    if (record != nullptr && slot >= 0 && slot <= 15) record->shownCostumeSlot1 = uint8_t(slot);
}
void ResetSelectedColor(uint32_t officer) { SetSelectedColor(officer, 0); }

const SSelectedCostumeAccessor kSelectedCostumeAccessors[2] = {
    {&GetSelectedCostume, &SetSelectedCostume, &ResetSelectedCostume},
    {&GetSelectedColor, &SetSelectedColor, &ResetSelectedColor},
};

int32_t GetPartyId(uint32_t position) {
    const SCommonSaveData* common = flag_word::Common();
    if (common == nullptr || position > 2) return -1;
    return common->corpsSlot[position] < 70 ? common->corpsSlot[position] : -1;
}

int32_t GetPlayerCharacterId(uint32_t player) {
    const SCommonSaveData* common = flag_word::Common();
    if (common == nullptr || player > 1) return -1;
    return common->selectedOfficer[player] < 1700 ? common->selectedOfficer[player] : -1;
}

int32_t GetOfficerSkillValue(uint32_t skill, uint32_t officer) {
    const SHazanBushouSaveData* record = officer_access::Officer(officer);
    if (record == nullptr) return 0;
    return GetSkillEffectValue(skill, int32_t(officer), record->equippedHorseSlot, record->equippedWeaponSlot);
}

bool AddOfficerWeaponTypeExp(uint32_t officer, uint32_t weaponType, int32_t delta, bool noRewards, int32_t owner) {
    const RecordRef<SHazanBushouSaveData> entry =
        officer < uint32_t(kPlayableOfficerCount) ? MakeOfficerEntry(officer) : RecordRef<SHazanBushouSaveData>{};
    const uint32_t stored = entry.record != nullptr && weaponType < kWeaponTrainingColumns
                                ? std::min(entry.record->trainingPoints[weaponType], kWeaponTypeExpCap)
                                : 0;
    const int64_t sum = std::clamp<int64_t>(int64_t{stored} + delta, 0, UINT32_MAX);
    return SetOfficerWeaponTrainingPoints(entry, weaponType, uint32_t(sum), noRewards, owner);
}
