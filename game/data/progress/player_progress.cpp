// The progress object: construction, binding to the save blocks and tables, the start-up
// lookups, the model variant lists and the progress start-up (see player_progress.h).

#include "game/data/progress/player_progress.h"

#include "game/data/save/save_data_container.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"
#include "platform/base/log.h"

#include <cstring>
#include <new>

namespace player_progress {

alignas(CPlayerProgress) unsigned char g_storage[sizeof(CPlayerProgress)];
bool g_constructed = false;
CPlayerProgress* g_progress = nullptr;

// Unit-type row columns.
constexpr uint32_t kUnitNameId = 6;     // u16, 0..1100
constexpr uint32_t kUnitOfficer = 8;    // u16 character id, 0..1699
constexpr uint32_t kUnitClass = 36;     // byte 0..10
// Skill-tree row columns.
constexpr uint32_t kTreeOfficer = 0;    // u16
constexpr uint32_t kTreeNode = 2;       // byte

// Fills a save-block view with the live records 0..capacity-1 (null past the block's records).
template <class S>
void BindBlockView(CRecordView<S>& view, int32_t blockId) {
    view.Clear();
    CSaveDataContainer* saves = SaveDataContainer();
    ISaveData* block = saves != nullptr ? saves->GetBlock(blockId) : nullptr;
    for (uint64_t i = 0; i < view.GetCapacity(); ++i) {
        view.Append({block != nullptr ? static_cast<S*>(block->GetLiveRecord(i)) : nullptr, int32_t(i)});
    }
}

// Fills a table view with rows 0..capacity-1 of table T. Rows past the table's end are
// missing data (null): readers see zeros, as from the default row, and writers skip them, so
// the shared default row is never written.
template <class T, class S>
void BindTableView(CRecordView<S>& view) {
    view.Clear();
    T* table = GetExcelTable<T>();
    for (uint64_t i = 0; i < view.GetCapacity(); ++i) {
        view.Append({table != nullptr ? table->GetMutableRow(uint32_t(i)) : nullptr, int32_t(i)});
    }
}

// A view's row `i`, or the default row when it is missing.
template <class T, class S>
const S& ViewRow(const CRecordView<S>& view, uint64_t i) {
    const S* row = view.Get(i);
    return row != nullptr ? *row : T::DefaultRow();
}

template <class S>
S* SingleRecord(int32_t blockId) {
    CSaveDataContainer* saves = SaveDataContainer();
    ISaveData* block = saves != nullptr ? saves->GetBlock(blockId) : nullptr;
    return block != nullptr ? static_cast<S*>(block->GetLiveRecord(0)) : nullptr;
}

template <class S>
void ResetView(const CRecordView<S>& view) {
    for (uint64_t i = 0; i < view.GetCount(); ++i) {
        if (S* record = view.Get(i)) *record = S{};
    }
}

} // namespace player_progress

CPlayerProgress& GetPlayerProgressObject() {
    return *reinterpret_cast<CPlayerProgress*>(player_progress::g_storage);
}

CPlayerProgress* PlayerProgress() { return player_progress::g_progress; }
void SetPlayerProgress(CPlayerProgress* progress) { player_progress::g_progress = progress; }

