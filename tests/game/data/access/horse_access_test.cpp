// Horse skills and records: the set-A skill rule, level adds and training, list copies, the
// tiers, rarity rolls and skill draws on a pinned seed, sellability and the gem queries.

#include "game/data/access/horse_access.h"

#include "tests/game/data/progress/progress_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace horse_access_test {

class HorseAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& skills = m_fx.Table(175);
        m_fx.Row(175, 99);
        for (uint32_t s = 0; s < 100; ++s) skills.Set<uint8_t>(s, 12, 1);  // no horse skills ...
        for (uint32_t s = 10; s < 20; ++s) {                                // ... but 10..19
            skills.Set<uint8_t>(s, 12, 2);
            skills.Set<uint8_t>(s, 13, uint8_t(s % 4));
            skills.Set<uint8_t>(s, 11, 8);  // maximum level 8
        }
        skills.Set<uint8_t>(30, 12, 0);
        skills.Set<uint8_t>(31, 12, 0);
        skills.Set<uint16_t>(40, 0, 1);  // a gem skill
        auto& tiers = m_fx.Table(81);
        m_fx.Row(81, 2);
        const uint8_t tierRows[3][5] = {{0, 50, 30, 15, 5}, {2, 0, 0, 0, 100}, {90, 0, 0, 100, 0}};
        for (uint32_t r = 0; r < 3; ++r) {
            for (uint32_t b = 0; b < 5; ++b) tiers.Set<uint8_t>(r, b, tierRows[r][b]);
        }
        auto& control = m_fx.Table(167);
        m_fx.Row(167, 69);
        for (uint32_t s = 0; s < 70; ++s) control.Set<int8_t>(s, 107, -1);
        control.Set<int8_t>(3, 107, 0);
        control.Set<int8_t>(4, 107, 4);  // two progress scenarios: tier row 1
        auto& types = m_fx.Table(85);
        m_fx.Row(85, 31);
        types.Set<int32_t>(1, 0, 100);  // sellable
        types.Set<int32_t>(2, 0, -1);   // no price
        types.Set<int32_t>(3, 0, 100);
        types.Set<uint8_t>(3, 27, 2);   // not sellable
        types.Set<int32_t>(4, 0, 100);
        types.Set<uint8_t>(4, 23, 4);   // class 4
        types.Set<uint8_t>(5, 27, 4);   // fixed skills 12 (level 3), none, 14 (level 5)
        types.Set<uint8_t>(5, 24, 12);
        types.Set<uint8_t>(5, 20, 3);
        types.Set<uint8_t>(5, 25, 255);
        types.Set<uint8_t>(5, 26, 14);
        types.Set<uint8_t>(5, 22, 5);
        types.Set<uint16_t>(5, 6, 5000);
        types.Set<uint16_t>(5, 12, 500);
        types.Set<int32_t>(6, 0, 1000);
        types.Set<uint8_t>(6, 23, 2);
        types.Set<int32_t>(7, 0, INT32_MAX);
        types.Set<uint8_t>(7, 23, 3);
        ASSERT_TRUE(m_fx.Start());
        m_horse = MakeHorseEntry(0);
        m_partner = MakeHorseEntry(1);
        ASSERT_NE(m_horse.record, nullptr);
    }
    test::ProgressFixture m_fx;
    RecordRef<SHaveHorseSaveData> m_horse, m_partner;
};

TEST_F(HorseAccessTest, SetASkillRule) {
    EXPECT_TRUE(SetHorseSkill(m_horse, 0, 12, 2));
    EXPECT_FALSE(SetHorseSkill(m_horse, 1, 12, 2)) << "already at position 0";
    EXPECT_TRUE(SetHorseSkill(m_horse, 0, 12, 5)) << "its own position rewrites the level";
    EXPECT_EQ(m_horse.record->skillLevel[0], 5);
    EXPECT_FALSE(SetHorseSkill(m_horse, 0, 13, 1)) << "occupied by another skill";
    EXPECT_FALSE(SetHorseSkill(m_horse, 1, 13, 10));
    EXPECT_FALSE(SetHorseSkill(m_horse, 3, 13, 1));
    EXPECT_TRUE(SetHorseSkill(m_horse, 2, 13, 1));
    EXPECT_EQ(CountHorseSkills(m_horse), 2u);
    EXPECT_TRUE(SetHorseSkill(m_horse, 0, 255, 4));
    EXPECT_EQ(m_horse.record->skill[0], 255);
    EXPECT_EQ(m_horse.record->skillLevel[0], 0);
    EXPECT_FALSE(SetHorseSkill({nullptr, 0}, 0, 12, 1));
}

