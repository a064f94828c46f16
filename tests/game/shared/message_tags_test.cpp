// Message text tags: parameter tags over a builder-made tag-name table, mission colour
// placeholders, select tags, the markup passes, full-width text and the partial-display
// routines, with sources that end inside a tag or a UTF-8 sequence.

#include "game/shared/message_tags.h"

#include "game/data/table/excel_data_manager.h"
#include "tests/game/data/data_fixture.h"
#include "tools/data/excel_table_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace message_tags_test {

std::string RunPass(bool (*pass)(char*, const char*), const std::string& source, bool* ok = nullptr) {
    char out[kMessageBufferSize];
    std::memset(out, 'Z', sizeof out);
    const bool result = pass(out, source.c_str());
    if (ok != nullptr) *ok = result;
    return out;
}

TEST(MarkupPasses, TagsBecomeControls) {
    struct Case {
        bool (*pass)(char*, const char*);
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {ConvertColourTags, "a[r]red[/]b", "a^01~r~red^02b"},
        {ConvertColourTags, "[kxyz]t", "^01~k~t"},            // the rest of the tag is dropped
        {ConvertColourTags, "[x]t", "[x]t"},                  // not a colour: copied
        {ConvertColourTags, "[r", "^01~r~"},                  // unclosed: to the end
        {ConvertColourTags, "end[", "end["},                  // a bracket at the terminator
        {ConvertMarkTags, "[*]x[#n]y[#b]z[#q]", "^04x^03~n~y^03~b~z[#q]"},
        {ConvertMarkTags, "[#", "[#"},
        {ConvertAtTags, "[@a@b]c[`drop]d", "^06~ab~c^05d"},
        {ConvertAtTags, "[@", "^06~~"},
        {ConvertCodeTags, "[$ABCD]x[$AB]y", "^07~ABCD~x[$AB]y"},
        {ConvertCodeTags, "a\x80z", "a\xE3\x80\x80z"},        // a stray byte becomes U+3000
        {ConvertCodeTags, "cut\xE3\x80", "cut\xE3\x80"},      // a sequence cut by the end
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(RunPass(c.pass, c.source, &ok), c.expected) << c.source;
        EXPECT_TRUE(ok) << c.source;
    }
    bool ok = true;
    RunPass(ConvertCodeTags, "x[$ABCD", &ok);
    EXPECT_FALSE(ok) << "an unclosed code tag";
}

TEST(MarkupPasses, LimitsOfTheBuffers) {
    char out[kMessageBufferSize];
    EXPECT_FALSE(ConvertColourTags(out, std::string(1025, 'a').c_str())) << "a source above 1024 bytes";
    EXPECT_FALSE(ConvertCodeTags(out, nullptr));
    // 1023 bytes fit; each tag grows by three, so a full line of tags does not.
    EXPECT_TRUE(ConvertColourTags(out, std::string(1023, 'a').c_str()));
    EXPECT_EQ(std::strlen(out), 1023u);
    std::string tags;
    while (tags.size() < 1000) tags += "[r]";
    EXPECT_FALSE(ConvertColourTags(out, tags.c_str()));
    EXPECT_LE(std::strlen(out), 1023u);
    // A pass may write over its own source.
    char inPlace[kMessageBufferSize] = "x[b]y";
    EXPECT_TRUE(ConvertColourTags(inPlace, inPlace));
    EXPECT_STREQ(inPlace, "x^01~b~y");
}

TEST(FullWidth, ByLanguageConvertAndForce) {
    char out[kMessageBufferSize];
    ASSERT_TRUE(ToFullWidth(out, "A1", true, false, 0));
    EXPECT_STREQ(out, "\xEF\xBC\xA1\xEF\xBC\x91");  // U+FF21 U+FF11
    ASSERT_TRUE(ToFullWidth(out, "A1", true, false, 1));
    EXPECT_STREQ(out, "A1");
    ASSERT_TRUE(ToFullWidth(out, "A1", false, true, 1));
    EXPECT_STREQ(out, "A\xEF\xBC\x91");
    ASSERT_TRUE(ToFullWidth(out, " \"'*\\[ab]", true, false, 7));
    EXPECT_STREQ(out, "\xE3\x80\x80\xE3\x82\x9B\xE2\x80\x99\xC3\x97\xEF\xBF\xA5[ab]");
    ASSERT_TRUE(ToFullWidth(out, "A1", false, false, 0));
    EXPECT_STREQ(out, "A1");
    EXPECT_TRUE(IsAlphabetLanguage(1));
    for (int32_t code : {0, 6, 7, 8}) EXPECT_FALSE(IsAlphabetLanguage(code)) << code;
}

TEST(MissionTemplates, ColourPlaceholdersFollowTheParameterBefore) {
    const int32_t values[6] = {0, 1, 2, 0, 0, 0};
    char text[] = "[v]a %s [v]b #i [v]c [xy]%d";
    ApplyValueColourTags(text, values);
    EXPECT_STREQ(text, "[b]a %s [r]b %s [y]c [xy]%d");
    char cut[] = "end[";
    ApplyValueColourTags(cut, values);
    EXPECT_STREQ(cut, "end[");
    char percent[] = "50%";
    ApplyValueColourTags(percent, values);
    EXPECT_STREQ(percent, "50%");
    // Past the fifth parameter the last value keeps being used.
    const int32_t many[6] = {0, 0, 0, 0, 0, 1};
    char longText[] = "%s%s%s%s%s%s%s[v]";
    ApplyValueColourTags(longText, many);
    EXPECT_STREQ(longText, "%s%s%s%s%s%s%s[r]");
}

