// Path normalisation: components, "." and "..", refusals and buffer limits.

#include "engine/file/fs/file_path.h"

#include "engine/file/fs/file_types.h"

#include <gtest/gtest.h>

#include <string>

namespace file_path_test {

namespace {

TEST(NormalizePath, JoinsComponentsAndRefusesWhatCannotResolve) {
    struct Case {
        const char16_t* base;
        const char16_t* relative;
        char16_t separator;
        int32_t result;
        std::u16string out;
    };
    const Case cases[] = {
        {u"", u"x/../y", u'/', 0, u"/y"},
        {u"", u"dir/../x", u'/', 0, u"/x"},
        {u"/game", u"a\\b", u'/', 0, u"/game/a/b"},
        {u"\\game", u"a/b", u'\\', 0, u"\\game\\a\\b"},
        {u"/game", u"./a/./b/", u'/', 0, u"/game/a/b/"},
        {u"/game", u"", u'/', 0, u"/game"},
        {u"/game", u"..", u'/', 0, u""},
        {u"", u"..", u'/', jxgl::kFileErrorBadPath, u""},
        {u"/game", u"../..", u'/', jxgl::kFileErrorBadPath, u""},
        {u"", u"a//b", u'/', jxgl::kFileErrorBadPath, u""},
        {u"", u"a\x1f", u'/', jxgl::kFileErrorBadPath, u""},
        {u"/g\x01", u"a", u'/', jxgl::kFileErrorBadPath, u""},
        {u"", u"\xD83D\xDE00/x", u'/', 0, u"/\xD83D\xDE00/x"},
    };
    for (const Case& c : cases) {
        char16_t out[jxgl::kFilePathCapacity];
        EXPECT_EQ(jxgl::NormalizePath(c.base, c.relative, out, jxgl::kFilePathCapacity, c.separator), c.result)
            << std::string(c.relative, c.relative + jxgl::PathLength(c.relative));
        EXPECT_EQ(std::u16string(out), c.out);
    }
}

TEST(NormalizePath, ResultsThatDoNotFitTheBufferAreRefused) {
    char16_t out[8];
    EXPECT_EQ(jxgl::NormalizePath(u"", u"abcdef", out, 8, u'/'), 0);  // "/abcdef" + NUL = 8 units
    EXPECT_EQ(std::u16string(out), u"/abcdef");
    EXPECT_EQ(jxgl::NormalizePath(u"", u"abcdefg", out, 8, u'/'), jxgl::kFileErrorText);
    EXPECT_EQ(jxgl::NormalizePath(u"", u"abcdef/", out, 8, u'/'), jxgl::kFileErrorText);
    EXPECT_EQ(jxgl::NormalizePath(u"/abcdefgh", u"", out, 8, u'/'), jxgl::kFileErrorText);
    EXPECT_EQ(out[0], 0);
    std::u16string deep;
    for (int i = 0; i < 600; ++i) deep += u"ab/";
    char16_t big[jxgl::kFilePathCapacity];
    EXPECT_EQ(jxgl::NormalizePath(u"", deep.c_str(), big, jxgl::kFilePathCapacity, u'/'), jxgl::kFileErrorText);
}

} // namespace

}  // namespace file_path_test
