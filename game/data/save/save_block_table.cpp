// The block table, the creators and their registry, and the record sizes by format version.

#include "game/data/save/save_block_table.h"

const SSaveBlockTableRow kSaveBlockTable[kSaveBlockCount] = {
    {0, 1, 1, 1, false, true},      {0, 2, 1, 1, true, true},     {0, 3, 2, 2, true, true},
    {0, 4, 1, 1, true, true},       {0, 5, 300, 300, true, true}, {0, 6, 256, 256, true, true},
    {0, 7, 1680, 1680, true, true}, {0, 8, 1000, 1000, true, true}, {0, 9, 1, 1, true, false},
    {0, 10, 2, 2, true, false},     {0, 11, 100, 100, true, true}, {0, 12, 64, 64, true, true},
    {0, 14, 32, 32, true, true},    {0, 15, 64, 64, true, true},  {0, 13, 1, 1, true, true},
    {0, 16, 256, 256, true, true},  {0, 17, 70, 70, true, true},
};

namespace save_block_table {

// Every creator: the block, copy 0, copies 1..3 and 4..5 as asked. A copy that cannot be
// made is simply absent.
template <class Block>
ISaveData* Create(uint64_t liveCount, uint64_t copyCount, bool copies1To3, bool copies4And5) {
    auto* block = new Block;
    if (block == nullptr) return nullptr;
    block->CreateCopy(0, liveCount);
    if (copies1To3) {
        for (int32_t copy = 1; copy <= 3; ++copy) block->CreateCopy(copy, copyCount);
    }
    if (copies4And5) {
        for (int32_t copy = 4; copy <= 5; ++copy) block->CreateCopy(copy, copyCount);
    }
    return block;
}

// Record size from each version on: {from, size} pairs, ascending.
struct SSizeStep {
    int32_t from;
    uint32_t size;
};
struct SSizeTable {
    const SSizeStep* steps;
    uint32_t count;
};
constexpr SSizeStep kHeader[] = {{0, 6}, {24, 14}, {28, 31}, {29, 37}, {32, 38}, {33, 42}};
constexpr SSizeStep kOption[] = {{0, 10}, {2, 11}, {8, 12}, {17, 13}, {20, 14}};
constexpr SSizeStep kPlayerOption[] = {{0, 69}, {19, 70}};
constexpr SSizeStep kCommon[] = {{0, 8118},   {10, 10237}, {11, 10257}, {13, 10260}, {14, 11992}, {16, 12124},
                                 {21, 13856}, {26, 13865}, {27, 13866}, {34, 13867}, {35, 14906}, {37, 15166}};
constexpr SSizeStep kScenario[] = {{0, 110}, {2, 130}, {31, 135}};
constexpr SSizeStep kSubmode[] = {{0, 11}};
constexpr SSizeStep kHaveWeapon[] = {{0, 25}, {7, 26}, {25, 27}};
constexpr SSizeStep kHaveSkillGem[] = {{0, 1}};
constexpr SSizeStep kFlow[] = {{0, 27}};
constexpr SSizeStep kFlowPlayer[] = {{0, 66}, {23, 74}};
constexpr SSizeStep kOfficer[] = {{0, 1701}, {2, 1702}, {3, 1770}, {5, 1771}, {6, 1772},
                                  {18, 2796}, {22, 2798}, {23, 2799}, {30, 2860}};
constexpr SSizeStep kHaveHorse[] = {{0, 26}, {8, 27}, {12, 31}, {25, 32}};
constexpr SSizeStep kResidence[] = {{0, 70}, {4, 200}};
constexpr SSizeStep kStable[] = {{0, 13}, {11, 14}};
constexpr SSizeStep kShopWeapon[] = {{0, 3}};
constexpr SSizeStep kReward[] = {{0, 44}, {9, 45}, {36, 46}};
constexpr SSizeStep kCorps[] = {{0, 10}};

#define IRONVALE_SIZES(table) SSizeTable{table, uint32_t(sizeof(table) / sizeof(table[0]))}
constexpr SSizeTable kSizes[kSaveBlockSlots] = {
    SSizeTable{nullptr, 0},       IRONVALE_SIZES(kHeader),    IRONVALE_SIZES(kOption),
    IRONVALE_SIZES(kPlayerOption), IRONVALE_SIZES(kCommon),   IRONVALE_SIZES(kScenario),
    IRONVALE_SIZES(kSubmode),     IRONVALE_SIZES(kHaveWeapon), IRONVALE_SIZES(kHaveSkillGem),
    IRONVALE_SIZES(kFlow),        IRONVALE_SIZES(kFlowPlayer), IRONVALE_SIZES(kOfficer),
    IRONVALE_SIZES(kHaveHorse),   IRONVALE_SIZES(kResidence),  IRONVALE_SIZES(kStable),
    IRONVALE_SIZES(kShopWeapon),  IRONVALE_SIZES(kReward),     IRONVALE_SIZES(kCorps),
};
#undef IRONVALE_SIZES

} // namespace save_block_table

