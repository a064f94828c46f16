// The loading screens' officers on builder tables: the event's partner from the playable-officer
// table (an invalid partner, an event outside the range: a random officer), the still row's
// picture layouts with ids past 1077 dropped, and the officer screen's texts by language.

#include "game/ui/common/loading/ui_loading_pictures.h"

#include "game/ui/lookup/ui_lookups.h"
#include "tests/game/data/progress/progress_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace ui_loading_pictures_test {

class LoadingPictures : public ::testing::Test {
protected:
    void SetUp() override {
        auto& officers = m_fx.Table(109);
        m_fx.Row(109, 99);
        for (uint32_t row = 0; row < 100; ++row) {
            for (uint32_t slot = 0; slot < 7; ++slot) officers.Set<uint16_t>(row, 34 + slot * 2, 0xFFFF);
        }
        officers.Set<uint16_t>(5, 20 + 2 * 2, 40);    // officer 5, slot 2: partner 40 in event 230
        officers.Set<uint16_t>(5, 34 + 2 * 2, 230);
        officers.Set<uint16_t>(6, 20 + 3 * 2, 1800);  // a partner past 1699: no officer
        officers.Set<uint16_t>(6, 34 + 3 * 2, 250);
        officers.Set<uint16_t>(7, 20 + 6 * 2, 41);    // the seventh slot: the alternative costume
        officers.Set<uint16_t>(7, 34 + 6 * 2, 260);
        auto& stills = m_fx.Table(204);
        m_fx.Row(204, kNoFaceStill);
        // Every officer here shows still 899 (no costume rows): portrait 500, name plate 501,
        // crest past 1077, event portrait 503, profile row 3.
        stills.Set<uint16_t>(kNoFaceStill, 0, 500);
        stills.Set<uint16_t>(kNoFaceStill, 2, 501);
        stills.Set<uint16_t>(kNoFaceStill, 8, 1078);
        stills.Set<uint16_t>(kNoFaceStill, 10, 503);
        stills.Set<uint8_t>(kNoFaceStill, 14, 3);
        auto& dictionary = m_fx.Table(36);
        m_fx.Row(36, 99);
        for (uint32_t row = 0; row < 100; ++row) dictionary.Set<uint16_t>(row, 4, 300);  // none reached
        dictionary.Set<uint16_t>(40, 0, 1560);  // born 1560, death unknown
        auto& words = m_fx.Table(94);
        m_fx.Row(94, 276);
        words.SetText(210, 0, "?");
        words.SetText(276, 0, "%s-%s");
        auto& profiles = m_fx.Table(100);
        m_fx.Row(100, 3);
        profiles.SetText(3, 0, "profile three");
        ASSERT_TRUE(m_fx.Start());
    }
    test::ProgressFixture m_fx;
};

TEST_F(LoadingPictures, EventOfficerAndItsPictures) {
    const struct {
        int32_t event;
        int32_t officer;
    } cases[] = {
        {230, 40},  // the partner of the event slot
        {260, 41},  // the seventh slot
        {250, 0},   // a partner past 1699: random (no candidate gives 0)
        {214, 0},   // below the officer events
        {325, 0},   // past them
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        const SLoadingOfficer shown = EventLoadingOfficer(c.event);
        EXPECT_EQ(shown.officer, c.officer);
        EXPECT_EQ(shown.portrait, 503);
        EXPECT_EQ(shown.namePicture, 501);
        EXPECT_EQ(shown.crest, -1);  // past 1077
        EXPECT_EQ(shown.profileRow, 3);
    }
    const SLoadingOfficer chara = LoadingCharaOfficer(40);
    EXPECT_EQ(chara.portrait, 500);
    EXPECT_EQ(chara.namePicture, 501);
    EXPECT_EQ(LoadingCharaOfficer(1700).officer, -1);
    EXPECT_EQ(PickRandomLoadingOfficer(), 0);
}

TEST_F(LoadingPictures, OfficerTextsByLanguage) {
    const SLoadingOfficer shown = LoadingCharaOfficer(40);
    const struct {
        int32_t language;
        bool fullName;
        bool wide;
    } cases[] = {{0, false, true}, {1, true, true}, {6, true, false}, {8, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        SLoadingCharaTexts texts;
        FormatLoadingCharaTexts(shown, c.language, &texts);
        EXPECT_EQ(std::string(texts.years), "1560-?");
        EXPECT_EQ(std::string(texts.profile), "profile three");
        EXPECT_EQ(texts.showFullName, c.fullName);
        EXPECT_EQ(texts.fullNameWide, c.wide);
    }
    SLoadingCharaTexts none;
    FormatLoadingCharaTexts(SLoadingOfficer{}, 1, &none);
    EXPECT_EQ(std::string(none.years), "");
}

} // namespace ui_loading_pictures_test
