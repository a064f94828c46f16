// UTF-16 <-> UTF-8: round trips of every encoding length, and malformed input of each kind
// turning into U+FFFD without eating the good text around it.

#include "platform/base/unicode.h"

#include <gtest/gtest.h>

namespace unicode_test {

namespace {

using platform::ToUtf16;
using platform::ToUtf8;

TEST(UnicodeTest, RoundTripsEveryEncodingLength) {
    const std::u16string cases[] = {
        u"",
        u"Save\\slot0.dat",
        u"caf\u00E9 \u00FC",                 // two-byte UTF-8
        u"\u30BB\u30FC\u30D6 \uFFFD",        // three-byte UTF-8
        u"\U0001F600 and \U0010FFFF",        // surrogate pairs, up to the last code point
    };
    for (const std::u16string& text : cases) {
        EXPECT_EQ(ToUtf16(ToUtf8(text)), text);
    }
    EXPECT_EQ(ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
}

TEST(UnicodeTest, UnpairedSurrogatesBecomeReplacementCharacters) {
    const struct {
        std::u16string input;
        std::string expected;
    } cases[] = {
        {std::u16string(u"a") + char16_t(0xD83D), "a\xEF\xBF\xBD"},                   // high at the end
        {std::u16string(1, char16_t(0xDE00)) + u"b", "\xEF\xBF\xBD" "b"},             // lone low
        {std::u16string(1, char16_t(0xD83D)) + u"c", "\xEF\xBF\xBD" "c"},             // high, no low
        {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"}, // reversed pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtf8(c.input), c.expected);
    }
}

TEST(UnicodeTest, MalformedUtf8BecomesOneReplacementPerMaximalSubpart) {
    const std::u16string R(1, u'\uFFFD');
    const struct {
        const char* name;
        std::string input;
        std::u16string expected;
    } cases[] = {
        {"stray continuation", "a\x80" "b", u"a" + R + u"b"},
        {"truncated at end", "a\xE2\x82", u"a" + R},
        {"truncated before ASCII", "\xE2\x82" "A", R + u"A"},
        {"truncated four-byte", "\xF0\x9F\x98", R},
        {"overlong two-byte", "\xC0\xAF", R + R},
        {"overlong three-byte", "\xE0\x80\xAF", R + R + R},
        {"encoded surrogate", "\xED\xA0\x80", R + R + R},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"invalid lead bytes", "\xF5\xFF" "z", R + R + u"z"},
        {"good text after a bad lead", "\xC3" "\xC3\xA9", R + u"\u00E9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtf16(c.input), c.expected) << c.name;
    }
}

} // namespace

}  // namespace unicode_test