TEST(SelectTags, ValuesAreTakenAndTagsRemoved) {
    char out[512];
    int32_t values[2] = {-1, -1};
    ExtractSelectTags(out, "[s2]word[s4]", values, 2);
    EXPECT_STREQ(out, "word");
    EXPECT_EQ(values[0], 2);
    EXPECT_EQ(values[1], 4);

    int32_t one[1] = {-1};
    ExtractSelectTags(out, "[s1]a[s3]b[s9]c[s2d[x]", one, 1);  // more tags than values
    EXPECT_STREQ(out, "ab]c[x]");
    EXPECT_EQ(one[0], 1);

    ExtractSelectTags(out, "x[s", one, 1);
    EXPECT_STREQ(out, "x");
    ExtractSelectTags(out, "x[s3", one, 1);
    EXPECT_STREQ(out, "x");
    ExtractSelectTags(out, "y[", one, 1);
    EXPECT_STREQ(out, "y[");
    ExtractSelectTags(out, nullptr, one, 1);
    EXPECT_STREQ(out, "");
}

TEST(PartialDisplay, CountsAndCopiesByCharacters) {
    EXPECT_EQ(CountTextCharacters("ab\n\xE3\x81\x82"), 3u);
    EXPECT_EQ(CountTextCharacters(nullptr), 0u);
    EXPECT_EQ(CountTextCharacters("a\xE3"), 2u) << "a sequence cut by the end counts once";

    char out[64];
    CopyLeadingCharacters(out, sizeof out, "a\x1B" "Cx\nbc", 2);
    EXPECT_STREQ(out, "a\x1B" "Cx\nb") << "escapes and line feeds are not counted";
    CopyLeadingCharacters(out, sizeof out, "\xE3\x81\x82\xE3\x81\x84", 0);
    EXPECT_STREQ(out, "\xE3\x81\x82") << "at least one character";
    CopyLeadingCharacters(out, sizeof out, "ab\x1B", 5);
    EXPECT_STREQ(out, "ab\x1B") << "an escape at the end";
    CopyLeadingCharacters(out, 3, "abcdef", 5);
    EXPECT_STREQ(out, "ab") << "cut to the buffer";

    CopyCharactersFrom(out, sizeof out, "ab\ncd\nef", 2, 3);
    EXPECT_STREQ(out, "cd\ne");
    CopyCharactersFrom(out, sizeof out, "\x1B" "Aab", 1, 5);
    EXPECT_STREQ(out, "\x1B" "Ab");
}

/// Table 155 names tag types 0..10 "T0".."T10"; table 124 has weapon names.
class ParamTagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        tools::ExcelTableImage names(4);
        for (int i = 0; i <= 10; ++i) names.SetText(names.AddRow(), 0, "T" + std::to_string(i));
        data.Tables().Set(155, names.Bytes());
        tools::ExcelTableImage weapons(4);
        for (const char* text : {"Sword", "Spear"}) weapons.SetText(weapons.AddRow(), 0, text);
        data.Tables().Set(124, weapons.Bytes());
        ASSERT_TRUE(data.StartArchive());
        ASSERT_TRUE(StartExcelDataSystems());
    }
    void TearDown() override { StopExcelDataSystems(); }

    static SMessageParam Param(int32_t type, int32_t value, int32_t colour = -1, const char* text = "") {
        SMessageParam p;
        p.tagType = type;
        p.value = value;
        p.colour = colour;
        std::strncpy(p.text, text, sizeof p.text - 1);
        return p;
    }
    std::string Expand(const char* source, const std::vector<SMessageParam>& params, bool* ok) {
        char out[kMessageBufferSize];
        *ok = ExpandMessageParamTags(out, source, {params.data(), params.size()}, 1);
        return out;
    }

    test::GameDataFixture data;
};

TEST_F(ParamTagsTest, TagsTakeTheirParameterByTypeAndDigit) {
    const std::vector<SMessageParam> params = {Param(2, 0), Param(10, 42, 2), Param(2, 1), Param(5, -1, -1, "inline")};
    struct Case {
        const char* source;
        bool ok;
        const char* expected;
    };
    const Case cases[] = {
        {"A [0:T2] and [1:T2].", true, "A Sword and Spear."},
        {"[0:T10]", true, "[r]42[/]"},
        {"[0:T5]!", true, "inline!"},
        {"[12:T2] [:x]", true, "[12:T2] [:x]"},   // two digits: not a tag
        {"a[0:]b", true, "ab"},                   // an empty name removes the tag
        {"[2:T2]", false, ""},                    // a third parameter of type 2 is missing
        {"x[0:T9]", false, "x"},                  // no parameter of the type
        {"x[0:Nope]", false, "x"},                // an unknown name
        {"x[0:T2", false, "x"},                   // unclosed
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        const std::string out = Expand(c.source, params, &ok);
        EXPECT_EQ(ok, c.ok) << c.source;
        // After a failure the output holds what was written so far.
        EXPECT_EQ(c.ok ? out : out.substr(0, std::strlen(c.expected)), c.expected) << c.source;
    }
}

TEST_F(ParamTagsTest, TagValueTexts) {
    EXPECT_STREQ(GetTagValueText(2, 1, 1), "Spear");
    EXPECT_STREQ(GetTagValueText(2, 60, 1), "");
    EXPECT_STREQ(GetTagValueText(10, -7, 1), "-7");
    EXPECT_STREQ(GetTagValueText(18, 2, 1), "[r]");
    EXPECT_STREQ(GetTagValueText(18, 14, 1), "[k]");
    EXPECT_STREQ(GetTagValueText(4, 3, 1), "");
    EXPECT_STREQ(GetTagValueText(19, 0, 1), "Dummy");
    EXPECT_STREQ(GetTagValueText(13, 16, 1), "");
}

} // namespace message_tags_test