uint32_t GetSaveRecordSize(int32_t blockId, int32_t version) {
    if (blockId < 1 || blockId > kSaveBlockCount) return 0;
    const save_block_table::SSizeTable& table = save_block_table::kSizes[blockId];
    uint32_t size = table.steps[0].size;
    for (uint32_t i = 0; i < table.count; ++i) {
        if (version >= table.steps[i].from) size = table.steps[i].size;
    }
    return size;
}

ISaveData* CreateHeaderSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CHeaderSaveData>(a, b, c, d); }
ISaveData* CreateOptionSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<COptionSaveData>(a, b, c, d); }
ISaveData* CreatePlayerOptionSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CPlayerOptionSaveData>(a, b, c, d); }
ISaveData* CreateCommonSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CCommonSaveData>(a, b, c, d); }
ISaveData* CreateScenarioSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CScenarioSaveData>(a, b, c, d); }
ISaveData* CreateSubmodeSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CSubmodeSaveData>(a, b, c, d); }
ISaveData* CreateHaveWeaponSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CHaveWeaponSaveData>(a, b, c, d); }
ISaveData* CreateHaveSkillGemSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CHaveSkillGemSaveData>(a, b, c, d); }
ISaveData* CreateFlowSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CFlowSaveData>(a, b, c, d); }
ISaveData* CreateFlowPlayerSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CFlowPlayerSaveData>(a, b, c, d); }
ISaveData* CreateHazanBushouSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CHazanBushouSaveData>(a, b, c, d); }
ISaveData* CreateHaveHorseSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CHaveHorseSaveData>(a, b, c, d); }
ISaveData* CreateResidenceSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CResidenceSaveData>(a, b, c, d); }
ISaveData* CreateStableSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CStableSaveData>(a, b, c, d); }
ISaveData* CreateShopWeaponSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CShopWeaponSaveData>(a, b, c, d); }
ISaveData* CreateRewardSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CRewardSaveData>(a, b, c, d); }
ISaveData* CreateCorpsSaveData(uint64_t a, uint64_t b, bool c, bool d) { return save_block_table::Create<CCorpsSaveData>(a, b, c, d); }

const SaveBlockCreateFunc CSaveBlockRegistry[kSaveBlockSlots] = {
    nullptr,
    &CreateHeaderSaveData,      &CreateOptionSaveData,     &CreatePlayerOptionSaveData, &CreateCommonSaveData,
    &CreateScenarioSaveData,    &CreateSubmodeSaveData,    &CreateHaveWeaponSaveData,   &CreateHaveSkillGemSaveData,
    &CreateFlowSaveData,        &CreateFlowPlayerSaveData, &CreateHazanBushouSaveData,  &CreateHaveHorseSaveData,
    &CreateResidenceSaveData,   &CreateStableSaveData,     &CreateShopWeaponSaveData,   &CreateRewardSaveData,
    &CreateCorpsSaveData,
};
