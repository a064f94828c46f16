#pragma once
// The three small system records of the save image: the header that describes a save for
// the load screens (block 1), the game options (block 2) and the per-player options with the
// button assignment (block 3, player 1 then player 2). Members start at their defaults;
// SerializeRecord moves a record through a byte stream in its stored field order.

#include "game/data/record/save_stream.h"

#include <cstdint>

/// Block 1: the save header (its stored copy is category 4).
struct SHeaderSaveData {
    uint64_t saveTime = 0;            ///< Windows file time of the local time of the save
    uint32_t formatVersion = 0;       ///< 39 when stamped
    uint32_t playTime = 0;            ///< seconds, at most 3599999
    uint32_t snapshotLayoutIndex = 0;
    int16_t routeAScenario = 0;
    int16_t routeBScenario = 0;
    int16_t shownScenario = 0;
    int16_t player1Officer = 0;
    int16_t player1CostumeRow = 0;
    int16_t player2Officer = 0;
    int16_t player2CostumeRow = 0;
    uint8_t reserved0 = 0;
    uint8_t reserved1 = 0;
    uint8_t savedOption10 = 1;        ///< option 10 at the time of the save
    int8_t battleKind = 0;            ///< 0..2, -1 (255) none
    uint8_t routeACleared = 0;
    uint8_t routeBCleared = 0;
    uint8_t inBattle = 0;             ///< the save holds a battle in progress
    uint8_t commonFlag = 0;
};

/// Block 2: the game options, option 0 to option 13.
struct SOptionSaveData {
    uint8_t options[14] = {0, 1, 1, 1, 15, 15, 15, 1, 1, 0, 1, 1, 1, 0};
};

/// Block 3: one player's options.
struct SPlayerOptionSaveData {
    int32_t buttonAssign[16] = {};   ///< button 0..38 of each game action, -1 none
    uint8_t playerSwitch0 = 1;
    uint8_t playerSwitch1 = 0;
    uint8_t playerSwitch2 = 0;
    uint8_t playerOption3 = 0;
    uint8_t playerOption4 = 1;
    uint8_t playerLevelSetting = 8;  ///< 0..15
};

bool SerializeRecord(SByteStream& stream, SHeaderSaveData& record);
bool SerializeRecord(SByteStream& stream, SOptionSaveData& record);
bool SerializeRecord(SByteStream& stream, SPlayerOptionSaveData& record);
