// Data texts used as formats, and the loading screen's life years on builder texts.

#include "game/data/table/excel_data_manager.h"
#include "game/ui/common/ui_checked_format.h"
#include "game/ui/common/ui_common_loading.h"
#include "tests/game/data/data_fixture.h"
#include "tools/ui/flow_text_writer.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckedFormat, OnlyTheExpectedTextConversionsAreFilledIn) {
    const char* args[2] = {"12", "34"};
    const struct {
        const char* format;
        bool accepted;
        const char* result;
    } cases[] = {
        {"%s:%s", true, "12:34"},  {"%s%% %s", true, "12% 34"}, {"%s", false, ""},
        {"%s %s %s", false, ""},   {"%d:%s", false, ""},         {"%s:%n%s", false, ""},
        {"%s:%s%", false, ""},     {"", false, ""},
    };
    for (const auto& c : cases) {
        char out[64] = "untouched";
        EXPECT_EQ(FormatExactTexts(out, sizeof out, c.format, args, 2), c.accepted) << c.format;
        EXPECT_STREQ(out, c.result) << c.format;
    }
    char small[4];
    EXPECT_FALSE(FormatExactTexts(small, sizeof small, "%s:%s", args, 2));  // does not fit
}

TEST(CheckedFormat, LifeYearsOnBuilderTexts) {
    test::GameDataFixture data;
    tools::AddFlowTexts(data.Tables());
    ASSERT_TRUE(data.StartArchive());
    ASSERT_TRUE(StartExcelDataSystems());
    char out[128];
    EXPECT_STREQ(FormatLifeYears(184, 234, out, sizeof out), "T94 r276  184- 234");
    EXPECT_STREQ(FormatLifeYears(0, -3, out, sizeof out), "T94 r276 T94 r210-T94 r210");
    StopExcelDataSystems();
}

} // namespace
