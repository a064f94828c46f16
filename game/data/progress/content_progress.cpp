// The content-related progress flag words (content_progress.h).

#include "game/data/progress/content_progress.h"

#include "game/data/progress/flag_word.h"
#include "game/data/progress/player_progress.h"
#include "game/data/progress/progress_rules.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"

namespace content_progress {

// First id and item count of each content kind.
constexpr int32_t kKindFirst[kContentKindCount] = {0, 64, 96, 160, 224, 240, 256, 272, 304};
constexpr int32_t kKindCount[kContentKindCount] = {64, 32, 64, 64, 16, 16, 16, 32, 128};

using flag_word::Common;
using flag_word::MarkUnlocked;
using flag_word::SetBit;
using flag_word::TestBit;

// The flag word `id` of an array of the common record, or null.
template <size_t N>
uint32_t* Word(uint32_t (SCommonSaveData::*array)[N], uint32_t id, uint32_t validBelow) {
    return flag_word::CommonWord(array, id, validBelow);
}

void Mark(uint32_t* word, bool value, int32_t source) { MarkUnlocked(word, value, source == kContentSource ? 1 : 0); }

uint32_t* CostumeWord(uint32_t officer, uint32_t slot, bool colour) {
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr || officer >= uint32_t(kPlayableOfficerCount) || slot >= 16) return nullptr;
    // A costume word exists only for a slot that the costume-set table defines.
    if (FindCostumeSetRow(int32_t(officer), colour ? 1 : 0, int32_t(slot)) < 0) return nullptr;
    SHazanBushouSaveData* record = progress->officers.Get(officer);
    if (record == nullptr) return nullptr;
    return colour ? &record->colourVariantFlags[slot] : &record->baseCostumeFlags[slot];
}

bool BgmExists(uint32_t track) { return track < 200 && (RowU8(ExcelRow<CBGMExcelData>(track), 3) & 1u) != 0; }

bool ScenarioSelectable(uint32_t scenario) {
    const int8_t kind = RowI8(ExcelRow<CScenarioCtrlExcelData>(scenario), 107);
    return kind >= 0 && kind <= 4;
}

uint32_t* BgmWord(uint32_t track) { return BgmExists(track) ? Word(&SCommonSaveData::musicFlags, track, 200) : nullptr; }
uint32_t* ScenarioWord(uint32_t scenario) {
    return ScenarioSelectable(scenario) ? Word(&SCommonSaveData::scenarioProgress, scenario, 301) : nullptr;
}

} // namespace content_progress

using namespace content_progress;

int32_t SplitContentId(uint32_t id, int32_t* localIndex) {
    int32_t local = 0;
    int32_t kind = -1;
    if (id < uint32_t(kContentIdCount)) {
        kind = kContentKindCount - 1;
        while (int32_t(id) < kKindFirst[kind]) --kind;
        local = int32_t(id) - kKindFirst[kind];
    }
    if (localIndex != nullptr) *localIndex = local;
    return kind;
}

int32_t MakeContentId(int32_t kind, int32_t localIndex) {
    if (kind < 0 || kind >= kContentKindCount || localIndex < 0 || localIndex >= kKindCount[kind]) return -1;
    return kKindFirst[kind] + localIndex;
}

uint32_t* ContentFlagWord(uint32_t id) { return Word(&SCommonSaveData::contentFlags, id, kContentIdCount); }
uint32_t* ContentSecondFlagWord(uint32_t id) { return Word(&SCommonSaveData::contentSlotBought, id, kContentIdCount); }
void SetContentFlagBit(uint32_t id, uint32_t bit, bool value) { SetBit(ContentFlagWord(id), bit, value); }

