#pragma once
// Playable officer record accessors: skill-tree node states and the skill-tree rows, the
// equipped weapon type and martial arts, the chosen costume and colour, and the party and
// player character ids of the common record. An officer outside 0..99 or an unbound record
// makes a setter do nothing and a query return its none value (-1 or false).
//
//   RecordRef<SHazanBushouSaveData> officer = MakeOfficerEntry(12);
//   SetSkillTreeNodeFlag(12, 3, 0);             // node 3 learned, when officer 12 has it
//   int32_t art = GetOfficerEquippedBugei(12, 29, 3);
//
// Main thread only.

#include "game/data/progress/record_view.h"
#include "game/data/record/officer_records.h"

#include <cstdint>

/// {the officer block's live record at `index` (null past its count or without a list), index}.
RecordRef<SHazanBushouSaveData> MakeOfficerEntry(uint32_t index);

/// ORs bit 0..31 into node 0..49's state word when the node is in the officer's skill tree.
void SetSkillTreeNodeFlag(uint32_t officer, uint32_t node, uint32_t bit);
/// Bit 0..7 of node 0..49's state word; false when the node is not in the officer's tree.
bool TestSkillTreeNodeFlag(uint32_t officer, uint32_t node, uint32_t bit);

/// A skill-tree node as the views hold it: its third word is the skill-tree row id.
struct SSkillTreeNodeRef {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t rowId = 0;
};
/// Node kind 0..5 (byte 55), node skill 0..99 (byte 45), special flag (byte 65 bit 0) of the
/// node's row; -1, -1, false for a row id of 1500 or more.
int32_t GetSkillTreeNodeKind(const SSkillTreeNodeRef& node);
int32_t GetSkillTreeNodeSkill(const SSkillTreeNodeRef& node);
bool IsSkillTreeNodeSpecial(const SSkillTreeNodeRef& node);
/// True when byte 65 bit 1 is clear, else bit 0 of progress flag word 18 (rows past the table
/// read the default row).
bool IsSkillTreeNodeAvailable(const SSkillTreeNodeRef& node);
/// Requirement group g of a skill-tree row: its kind (bytes 52..54; 0..19, else -1) and its
/// values 0..2 (u32 words 3g..3g+2; 0 for an index above 2).
int32_t GetSkillTreeGroupKind0(uint32_t row);
int32_t GetSkillTreeGroupKind1(uint32_t row);
int32_t GetSkillTreeGroupKind2(uint32_t row);
uint32_t GetSkillTreeGroupValue0(uint32_t row, uint32_t index);
uint32_t GetSkillTreeGroupValue1(uint32_t row, uint32_t index);
uint32_t GetSkillTreeGroupValue2(uint32_t row, uint32_t index);

/// One requirement group of a skill-tree row: its kind (-1 when none) and its three values.
struct SSkillTreeRequirement {
    int32_t kind = -1;
    uint32_t values[3] = {};
};
/// The three requirement groups of skill-tree row `row`.
void ReadSkillTreeRequirements(uint32_t row, SSkillTreeRequirement out[3]);

/// The nodes a skill-tree screen shows: 51 entries, entry 0 standing for any node outside
/// 0..49 and entries 1..50 for nodes 0..49, each carrying its skill-tree row id.
class CSkillTreeView {
public:
    static constexpr uint32_t kEntries = 51;

    /// Every entry starts undefined (row id past the table).
    CSkillTreeView();
    virtual ~CSkillTreeView() = default;

    /// The entry of `node` (entry 0 for a node outside 0..49).
    SSkillTreeNodeRef& Entry(int32_t node);
    const SSkillTreeNodeRef& Entry(int32_t node) const;

    /// Whether `node` can be learned. With `checkOnly` nothing changes; a screen's own view
    /// overrides this to learn the node otherwise. The base test asks that the node's row is
    /// defined and available; it writes the row's requirement groups and the node's skill
    /// (-1 when none) to the outputs, either of which may be null.
    virtual bool TestLearn(int32_t node, bool checkOnly, SSkillTreeRequirement* outRequirements,
                           int32_t* outSkill) const;

private:
    SSkillTreeNodeRef m_entries[kEntries];
};
/// The node's entry carries a row id 0..1499.
bool IsSkillTreeViewNodeDefined(const CSkillTreeView& view, int32_t node);
/// The view's learn test for the node, check only.
bool CanLearnSkillTreeViewNode(const CSkillTreeView& view, int32_t node);

/// The weapon type 0..59 of the weapon in the officer's equipped slot (byte 29 of its weapon
/// row), or -1.
int32_t GetOfficerEquippedWeaponType(uint32_t officer);
/// The martial-art row 0..254 at category x 4 + position (below 120), or -1.
int32_t GetOfficerEquippedBugei(uint32_t officer, uint32_t category, uint32_t position);

/// The chosen costume (kind 0) and colour (kind 1) slot: getters give 0..15 or -1, setters
/// store 0..15 and ignore other values, resets store 0.
int32_t GetSelectedCostume(uint32_t officer);
void SetSelectedCostume(uint32_t officer, int32_t slot);
void ResetSelectedCostume(uint32_t officer);
int32_t GetSelectedColor(uint32_t officer);
void SetSelectedColor(uint32_t officer, int32_t slot);
void ResetSelectedColor(uint32_t officer);
/// The six in the order get, set, reset of the costume, then of the colour (index kind x 3).
struct SSelectedCostumeAccessor {
    int32_t (*get)(uint32_t officer);
    void (*set)(uint32_t officer, int32_t slot);
    void (*reset)(uint32_t officer);
};
extern const SSelectedCostumeAccessor kSelectedCostumeAccessors[2];

/// The skill's value for the officer with the officer's equipped horse and weapon slots (0 for
/// an officer outside 0..99 or without a record).
int32_t GetOfficerSkillValue(uint32_t skill, uint32_t officer);

/// Adds `delta` to the officer's experience with weapon type `weaponType` (the stored value read
/// as 0 for a type above 60 or an unbound record, at most 9999999; a sum below 0 counts as 0)
/// and stores it through `SetOfficerWeaponTrainingPoints` with `noRewards` and `owner`; its
/// result (the rank rose).
bool AddOfficerWeaponTypeExp(uint32_t officer, uint32_t weaponType, int32_t delta, bool noRewards, int32_t owner);

/// Party corps at position 0..2 (0..69) or -1; player 0..1's character id (0..1699) or -1.
int32_t GetPartyId(uint32_t position);
int32_t GetPlayerCharacterId(uint32_t player);
