// Downloadable content bundles (content_bundle.h).

#include "app/systems/content_bundle.h"

#include "engine/core/services/lock_object.h"
#include "engine/core/thread/named_thread.h"
#include "engine/file/archive/dlc_data.h"
#include "engine/file/game/file_reader.h"
#include "game/battle/battle_world_scenario.h"
#include "game/data/progress/content_progress.h"
#include "game/data/progress/player_progress.h"
#include "game/data/progress/progress_rules.h"
#include "game/data/progress/scenario_progress_queries.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"
#include "game/memory/app_memory_allocator.h"

#include <new>

namespace content_bundle {

SBundleState* g_state = nullptr;
const SAllocTag kBundleTag{kGameRequester, 0, nullptr};

// Pack row columns.
constexpr uint32_t kRowSerial = 0;
constexpr uint32_t kRowFormat = 2;
constexpr uint32_t kRowValues = 4;
constexpr uint32_t kRowKinds = 26;
static_assert(sizeof(SDlcPackage) == kPackRowSize);

// Scenarios of the free-battle range, and the part of it that content scenarios reach.
constexpr int32_t kFreeScenarioFirst = 200;
constexpr int32_t kFreeScenarioEnd = 300;
constexpr int32_t kContentScenarioEnd = 264;
constexpr int32_t kScenarioConditions = 20;

void SetBit64(uint64_t* bits, uint32_t index) { bits[index / 64] |= uint64_t{1} << (index % 64); }
void ClearBit64(uint64_t* bits, uint32_t index) { bits[index / 64] &= ~(uint64_t{1} << (index % 64)); }
bool TestBit64(const uint64_t* bits, uint32_t index) { return ((bits[index / 64] >> (index % 64)) & 1u) != 0; }

// The content id of item j of a pack row, or -1 (kinds outside 0..8 and values outside the
// kind's range name no item).
int32_t PackItem(const SDlcPackage& row, uint32_t j) {
    return MakeContentId(RowU8(row, kRowKinds + j), RowU16(row, kRowValues + 2 * j));
}

SContentRecord* FindRecord(SBundleState& state, int32_t id) {
    if (state.records == nullptr || id < 0) return nullptr;
    if (uint32_t(id) < state.recordCount && state.records[id].contentId == id) return &state.records[id];
    for (uint32_t i = 0; i < state.recordCount; ++i) {
        if (state.records[i].contentId == id) return &state.records[i];
    }
    return nullptr;
}

bool DlcParser(CFileReader& reader, const uint8_t* buffer, uint64_t size, int32_t pack, void* output) {
    return ReadPackRow(reader, buffer, size, pack, static_cast<SPackRowInfo*>(output));
}

void RunBundleCheckStep(void* state) { RunBundleCheck(*static_cast<SBundleState*>(state)); }

// Presence of a data table row: an index inside the loaded rows.
template <class T>
bool RowPresent(uint32_t index) {
    const T* table = GetExcelTable<T>();
    return table != nullptr && index < table->GetRowCount();
}

bool ApplyCostume(int32_t index, bool grant) {
    if (index < 0 || index > 99) return false;
    const SCostumeSet& row = ExcelRow<CCostumeSetExcelData>(uint32_t(index) + 100);
    const uint8_t flags = RowU8(row, kCostumeSetFlags);
    const int16_t officer = RowI16(row, kCostumeSetCharacter);
    const uint8_t variant = RowU8(row, kCostumeSetVariant);
    const uint8_t slot = RowU8(row, kCostumeSetSlot);
    if ((flags & 3u) != 3u || officer < 0 || officer >= 1700 || RowU16(row, kCostumeSetModel) >= 2000 ||
        RowU16(row, kCostumeSetVoice) >= 410 || variant > 1 || slot > 15 || RowU8(row, kCostumeSetExtra) >= 20 ||
        RowU8(row, kCostumeSetTexture) >= 64) {
        return false;
    }
    SetOfficerContentCostume(uint32_t(officer), variant, slot, grant);
    return true;
}

bool ApplyHorse(int32_t index, bool grant) {
    if (!RowPresent<CDlcHorseExcelData>(uint32_t(index))) return false;
    const uint8_t category = RowU8(ExcelRow<CDlcHorseExcelData>(uint32_t(index)), 4);
    if (category > 31) return false;
    if (category >= 20) MarkHorseTypeUnlocked(category, grant, kContentSource);
    return true;
}

bool ApplyWeapon(int32_t index, bool grant) {
    if (!RowPresent<CDlcWeaponExcelData>(uint32_t(index))) return false;
    const uint16_t weapon = RowU16(ExcelRow<CDlcWeaponExcelData>(uint32_t(index)), 0);
    if (weapon >= 300) return false;
    const uint8_t flags = RowU8(ExcelRow<CWeaponExcelData>(weapon), 38);
    if ((flags & 4u) == 0) return false;
    if ((flags & 8u) != 0) {
        MarkWeaponUnlocked(weapon, grant, kContentSource);
    } else {
        SetWeaponFlagBit(weapon, 1, grant);
    }
    return true;
}

// Whether the officer's equipped weapon is a content weapon that is no longer had.
bool EquippedWeaponGone(const CPlayerProgress& progress, const SHazanBushouSaveData& officer) {
    if (officer.equippedWeaponSlot < 0) return false;
    const SHaveWeaponSaveData* stored = progress.weapons.Get(uint64_t(officer.equippedWeaponSlot));
    if (stored == nullptr || stored->weaponId >= 300) return false;
    const bool content = (RowU8(ExcelRow<CWeaponExcelData>(stored->weaponId), 38) & 4u) != 0;
    return content && !TestWeaponFlagBit(stored->weaponId, 0) && !TestWeaponFlagBit(stored->weaponId, 1);
}

void NoteSelectionChanged(int32_t officer) {
    if (uint16_t* change = ContentChangeWord()) *change |= 2u;
    if (officer >= 0) CheckPlayerOfficerChanged(officer);
}

// The scenario cache of the content scenarios (the objective count and the conditions that
// hold), refreshed after each check.
void RefreshScenarioCache(SBundleState& state) {
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr) return;
    for (int32_t s = kFreeScenarioFirst; s < kFreeScenarioEnd; ++s) {
        progress->scenarioObjectiveCount[s] = 0;
        for (uint8_t& byte : progress->scenarioMissionBits[s]) byte = 0;
    }
    bool loaded = false;
    for (int32_t s = kFreeScenarioFirst; s < kContentScenarioEnd; ++s) {
        const SContentRecord* record = FindRecord(state, MakeContentId(3, s - kFreeScenarioFirst));
        if (!TestScenarioCtrlKind4(uint32_t(s)) || record == nullptr || (record->flags & 3u) != 3u) continue;
        loaded = true;
        if (!SetBattleScenario(s, true)) continue;
        progress->scenarioObjectiveCount[s] = uint8_t(CountObjectiveMissions());
        for (int32_t c = 0; c < kScenarioConditions; ++c) {
            if (IsMissionActive(c)) progress->scenarioMissionBits[s][c / 8] |= uint8_t(1u << (c % 8));
        }
    }
    if (loaded) ReleaseBattleStageData();
}

} // namespace content_bundle

