// Reward entry, corps and facility accessors: the kind gate of reward entries, clearing, the
// corps option rule and the facility bytes.

#include "game/data/access/reward_corps_access.h"

#include "game/data/progress/player_progress.h"
#include "tests/game/data/progress/progress_fixture.h"

#include "engine/core/base/shared_routines.h"

#include <gtest/gtest.h>

namespace reward_corps_access_test {

class RewardCorpsAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& corps = m_fx.Table(32);
        m_fx.Row(32, 69);
        for (uint32_t c : {1u, 2u, 3u, 69u}) corps.Set<uint8_t>(c, 35, 2);  // exist
        corps.Set<uint8_t>(1, 29, 2);   // level-0 unlock kind 2
        corps.Set<uint8_t>(2, 31, 2);   // level-2 unlock kind 2
        corps.Set<uint8_t>(3, 29, 2);
        corps.Set<uint8_t>(3, 26, 39);  // option class out of range
        // Skill 38, an officer skill worth 10 at level 1.
        auto& skills = m_fx.Table(175);
        m_fx.Row(175, 99);
        skills.Set<uint16_t>(38, 2, 50);
        skills.Set<uint16_t>(38, 4, 40);
        skills.Set<uint8_t>(38, 11, 5);
        skills.Set<uint8_t>(38, 12, 1);
        ASSERT_TRUE(m_fx.Start());
    }
    SCorpsSaveData& Corps(uint32_t c) { return *PlayerProgress()->corps.Get(c); }
    test::ProgressFixture m_fx;
};

TEST_F(RewardCorpsAccessTest, RewardEntriesAnswerOnlyForAValidKind) {
    RecordRef<SRewardSaveData> entry{PlayerProgress()->rewards.Get(4), 4};
    ASSERT_NE(entry.record, nullptr);
    SRewardSaveData& r = *entry.record;
    r.weaponId = 12;
    r.gemSkillId = 99;
    r.horseType = 31;
    r.itemId = 35;
    r.weaponSkillCount = 12;
    r.source = 11;
    EXPECT_FALSE(RewardEntryHasWeapon(entry));
    EXPECT_FALSE(RewardEntryHasSkillGem(entry));
    EXPECT_FALSE(RewardEntryHasHorse(entry));
    EXPECT_EQ(GetRewardWeaponKind(entry), 12) << "the getters do not look at the kind";
    r.source = 10;
    EXPECT_TRUE(RewardEntryHasWeapon(entry));
    EXPECT_TRUE(RewardEntryHasSkillGem(entry));
    EXPECT_TRUE(RewardEntryHasHorse(entry));
    EXPECT_EQ(GetRewardSkillCount(entry), 8u);
    EXPECT_EQ(GetRewardItem(entry), 35);
    r.weaponId = 300;
    r.horseType = 32;
    r.itemId = 36;
    EXPECT_FALSE(RewardEntryHasWeapon(entry));
    EXPECT_EQ(GetRewardWeaponKind(entry), -1);
    EXPECT_EQ(GetRewardHorseKind(entry), -1);
    EXPECT_EQ(GetRewardItem(entry), -1);
    ClearRewardEntry(entry);
    EXPECT_EQ(uint16_t(r.weaponId), 65535);
    EXPECT_EQ(r.owner, 255);
    EXPECT_EQ(r.claimable, 0);
    EXPECT_EQ(GetRewardSkillGem(entry), -1);
    const RecordRef<SRewardSaveData> unbound{nullptr, 0};
    EXPECT_EQ(GetRewardItem(unbound), -1);
    EXPECT_EQ(GetRewardSkillCount(unbound), 0u);
    ClearRewardEntry(unbound);
}

TEST_F(RewardCorpsAccessTest, RewardEntriesAreFoundByKindAndOrderAndMarkedTaken) {
    CRecordView<SRewardSaveData>& rewards = PlayerProgress()->rewards;
    ASSERT_EQ(rewards.GetCount(), 256u);
    rewards.Get(3)->source = 5;
    rewards.Get(9)->source = 2;
    rewards.Get(200)->source = 5;
    rewards.Get(255)->source = 5;
    struct Case {
        int32_t kind;
        uint32_t index;
        int32_t slot;  // -1: none
    };
    for (const Case c : {Case{5, 0, 3}, Case{5, 1, 200}, Case{5, 2, 255}, Case{5, 3, -1}, Case{2, 0, 9},
                         Case{0, 0, -1}, Case{-1, 0, -1}, Case{11, 0, -1}}) {
        RecordRef<SRewardSaveData> entry{rewards.Get(0), 0};
        uint32_t count = 99;
        EXPECT_EQ(FindRewardEntry(c.kind, c.index, &entry, &count), c.slot >= 0) << c.kind << "/" << c.index;
        EXPECT_EQ(entry.index, c.slot);
        EXPECT_EQ(entry.record, c.slot >= 0 ? rewards.Get(uint32_t(c.slot)) : nullptr);
        EXPECT_EQ(count, c.kind == 5 ? 3u : c.kind == 2 ? 1u : 0u);
    }
    EXPECT_TRUE(FindRewardEntry(5, 1, nullptr, nullptr));

    EXPECT_TRUE(MarkRewardEntry(5, 1, 1));
    EXPECT_EQ(rewards.Get(200)->claimable, 1);
    EXPECT_EQ(rewards.Get(200)->owner, 1);
    EXPECT_EQ(rewards.Get(3)->claimable, 0) << "only the entry found";
    EXPECT_FALSE(MarkRewardEntry(5, 3, 1));
    EXPECT_FALSE(MarkRewardEntry(7, 0, 1));
}

