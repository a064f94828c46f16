// The chapter text row of a scenario from the scenario select map, over builder-made tables.

#include "game/online/scenario_chapter.h"

#include "game/data/table/excel_data_manager.h"
#include "game/shared/game_text.h"
#include "tests/game/data/data_fixture.h"

#include <gtest/gtest.h>

namespace scenario_chapter_test {

TEST(ScenarioChapter, TheMapPlacesScenariosOnPagesAndLines) {
    test::GameDataFixture data;
    // 48 rows of four ids, every slot empty (300) but the ones placed below.
    tools::ExcelTableImage place(8);
    for (uint32_t row = 0; row < 48; ++row) {
        place.AddRow();
        for (uint32_t line = 0; line < 4; ++line) place.Set<uint16_t>(row, line * 2, 300);
    }
    const struct {
        uint32_t page, slot, line;
        uint16_t scenario;
        int32_t chapter;
    } cases[] = {
        {0, 0, 0, 10, 0},  {0, 5, 1, 11, 0},  {2, 3, 2, 12, 8},  {5, 1, 3, 13, 11},
        {6, 0, 1, 14, 18}, {7, 4, 0, 15, 24},
    };
    for (const auto& c : cases) place.Set<uint16_t>(c.page * 6 + c.slot, c.line * 2, c.scenario);
    place.Set<uint16_t>(6 * 6 + 2, 2 * 2, 16);  // page 6 shows no line 2
    data.Tables().Set(kScenarioSelectPlaceTable, place.Bytes());
    tools::ExcelTableImage chapters(12);
    for (uint32_t row = 0; row < 30; ++row) {
        chapters.AddRow();
        chapters.SetText(row, 4, "chapter " + std::to_string(row));
    }
    data.Tables().Set(kChapterStringTable, chapters.Bytes());
    ASSERT_TRUE(data.StartArchive());
    ASSERT_TRUE(StartExcelDataSystems());

    for (const auto& c : cases) {
        const int32_t row = GetScenarioChapterTextIndex(c.scenario);
        EXPECT_EQ(row, c.chapter) << c.scenario;
        EXPECT_EQ(std::string(GetTableText(kChapterStringTable, kLastChapterTextRow, &row, 1)),
                  "chapter " + std::to_string(c.chapter));
    }
    for (const int32_t unplaced : {16, 17, 300, -1, 65535}) {
        const int32_t row = GetScenarioChapterTextIndex(unplaced);
        EXPECT_EQ(row, -1) << unplaced;
        EXPECT_STREQ(GetTableText(kChapterStringTable, kLastChapterTextRow, &row, 1), "");
    }
    StopExcelDataSystems();
}

TEST(ScenarioChapter, AShortMapEndsTheSearch) {
    test::GameDataFixture data;
    tools::ExcelTableImage place(8);
    place.AddRow();
    place.Set<uint16_t>(0, 0, 7);
    data.Tables().Set(kScenarioSelectPlaceTable, place.Bytes());
    ASSERT_TRUE(data.StartArchive());
    ASSERT_TRUE(StartExcelDataSystems());
    EXPECT_EQ(GetScenarioChapterTextIndex(7), 0);
    EXPECT_EQ(GetScenarioChapterTextIndex(8), -1) << "rows past the table's end are not read";
    StopExcelDataSystems();
}

} // namespace scenario_chapter_test