bool TestOfficerCostumeBaseFlag(uint32_t officer, uint32_t slot, uint32_t bit) {
    return TestBit(CostumeWord(officer, slot, false), bit);
}
bool TestOfficerCostumeColorFlag(uint32_t officer, uint32_t slot, uint32_t bit) {
    return TestBit(CostumeWord(officer, slot, true), bit);
}
void SetOfficerCostumeBaseFlag(uint32_t officer, uint32_t slot, uint32_t bit, bool value) {
    SetBit(CostumeWord(officer, slot, false), bit, value);
}
void SetOfficerCostumeColorFlag(uint32_t officer, uint32_t slot, uint32_t bit, bool value) {
    SetBit(CostumeWord(officer, slot, true), bit, value);
}
void SetOfficerContentCostume(uint32_t officer, uint32_t variant, uint32_t slot, bool grant) {
    if (variant > 1) return;
    Mark(CostumeWord(officer, slot, variant == 1), grant, kContentSource);
}

bool TestBgmFlagBit(uint32_t track, uint32_t bit) { return TestBit(BgmWord(track), bit); }
void SetBgmFlagBit(uint32_t track, uint32_t bit, bool value) { SetBit(BgmWord(track), bit, value); }
void SetScenarioFlagBit(uint32_t scenario, uint32_t bit, bool value) { SetBit(ScenarioWord(scenario), bit, value); }
void SetWeaponFlagBit(uint32_t weapon, uint32_t bit, bool value) {
    SetBit(Word(&SCommonSaveData::weaponFlags, weapon, 300), bit, value);
}
bool TestWeaponFlagBit(uint32_t weapon, uint32_t bit) {
    return TestBit(Word(&SCommonSaveData::weaponFlags, weapon, 300), bit);
}
void SetHorseTypeFlagBit(uint32_t type, uint32_t bit, bool value) {
    SetBit(Word(&SCommonSaveData::horseTypeFlags, type, 32), bit, value);
}
bool TestHorseTypeFlagBit(uint32_t type, uint32_t bit) {
    return TestBit(Word(&SCommonSaveData::horseTypeFlags, type, 32), bit);
}

void MarkBgmUnlocked(uint32_t track, bool value, int32_t source) { Mark(BgmWord(track), value, source); }
void MarkScenarioUnlocked(uint32_t scenario, bool value, int32_t source) { Mark(ScenarioWord(scenario), value, source); }
void MarkWeaponUnlocked(uint32_t weapon, bool value, int32_t source) {
    Mark(Word(&SCommonSaveData::weaponFlags, weapon, 300), value, source);
}
void MarkHorseTypeUnlocked(uint32_t type, bool value, int32_t source) {
    Mark(Word(&SCommonSaveData::horseTypeFlags, type, 32), value, source);
}
bool MarkWeaponTypeUnlocked(uint32_t type, bool value, int32_t source) {
    if (type >= 60 || (RowU8(ExcelRow<CWeaponTypeExcelData>(type), 18) & 1u) == 0) return false;
    uint32_t* word = Word(&SCommonSaveData::weaponTypeFlags, type, 60);
    if (word == nullptr) return false;
    Mark(word, value, source);
    return true;
}

bool TestScenarioCtrlKind4(uint32_t scenario) { return RowI8(ExcelRow<CScenarioCtrlExcelData>(scenario), 107) == 4; }

bool GetContentNoticeRecord(SContentNoticeRecord* out) {
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr || out == nullptr) return false;
    out->flags = reinterpret_cast<uint8_t*>(&progress->contentNoticeFlags);
    out->officers = reinterpret_cast<uint64_t*>(progress->contentRefreshWork);
    out->content = out->officers + 2;
    return true;
}

void ClearContentNotices() {
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr) return;
    progress->contentNoticeFlags = 0;
    for (uint8_t& byte : progress->contentRefreshWork) byte = 0;
}

void RaiseContentNotice() {
    SContentNoticeRecord record;
    if (!GetContentNoticeRecord(&record)) return;
    if ((*record.flags & 2u) == 0) *record.flags |= 3u;
}

uint16_t* ContentChangeWord() {
    CPlayerProgress* progress = PlayerProgress();
    return progress != nullptr ? &progress->contentRefreshWord : nullptr;
}