using namespace content_bundle;

bool IsContentPackPresent(int32_t pack) {
    const SBundleState* state = BundleState();
    if (state == nullptr || pack < 0 || pack >= kBundlePackCount) return false;
    return ((state->packBitmap[pack / 64] >> (pack % 64)) & 1u) != 0;
}

SBundleState* BundleState() { return g_state; }

CDownloadableContentManager& BundleContentManager() {
    static CDownloadableContentManager s_manager;
    return s_manager;
}

bool InitBundleState(SBundleState& state) {
    state.contentEntries = BundleContentManager().Availability();
    state.records = nullptr;
    state.recordCount = state.recordCapacity = 0;
    for (uint64_t& word : state.entryBitmap) word = 0;
    for (uint64_t& word : state.packBitmap) word = 0;
    state.highestSerial = kBundleBaseSerial;
    state.newerPack = 0;
    for (uint16_t& n : state.granted) n = 0;
    for (uint16_t& n : state.withdrawn) n = 0;
    void* memory = GetAppHeap(0).AllocateZeroed(sizeof(SContentRecord) * kContentIdCount, kBundleTag);
    if (memory == nullptr) return false;
    state.records = static_cast<SContentRecord*>(memory);
    state.recordCapacity = kContentIdCount;
    for (int32_t id = 0; id < kContentIdCount; ++id) state.records[id] = SContentRecord{id, 0};
    state.recordCount = kContentIdCount;
    SetDlcFixDataParser(&DlcParser);
    return true;
}

