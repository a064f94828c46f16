// Unlock flag words and progress counters (progress_flags.h).

#include "game/data/access/progress_flags.h"

#include "game/data/access/battle_progress_queries.h"
#include "game/data/progress/flag_word.h"
#include "game/data/progress/content_progress.h"
#include "game/data/progress/player_progress.h"
#include "game/data/progress/progress_rules.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"

#include <algorithm>

namespace progress_flags {

// Valid ids of each array (an array's length is one more than its highest id in most cases).
constexpr uint32_t kProgressIds = 100, kSubmodeIds = 256, kMovieIds = 83, kEventIds = 402, kUseItemIds = 65,
                   kWeaponTypeIds = 60, kCastleFeatureIds = 14, kOfficerIds = 100, kRareConditionIds = 40,
                   kBugeiRows = 256;

bool MovieEnabled(uint32_t id) { return id < kMovieIds && (RowU8(ExcelRow<CMovieExcelData>(id), 1) & 1u) != 0; }

// A use-item row whose price (i16 at byte 2) is positive, whose byte 6 is no item 0..35 and
// whose kind (byte 4) is 0..23.
bool UseItemUsable(uint32_t id) {
    const auto& row = ExcelRow<CUseItemExcelData>(id);
    return RowI16(row, 2) > 0 && RowU8(row, 6) > 35 && RowU8(row, 4) <= 23;
}

uint32_t* ProgressWord(uint32_t id) { return flag_word::CommonWord(&SCommonSaveData::officerUnlockFlags, id, kProgressIds); }
uint32_t* SubmodeWord(uint32_t id) {
    return TestSubmodeBattleScenarioKind3(id) ? flag_word::CommonWord(&SCommonSaveData::submodeFlags, id, kSubmodeIds)
                                              : nullptr;
}
uint32_t* MovieWord(uint32_t id) {
    return MovieEnabled(id) ? flag_word::CommonWord(&SCommonSaveData::movieFlags, id, kMovieIds) : nullptr;
}
uint32_t* EventWord(uint32_t id) { return flag_word::CommonWord(&SCommonSaveData::eventFlags, id, kEventIds); }
uint32_t* UseItemWord(uint32_t id) {
    return id < kUseItemIds && UseItemUsable(id) ? flag_word::CommonWord(&SCommonSaveData::useItemFlags, id, kUseItemIds)
                                                 : nullptr;
}
uint32_t* WeaponTypeWord(uint32_t id) {
    return flag_word::CommonWord(&SCommonSaveData::weaponTypeFlags, id, kWeaponTypeIds);
}
uint32_t* CastleFeatureWord(uint32_t id) {
    return flag_word::CommonWord(&SCommonSaveData::castleFeatureFlags, id, kCastleFeatureIds);
}
uint32_t* OfficerWord(uint32_t id) {
    return flag_word::CommonWord(&SCommonSaveData::officerPlayableFlags, id, kOfficerIds);
}
uint32_t* RareConditionWord(uint32_t id) {
    return flag_word::CommonWord(&SCommonSaveData::rareWeaponConditions, id, kRareConditionIds);
}

// The martial-art word of (officer, row), or null when the row is not usable by the officer.
uint32_t* BugeiWord(uint32_t officer, uint32_t row) {
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr || officer >= uint32_t(kPlayableOfficerCount) || row >= kBugeiRows) return nullptr;
    const auto& bugei = ExcelRow<CBugeiExcelData>(row);
    const uint8_t kind = RowU8(bugei, 11);
    if (RowU8(bugei, 9) == 255 || kind > 2) return nullptr;
    if (kind == 1 && RowU32(bugei, 0) != officer) return nullptr;
    SHazanBushouSaveData* record = progress->officers.Get(officer);
    return record != nullptr ? &record->weaponArtFlags[row] : nullptr;
}

// The counter add rule on a counter of the common record (stored value 0 when unbound). The
// sums are taken in 64 bits so that no delta can wrap the stored value.
bool AddCounter(uint32_t SCommonSaveData::*counter, uint32_t cap, int32_t delta, bool checkOnly) {
    if (delta == 0) return true;
    SCommonSaveData* common = flag_word::Common();
    const int64_t stored = common != nullptr ? int64_t(common->*counter) : 0;
    const int64_t value = std::min<int64_t>(stored, cap);
    if (delta > 0 && stored >= int64_t(cap)) return false;
    if (delta < 0 && value < -int64_t(delta)) return false;
    if (!checkOnly && common != nullptr) common->*counter = uint32_t(std::min<int64_t>(value + delta, cap));
    return true;
}

} // namespace progress_flags

using namespace progress_flags;
using flag_word::MarkUnlocked;
using flag_word::SetBit;
using flag_word::TestBit;

