// Scenario and sub-mode battle progress queries (battle_progress_queries.h).

#include "game/data/access/battle_progress_queries.h"

#include "game/data/progress/content_progress.h"
#include "game/data/progress/player_progress.h"
#include "game/data/progress/progress_rules.h"
#include "game/data/progress/scenario_progress_queries.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"

namespace battle_progress_queries {

constexpr uint32_t kScenarioIds = 300, kSubmodeCount = 256, kDifficulties = 4;
// Byte offsets: the control row's kind, the sub-mode flow row's four u16 thresholds.
constexpr uint32_t kCtrlKind = 107, kFlowThresholds = 0;

// The control row's kind byte; -1 for the default row of an id past the table.
int8_t CtrlKind(uint32_t scenario) {
    const auto& row = ExcelRow<CScenarioCtrlExcelData>(scenario);
    return &row == &CScenarioCtrlExcelData::DefaultRow() ? int8_t(-1) : RowI8(row, kCtrlKind);
}

bool IsRank(int32_t rank) { return rank >= 0 && rank <= 4; }

SSubmodeSaveData* SubmodeRecord(uint32_t battle) {
    CPlayerProgress* progress = PlayerProgress();
    return progress != nullptr ? progress->submodes.Get(battle) : nullptr;
}

SScenarioSaveData* ScenarioRecord(uint32_t scenario) {
    CPlayerProgress* progress = PlayerProgress();
    return progress != nullptr && scenario < kScenarioIds ? progress->scenarios.Get(scenario) : nullptr;
}

// A stored rank read signed: 255 and anything above 4 read -1.
int32_t StoredRank(uint8_t value) {
    const int32_t rank = int8_t(value);
    return rank > 4 ? -1 : rank;
}

} // namespace battle_progress_queries

using namespace battle_progress_queries;

bool TestScenarioCtrlKind0(uint32_t scenario) { return CtrlKind(scenario) == 0; }
bool TestScenarioCtrlKind3(uint32_t scenario) { return CtrlKind(scenario) == 3; }

bool TestSubmodeBattleScenarioKind3(uint32_t battle) {
    if (battle >= kSubmodeCount) return false;
    const uint16_t scenario = RowU16(ExcelRow<CSubmodeBattleExcelData>(battle), 0);
    return scenario < kScenarioIds && TestScenarioCtrlKind3(scenario);
}

int32_t GetSubmodeRankForScore(uint32_t battle, uint32_t score) {
    if (!TestSubmodeBattleScenarioKind3(battle)) return -1;
    const auto& row = ExcelRow<CVudizModeFlowExcelData>(battle);
    for (uint32_t i = 0; i < 4; ++i) {
        if (score < RowU16(row, kFlowThresholds + 2 * i)) return int32_t(i);
    }
    return 4;
}

bool IsSubmodeBattleCleared(uint32_t battle, int32_t minRank) {
    if (!TestSubmodeBattleScenarioKind3(battle)) return false;
    const SSubmodeSaveData* record = SubmodeRecord(battle);
    if (record == nullptr || record->cleared == 0) return false;
    return !IsRank(minRank) || GetSubmodeBattleRank(battle) >= minRank;
}

int32_t GetSubmodeBattleRank(uint32_t battle) {
    if (!TestSubmodeBattleScenarioKind3(battle)) return -1;
    const SSubmodeSaveData* record = SubmodeRecord(battle);
    if (record == nullptr || record->cleared == 0) return -1;
    return GetSubmodeRankForScore(battle, record->bestScore);
}

bool AreSubmodeBattlesCleared(int32_t minRank) {
    for (uint32_t battle = 0; battle < kSubmodeCount; ++battle) {
        if (!TestSubmodeBattleScenarioKind3(battle)) continue;
        if ((RowU8(ExcelRow<CSubmodeBattleExcelData>(battle), 3) & 1u) != 0) continue;
        if (!IsSubmodeBattleCleared(battle, minRank)) return false;
    }
    return true;
}

int32_t GetScenarioBestRank(uint32_t scenario) {
    const SScenarioSaveData* record = ScenarioRecord(scenario);
    if (record == nullptr) return -1;
    int32_t best = -1;
    for (uint32_t d = 0; d < kDifficulties; ++d) {
        const int32_t rank = record->bestGrade[d];
        if (record->cleared[d] != 0 && IsRank(rank) && rank > best) best = rank;
    }
    return best;
}

bool AreScenariosCleared(int32_t minRank) {
    for (uint32_t scenario = 0; scenario < kScenarioIds; ++scenario) {
        if (!IsScenarioSelectable(int32_t(scenario))) continue;
        const int32_t index = int32_t(scenario);
        if (!IsScenarioClearedOnAnyDifficulty(&index)) return false;
        if (IsRank(minRank) && GetScenarioBestRank(scenario) < minRank) return false;
    }
    return true;
}

bool IsScenarioClearedWithRank(uint32_t scenario, int32_t minRank) {
    const SScenarioSaveData* record = ScenarioRecord(scenario);
    if (record == nullptr) return false;
    for (uint32_t d = 0; d < kDifficulties; ++d) {
        if (record->cleared[d] == 0) continue;
        const int32_t rank = record->bestGrade[d];
        if (!IsRank(minRank) || (IsRank(rank) && rank >= minRank)) return true;
    }
    return false;
}

bool IsScenarioCleared(uint32_t scenario) {
    const uint32_t bit = scenario >= 200 && scenario < kScenarioIds ? 1 : 0;
    if (!GetScenarioProgressFlag(scenario, bit)) return false;
    const int32_t index = int32_t(scenario);
    return IsScenarioClearedOnAnyDifficulty(&index);
}

void RecordScenarioRank(int32_t rank, uint32_t scenario, uint32_t difficulty, bool force) {
    SScenarioSaveData* record = ScenarioRecord(scenario);
    if (record == nullptr || difficulty >= kDifficulties) return;
    uint8_t& stored = record->bestGrade[difficulty];
    if (StoredRank(stored) < rank || force) stored = IsRank(rank) ? uint8_t(rank) : 255;
}
