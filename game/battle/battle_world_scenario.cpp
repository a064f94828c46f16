// The battle world's scenario operations in their present form (see battle_world_scenario.h).

#include "game/battle/battle_world_scenario.h"

SBattleWorldScenarioCalls& BattleWorldScenarioCalls() {
    static SBattleWorldScenarioCalls calls;
    return calls;
}

void PrepareBattleWorldForScenarios() { ++BattleWorldScenarioCalls().prepare; }

bool SetBattleScenario(int32_t /*scenario*/, bool /*skipEventFile*/) {
    ++BattleWorldScenarioCalls().setScenario;
    return false;
}

int32_t CountObjectiveMissions() { return 0; }

bool IsMissionActive(int32_t /*slot*/) { return false; }

void ReleaseBattleStageData() { ++BattleWorldScenarioCalls().release; }
