#pragma once
// Test support for the progress service: a builder-made archive whose tables carry what the
// new-game set-up and the lookups read, the tables and the save data started, and all of it
// stopped again. Tests add rows to the tables through Table(id) before Start().

#include "game/data/progress/player_progress.h"
#include "game/data/progress/progress_rules.h"
#include "game/data/save/save_data_container.h"
#include "game/data/table/excel_data_manager.h"
#include "tests/game/data/data_fixture.h"

#include <map>

namespace test {

class ProgressFixture {
public:
    ~ProgressFixture() {
        StopSaveDataSystems();
        StopExcelDataSystems();
    }
    /// The image being built for table `id` (rows of the catalogue's size).
    tools::ExcelTableImage& Table(int32_t id) {
        auto found = m_images.find(id);
        if (found == m_images.end()) {
            found = m_images.emplace(id, tools::ExcelTableImage(kExcelCatalogue[id - 1].rowSize)).first;
        }
        return found->second;
    }
    /// Row `row` of table `id`, added (zero) as needed.
    uint32_t Row(int32_t id, uint32_t row) {
        tools::ExcelTableImage& image = Table(id);
        while (image.RowCount() <= row) image.AddRow();
        return row;
    }
    /// Writes the archive and starts the tables; the save data and progress when `progress`.
    bool Start(bool progress = true) {
        for (auto& [id, image] : m_images) m_data.Tables().Set(id, image.Bytes());
        if (!m_data.StartArchive()) return false;
        StartExcelDataSystems();
        ClearProgressRuleCalls();
        return !progress || StartSaveDataSystems();
    }

    /// The archive, file system and content manager underneath.
    GameDataFixture& Data() { return m_data; }

private:
    GameDataFixture m_data;
    std::map<int32_t, tools::ExcelTableImage> m_images;
};

} // namespace test
