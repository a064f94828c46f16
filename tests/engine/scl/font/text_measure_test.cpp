// Text measuring: line counts by line mode, control sequences, wide characters, scales and
// spacings, characters that may not begin a line.

#include "engine/scl/font/text_measure.h"

#include <gtest/gtest.h>

#include <string>

namespace text_measure_test {

using namespace jxgl::scl;

TEST(TextMeasure, LinesFollowTheLineModeAndTheBox) {
    const struct {
        const char16_t* text;
        int32_t box;
        int8_t mode;
        uint32_t lines;
        float width;
    } cases[] = {
        {u"", 100, kTextLineWrapAnywhere, 0, 0},
        {u"ab", 0, kTextLineWrapAnywhere, 1, 48},
        {u"a\nbc", 0, kTextLineWrapAnywhere, 2, 48},
        {u"aaaaa", 100, kTextLineWrapAnywhere, 2, 96},
        {u"aa aaaa aa", 120, kTextLineWrapAnywhere, 2, 120},
        {u"aa aaaa aa", 120, kTextLineKeepWords, 3, 120},
        {u"aaaaaaaa", 120, kTextLineKeepWords, 2, 120},  // a word longer than the box breaks anywhere
        {u"aaaaaaaa", 10, kTextLineNoWrap, 1, 192},
        {u"aaaa aaaa", 96, kTextLineWrapAnywhere, 2, 96},  // the space at the break takes no line
        {u"^01~r~ab^02", 0, kTextLineWrapAnywhere, 1, 48},
        {u"^07~12~x", 0, kTextLineWrapAnywhere, 1, 72},  // a button icon takes a cell
        {u"^01~unclosed", 0, kTextLineWrapAnywhere, 1, 0},
        {u"a^", 0, kTextLineWrapAnywhere, 1, 24},
        {u"\u3042\u3044", 0, kTextLineWrapAnywhere, 1, 96},
    };
    for (const auto& c : cases) {
        STextLayoutSettings settings;
        settings.boxWidth = c.box;
        settings.lineMode = c.mode;
        STextLayoutResult result;
        const std::u16string text(c.text);
        ASSERT_TRUE(MeasureLayoutText(text.c_str(), uint32_t(text.size()), settings, &result));
        EXPECT_EQ(result.lineCount, c.lines) << int(c.mode) << " " << c.box << " " << text.size();
        EXPECT_FLOAT_EQ(result.width, c.width) << int(c.mode) << " " << c.box << " " << text.size();
    }
}

TEST(TextMeasure, ScalesSpacingsAndLineStartRules) {
    STextLayoutSettings settings;
    settings.scaleX = 0.5f;
    settings.scaleY = 2.0f;
    settings.letterSpacing = 2;
    settings.lineSpacing = 4;
    STextLayoutResult result;
    ASSERT_TRUE(MeasureLayoutText(u"ab\nc", 4, settings, &result));
    EXPECT_FLOAT_EQ(result.width, 28.0f);
    EXPECT_FLOAT_EQ(result.height, 2 * 96.0f + 4.0f);

    const char16_t noStart[] = {u','};
    STextLayoutSettings box;
    box.boxWidth = 48;
    ASSERT_TRUE(MeasureLayoutText(u"ab,", 3, box, &result));
    EXPECT_EQ(result.lineCount, 2u);
    box.noLineStart = noStart;
    box.noLineStartCount = 1;
    ASSERT_TRUE(MeasureLayoutText(u"ab,", 3, box, &result));
    EXPECT_EQ(result.lineCount, 1u) << "a comma stays on its line";
    ASSERT_TRUE(MeasureLayoutText(u"abc", 2, box, &result));
    EXPECT_EQ(result.lineCount, 1u) << "the length bounds the text";
    EXPECT_FALSE(MeasureLayoutText(u"a", 1, box, nullptr));
    ASSERT_TRUE(MeasureLayoutText(nullptr, 5, box, &result));
    EXPECT_EQ(result.lineCount, 0u);
}

} // namespace text_measure_test