TEST_F(HorseAccessTest, LevelAddsStopAtTheSkillMaximum) {
    struct Case {
        uint8_t level;
        uint32_t add;
        bool checkOnly, result;
        uint8_t after;
    };
    for (const Case c : {Case{7, 3, false, true, 8}, Case{8, 3, false, false, 8}, Case{7, 3, true, true, 7},
                         Case{8, 1, true, false, 8}, Case{2, 3, false, true, 5}, Case{2, 0, false, false, 2},
                         Case{2, 10, false, false, 2}}) {
        m_horse.record->skill[0] = 12;
        m_horse.record->skillLevel[0] = c.level;
        EXPECT_EQ(AddHorseSkillLevel(m_horse, 0, c.add, c.checkOnly), c.result) << int(c.level) << "+" << c.add;
        EXPECT_EQ(m_horse.record->skillLevel[0], c.after) << int(c.level) << "+" << c.add;
    }
    EXPECT_FALSE(AddHorseSkillLevel(m_horse, 1, 1, false)) << "no skill at position 1";
    m_horse.record->skillLevel[0] = 1;
    m_partner.record->skill[2] = 12;
    m_partner.record->skillLevel[2] = 4;
    m_partner.record->skill[0] = 13;
    EXPECT_TRUE(TrainHorseSkillsFrom(m_horse, m_partner, false));
    EXPECT_EQ(m_horse.record->skillLevel[0], 5);
    m_partner.record->skill[2] = 255;
    EXPECT_FALSE(TrainHorseSkillsFrom(m_horse, m_partner, true)) << "no shared skill";
}

TEST_F(HorseAccessTest, ListsCopyOnlyValidIdsAndLevels) {
    SHorseSkillList list;
    list.entries[0][0] = 12, list.entries[0][1] = 4, list.entries[0][2] = 100, list.entries[0][3] = 4;
    list.entries[1][0] = 13, list.entries[1][1] = 10, list.entries[1][2] = -1, list.entries[1][3] = 2;
    list.entries[2][0] = 99, list.entries[2][1] = 9, list.entries[2][2] = 14, list.entries[2][3] = 0;
    SRewardSaveData reward;
    reward.horseSkillLevelA[1] = 6;
    SetRewardHorseSkillsFromList(&reward, list);
    EXPECT_EQ(reward.horseSkillIdA[0], 12);
    EXPECT_EQ(reward.horseSkillIdB[0], 255);
    EXPECT_EQ(reward.horseSkillLevelB[0], 0);
    EXPECT_EQ(reward.horseSkillLevelA[1], 6) << "level 10 is not stored";
    SHorseSkillList back;
    GetRewardHorseSkillsAsList(&reward, &back);
    EXPECT_EQ(back.entries[0][2], -1);
    EXPECT_EQ(back.entries[0][3], 0);
    EXPECT_EQ(back.entries[1][1], 6);
    EXPECT_EQ(back.entries[2][0], 99);
    SStableSaveData stable;
    SetStableHorseSkillsFromList(&stable, list);
    stable.skillLevel[2] = 200;
    GetStableHorseSkillsAsList(&stable, &back);
    EXPECT_EQ(back.entries[2][1], 9) << "levels read at most 9";

    SHorseSkillList fixed;
    SetListFixedHorseSkills(fixed, 5);
    EXPECT_EQ(fixed.entries[0][0], 12);
    EXPECT_EQ(fixed.entries[0][1], 3);
    EXPECT_EQ(fixed.entries[1][0], 14) << "the empty fixed id is skipped";
    EXPECT_EQ(fixed.entries[1][1], 5);
    SHorseSkillList none;
    SetListFixedHorseSkills(none, 1);  // no fixed-skill flag
    SetListHorseSkill(none, 2, 30, 1);  // not a horse skill
    SetListHorseSkill(none, 3, 12, 1);
    EXPECT_EQ(none.entries[0][0] + none.entries[2][0], 0);
    SetListHorseSkill(none, 2, 15, 7);
    EXPECT_EQ(none.entries[2][0], 15);
}

TEST_F(HorseAccessTest, TiersAndRarityRolls) {
    EXPECT_EQ(CountProgressScenarios(), 2u);
    EXPECT_EQ(GetHorseSkillTier(0), 1u);
    EXPECT_EQ(GetHorseSkillTier(5), 2u) << "at most the last row";
    EXPECT_EQ(GetHorseSkillTier(-3), 0u);
    EXPECT_EQ(GetStableLineupTier(0), 0u) << "an empty table";
    // Rarity per r = draw mod 100 with weights 50, 30, 15, 5: find seeds for given r.
    struct Case {
        uint32_t r;
        uint32_t rarity;
    };
    for (const Case c : {Case{0, 0}, Case{49, 0}, Case{50, 1}, Case{79, 1}, Case{80, 2}, Case{94, 2}, Case{95, 3},
                         Case{99, 3}}) {
        uint32_t seed = 0;
        for (uint32_t s = 0;; ++s) {
            const uint32_t next = s * 1103515245u + 12345u;
            if ((next >> 16) % 100 == c.r) {
                seed = s;
                break;
            }
        }
        const uint32_t pinned = seed;
        EXPECT_EQ(RollHorseSkillRarity(0, seed), c.rarity) << c.r;
        EXPECT_EQ(seed, pinned * 1103515245u + 12345u) << "one draw";
    }
    uint32_t seed = 7;
    EXPECT_EQ(RollHorseSkillRarity(2, seed), 2u) << "all weight on rarity 2";
}

