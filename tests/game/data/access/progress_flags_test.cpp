// Unlock flag words and counters: the array bounds and row tests, the unlock rule's first-time
// marks, the counter caps and spends, and the content costume notices.

#include "game/data/access/progress_flags.h"

#include "game/data/progress/content_progress.h"
#include "tests/game/data/progress/progress_fixture.h"

#include <gtest/gtest.h>

namespace progress_flags_test {

class ProgressFlagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_fx.Row(167, 300);
        m_fx.Table(167).Set<int8_t>(300, 107, 2);  // scenario 300 selectable
        m_fx.Table(167).Set<int8_t>(40, 107, 3);   // scenario 40 used by sub-mode battles
        m_fx.Row(194, 10);
        m_fx.Table(194).Set<uint16_t>(1, 0, 40);   // battle 1 plays scenario 40
        m_fx.Table(194).Set<uint16_t>(2, 0, 300);  // battle 2 names scenario 300: invalid
        m_fx.Row(108, 82);
        m_fx.Table(108).Set<uint8_t>(82, 1, 1);
        m_fx.Row(25, 12);
        m_fx.Table(25).Set<uint8_t>(10, 9, 255);   // row 10 unusable (byte 9)
        m_fx.Table(25).Set<uint8_t>(11, 11, 1);    // row 11 belongs to officer 7
        m_fx.Table(25).Set<uint32_t>(11, 0, 7);
        m_fx.Table(25).Set<uint8_t>(12, 11, 3);    // row 12 has no kind
        ASSERT_TRUE(m_fx.Start());
        m_common = PlayerProgress()->common;
    }
    test::ProgressFixture m_fx;
    SCommonSaveData* m_common = nullptr;
};

TEST_F(ProgressFlagsTest, SettersKeepToTheirValidIdsAndRowTests) {
    SetEventFlagBit(401, 2, true);
    SetEventFlagBit(402, 2, true);  // the array has 403 words, but 402 is no event
    EXPECT_EQ(m_common->eventFlags[401], 4u);
    EXPECT_EQ(m_common->eventFlags[402], 0u);
    SetScenarioFlagBit(300, 0, true);
    EXPECT_EQ(m_common->scenarioProgress[300], 1u) << "row 300 has a kind";
    SetProgressFlagBit(99, 0, true);
    SetProgressFlagBit(100, 0, true);
    SetProgressFlagBit(uint32_t(-1), 0, true);
    EXPECT_EQ(m_common->officerUnlockFlags[99], 1u);
    EXPECT_EQ(m_common->officerUnlockFlags[100], 0u);
    SetMovieFlagBit(82, 0, true);
    SetMovieFlagBit(81, 0, true);  // its row lacks the enabled bit
    EXPECT_TRUE(TestMovieFlagBit(82, 0));
    EXPECT_FALSE(TestMovieFlagBit(81, 0));
    SetCastleFeatureFlagBit(13, 31, true);
    SetCastleFeatureFlagBit(13, 32, true);
    EXPECT_EQ(m_common->castleFeatureFlags[13], 0x80000000u);
    SetUseItemFlagBit(0, 0, true);  // a zero row has no price: not usable
    EXPECT_EQ(m_common->useItemFlags[0], 0u);
}

TEST_F(ProgressFlagsTest, SubmodeBattleWordsNeedAKindThreeScenario) {
    SetSubmodeBattleFlagBit(2, 0, true);
    EXPECT_EQ(m_common->submodeFlags[2], 0u) << "scenario 300 is out of range";
    EXPECT_FALSE(IsSubmodeBattleOpened(2));
    SetSubmodeBattleFlagBit(1, 1, true);
    EXPECT_TRUE(TestSubmodeBattleFlagBit(1, 1));
    EXPECT_TRUE(IsSubmodeBattleOpened(1)) << "opened through content only";
    SetSubmodeBattleFlagBit(1, 1, false);
    EXPECT_FALSE(IsSubmodeBattleOpened(1));
}

TEST_F(ProgressFlagsTest, TheUnlockRuleRaisesTheNewMarksOnlyTheFirstTime) {
    MarkWeaponUnlocked(5, true, 0);
    EXPECT_EQ(m_common->weaponFlags[5], 0x79u);
    m_common->weaponFlags[5] &= ~0x28u;  // the screens cleared marks A and B
    MarkWeaponUnlocked(5, true, kContentSource);
    EXPECT_EQ(m_common->weaponFlags[5], 0x53u) << "bit 1 set, marks stay cleared";
    MarkWeaponUnlocked(5, false, kContentSource);
    EXPECT_EQ(m_common->weaponFlags[5], 0x51u) << "only bit 1 cleared";
    MarkCastleFeatureUnlocked(3);
    MarkRareWeaponConditionMet(39);
    MarkRareWeaponConditionMet(40);
    EXPECT_EQ(m_common->castleFeatureFlags[3], 0x79u);
    EXPECT_EQ(m_common->rareWeaponConditions[39], 0x79u);
}

