#pragma once
// CPlayerProgress: the single object through which the progress services read and write the
// player's progress. It joins the live records of the save blocks with rows of the data
// tables (unit types, unit-model and weapon-model parameters), keeps lookups built at
// start-up (officers to unit-type rows and names, unit-type classes, skill-tree membership,
// model variant lists, scenario objective counts and mission bits), the notice lists and the
// five shops.
//
//   ConstructPlayerProgress();          // start-up, after the tables and the save container
//   SetPlayerProgress(&GetPlayerProgressObject());
//   BindPlayerProgress();
//   BuildProgressLookups();
//   InitNewGameProgress();
//   CPlayerProgress* progress = PlayerProgress();     // null before binding
//   DestroyPlayerProgress();            // shutdown, before the heaps go
//
// Views hold pointers to the blocks' live records, which restores overwrite in place, so the
// views stay valid for the whole run. All access is on the main thread.

#include "game/data/progress/record_view.h"
#include "game/data/progress/shop_base.h"
#include "game/data/record/common_record.h"
#include "game/data/record/inventory_records.h"
#include "game/data/record/officer_records.h"
#include "game/data/record/story_records.h"
#include "game/data/record/system_records.h"
#include "game/data/table/excel_data_tables.h"

#include <cstdint>

/// Sizes of the progress object's fixed arrays.
inline constexpr int32_t kPlayableOfficerCount = 100;
inline constexpr int32_t kCharacterIdCount = 1700;
inline constexpr int32_t kUnitTypeCount = 2118;
inline constexpr int32_t kScenarioCount = 300;
inline constexpr int32_t kModelGroupCount = 50;
inline constexpr int32_t kModelCategoryCount = 8;
inline constexpr int32_t kModelListSize = 6;

/// One model variant list: up to six model ids, -1 for an empty place.
struct SModelVariantList {
    int32_t count = 0;
    int32_t models[kModelListSize] = {-1, -1, -1, -1, -1, -1};
};

/// A notice list: up to ten notice ids.
struct SNoticeList {
    uint32_t ids[10] = {};
    uint64_t count = 0;
    uint64_t capacity = 10;
};

/// The progress object (see the file comment).
class CPlayerProgress {
public:
    // 1..4: lookups built by BuildProgressLookups.
    int16_t officerUnitType[kPlayableOfficerCount];   ///< unit-type row of playable officer i, -1 none
    int16_t officerName[kCharacterIdCount];           ///< name id of character j, -1 none
    uint8_t unitTypeClass[kUnitTypeCount];            ///< class byte 0..10 of each unit-type row, 255 otherwise
    uint8_t skillTreeNodes[kPlayableOfficerCount][7]; ///< bit n: officer i's tree has node n
    // 5: model variant lists, 50 groups of 8 categories.
    SModelVariantList modelVariants[kModelGroupCount][kModelCategoryCount];
    // 6: kept for the battle state.
    uint32_t battleStateValue = 0;
    // 7, 8: per scenario, the objective count and the active mission slots (bits 0..19).
    uint8_t scenarioObjectiveCount[kScenarioCount];
    uint8_t scenarioMissionBits[kScenarioCount][3];
    // 9: views and record pointers.
    CRecordView<SUnitType> unitTypes;
    CRecordView<SUnitModelParam> unitModelParams;
    CRecordView<SWeaponModelParam> weaponModelParams;
    SHeaderSaveData* header = nullptr;
    uint32_t headerWord = 0;
    CRecordView<SHazanBushouSaveData> officers;
    CRecordView<SHaveWeaponSaveData> weapons;
    CRecordView<SHaveSkillGemSaveData> skillGems;
    CRecordView<SHaveHorseSaveData> horses;
    CRecordView<SPlayerOptionSaveData> playerOptions;
    SCommonSaveData* common = nullptr;
    uint32_t commonWord = 0;
    SOptionSaveData* option = nullptr;
    uint32_t optionWord = 0;
    CRecordView<SScenarioSaveData> scenarios;
    CRecordView<SSubmodeSaveData> submodes;
    SFlowSaveData* flow = nullptr;
    uint32_t flowWord = 0;
    CRecordView<SFlowPlayerSaveData> flowPlayers;
    CRecordView<SStableSaveData> stable;
    CRecordView<SShopWeaponSaveData> shopWeapons;
    SResidenceSaveData* residence = nullptr;
    uint32_t residenceWord = 0;
    CRecordView<SRewardSaveData> rewards;
    CRecordView<SCorpsSaveData> corps;
    // 10: notice lists.
    SNoticeList pendingNotices;
    SNoticeList deferredNotices;
    // 11: the five shops.
    CShopBase itemShop64;
    CShopBase itemShop8;
    CShopBase weaponShop;
    CShopBase skillGemShop;
    CShopBase stableShop;
    // 12: content notice flags (low byte) and the content refresh's work area: 128 officer
    // bits, then 448 content-id bits (content_progress.h); the change word.
    uint64_t contentNoticeFlags = 0;
    uint16_t contentRefreshWord = 0;
    alignas(8) uint8_t contentRefreshWork[72] = {};
    // 13: row 3 of the platform adjustment table (or its default row) and the value 3.
    const SPlatformAdjust* platformAdjustRow = nullptr;
    uint32_t platformAdjustIndex = 0;
};

/// The static progress object (constructed or not).
CPlayerProgress& GetPlayerProgressObject();
/// Constructs the object once (later calls do nothing); false when a view cannot be allocated.
bool ConstructPlayerProgress();
/// Frees the views, notice lists and shops; the object can be constructed again.
void DestroyPlayerProgress();
/// The global progress pointer (null before start-up binds it).
CPlayerProgress* PlayerProgress();
void SetPlayerProgress(CPlayerProgress* progress);

/// Fills the views, restores the unit-type rows from the pristine copy and writes the
/// default values into every live record.
void BindPlayerProgress();
/// Builds the officer, name, class and skill-tree lookups.
void BuildProgressLookups();
/// Builds the model variant lists.
void BuildModelVariantLists();
/// Puts the live records into the state of a new game.
void InitNewGameProgress();
/// The pristine unit-type row `index`, or the default row.
const SUnitType& GetPristineUnitTypeRow(uint32_t index);

/// Start-up of the save data and progress: the save container, the progress object, binding,
/// lookups, the new game, and categories 4 and 5 committed. False when the container or the
/// progress object cannot be made (start-up goes on; progress then reads as missing).
bool StartSaveDataSystems();
/// Shutdown: the progress object, then the container.
void StopSaveDataSystems();