SBundleState* CreateBundleState(jxgl::CCoreServices* services) {
    if (g_state != nullptr) return g_state;
    void* memory = GetAppHeap(0).AllocateZeroed(sizeof(SBundleState), kBundleTag);
    if (memory == nullptr) return nullptr;
    auto* state = new (memory) SBundleState();
    if (!InitBundleState(*state)) {
        state->~SBundleState();
        GetAppHeap(0).Free(state);
        return nullptr;
    }
    state->slot.step = &RunBundleCheckStep;
    state->slot.stepArgument = state;
    if (services != nullptr) {
        state->slot.lock = jxgl::CreateLockObject(services);
        state->slot.thread =
            jxgl::CreateNamedThread(services, &jxgl::WorkerSlotLoop, &state->slot, 0x8000, 2, 0, "jxCheckBundle");
    }
    g_state = state;
    return state;
}

void DestroyBundleState(SBundleState*& state) {
    if (state == nullptr) return;
    jxgl::StopWorkerThread(state->slot);
    if (state->slot.lock != nullptr) {
        state->slot.lock->Release();
        state->slot.lock = nullptr;
    }
    SetDlcFixDataParser(nullptr);
    if (state->records != nullptr) GetAppHeap(0).Free(state->records);
    if (g_state == state) g_state = nullptr;
    state->~SBundleState();
    GetAppHeap(0).Free(state);
    state = nullptr;
}

void RunBundleCheck() {
    if (g_state != nullptr) RunBundleCheck(*g_state);
}

void RunBundleCheck(SBundleState& state) {
    state.newerPack = 0;
    for (uint64_t& word : state.packBitmap) word = 0;
    ScanDownloadableContent(state.contentEntries, state.packBitmap);

    uint32_t largest = kBundleBaseSerial;
    int32_t largestPack = -1;
    for (int32_t pack = 0; pack < kBundlePackCount; ++pack) {
        if (!TestBit64(state.packBitmap, uint32_t(pack))) continue;
        SPackRowInfo info;
        const bool read = ReadDownloadableContentFixData(pack, &info);
        if (read && info.format > kBundleNewestFormat) state.newerPack = 1;
        if (!read || info.format > kBundleNewestFormat || info.serial == 0) {
            ClearBit64(state.packBitmap, uint32_t(pack));
            continue;
        }
        if (info.serial > largest) {
            largest = info.serial;
            largestPack = pack;
        }
    }
    state.highestSerial = kBundleBaseSerial;
    if (largestPack >= 0) {
        SPackRowInfo info;
        if (ReadDownloadableContentFixData(largestPack, &info)) state.highestSerial = largest;
    }
    // What the others ask of the content manager follows this check.
    uint64_t* shared = BundleContentManager().Bitmap();
    if (shared != state.packBitmap) {
        for (int w = 0; w < 7; ++w) shared[w] = state.packBitmap[w];
    }

    ApplyBundleContent(state);
    RefreshScenarioCache(state);
}

bool ReadPackRow(const CFileReader& reader, const uint8_t* data, uint64_t size, int32_t pack, SPackRowInfo* out) {
    if (out != nullptr) *out = SPackRowInfo{};
    if (!reader.IsPackedFile() || data == nullptr || pack < 0 || size > UINT32_MAX) return false;
    // A short-lived table over the file's bytes: rows past its count read as the zero row.
    CDlcPackageExcelData table(0);
    table.Bind(const_cast<uint8_t*>(data), uint32_t(size));
    const SDlcPackage& row = table.GetRow(uint32_t(pack));
    table.Bind(nullptr, 0);
    bool item = false;
    for (uint32_t j = 0; j < 10 && !item; ++j) item = PackItem(row, j) >= 0;
    const uint16_t serial = RowU16(row, kRowSerial);
    const uint16_t format = RowU16(row, kRowFormat);
    if (!item || serial == 0 || format == 0) return false;
    if (out != nullptr) *out = SPackRowInfo{format, serial};
    return true;
}

