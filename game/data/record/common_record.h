#pragma once
// Block 4: the common progress record, every piece of progress that is not per scenario, per
// officer or per item: counters, and arrays of 32-bit flag words whose bits the progress
// services own. Members start at their defaults (all bits set for the selections, 255 for
// the reserved byte, the new-game byte and the corps slots, 1 for the common option).

#include "game/data/record/save_stream.h"

#include <cstdint>

struct SCommonSaveData {
    uint64_t saveTime = 0;
    uint8_t legacyUseItemBought[65] = {};
    uint8_t unitTypeMet[2119] = {};
    uint32_t playTime = 0;            ///< seconds, at most 3599999
    uint32_t money = 0;               ///< at most 9999999
    uint32_t moneySpent = 0;
    uint32_t firstPoints = 0;
    uint32_t sharedPoints = 0;        ///< at most 99999
    uint32_t secondCurrency = 0;
    uint32_t totalKoCount = 0;
    uint32_t secondBattleTotal = 0;
    uint32_t legacyOfficerUnlockFlags[65] = {};
    uint32_t officerUnlockFlags[101] = {};
    uint32_t scenarioProgress[301] = {};
    uint32_t submodeFlags[257] = {};
    uint32_t legacyTutorialFlags[102] = {};
    uint32_t tutorialFlags[151] = {};
    uint32_t movieFlags[84] = {};
    uint32_t musicFlags[201] = {};
    uint32_t eventFlags[403] = {};
    uint32_t contentFlags[433] = {};
    uint32_t contentSlotBought[433] = {};
    uint32_t useItemFlags[65] = {};
    uint32_t weaponFlags[301] = {};
    uint32_t weaponTypeFlags[61] = {};
    uint32_t horseTypeFlags[33] = {};
    uint32_t castleFeatureFlags[15] = {};
    uint32_t officerPlayableFlags[100] = {};
    uint32_t rareWeaponFlags[40] = {};
    uint32_t rareWeaponConditions[40] = {};
    uint32_t extraCounters[5] = {};
    uint16_t useItemCount[65] = {};
    int16_t lastScenario = -1;
    int16_t lastSubmode = -1;
    int16_t thirdSelection = -1;
    uint16_t selectedOfficer[2] = {0xFFFF, 0xFFFF};
    uint8_t presetDropObtained[31] = {};
    uint8_t reservedByte = 255;
    uint8_t newGameSetUp = 255;
    uint8_t corpsSlot[3] = {255, 255, 255};
    uint8_t conversionMarker = 0;
    uint8_t commonOption = 1;
};

bool SerializeRecord(SByteStream& stream, SCommonSaveData& record);