bool ConstructPlayerProgress() {
    using namespace player_progress;
    if (g_constructed) return true;
    auto* p = new (g_storage) CPlayerProgress;
    g_constructed = true;
    std::memset(p->officerUnitType, 0, sizeof p->officerUnitType);
    std::memset(p->officerName, 0, sizeof p->officerName);
    std::memset(p->unitTypeClass, 0, sizeof p->unitTypeClass);
    std::memset(p->skillTreeNodes, 0, sizeof p->skillTreeNodes);
    std::memset(p->scenarioObjectiveCount, 0, sizeof p->scenarioObjectiveCount);
    std::memset(p->scenarioMissionBits, 0, sizeof p->scenarioMissionBits);
    bool ok = p->unitTypes.Make(kUnitTypeCount) && p->unitModelParams.Make(2000) && p->weaponModelParams.Make(399) &&
              p->officers.Make(100) && p->weapons.Make(1680) && p->skillGems.Make(1000) && p->horses.Make(64) &&
              p->playerOptions.Make(2) && p->scenarios.Make(300) && p->submodes.Make(256) && p->flowPlayers.Make(2) &&
              p->stable.Make(32) && p->shopWeapons.Make(64) && p->rewards.Make(256) && p->corps.Make(70);
    p->header = SingleRecord<SHeaderSaveData>(1);
    p->common = SingleRecord<SCommonSaveData>(4);
    p->option = SingleRecord<SOptionSaveData>(2);
    p->flow = SingleRecord<SFlowSaveData>(9);
    p->residence = SingleRecord<SResidenceSaveData>(13);
    ok = ok && p->itemShop64.Construct(64, 1) && p->itemShop8.Construct(8, 0) && p->weaponShop.Construct(64, 0) &&
         p->skillGemShop.Construct(64, 0) && p->stableShop.Construct(32, 0);
    const CPlatformAdjustExcelData* adjust = GetExcelTable<CPlatformAdjustExcelData>();
    p->platformAdjustRow = adjust != nullptr ? &adjust->GetRow(3) : &CPlatformAdjustExcelData::DefaultRow();
    p->platformAdjustIndex = 3;
    if (!ok) platform::Log(platform::LogLevel::Warning, "progress: no memory for the progress views");
    return ok;
}

void DestroyPlayerProgress() {
    using namespace player_progress;
    if (!g_constructed) return;
    if (g_progress == &GetPlayerProgressObject()) g_progress = nullptr;
    GetPlayerProgressObject().~CPlayerProgress();  // shops and views free their buffers
    g_constructed = false;
}

const SUnitType& GetPristineUnitTypeRow(uint32_t index) {
    CExcelDataManager* manager = ExcelDataManager();
    const auto* pristine = static_cast<const CUnitTypeExcelData*>(manager != nullptr ? manager->GetReferenceTable() : nullptr);
    return pristine != nullptr ? pristine->GetRow(index) : CUnitTypeExcelData::DefaultRow();
}

void BindPlayerProgress() {
    using namespace player_progress;
    CPlayerProgress* p = PlayerProgress();
    if (p == nullptr) return;
    BindTableView<CUnitTypeExcelData>(p->unitTypes);
    BindTableView<CUnitModelParamExcelData>(p->unitModelParams);
    BindTableView<CWeaponModelParamExcelData>(p->weaponModelParams);
    // Restore the live unit-type rows from the pristine copy (the default row is never written).
    for (uint64_t i = 0; i < p->unitTypes.GetCount(); ++i) {
        if (SUnitType* row = p->unitTypes.Get(i)) std::memcpy(row, &GetPristineUnitTypeRow(uint32_t(i)), sizeof(SUnitType));
    }
    p->header = SingleRecord<SHeaderSaveData>(1);
    BindBlockView(p->officers, 11);
    BindBlockView(p->weapons, 7);
    BindBlockView(p->skillGems, 8);
    BindBlockView(p->horses, 12);
    BindBlockView(p->playerOptions, 3);
    p->common = SingleRecord<SCommonSaveData>(4);
    p->option = SingleRecord<SOptionSaveData>(2);
    BindBlockView(p->scenarios, 5);
    BindBlockView(p->submodes, 6);
    p->flow = SingleRecord<SFlowSaveData>(9);
    BindBlockView(p->flowPlayers, 10);
    BindBlockView(p->stable, 14);
    BindBlockView(p->shopWeapons, 15);
    p->residence = SingleRecord<SResidenceSaveData>(13);
    BindBlockView(p->rewards, 16);
    BindBlockView(p->corps, 17);

    // Defaults of every live record (the record structs' member defaults).
    if (p->header != nullptr) *p->header = SHeaderSaveData{};
    ResetView(p->officers);
    ResetView(p->weapons);
    ResetView(p->skillGems);
    ResetView(p->horses);
    ResetView(p->playerOptions);
    if (p->common != nullptr) *p->common = SCommonSaveData{};
    if (p->option != nullptr) *p->option = SOptionSaveData{};
    ResetView(p->scenarios);
    ResetView(p->submodes);
    if (p->flow != nullptr) *p->flow = SFlowSaveData{};
    ResetView(p->flowPlayers);
    ResetView(p->stable);
    ResetView(p->shopWeapons);
    if (p->residence != nullptr) *p->residence = SResidenceSaveData{};
    ResetView(p->rewards);
    ResetView(p->corps);
}

