// Stored field order of the scenario, sub-mode, flow and per-player flow records.

#include "game/data/record/story_records.h"

bool SerializeRecord(SByteStream& stream, SScenarioSaveData& r) {
    CRecordFields f(stream);
    f.Array(r.cleared);
    f.Array(r.bestTime);
    f.Array(r.missionResult, 2, uint8_t(255));
    f.Array(r.bestKoCount);
    f.Array(r.bestOfficerDefeats);
    f.Array(r.bestValue4);
    f.Array(r.bestCombo);
    f.Array(r.topGradeRewards);
    f.Array(r.bestGrade, 31, uint8_t(255));
    return f.Ok();
}

bool SerializeRecord(SByteStream& stream, SSubmodeSaveData& r) {
    CRecordFields f(stream);
    f.Value(r.cleared);
    f.Value(r.bestScore);
    f.Array(r.gradeRewardTaken);
    return f.Ok();
}

bool SerializeRecord(SByteStream& stream, SFlowSaveData& r) {
    CRecordFields f(stream);
    f.Value(r.battleKind);
    f.Array(r.flowFlags);
    f.Value(r.playerCount);
    f.Value(r.ctrlValueA);
    f.Value(r.ctrlValueB);
    f.Value(r.scenario);
    f.Value(r.subModeBattle);
    f.Value(r.positionValue);
    f.Value(r.difficulty);
    f.Value(r.battleRandom);
    f.Value(r.battleTime);
    f.Value(r.flowWord);
    return f.Ok();
}

bool SerializeRecord(SByteStream& stream, SFlowPlayerSaveData& r) {
    CRecordFields f(stream);
    f.Value(r.officer);
    f.Value(r.playerBytes[0]);
    f.Array(r.playerBytes2, 0, uint8_t(255), 0, 2);
    f.Value(r.secondValue);
    f.Array(r.playerBytes, 0, uint8_t(0), 1, 2);
    f.Array(r.playerBytes2, 0, uint8_t(255), 2, 8);
    f.Array(r.playerBytes, 0, uint8_t(0), 3, 45);
    f.Value(r.playerWord0);
    f.Value(r.playerWord1, 23);
    f.Value(r.spareTrainingPoints, 23);
    return f.Ok();
}
