// The per-scene tables: entry numbering of movie scripts, subtitle and talk strings (with and
// without the downloadable packs) as tables of cases, caption placements, and builder-made
// tables loaded from the archive and read line by line.

#include "game/data/table/scene_tables.h"

#include "engine/file/archive/dlc_data.h"
#include "tests/game/data/data_fixture.h"
#include "tools/data/excel_table_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace scene_tables_test {

void SetPack(CDownloadableContentManager& content, int32_t item) {
    content.Bitmap()[item / 64] |= uint64_t{1} << (item % 64);
}

TEST(SceneTableEntries, MoviesAndEventsMapToTheirEntries) {
    struct Case {
        int32_t movie, script, subtitle;
    };
    for (const Case c : {Case{-1, -1, -1}, Case{0, -1, 2010}, Case{2, -1, 2012}, Case{3, 1084, 2013},
                         Case{63, 1144, 2073}, Case{64, 1145, 1937}, Case{65, 1146, 1942}, Case{75, 1156, 1981},
                         Case{79, 1160, 1937}, Case{80, -1, -1}}) {
        EXPECT_EQ(MovieScriptEntryId(c.movie), c.script) << c.movie;
        EXPECT_EQ(MovieSubtitleEntryId(c.movie), c.subtitle) << c.movie;
    }

    CDownloadableContentManager packs;
    for (const int32_t item : {160, 167, 160 + 1, 395 - 235, 458 - 235}) SetPack(packs, item);
    struct EventCase {
        int32_t event, none, withPacks;
    };
    for (const EventCase c : {EventCase{-1, -1, -1}, EventCase{0, 1607, 1607}, EventCase{198, 1805, 1805},
                              EventCase{199, 1607, 2333}, EventCase{200, 1607, 2397}, EventCase{201, 1607, 2334},
                              EventCase{213, 1607, 2340}, EventCase{214, 1607, 2404}, EventCase{211, 1607, 1607},
                              EventCase{215, 1827, 1827}, EventCase{394, 2006, 2006}, EventCase{395, 1607, 2269},
                              EventCase{396, 1607, 2270}, EventCase{397, 1607, 1607},
                              EventCase{458, 1607, 2332}, EventCase{459, 1607, 1607}}) {
        EXPECT_EQ(EventStringEntryId(c.event, nullptr), c.none) << c.event;
        EXPECT_EQ(EventStringEntryId(c.event, &packs), c.withPacks) << c.event;
    }
}

TEST(SceneTableEntries, CaptionPlacementsDecode) {
    // x 1000 + 960, y 200 + 540: value = 1960 * 100000 + 740 * 100 + 35 (3.5 s).
    const SCaptionPlacement p = DecodeCaptionPlacement(1960 * 100000 + 740 * 100 + 35);
    EXPECT_EQ(p.x, 1000);
    EXPECT_EQ(p.y, 200);
    EXPECT_FLOAT_EQ(p.seconds, 3.5f);
    const SCaptionPlacement origin = DecodeCaptionPlacement(960 * 100000 + 540 * 100);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    EXPECT_EQ(origin.seconds, 0.0f);
}

TEST(SceneTables, BuilderMadeTablesLoadAndReadLineByLine) {
    test::GameDataFixture data;
    tools::ExcelTableImage script(16);
    for (int32_t i = 0; i < 3; ++i) {
        const uint32_t row = script.AddRow();
        script.Set<int32_t>(row, 0, i * 150);
        script.Set<int32_t>(row, 4, 40 + i);
        script.Set<int32_t>(row, 8, -1);
        script.Set<uint8_t>(row, 12, uint8_t(kMovieScriptSubtitle));
    }
    tools::ExcelTableImage talk(8);
    for (int32_t i = 0; i < 2; ++i) {
        const uint32_t row = talk.AddRow();
        talk.SetText(row, 0, i == 0 ? "Hold the gate." : "Advance!");
        talk.Set<int32_t>(row, 4, i == 0 ? 812 : -1);
    }
    data.Common().AddStored(uint32_t(MovieScriptEntryId(12)), script.Bytes());
    data.Language().AddStored(uint32_t(EventStringEntryId(5, nullptr)), talk.Bytes());
    ASSERT_TRUE(data.StartArchive(false));

    EXPECT_EQ(CreateMovieScriptData(2), nullptr);
    CMovieScriptData* movie = CreateMovieScriptData(12);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->GetTableId(), 0);
    ASSERT_TRUE(movie->Load());
    ASSERT_EQ(movie->GetRowCount(), 3u);
    EXPECT_EQ(movie->GetRow(2).time, 300);
    EXPECT_EQ(movie->GetRow(2).id, 42);
    EXPECT_EQ(movie->GetRow(2).type, kMovieScriptSubtitle);
    EXPECT_EQ(movie->GetRow(3).time, 0);  // past the end: the default row
    delete movie;

    EXPECT_EQ(CreateEventStringData(-1), nullptr);
    CEventStringData* strings = CreateEventStringData(EventStringEntryId(5, nullptr));
    ASSERT_NE(strings, nullptr);
    ASSERT_TRUE(strings->Load());
    EXPECT_STREQ(strings->GetLineText(0), "Hold the gate.");
    EXPECT_EQ(strings->GetLineVoice(0), 812);
    EXPECT_STREQ(strings->GetLineText(1), "Advance!");
    EXPECT_EQ(strings->GetLineVoice(1), -1);
    EXPECT_STREQ(strings->GetLineText(2), "");
    EXPECT_EQ(strings->GetLineVoice(2), -1);
    delete strings;

    CEventStringData* missing = CreateEventStringData(EventStringEntryId(6, nullptr));
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->Load());
    EXPECT_STREQ(missing->GetLineText(0), "");
    delete missing;
}

} // namespace scene_tables_test