TEST_F(HorseAccessTest, DrawsNeverReturnAHeldSkill) {
    // Rarity 0 horse skills: 12 and 16.
    m_horse.record->skill[0] = 12;
    uint32_t seed = 1;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(DrawHorseSkill(m_horse, 0, seed), 16);
    m_horse.record->learnable[1] = 16;
    EXPECT_EQ(DrawHorseSkill(m_horse, 0, seed), -1);
    std::set<int32_t> seen;
    for (int i = 0; i < 40; ++i) seen.insert(DrawHorseSkill(m_horse, 1, seed));  // 13, 17
    EXPECT_EQ(seen, (std::set<int32_t>{13, 17}));
    SHorseSkillList list;
    list.entries[1][2] = 13;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(DrawListSkill(list, 1, seed), 17);

    m_horse.record->skill[1] = 13;
    m_horse.record->learnable[0] = 14;  // not in set A: stays
    m_horse.record->learnable[2] = 13;  // in set A: redrawn
    const uint8_t before = m_horse.record->learnable[0];
    RerollDuplicateHorseSkills(m_horse, seed);
    EXPECT_EQ(m_horse.record->learnable[0], before);
    EXPECT_NE(m_horse.record->learnable[2], 13);
    EXPECT_TRUE(m_horse.record->learnable[2] >= 10 && m_horse.record->learnable[2] < 20);
    m_horse.record->learnable[2] = 255;
    const SHaveHorseSaveData copy = *m_horse.record;
    RerollDuplicateHorseSkills(m_horse, seed);
    EXPECT_EQ(std::memcmp(&copy, m_horse.record, sizeof copy), 0) << "no duplicates: unchanged";
}

TEST_F(HorseAccessTest, RecordsSellabilityGrowthAndGems) {
    EXPECT_FALSE(HasHorse(m_horse));
    m_horse.record->type = 1;
    EXPECT_EQ(GetHorseKind(m_horse), 1);
    EXPECT_TRUE(IsHorseSellable(m_horse));
    m_horse.record->specialSlot = 1;
    EXPECT_FALSE(IsHorseSellable(m_horse)) << "held";
    for (uint8_t kind : {2, 3, 4, 32}) {
        m_horse.record->type = kind;
        m_horse.record->specialSlot = 0;
        EXPECT_FALSE(IsHorseSellable(m_horse)) << int(kind);
    }
    SRewardSaveData reward;
    reward.horseType = 1;
    EXPECT_TRUE(IsRewardHorseSellable(&reward));
    ClearHorseRecord(m_horse);
    EXPECT_EQ(m_horse.record->type, 255);
    SetHorseParam0(m_horse, 4001);
    SetHorseParam1(m_horse, 600);
    EXPECT_EQ(m_horse.record->stat0, 0);
    EXPECT_EQ(m_horse.record->stat1, 600);
    EXPECT_EQ(GetHorseTypeParam0Max(5), 4000u);
    EXPECT_EQ(GetHorseTypeParam1Max(5), 500u);
    EXPECT_EQ(CountSourceZeroSkills(), 2u);
    EXPECT_FALSE(HasAnySkillGem());
    PlayerProgress()->skillGems.Get(41 * 10 + 3)->count = 1;  // skill 41 is no gem
    PlayerProgress()->skillGems.Get(40 * 10 + 0)->count = 1;  // level 0 does not count
    EXPECT_FALSE(HasAnySkillGem());
    PlayerProgress()->skillGems.Get(40 * 10 + 9)->count = 1;
    EXPECT_TRUE(HasAnySkillGem());
}

TEST_F(HorseAccessTest, PricesFollowClassLevelAndRate) {
    const struct {
        uint8_t kind, level;
        int32_t rate, price;
    } cases[] = {{1, 0, 100, 100},  {6, 0, 100, 3000}, {6, 9, 100, 30000}, {6, 4, 50, 7500},
                 {2, 3, 100, 0},    {3, 3, 100, 0},    {4, 3, 100, 0},     {32, 0, 100, 0},
                 {255, 0, 100, 0},  {7, 9, 100, INT32_MAX}};
    for (const auto& c : cases) {
        HorsePriceRate() = c.rate;
        m_horse.record->type = c.kind;
        m_horse.record->level = c.level;
        EXPECT_EQ(GetHorsePrice(m_horse), c.price) << int(c.kind) << " at " << int(c.level);
    }
    HorsePriceRate() = 100;
    EXPECT_EQ(GetHorsePrice({nullptr, 0}), 0);

    RecordRef<SRewardSaveData> reward{PlayerProgress()->rewards.Get(3), 3};
    reward.record->horseType = 6;
    reward.record->source = 11;
    EXPECT_EQ(GetRewardHorsePrice(reward), 0) << "the entry's kind holds no horse";
    reward.record->source = 2;
    EXPECT_EQ(GetRewardHorsePrice(reward), 3000) << "always at level 0";
}

} // namespace horse_access_test
