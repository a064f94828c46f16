#pragma once
// The 17 save blocks as data: their classes, the block table the container builds them
// from, the creator registry by block id and the stored record sizes by format version.
//
//   for (const SSaveBlockTableRow& row : kSaveBlockTable)
//       ISaveData* block = CSaveBlockRegistry[row.blockId](row.liveCount, row.copyCount,
//                                                          row.copies1To3, row.copies4And5);

#include "game/data/record/common_record.h"
#include "game/data/record/inventory_records.h"
#include "game/data/record/officer_records.h"
#include "game/data/record/story_records.h"
#include "game/data/record/system_records.h"
#include "game/data/save/save_data.h"

#include <cstdint>

/// The block classes, by id.
class CHeaderSaveData final : public CSaveDataTmpl<SHeaderSaveData, 0> { public: CHeaderSaveData() : CSaveDataTmpl(1) {} };
class COptionSaveData final : public CSaveDataTmpl<SOptionSaveData, 0> { public: COptionSaveData() : CSaveDataTmpl(2) {} };
class CPlayerOptionSaveData final : public CSaveDataTmpl<SPlayerOptionSaveData, 0> { public: CPlayerOptionSaveData() : CSaveDataTmpl(3) {} };
class CCommonSaveData final : public CSaveDataTmpl<SCommonSaveData, 0> { public: CCommonSaveData() : CSaveDataTmpl(4) {} };
class CScenarioSaveData final : public CSaveDataTmpl<SScenarioSaveData, 0> { public: CScenarioSaveData() : CSaveDataTmpl(5) {} };
class CSubmodeSaveData final : public CSaveDataTmpl<SSubmodeSaveData, 0> { public: CSubmodeSaveData() : CSaveDataTmpl(6) {} };
class CHaveWeaponSaveData final : public CSaveDataTmpl<SHaveWeaponSaveData, 0> { public: CHaveWeaponSaveData() : CSaveDataTmpl(7) {} };
class CHaveSkillGemSaveData final : public CSaveDataTmpl<SHaveSkillGemSaveData, 0> { public: CHaveSkillGemSaveData() : CSaveDataTmpl(8) {} };
class CFlowSaveData final : public CSaveDataTmpl<SFlowSaveData, 0> { public: CFlowSaveData() : CSaveDataTmpl(9) {} };
class CFlowPlayerSaveData final : public CSaveDataTmpl<SFlowPlayerSaveData, 0> { public: CFlowPlayerSaveData() : CSaveDataTmpl(10) {} };
class CHazanBushouSaveData final : public CSaveDataTmpl<SHazanBushouSaveData, 0> { public: CHazanBushouSaveData() : CSaveDataTmpl(11) {} };
class CHaveHorseSaveData final : public CSaveDataTmpl<SHaveHorseSaveData, 0> { public: CHaveHorseSaveData() : CSaveDataTmpl(12) {} };
class CResidenceSaveData final : public CSaveDataTmpl<SResidenceSaveData, 0> { public: CResidenceSaveData() : CSaveDataTmpl(13) {} };
class CStableSaveData final : public CSaveDataTmpl<SStableSaveData, 0> { public: CStableSaveData() : CSaveDataTmpl(14) {} };
class CShopWeaponSaveData final : public CSaveDataTmpl<SShopWeaponSaveData, 0> { public: CShopWeaponSaveData() : CSaveDataTmpl(15) {} };
class CRewardSaveData final : public CSaveDataTmpl<SRewardSaveData, 0> { public: CRewardSaveData() : CSaveDataTmpl(16) {} };
class CCorpsSaveData final : public CSaveDataTmpl<SCorpsSaveData, 0> { public: CCorpsSaveData() : CSaveDataTmpl(17) {} };

/// Block ids 1..17; the registry has 18 entries (0 empty).
inline constexpr int32_t kSaveBlockCount = 17;
inline constexpr int32_t kSaveBlockSlots = 18;

/// One row of the block table.
struct SSaveBlockTableRow {
    int32_t value;         ///< 0 in every row; carried into the container entry
    int32_t blockId;
    uint64_t liveCount;
    uint64_t copyCount;
    bool copies1To3;
    bool copies4And5;
};
/// The block table, in construction order (ids 1..12, 14, 15, 13, 16, 17).
extern const SSaveBlockTableRow kSaveBlockTable[kSaveBlockCount];

/// A block creator: (live count, copy count, copies 1..3, copies 4 and 5) -> block or null.
using SaveBlockCreateFunc = ISaveData* (*)(uint64_t liveCount, uint64_t copyCount, bool copies1To3, bool copies4And5);
/// The creators by block id (entry 0 null).
extern const SaveBlockCreateFunc CSaveBlockRegistry[kSaveBlockSlots];

ISaveData* CreateHeaderSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreateOptionSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreatePlayerOptionSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreateCommonSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreateScenarioSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreateSubmodeSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreateHaveWeaponSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreateHaveSkillGemSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreateFlowSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreateFlowPlayerSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreateHazanBushouSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreateHaveHorseSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreateResidenceSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreateStableSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreateShopWeaponSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreateRewardSaveData(uint64_t, uint64_t, bool, bool);
ISaveData* CreateCorpsSaveData(uint64_t, uint64_t, bool, bool);
