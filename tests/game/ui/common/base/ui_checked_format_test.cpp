// Data texts used as formats.

#include "game/ui/common/base/ui_checked_format.h"

#include <gtest/gtest.h>

namespace ui_checked_format_test {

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

} // namespace ui_checked_format_test
