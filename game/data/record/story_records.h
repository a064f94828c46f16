#pragma once
// The story records of the save image: one record per scenario (block 5, 300 records), one
// per sub-mode battle (block 6, 256 records), the flow record of the battle being played
// (block 9) and the two per-player flow records (block 10). Members start at their defaults.

#include "game/data/record/save_stream.h"

#include <cstdint>

/// Block 5: one scenario's results.
struct SScenarioSaveData {
    uint8_t cleared[5] = {};               ///< non-zero when cleared at difficulty d
    uint32_t bestTime[5] = {};             ///< frames
    uint32_t bestKoCount[5] = {};
    uint32_t bestOfficerDefeats[5] = {};
    uint32_t bestValue4[5] = {};
    uint32_t bestCombo[5] = {};
    uint8_t topGradeRewards[5] = {};
    uint8_t missionResult[20] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    uint8_t bestGrade[5] = {255, 255, 255, 255, 255};
};

/// Block 6: one sub-mode battle's results.
struct SSubmodeSaveData {
    uint8_t gradeRewardTaken[6] = {};
    uint32_t bestScore = 0;
    uint8_t cleared = 0;
};

/// Block 9: the battle being played.
struct SFlowSaveData {
    uint32_t battleRandom = 0;
    uint32_t battleTime = 0;
    uint32_t flowWord = 0;
    int16_t scenario = -1;
    int16_t subModeBattle = -1;
    uint8_t playerCount = 0;
    uint8_t battleKind = 255;
    int8_t ctrlValueA = -1;
    uint8_t ctrlValueB = 255;
    uint8_t positionValue = 255;
    uint8_t difficulty = 255;
    uint8_t flowFlags[5] = {};
};

/// Block 10: one player's part of the battle being played.
struct SFlowPlayerSaveData {
    uint32_t playerWord0 = 0;
    uint32_t playerWord1 = 0;
    uint32_t spareTrainingPoints = 0;
    int16_t officer = -1;
    int16_t secondValue = -1;
    uint8_t playerBytes[48] = {};
    uint8_t playerBytes2[10] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
};

bool SerializeRecord(SByteStream& stream, SScenarioSaveData& record);
bool SerializeRecord(SByteStream& stream, SSubmodeSaveData& record);
bool SerializeRecord(SByteStream& stream, SFlowSaveData& record);
bool SerializeRecord(SByteStream& stream, SFlowPlayerSaveData& record);
