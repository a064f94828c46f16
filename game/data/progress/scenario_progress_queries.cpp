// The scenario progress queries (see scenario_progress_queries.h).

#include "game/data/progress/scenario_progress_queries.h"

#include "game/data/progress/player_progress.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"

#include <cstddef>

// The flow record's state byte is its 18th byte: the battle kind (0..2, 255 none).
static_assert(offsetof(SFlowSaveData, battleKind) == 17);

bool GetScenarioProgressFlag(uint32_t scenario, uint32_t bit) {
    const int8_t kind = RowI8(ExcelRow<CScenarioCtrlExcelData>(scenario), 107);
    if (kind < 0 || kind > 4) return false;
    const CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr || progress->common == nullptr || scenario > 300) return false;
    if (bit >= 8) return false;
    return ((progress->common->scenarioProgress[scenario] & 0xFFu) >> bit & 1u) != 0;
}

bool IsScenarioClearedOnAnyDifficulty(const int32_t* scenario) {
    const CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr || scenario == nullptr || *scenario < 0) return false;
    const SScenarioSaveData* record = progress->scenarios.Get(uint64_t(*scenario));
    if (record == nullptr) return false;
    for (int d = 0; d < 4; ++d) {
        if (record->cleared[d] != 0) return true;
    }
    return false;
}

int32_t GetRecordStateByte(const void* const* record) {
    if (record == nullptr || *record == nullptr) return -1;
    const int8_t state = static_cast<const int8_t*>(*record)[17];
    return (state >= 0 && state <= 2) ? state : -1;
}
