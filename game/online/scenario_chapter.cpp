// The chapter text row of a scenario (scenario_chapter.h).

#include "game/online/scenario_chapter.h"

#include "game/data/table/excel_data.h"
#include "game/data/table/excel_data_manager.h"

#include <cstring>

namespace scenario_chapter {

constexpr uint32_t kRowsPerPage = 6;
constexpr uint32_t kLines = 4;
constexpr int32_t kEmptySlot = 300;

int32_t ChapterTextRow(uint32_t page, uint32_t line) {
    if (page == 6) return 18;
    if (page == 7) return 24;
    return static_cast<int32_t>(line < 2 ? page : page + 6);
}

} // namespace scenario_chapter

int32_t GetScenarioChapterTextIndex(int32_t scenario) {
    using namespace scenario_chapter;
    if (scenario < 0 || scenario >= kEmptySlot) return -1;
    CExcelDataManager* manager = ExcelDataManager();
    const auto* table = manager != nullptr
                            ? dynamic_cast<const CExcelDataBase*>(manager->GetTable(kScenarioSelectPlaceTable))
                            : nullptr;
    if (table == nullptr || table->GetRowSize() < kLines * sizeof(uint16_t)) return -1;
    for (uint32_t page = 0; page < kScenarioSelectPages; ++page) {
        for (uint32_t slot = 0; slot < kRowsPerPage; ++slot) {
            const uint8_t* row = table->GetRowBytes(page * kRowsPerPage + slot);
            if (row == nullptr) return -1;
            uint16_t ids[kLines];
            std::memcpy(ids, row, sizeof ids);
            // Pages 6 and 7 show only lines 0 and 1.
            const uint32_t lines = page >= 6 ? 2 : kLines;
            for (uint32_t line = 0; line < lines; ++line) {
                if (ids[line] == scenario) return ChapterTextRow(page, line);
            }
        }
    }
    return -1;
}
