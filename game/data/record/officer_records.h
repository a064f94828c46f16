#pragma once
// The records of the playable officers (block 11, 100 records), the home castle (block 13),
// the stable's horse lineup (block 14, 32 records) and the corps (block 17, 70 records).
// Members start at their defaults.

#include "game/data/record/save_stream.h"

#include <cstdint>

/// Block 11: one playable officer.
struct SHazanBushouSaveData {
    SHazanBushouSaveData();

    uint32_t experience = 0;
    uint32_t trainingPoints[61] = {};
    uint32_t officerWord = 0;
    uint32_t skillNodeState[51] = {};
    uint32_t baseCostumeFlags[17] = {};
    uint32_t colourVariantFlags[17] = {};
    uint32_t weaponArtFlags[256] = {};
    uint32_t battleCount = 0;
    int32_t equippedHorseSlot = -1;
    int32_t equippedWeaponSlot = -1;
    uint16_t levelPart[5] = {};
    uint16_t trainingPart[5] = {};
    uint16_t growthPart[5] = {};
    uint16_t skillPoints = 0;
    int16_t weaponArtSlot[120];       ///< -1 each
    uint8_t level = 0;
    uint8_t growthRank = 0;
    uint8_t weaponTypeBytes[61] = {};
    uint8_t skillFlags[101] = {};
    uint8_t skillLevel[101] = {};
    uint8_t skillLevel2[101] = {};
    uint8_t friendship[100] = {};
    uint8_t growthRank2 = 1;
    uint8_t shownCostumeVariant = 0;
    uint8_t shownCostumeSlot0 = 0;
    uint8_t shownCostumeSlot1 = 0;
    uint8_t itemSlot[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    uint8_t weaponSkillRoll[480];     ///< 255 each
    uint8_t catchUpDone = 0;
    uint8_t allNodesLearned = 0;
};

/// Block 13: the home castle.
struct SResidenceSaveData {
    SResidenceSaveData();

    uint16_t itemShopStock[65] = {};
    uint8_t residenceLevel = 0;
    uint8_t itemShopLevel = 0;
    uint8_t itemShopRestockStreak = 0;
    uint8_t weaponShopLevel = 0;
    uint8_t stableLevel = 0;
    uint8_t trainingHallLevel = 0;
    uint8_t gemShopStock[64];         ///< 255 each (empty)
};

/// Block 14: one horse of the stable lineup.
struct SStableSaveData {
    uint8_t level = 0;
    uint8_t skillLevel[3] = {};
    uint8_t learnLevel[3] = {};
    uint8_t type = 255;
    uint8_t skill[3] = {255, 255, 255};
    uint8_t learnable[3] = {255, 255, 255};
};

/// Block 17: one corps.
struct SCorpsSaveData {
    uint32_t flags = 0;       ///< bit 0 available; notice bits 6/5 and 4/3
    uint32_t experience = 0;  ///< 0..999999
    uint8_t level = 0;        ///< 0..4
    uint8_t selection = 0;
};

bool SerializeRecord(SByteStream& stream, SHazanBushouSaveData& record);
bool SerializeRecord(SByteStream& stream, SResidenceSaveData& record);
bool SerializeRecord(SByteStream& stream, SStableSaveData& record);
bool SerializeRecord(SByteStream& stream, SCorpsSaveData& record);
