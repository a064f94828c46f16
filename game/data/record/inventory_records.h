#pragma once
// The records of what the player owns or is about to receive: owned weapons (block 7, 1680
// records, slot = weapon type x 56 + position), owned skill gems (block 8, 1000 records,
// gem g at level l in record g x 10 + l), owned horses (block 12, 64 records), the weapon
// shop's stock (block 15, 64 records) and the pending rewards (block 16, 256 records).
// Members start at their defaults (the empty or free state).

#include "game/data/record/save_stream.h"

#include <cstdint>

/// Block 7: one owned weapon.
struct SHaveWeaponSaveData {
    uint32_t identity = 0;
    uint16_t weaponId = 0xFFFF;       ///< 0..299, 65535 empty
    uint8_t slotCount = 0;            ///< 0..8
    uint8_t skillLevel[8] = {};
    uint8_t skillId[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    uint8_t typeChanged = 0;
    uint8_t mainMark = 0;
    uint8_t locked = 0;
    uint8_t inUse = 0;
};

/// Block 8: the number owned (0..20) of one skill gem at one level.
struct SHaveSkillGemSaveData {
    uint8_t count = 0;
};

/// Block 12: one owned horse.
struct SHaveHorseSaveData {
    uint32_t seed = 0;
    uint32_t experience = 0;
    uint32_t flags = 0;               ///< bit 5: new
    uint16_t stat0 = 0;
    uint16_t stat1 = 0;
    uint8_t level = 0;
    uint8_t skillLevel[3] = {};
    uint8_t learnLevel[3] = {};
    uint8_t type = 255;               ///< 0..31, 255 empty
    uint8_t skill[3] = {255, 255, 255};
    uint8_t learnable[3] = {255, 255, 255};
    uint8_t bound = 0;
    uint8_t specialSlot = 0;
};

/// Block 15: one weapon of the weapon shop's stock.
struct SShopWeaponSaveData {
    uint16_t weaponId = 0xFFFF;
    uint8_t level = 0;
};

/// Block 16: one entry of the reward list.
struct SRewardSaveData {
    uint32_t link = 0;                ///< 0 when free
    uint16_t quantity = 0;
    int16_t weaponId = -1;
    uint8_t weaponSkillCount = 0;
    uint8_t weaponSkillLevel[8] = {};
    uint8_t gemLevel = 0;
    uint8_t horseSkillLevelA[3] = {};
    uint8_t horseSkillLevelB[3] = {};
    uint8_t owner = 255;
    uint8_t itemId = 255;
    int8_t source = -1;               ///< 0..10 when in use
    uint8_t missionSlot = 255;
    uint8_t weaponSkillId[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    uint8_t presetWeaponRow = 255;
    uint8_t gemSkillId = 255;
    uint8_t horseType = 255;
    uint8_t horseSkillIdA[3] = {255, 255, 255};
    uint8_t horseSkillIdB[3] = {255, 255, 255};
    uint8_t claimable = 0;
};

bool SerializeRecord(SByteStream& stream, SHaveWeaponSaveData& record);
bool SerializeRecord(SByteStream& stream, SHaveSkillGemSaveData& record);
bool SerializeRecord(SByteStream& stream, SHaveHorseSaveData& record);
bool SerializeRecord(SByteStream& stream, SShopWeaponSaveData& record);
bool SerializeRecord(SByteStream& stream, SRewardSaveData& record);