TEST_F(RewardCorpsAccessTest, TheCorpsOptionNeedsAnUnlockBelowTheLevel) {
    for (uint32_t c : {1u, 2u, 3u}) Corps(c).flags = 1;
    Corps(1).level = 0;
    SetCorpsOption(1, 1);
    EXPECT_FALSE(GetCorpsOption(1)) << "no unlock entry lies below level 0";
    Corps(1).level = 1;
    SetCorpsOption(1, 1);
    EXPECT_TRUE(GetCorpsOption(1));
    ToggleCorpsOption(1);
    EXPECT_FALSE(GetCorpsOption(1));
    ToggleCorpsOption(1);
    EXPECT_TRUE(GetCorpsOption(1)) << "twice restores";
    Corps(2).level = 2;
    EXPECT_FALSE(CorpsAllowsOption(2)) << "the level-2 unlock needs level 3";
    Corps(2).level = 3;
    EXPECT_TRUE(CorpsAllowsOption(2));
    Corps(3).level = 4;
    EXPECT_FALSE(CorpsAllowsOption(3)) << "option class 39";
    Corps(2).flags = 0;
    EXPECT_FALSE(CorpsAllowsOption(2)) << "not owned";
    Corps(4).level = 3;
    Corps(4).flags = 1;
    EXPECT_FALSE(IsCorpsOwned(4)) << "corps 4 does not exist";
    EXPECT_EQ(GetCorpsLevel(4), 0u);
    EXPECT_EQ(GetCorpsLevel(2), 3u);
    EXPECT_FALSE(TestCorpsTableFlag(70));
    SetCorpsOption(70, 1);
}

TEST_F(RewardCorpsAccessTest, FacilityLevelsAreClampedAndSkipTheRestockStreak) {
    SResidenceSaveData* castle = PlayerProgress()->residence;
    ASSERT_NE(castle, nullptr);
    castle->residenceLevel = 2;
    castle->itemShopLevel = 9;
    castle->itemShopRestockStreak = 3;
    castle->weaponShopLevel = 1;
    castle->stableLevel = 4;
    castle->trainingHallLevel = 0;
    EXPECT_EQ(GetFacilityLevel0(), 2u);
    EXPECT_EQ(GetFacilityLevel1(), 4u);
    EXPECT_EQ(GetFacilityLevel3(), 1u);
    EXPECT_EQ(GetFacilityLevel4(), 4u);
    EXPECT_EQ(GetFacilityLevel5(), 0u);
}

TEST_F(RewardCorpsAccessTest, PartySkillChanceFollowsBothPlayersOfficers) {
    CPlayerProgress* progress = PlayerProgress();
    const int16_t officers[2] = {5, 1200};  // the second plays a character without a record
    for (uint32_t p = 0; p < 2; ++p) progress->flowPlayers.Get(p)->officer = officers[p];
    auto partySkill = [&](uint32_t officer, bool on) {
        SHazanBushouSaveData* r = progress->officers.Get(officer);
        r->skillFlags[38] = on ? 1 : 0;
        r->skillLevel[38] = on ? 1 : 0;
    };
    auto rolls = [](uint8_t flag, uint32_t seed) {
        jxgl::SetRandomSeed(seed);
        const bool hit = RollPartySkillChance(flag);
        const uint32_t next = seed * 1103515245u + 12345u;
        EXPECT_EQ(jxgl::GetRandomSeed(), flag != 0 ? next : seed) << "one draw exactly when the flag is set";
        return hit;
    };
    // Neither player's officer has the skill, then one, then both.
    partySkill(5, false);
    for (uint32_t seed = 0; seed < 40; ++seed) EXPECT_FALSE(rolls(1, seed * 7919u));
    partySkill(5, true);
    for (uint32_t seed = 0; seed < 40; ++seed) {
        const uint32_t draw = ((seed * 7919u) * 1103515245u + 12345u) >> 16;
        EXPECT_EQ(rolls(1, seed * 7919u), draw % 100 < 50) << seed;
    }
    progress->flowPlayers.Get(1)->officer = 9;
    partySkill(9, true);
    for (uint32_t seed = 0; seed < 40; ++seed) EXPECT_TRUE(rolls(1, seed * 7919u));
    EXPECT_FALSE(rolls(0, 3)) << "no request flag";
}

} // namespace reward_corps_access_test