void SetProgressFlagBit(uint32_t id, uint32_t bit, bool value) { SetBit(ProgressWord(id), bit, value); }
void SetSubmodeBattleFlagBit(uint32_t id, uint32_t bit, bool value) { SetBit(SubmodeWord(id), bit, value); }
void SetMovieFlagBit(uint32_t id, uint32_t bit, bool value) { SetBit(MovieWord(id), bit, value); }
void SetEventFlagBit(uint32_t id, uint32_t bit, bool value) { SetBit(EventWord(id), bit, value); }
void SetUseItemFlagBit(uint32_t id, uint32_t bit, bool value) { SetBit(UseItemWord(id), bit, value); }
void SetWeaponTypeFlagBit(uint32_t id, uint32_t bit, bool value) { SetBit(WeaponTypeWord(id), bit, value); }
void SetCastleFeatureFlagBit(uint32_t id, uint32_t bit, bool value) { SetBit(CastleFeatureWord(id), bit, value); }
void SetPlayableOfficerFlagBit(uint32_t id, uint32_t bit, bool value) { SetBit(OfficerWord(id), bit, value); }
bool IsPlayableOfficerUnlocked(uint32_t id) {
    const uint32_t* word = OfficerWord(id);
    return word != nullptr && (*word & 3u) != 0;
}
void SetRareWeaponConditionFlagBit(uint32_t id, uint32_t bit, bool value) {
    SetBit(RareConditionWord(id), bit, value);
}

bool TestSubmodeBattleFlagBit(uint32_t id, uint32_t bit) { return TestBit(SubmodeWord(id), bit); }
bool TestMovieFlagBit(uint32_t id, uint32_t bit) { return TestBit(MovieWord(id), bit); }
bool IsSubmodeBattleOpened(uint32_t id) {
    const uint32_t* word = SubmodeWord(id);
    return word != nullptr && (*word & 3u) != 0;
}

bool TestOfficerBugeiFlag(uint32_t officer, uint32_t row, uint32_t bit) { return TestBit(BugeiWord(officer, row), bit); }
void SetOfficerBugeiFlag(uint32_t officer, uint32_t row, uint32_t bit, bool value) {
    SetBit(BugeiWord(officer, row), bit, value);
}

void MarkProgressUnlocked(uint32_t id) { MarkUnlocked(ProgressWord(id), true, 0); }
void MarkEventUnlocked(uint32_t id) { MarkUnlocked(EventWord(id), true, 0); }
void MarkMovieUnlocked(uint32_t id) { MarkUnlocked(MovieWord(id), true, 0); }
void MarkCastleFeatureUnlocked(uint32_t id) { MarkUnlocked(CastleFeatureWord(id), true, 0); }
void MarkRareWeaponConditionMet(uint32_t id) { MarkUnlocked(RareConditionWord(id), true, 0); }
void MarkOfficerBugeiUnlocked(uint32_t officer, uint32_t row) { MarkUnlocked(BugeiWord(officer, row), true, 0); }

bool AddOfficerTrainingPoints(int32_t delta, bool checkOnly) {
    return AddCounter(&SCommonSaveData::firstPoints, kOfficerTrainingPointsCap, delta, checkOnly);
}
bool AddSkillPoints(int32_t delta, bool checkOnly) {
    return AddCounter(&SCommonSaveData::sharedPoints, kSkillPointsCap, delta, checkOnly);
}
bool AddWeaponTrainingPoints(int32_t delta, bool checkOnly) {
    return AddCounter(&SCommonSaveData::secondCurrency, kWeaponTrainingPointsCap, delta, checkOnly);
}

bool CountPortableItemUse() {
    SCommonSaveData* common = flag_word::Common();
    if (common == nullptr) return false;
    uint32_t& count = common->extraCounters[0];
    if (count >= kPortableItemUseCap) return false;
    count = std::min(count + 1, kPortableItemUseCap);
    return true;
}

void CollectContentCostumeNotices() {
    SContentNoticeRecord record;
    if (!GetContentNoticeRecord(&record)) return;
    for (uint32_t id = 0; id < 64; ++id) {
        const uint32_t* word = ContentFlagWord(id);
        if (word == nullptr || (*word & 0x9u) != 0x9u) continue;
        record.content[id / 64] |= uint64_t{1} << (id % 64);
        if ((*record.flags & 2u) == 0) *record.flags |= 3u;
        int32_t local = 0;
        SplitContentId(id, &local);
        const auto& costume = ExcelRow<CCostumeSetExcelData>(uint32_t(local) + 100);
        const int16_t officer = RowI16(costume, kCostumeSetCharacter);
        if ((RowU8(costume, kCostumeSetFlags) & 3u) == 3u && officer >= 0 && officer < 128) {
            record.officers[officer / 64] |= uint64_t{1} << (officer % 64);
        }
    }
}
