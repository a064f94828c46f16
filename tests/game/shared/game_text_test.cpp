// Id range checks, text tables and character names over builder-made tables.

#include "game/shared/game_text.h"

#include "game/data/progress/player_progress.h"
#include "game/data/table/excel_data_manager.h"
#include "game/shared/checked_ids.h"
#include "game/shared/record_accessors.h"
#include "tests/game/data/data_fixture.h"
#include "tools/data/excel_table_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>

namespace game_text_test {

TEST(CheckedIds, RangesAndNone) {
    struct Case {
        int32_t id;
        int32_t clamp300;
        int32_t character;
        bool below2000;
    };
    const Case cases[] = {
        {0, 0, 0, true},          {299, 299, 299, true}, {300, -1, 300, true},     {-1, -1, -1, false},
        {1699, -1, 1699, true},   {1700, -1, -1, true},  {1999, -1, -1, true},     {2000, -1, -1, false},
        {INT32_MIN, -1, -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClampId300(c.id), c.clamp300) << c.id;
        EXPECT_EQ(ClampCharacterId(c.id), c.character) << c.id;
        EXPECT_EQ(IsValidCharacterId(&c.id), c.character >= 0) << c.id;
        EXPECT_EQ(IsIdBelow2000(&c.id), c.below2000) << c.id;
    }
    EXPECT_FALSE(IsIdBelow2000(nullptr));
    const int16_t unique[] = {0, 99, 100, -1, 1699, 1700};
    const bool isUnique[] = {true, true, false, false, false, false};
    const bool isValid[] = {true, true, true, false, true, false};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(IsUniqueCharacterRecord(&unique[i]), isUnique[i]) << unique[i];
        EXPECT_EQ(HasValidCharacterId(&unique[i]), isValid[i]) << unique[i];
    }
    EXPECT_FALSE(IsUniqueCharacterRecord(nullptr));
    const uint8_t none = 255, three = 3;
    EXPECT_EQ(CheckedField8(&none, 3), -1);
    EXPECT_EQ(CheckedField8(&three, 3), 3);
    EXPECT_EQ(CheckedField16(nullptr, 299), -1);
}

/// Tables 96 (game strings), 110 (name strings), 120 (8-byte rows) and 225 (names) in an
/// archive, loaded by the data manager.
class GameTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        tools::ExcelTableImage strings(4);
        for (const char* text : {"Zero", "One", ""}) strings.SetText(strings.AddRow(), 0, text);
        data.Tables().Set(96, strings.Bytes());

        tools::ExcelTableImage skills(8);
        const uint32_t skill = skills.AddRow();
        skills.SetText(skill, 0, "Parry");
        skills.SetText(skill, 4, "Parry (long)");
        data.Tables().Set(120, skills.Bytes());

        tools::ExcelTableImage nameTexts(4);
        for (const char* text : {"Sato", "Ichiro", ""}) nameTexts.SetText(nameTexts.AddRow(), 0, text);
        data.Tables().Set(110, nameTexts.Bytes());

        // Rows: {Sato, Ichiro}, {Sato, empty text}, {Sato, invalid id}.
        tools::ExcelTableImage names(4);
        const int16_t rows[3][2] = {{0, 1}, {0, 2}, {0, -1}};
        for (const auto& r : rows) {
            const uint32_t row = names.AddRow();
            names.Set<int16_t>(row, 0, r[0]);
            names.Set<int16_t>(row, 2, r[1]);
        }
        data.Tables().Set(225, names.Bytes());
        ASSERT_TRUE(data.StartArchive());
        ASSERT_TRUE(StartExcelDataSystems());
    }
    void TearDown() override { StopExcelDataSystems(); }

    std::string Name(int32_t row, int32_t language) {
        char out[64];
        return FormatCharacterName(&row, language, out, sizeof out);
    }

    test::GameDataFixture data;
};

TEST_F(GameTextTest, TextTablesAnswerTheRowTextOrTheEmptyText) {
    struct Case {
        int32_t id;
        const char* text;
    };
    const Case cases[] = {{0, "Zero"}, {1, "One"}, {2, ""}, {3, ""}, {399, ""}, {400, ""}, {-1, ""}};
    for (const Case& c : cases) EXPECT_STREQ(GetGameStringById(&c.id), c.text) << c.id;
    EXPECT_STREQ(GetGameStringById(nullptr), "");
    const int32_t zero = 0;
    EXPECT_STREQ(GetTextTableText(ETextTable::SkillString, &zero), "Parry");
    EXPECT_STREQ(GetTableText(120, 99, &zero, 1), "Parry (long)");
    EXPECT_STREQ(GetTableText(96, 399, &zero, 1), "") << "a 4-byte row has no second text";
    EXPECT_STREQ(GetTextTableText(ETextTable::FacilityString, &zero), "") << "an empty table";
}

TEST_F(GameTextTest, NamesFollowTheLanguageOrder) {
    EXPECT_EQ(Name(0, 1), "Ichiro Sato");
    EXPECT_EQ(Name(0, 0), "SatoIchiro");
    EXPECT_EQ(Name(0, 6), "SatoIchiro");
    EXPECT_EQ(Name(1, 1), "Sato") << "an empty given name: no space";
    EXPECT_EQ(Name(2, 1), "Sato") << "an invalid given name id";
    EXPECT_EQ(Name(2, 0), "Sato");
    EXPECT_EQ(Name(7, 1), "Sato Sato") << "past the rows: the default row, both ids 0";
    char small[6];
    const int32_t row = 0;
    EXPECT_STREQ(FormatCharacterName(&row, 1, small, sizeof small), "Ichir");
    char full[64];
    EXPECT_STREQ(FormatCharacterFullName(&row, 1, full, sizeof full), " ") << "name rows of 4 bytes have no second text";
}

TEST_F(GameTextTest, EntryNamesComeFromTheOfficerListsNameIds) {
    ASSERT_TRUE(ConstructPlayerProgress());
    CPlayerProgress& progress = GetPlayerProgressObject();
    SetPlayerProgress(&progress);
    // Entries with name ids 0 (row {Sato, Ichiro}), 1101 (none) and 1 (row {Sato, empty}).
    SUnitType rows[3] = {};
    const int16_t nameIds[3] = {0, 1101, 1};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(rows[i].bytes + kOfficerNameIdByte, &nameIds[i], 2);
        progress.unitTypes.Append({&rows[i], i});
    }
    struct Case {
        int32_t entry;
        const char* name;
    };
    // No name id reads the name table's default row (both ids 0); past the list, and for -1,
    // the default item's name id 0.
    const Case cases[] = {{0, "Ichiro Sato"}, {1, "Sato Sato"}, {2, "Sato"}, {3, "Ichiro Sato"}, {-1, "Ichiro Sato"}};
    for (const Case& c : cases) {
        char out[64];
        EXPECT_STREQ(FormatCharacterNameByEntry(&c.entry, 1, out, sizeof out), c.name) << c.entry;
    }
    DestroyPlayerProgress();
}

} // namespace game_text_test