void BuildProgressLookups() {
    using namespace player_progress;
    CPlayerProgress* p = PlayerProgress();
    if (p == nullptr) return;
    for (int16_t& entry : p->officerUnitType) entry = -1;
    for (int16_t& entry : p->officerName) entry = -1;
    // One pass over the rows: the first row of each officer decides.
    bool named[kCharacterIdCount] = {};
    for (uint64_t i = 0; i < p->unitTypes.GetCount(); ++i) {
        const SUnitType& row = ViewRow<CUnitTypeExcelData>(p->unitTypes, i);
        const uint16_t officer = RowU16(row, kUnitOfficer);
        if (officer >= kCharacterIdCount) continue;
        if (officer < kPlayableOfficerCount && p->officerUnitType[officer] == -1) p->officerUnitType[officer] = int16_t(i);
        if (!named[officer]) {
            named[officer] = true;
            const uint16_t name = RowU16(row, kUnitNameId);
            p->officerName[officer] = name <= 1100 ? int16_t(name) : int16_t(-1);
        }
    }
    for (int32_t i = 0; i < kUnitTypeCount; ++i) {
        const uint8_t cls = RowU8(ViewRow<CUnitTypeExcelData>(p->unitTypes, uint64_t(i)), kUnitClass);
        p->unitTypeClass[i] = cls <= 10 ? cls : 255;
    }
    std::memset(p->skillTreeNodes, 0, sizeof p->skillTreeNodes);
    for (uint32_t r = 0; r < 1500; ++r) {
        const SSkillTree& row = ExcelRow<CSkillTreeExcelData>(r);
        const uint16_t officer = RowU16(row, kTreeOfficer);
        const uint8_t node = RowU8(row, kTreeNode);
        if (officer < kPlayableOfficerCount && node < 50) p->skillTreeNodes[officer][node / 8] |= uint8_t(1u << (node % 8));
    }
}

void BuildModelVariantLists() {
    CPlayerProgress* p = PlayerProgress();
    if (p == nullptr) return;
    for (auto& group : p->modelVariants) {
        for (SModelVariantList& list : group) list = SModelVariantList{};
    }
    for (int32_t m = 0; m < kModelGroupCount; ++m) {
        const SRandomModelType& row = ExcelRow<CRandomModelTypeExcelData>(uint32_t(m));
        for (uint32_t k = 0; k < 30; ++k) {
            const uint16_t model = RowU16(row, k * 2);
            if (model > 1999) continue;
            const uint8_t category = RowU8(ExcelRow<CModelResourceExcelData>(model), 2);
            if (category >= kModelCategoryCount) continue;
            SModelVariantList& list = p->modelVariants[m][category];
            if (list.count < kModelListSize) list.models[list.count++] = model;
        }
        const SModelVariantList& fallback = p->modelVariants[m][4];
        for (int32_t c = 0; c < kModelCategoryCount; ++c) {
            if (c != 4 && p->modelVariants[m][c].count == 0) p->modelVariants[m][c] = fallback;
        }
    }
}

bool StartSaveDataSystems() {
    if (!CreateSaveDataContainer()) {
        platform::Log(platform::LogLevel::Warning, "progress: no memory for the save container");
        return false;
    }
    const bool constructed = ConstructPlayerProgress();
    if (PlayerProgress() == nullptr) SetPlayerProgress(&GetPlayerProgressObject());
    BindPlayerProgress();
    BuildProgressLookups();
    InitNewGameProgress();
    // Every commit of category 4 marks the common record as converted first: the stored state
    // is already in the current units.
    if (auto* common = LiveSaveRecord<SCommonSaveData>(4)) common->conversionMarker = 1;
    SaveDataContainer()->CommitCategory(4);
    SaveDataContainer()->CommitCategory(5);
    return constructed;
}

void StopSaveDataSystems() {
    DestroyPlayerProgress();
    DestroySaveDataContainer();
}