void ApplyBundleContent(SBundleState& state) {
    ClearContentNotices();
    uint64_t provided[7] = {};
    for (uint16_t& n : state.granted) n = 0;
    for (uint16_t& n : state.withdrawn) n = 0;
    ResetContentUnlocks();

    for (int32_t pack = 0; pack < kBundlePackCount; ++pack) {
        if (!TestBit64(state.packBitmap, uint32_t(pack))) continue;
        const SDlcPackage& row = ExcelRow<CDlcPackageExcelData>(uint32_t(pack));
        const uint16_t format = RowU16(row, kRowFormat);
        if (RowU16(row, kRowSerial) == 0 || format == 0) continue;
        if (format > kBundleNewestFormat) {
            state.newerPack = 1;
            continue;
        }
        for (uint32_t j = 0; j < 10; ++j) {
            const int32_t id = PackItem(row, j);
            SContentRecord* record = FindRecord(state, id);
            if (id < 0 || record == nullptr) continue;
            int32_t entries[16];
            int32_t count = 0;
            if (!GetContentEntries(id, entries, &count) || count == 0) continue;
            if ((record->flags & 1u) == 0) {
                for (int32_t e = 0; e < count; ++e) {
                    const uint32_t at = uint32_t(entries[e] - kDlcFirstEntry);
                    SetBit64(state.entryBitmap, at);
                    if (state.contentEntries != nullptr) state.contentEntries[at] = 1;
                }
                record->flags |= 3u;
            }
            if (!ApplyContentItem(id, true)) continue;
            uint32_t* word = ContentFlagWord(uint32_t(id));
            if (word != nullptr && (*word & 1u) == 0) {
                if ((*word & (1u << 6)) == 0) *word |= (1u << 6) | (1u << 5);
                if ((*word & (1u << 4)) == 0) *word |= (1u << 4) | (1u << 3);
                *word |= 1u;
                ++state.granted[SplitContentId(uint32_t(id), nullptr)];
            }
            SetBit64(provided, uint32_t(id));
        }
    }

    for (int32_t id = 0; id < kContentIdCount; ++id) {
        uint32_t* word = ContentFlagWord(uint32_t(id));
        if (TestBit64(provided, uint32_t(id)) || word == nullptr || (*word & 1u) == 0) continue;
        ++state.withdrawn[SplitContentId(uint32_t(id), nullptr)];
        ApplyContentItem(id, false);
        *word &= ~((1u << 0) | (1u << 4));
    }
    MarkNewContentNotices();
    FixContentSelections();
}

bool ApplyContentItem(int32_t id, bool grant) {
    int32_t index = 0;
    const int32_t kind = id < 0 ? -1 : SplitContentId(uint32_t(id), &index);
    switch (kind) {
    case 0: return ApplyCostume(index, grant);
    case 1: return ApplyHorse(index, grant);
    case 2: return ApplyWeapon(index, grant);
    case 3:
        if (index > 99) return false;
        MarkScenarioUnlocked(uint32_t(index + kFreeScenarioFirst), grant, kContentSource);
        return true;
    case 4:
    case 5:
    case 6: return true;
    case 7:
        if (index > 98) return false;
        MarkBgmUnlocked(uint32_t(index + 101), grant, kContentSource);  // a missing track is left alone
        return true;
    default: return false;
    }
}

bool GetContentEntries(int32_t id, int32_t* entries, int32_t* count) {
    if (count != nullptr) *count = 0;
    int32_t index = 0;
    const int32_t kind = id < 0 ? -1 : SplitContentId(uint32_t(id), &index);
    if (kind < 0 || entries == nullptr || count == nullptr) return false;
    if (kind == 3) {
        for (int32_t k = 0; k < 6; ++k) entries[k] = kDlcFirstEntry + index + 1 + 64 * k;
        *count = 6;
    } else {
        entries[0] = kDlcFirstEntry;
        *count = 1;
    }
    return true;
}

void ResetContentUnlocks() {
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr) return;
    for (uint32_t officer = 0; officer < uint32_t(kPlayableOfficerCount); ++officer) {
        for (uint32_t slot = 0; slot < 16; ++slot) {
            SetOfficerCostumeBaseFlag(officer, slot, 1, false);
            SetOfficerCostumeColorFlag(officer, slot, 1, false);
        }
    }
    SCommonSaveData* common = progress->common;
    if (common == nullptr) return;
    auto clear = [](uint32_t* words, int32_t count) {
        for (int32_t i = 0; i < count; ++i) words[i] &= ~2u;
    };
    clear(common->weaponFlags, 300);
    clear(common->horseTypeFlags, 32);
    clear(common->scenarioProgress, 300);
    clear(common->musicFlags, 200);
}