TEST_F(ProgressFlagsTest, MartialArtWordsFollowTheRowKindAndOwner) {
    SHazanBushouSaveData* seven = PlayerProgress()->officers.Get(7);
    SHazanBushouSaveData* eight = PlayerProgress()->officers.Get(8);
    ASSERT_NE(seven, nullptr);
    ASSERT_NE(eight, nullptr);
    MarkOfficerBugeiUnlocked(7, 11);
    MarkOfficerBugeiUnlocked(8, 11);
    EXPECT_EQ(seven->weaponArtFlags[11], 0x79u);
    EXPECT_EQ(eight->weaponArtFlags[11], 0u) << "a kind-1 row of another officer";
    SetOfficerBugeiFlag(8, 0, 2, true);
    EXPECT_TRUE(TestOfficerBugeiFlag(8, 0, 2));
    for (uint32_t row : {10u, 12u, 256u}) {
        SetOfficerBugeiFlag(8, row, 2, true);
        EXPECT_FALSE(TestOfficerBugeiFlag(8, row, 2)) << row;
    }
    SetOfficerBugeiFlag(100, 0, 2, true);
    EXPECT_FALSE(TestOfficerBugeiFlag(100, 0, 2));
}

TEST_F(ProgressFlagsTest, CountersStopAtTheirCapsAndRefuseShortSpends) {
    struct Case {
        const char* name;
        bool (*add)(int32_t, bool);
        uint32_t SCommonSaveData::*field;
        uint32_t stored;
        int32_t delta;
        bool checkOnly;
        bool result;
        uint32_t after;
    };
    const Case cases[] = {
        {"training at the cap", AddOfficerTrainingPoints, &SCommonSaveData::firstPoints, 9999999, 5, false, false, 9999999},
        {"training just below", AddOfficerTrainingPoints, &SCommonSaveData::firstPoints, 9999996, 5, false, true, 9999999},
        {"skill spend short", AddSkillPoints, &SCommonSaveData::sharedPoints, 9, -10, true, false, 9},
        {"skill spend check", AddSkillPoints, &SCommonSaveData::sharedPoints, 10, -10, true, true, 10},
        {"skill spend", AddSkillPoints, &SCommonSaveData::sharedPoints, 10, -10, false, true, 0},
        {"zero delta", AddSkillPoints, &SCommonSaveData::sharedPoints, 7, 0, false, true, 7},
        {"above the cap spends from the cap", AddSkillPoints, &SCommonSaveData::sharedPoints, 200000, -1, false, true, 99998},
        {"no wrap", AddWeaponTrainingPoints, &SCommonSaveData::secondCurrency, 5, INT32_MAX, false, true, 9999999},
        {"no wrap on spend", AddWeaponTrainingPoints, &SCommonSaveData::secondCurrency, 5, INT32_MIN, false, false, 5},
    };
    for (const Case& c : cases) {
        m_common->*c.field = c.stored;
        EXPECT_EQ(c.add(c.delta, c.checkOnly), c.result) << c.name;
        EXPECT_EQ(m_common->*c.field, c.after) << c.name;
    }
    m_common->extraCounters[0] = 99998;
    EXPECT_TRUE(CountPortableItemUse());
    EXPECT_FALSE(CountPortableItemUse());
    EXPECT_EQ(m_common->extraCounters[0], 99999u);
}

TEST_F(ProgressFlagsTest, ContentIdsSplitAndJoinByTheirKindRanges) {
    int32_t local = -5;
    EXPECT_EQ(SplitContentId(303, &local), 7);
    EXPECT_EQ(local, 31);
    EXPECT_EQ(SplitContentId(432, &local), -1);
    EXPECT_EQ(local, 0);
    EXPECT_EQ(MakeContentId(1, 32), -1);
    EXPECT_EQ(MakeContentId(8, 127), 431);
}

class ContentCostumeNoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_fx.Row(34, 103);
        auto& sets = m_fx.Table(34);
        sets.Set<int16_t>(101, 0, 70);   // content 1: officer 70, both flags
        sets.Set<uint8_t>(101, 16, 3);
        sets.Set<int16_t>(102, 0, 5);    // content 2: flag bit 1 missing
        sets.Set<uint8_t>(102, 16, 1);
        sets.Set<int16_t>(103, 0, 200);  // content 3: officer out of the set
        sets.Set<uint8_t>(103, 16, 3);
        ASSERT_TRUE(m_fx.Start());
    }
    test::ProgressFixture m_fx;
};

TEST_F(ContentCostumeNoticeTest, OwnedNewCostumesRaiseTheNoticeOnceAndRecordTheirOfficers) {
    ClearContentNotices();
    SCommonSaveData* common = PlayerProgress()->common;
    for (uint32_t id : {1u, 2u, 3u}) common->contentFlags[id] = 0x9;
    common->contentFlags[4] = 0x1;   // owned but not new
    common->contentFlags[64] = 0x9;  // kind 1: not a costume
    CollectContentCostumeNotices();
    SContentNoticeRecord record;
    ASSERT_TRUE(GetContentNoticeRecord(&record));
    EXPECT_EQ(*record.flags, 3u);
    EXPECT_EQ(record.content[0], 0xEu);
    EXPECT_EQ(record.content[1], 0u);
    EXPECT_EQ(record.officers[1], uint64_t{1} << 6) << "officer 70";
    EXPECT_EQ(record.officers[0], 0u);
    *record.flags = 2;  // raised once already, notice handled
    CollectContentCostumeNotices();
    EXPECT_EQ(*record.flags, 2u);
}

} // namespace progress_flags_test