void MarkNewContentNotices() {
    SContentNoticeRecord notices;
    if (!GetContentNoticeRecord(&notices)) return;
    auto pending = [](int32_t id) {
        const uint32_t* word = ContentFlagWord(uint32_t(id));
        return word != nullptr && (*word & 9u) == 9u;
    };
    for (int32_t kind : {0, 3, 7}) {
        for (int32_t index = 0;; ++index) {
            const int32_t id = MakeContentId(kind, index);
            if (id < 0) break;
            if (!pending(id)) continue;
            SetBit64(notices.content, uint32_t(id));
            if (kind == 0) {
                const SCostumeSet& row = ExcelRow<CCostumeSetExcelData>(uint32_t(index) + 100);
                const int16_t officer = RowI16(row, kCostumeSetCharacter);
                if ((RowU8(row, kCostumeSetFlags) & 3u) == 3u && officer >= 0 && officer < 128) {
                    SetBit64(notices.officers, uint32_t(officer));
                }
            }
            RaiseContentNotice();
        }
    }
}

void FixContentSelections() {
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr) return;
    for (int32_t officer = 0; officer < kPlayableOfficerCount; ++officer) {
        SHazanBushouSaveData* record = progress->officers.Get(uint64_t(officer));
        if (record == nullptr) continue;
        for (uint32_t variant = 0; variant < 2; ++variant) {
            uint8_t& slot = variant == 0 ? record->shownCostumeSlot0 : record->shownCostumeSlot1;
            if (slot > 15) {
                slot = 0;
                continue;
            }
            const int32_t row = FindCostumeSetRow(officer, int32_t(variant), slot);
            if (row < 100 || row > 199) continue;
            const bool owned = variant == 0 ? TestOfficerCostumeBaseFlag(uint32_t(officer), slot, 1)
                                            : TestOfficerCostumeColorFlag(uint32_t(officer), slot, 1);
            if (owned) continue;
            slot = 0;
            NoteSelectionChanged(officer);
        }
        if (EquippedWeaponGone(*progress, *record)) {
            EquipDefaultWeapon(officer);
            NoteSelectionChanged(officer);
        }
    }
    SCommonSaveData* common = progress->common;
    if (common == nullptr) return;
    const int32_t scenario = common->lastScenario;
    if (scenario >= kFreeScenarioFirst && scenario < kFreeScenarioEnd && !GetScenarioProgressFlag(uint32_t(scenario), 0) &&
        !GetScenarioProgressFlag(uint32_t(scenario), 1)) {
        common->lastScenario = -1;
        NoteSelectionChanged(-1);
    }
    const int32_t track = common->thirdSelection;
    if (track >= 101 && track <= 199 && !TestBgmFlagBit(uint32_t(track), 0) && !TestBgmFlagBit(uint32_t(track), 1)) {
        common->thirdSelection = -1;
    }
}

void CheckPlayerOfficerChanged(int32_t officer) {
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr || progress->flow == nullptr || progress->flow->playerCount == 0) return;
    for (uint64_t p = 0; p < 2; ++p) {
        const SFlowPlayerSaveData* player = progress->flowPlayers.Get(p);
        if (player != nullptr && player->officer == officer) {
            if (uint16_t* change = ContentChangeWord()) *change |= 1u;
            return;
        }
    }
}

void SetContentExtraFlag(int32_t id, uint32_t bit) {
    uint32_t* word = id < 0 ? nullptr : ContentSecondFlagWord(uint32_t(id));
    if (word != nullptr && bit < 32) *word |= 1u << bit;
}

bool IsContentExtraFlagClear(int32_t id, uint32_t bit) {
    if (id < 0 || id >= kContentIdCount || g_state == nullptr) return false;
    const SContentRecord* record = FindRecord(*g_state, id);
    if (record == nullptr || (record->flags & 3u) != 3u) return false;
    const uint32_t* word = ContentSecondFlagWord(uint32_t(id));
    return word == nullptr || bit >= 32 || ((*word >> bit) & 1u) == 0;
}
