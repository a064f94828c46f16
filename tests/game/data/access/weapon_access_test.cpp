// Weapon records and storage slots on builder tables and the live save records: the skill-list
// rule (duplicates, the count, clearing), skill point values, adds by mode and class (fixed
// skills), occupied and dry-run adds, compacting a weapon type and the free high slot.

#include "game/data/access/weapon_access.h"

#include "game/data/access/rare_weapon_tracker.h"
#include "game/data/progress/content_progress.h"
#include "game/data/progress/player_progress.h"
#include "tests/game/data/progress/progress_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace weapon_access_test {

constexpr uint32_t kType = 3;
constexpr int32_t Slot(uint32_t position) { return int32_t(kType * kWeaponSlotsPerType + position); }

class WeaponAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& skills = m_fx.Table(175);
        m_fx.Row(175, 99);
        for (uint32_t s = 0; s < 100; ++s) skills.Set<uint8_t>(s, 13, 9);  // rarity past 3: no value
        skills.Set<uint8_t>(17, 13, 2);
        auto& rarity = m_fx.Table(176);
        m_fx.Row(176, 3);
        rarity.Set<uint8_t>(2, 0, 3);  // rarity 2 is worth 3 points a level
        auto& weapons = m_fx.Table(235);
        m_fx.Row(235, 299);
        weapons.Set<uint8_t>(120, 29, uint8_t(kType));
        weapons.Set<uint8_t>(121, 29, uint8_t(kType));
        weapons.Set<uint8_t>(121, 25, 3);  // class 3: fixed skills 17 (level 4), none, 18 (level 6)
        for (uint32_t p = 0; p < 8; ++p) weapons.Set<uint8_t>(121, 30 + p, 255);
        weapons.Set<uint8_t>(121, 30, 17);
        weapons.Set<uint8_t>(121, 17, 4);
        weapons.Set<uint8_t>(121, 32, 18);
        weapons.Set<uint8_t>(121, 19, 6);
        // Kinds 120..127 of the type: 120, 121 enabled; 122 a content weapon; 123 class 4; 124
        // disabled; 125 a second rare weapon; 126 a rare weapon that is not enabled; 127 enabled
        // but of the next type.
        for (uint32_t kind = 120; kind <= 127; ++kind) {
            weapons.Set<uint8_t>(kind, 29, uint8_t(kType));
            weapons.Set<uint8_t>(kind, 38, 4);
        }
        weapons.Set<uint8_t>(122, 38, 4 | 8);
        weapons.Set<uint8_t>(123, 25, 4);
        weapons.Set<uint8_t>(124, 38, 0);
        weapons.Set<uint8_t>(125, 25, 3);
        weapons.Set<uint8_t>(126, 25, 3);
        weapons.Set<uint8_t>(126, 38, 0);
        weapons.Set<uint8_t>(127, 29, uint8_t(kType + 1));
        auto& types = m_fx.Table(238);
        m_fx.Row(238, 59);
        types.Set<uint8_t>(kType, 18, 1);
        types.Set<uint8_t>(kType + 1, 18, 1);
        ASSERT_TRUE(m_fx.Start());
        RareWeaponCollectionTracker::Instance().Reset();
        m_entry = MakeWeaponEntry(uint32_t(Slot(0)));
        ASSERT_NE(m_entry.record, nullptr);
        m_entry.record->slotCount = 4;
    }
    void TearDown() override { WeaponSkillPointBase() = 0; }

    test::ProgressFixture m_fx;
    RecordRef<SHaveWeaponSaveData> m_entry;
};

TEST_F(WeaponAccessTest, SkillListRule) {
    EXPECT_TRUE(SetWeaponSkill(m_entry, 0, 17, 2));
    EXPECT_FALSE(SetWeaponSkill(m_entry, 1, 17, 2)) << "already at position 0";
    EXPECT_TRUE(SetWeaponSkill(m_entry, 0, 17, 5)) << "its own position rewrites the level";
    EXPECT_EQ(m_entry.record->skillLevel[0], 5);
    EXPECT_FALSE(SetWeaponSkill(m_entry, 0, 20, 1)) << "occupied by another skill";
    EXPECT_FALSE(SetWeaponSkill(m_entry, 5, 20, 1)) << "past the count of 4, though empty";
    EXPECT_FALSE(SetWeaponSkill(m_entry, 1, 20, 10));
    uint32_t position = 9;
    EXPECT_TRUE(FindWeaponSkill(m_entry, 17, &position));
    EXPECT_EQ(position, 0u);
    EXPECT_TRUE(SetWeaponSkill(m_entry, 0, 255, 3));  // clears
    EXPECT_FALSE(FindWeaponSkill(m_entry, 17, nullptr));
    EXPECT_FALSE(SetWeaponSkill({nullptr, 0}, 0, 17, 1));
    SShopSkillList shop;
    shop.count = 2;
    EXPECT_TRUE(SetShopSkill(shop, 1, 40, 3));
    EXPECT_FALSE(SetShopSkill(shop, 0, 40, 3));
    EXPECT_TRUE(SetShopSkill(shop, 9, 200, 0)) << "a clear past position 7 does nothing, and succeeds";
}

TEST_F(WeaponAccessTest, SkillPointValues) {
    WeaponSkillPointBase() = 1;
    EXPECT_EQ(GetSkillPointValue(17, 9), 30);
    EXPECT_EQ(GetSkillPointValue(18, 9), 0) << "rarity past 3";
    EXPECT_EQ(GetSkillPointValue(100, 9), 0);
    SetWeaponSkill(m_entry, 0, 17, 2);
    m_entry.record->skillLevel[0] = 12;  // clamped to 9 in sums
    EXPECT_EQ(SumWeaponSkillPoints(m_entry), 30);
}

TEST_F(WeaponAccessTest, AddsFollowTheModeAndClass) {
    const auto slot = [](uint32_t position) { return MakeWeaponEntry(uint32_t(Slot(position))).record; };
    ASSERT_TRUE(AddWeaponToSlot(Slot(10), 121, 0, 0, nullptr));
    EXPECT_EQ(slot(10)->weaponId, 121);
    EXPECT_EQ(slot(10)->slotCount, 2);
    EXPECT_EQ(slot(10)->skillId[1], 18);
    EXPECT_EQ(slot(10)->skillLevel[1], 6);
    EXPECT_EQ(slot(10)->mainMark, 1);
    EXPECT_EQ(slot(10)->inUse, 1);
    EXPECT_NE(slot(10)->identity & 0x20u, 0u);
    EXPECT_EQ(PlayerProgress()->common->weaponTypeFlags[kType], 0x79u) << "unlocked with both new marks";

    const struct {
        int32_t mode;
        uint8_t a, mode3, b;
        bool mark;
    } cases[] = {{0, 0, 0, 0, true}, {1, 1, 0, 1, true}, {2, 1, 0, 1, false}, {3, 0, 1, 1, true}};
    uint32_t position = 11;
    for (const auto& c : cases) {
        ASSERT_TRUE(AddWeaponToSlot(Slot(position), 120, 3, c.mode, nullptr)) << c.mode;
        const SHaveWeaponSaveData* r = slot(position++);
        EXPECT_EQ(r->mainMark, c.a) << c.mode;
        EXPECT_EQ(r->locked, c.mode3) << c.mode;
        EXPECT_EQ(r->inUse, c.b) << c.mode;
        EXPECT_EQ((r->identity & 0x20u) != 0, c.mark) << c.mode;
    }
    EXPECT_FALSE(AddWeaponToSlot(Slot(10), 120, 1, 0, nullptr)) << "occupied";
    EXPECT_EQ(slot(10)->weaponId, 121);
    EXPECT_FALSE(AddWeaponToSlot(int32_t(kWeaponSlotCount), 120, 1, 0, nullptr));
    EXPECT_TRUE(AddWeaponToSlotFromDesc(Slot(30), 120, 1, 0, true, nullptr));
    EXPECT_FALSE(IsWeaponSlotOccupied(MakeWeaponEntry(uint32_t(Slot(30)))));
}

TEST_F(WeaponAccessTest, RewardAddsMarkTheirPresetDropRow) {
    uint8_t* obtained = PlayerProgress()->common->presetDropObtained;
    const struct {
        uint8_t row;
        int32_t marked;  // index expected to become 1, -1 none
    } cases[] = {{4, 4}, {29, 29}, {30, -1}, {255, -1}};
    uint32_t position = 20;
    for (const auto& c : cases) {
        std::fill_n(obtained, 31, uint8_t(0));
        SRewardSaveData reward;
        reward.weaponId = 120;
        reward.presetWeaponRow = c.row;
        ASSERT_TRUE(AddWeaponToSlot(Slot(position++), 0, 0, 0, &reward)) << int(c.row);
        for (int32_t i = 0; i < 31; ++i) EXPECT_EQ(obtained[i], i == c.marked ? 1 : 0) << int(c.row) << " at " << i;
    }
    SWeaponDescription desc{};
    desc.kind = 120;
    std::fill_n(obtained, 31, uint8_t(0));
    ASSERT_TRUE(AddWeaponToSlotFromDesc(Slot(position), 120, 0, 0, false, &desc));
    EXPECT_EQ(std::count(obtained, obtained + 31, uint8_t(1)), 0) << "descriptions mark nothing";
}

TEST_F(WeaponAccessTest, CompactingMovesWeaponsToTheFrontAndReEquips) {
    m_entry.record->slotCount = 0;
    ASSERT_TRUE(AddWeaponToSlot(Slot(2), 120, 1, 0, nullptr));
    ASSERT_TRUE(AddWeaponToSlot(Slot(5), 121, 1, 0, nullptr));
    ASSERT_TRUE(AddWeaponToSlot(Slot(0), 120, 1, 0, nullptr));
    SHazanBushouSaveData* officer = PlayerProgress()->officers.Get(7);
    ASSERT_NE(officer, nullptr);
    officer->equippedWeaponSlot = Slot(5);
    CompactWeaponCategory(kType);
    for (uint32_t p : {0u, 1u, 2u}) EXPECT_TRUE(IsWeaponSlotOccupied(MakeWeaponEntry(uint32_t(Slot(p))))) << p;
    EXPECT_FALSE(IsWeaponSlotOccupied(MakeWeaponEntry(uint32_t(Slot(5)))));
    EXPECT_EQ(MakeWeaponEntry(uint32_t(Slot(2))).record->weaponId, 121);
    EXPECT_NE(officer->equippedWeaponSlot, Slot(5));
}

TEST_F(WeaponAccessTest, FreeHighSlots) {
    EXPECT_EQ(FindFreeWeaponSlotHigh(kType), Slot(41));
    ASSERT_TRUE(AddWeaponToSlot(Slot(41), 120, 1, 0, nullptr));
    EXPECT_EQ(FindFreeWeaponSlotHigh(kType), Slot(42));
    EXPECT_EQ(FindFreeWeaponSlotHigh(30), -1);
}

TEST_F(WeaponAccessTest, AddTestFollowsTheRowsAndTheWeaponWord) {
    const struct {
        uint32_t kind;
        bool a, b;
        uint32_t word;
        bool can;
    } cases[] = {
        {120, false, false, 0, true},  {120, false, true, 0, false}, {120, false, true, 1, true},
        {124, true, false, 3, false},  // not enabled
        {122, true, false, 1, false},  {122, true, false, 2, true},  {122, false, true, 3, false},  // content
        {300, true, false, 0, false},
    };
    for (const auto& c : cases) {
        if (c.kind < 300) PlayerProgress()->common->weaponFlags[c.kind] = c.word;
        EXPECT_EQ(CanAddWeapon(c.kind, c.a, c.b), c.can) << c.kind << " " << c.a << c.b << " word " << c.word;
    }
    PlayerProgress()->common->weaponFlags[120] = 0;
    EXPECT_FALSE(MarkWeaponTypeUnlocked(kType + 2, true, 0)) << "its type row is not enabled";
    EXPECT_EQ(PlayerProgress()->common->weaponTypeFlags[kType + 2], 0u);
}

TEST_F(WeaponAccessTest, AddWeaponPicksTheSlotByModeAndClass) {
    m_entry.record->slotCount = 0;
    const auto kindAt = [](uint32_t position) { return MakeWeaponEntry(uint32_t(Slot(position))).record->weaponId; };
    ASSERT_TRUE(AddWeapon(120, 1, 0, nullptr));
    ASSERT_TRUE(AddWeapon(120, 1, 1, nullptr));
    EXPECT_EQ(kindAt(0), 120);
    EXPECT_EQ(kindAt(1), 120);
    ASSERT_TRUE(AddWeapon(120, 1, 2, nullptr));
    EXPECT_EQ(kindAt(40), 120) << "mode 2 takes the default position";
    EXPECT_FALSE(AddWeapon(120, 1, 2, nullptr)) << "only while it is empty";
    ASSERT_TRUE(AddWeapon(120, 1, 3, nullptr));
    EXPECT_EQ(kindAt(41), 120);
    ASSERT_TRUE(AddWeapon(121, 0, 0, nullptr));
    EXPECT_EQ(kindAt(42), 121) << "a rare weapon not yet held goes high";
    ASSERT_TRUE(AddWeapon(121, 0, 0, nullptr));
    EXPECT_EQ(kindAt(2), 121) << "held once, it goes with the others";
    EXPECT_FALSE(AddWeapon(123, 1, 0, nullptr)) << "class 4";
    EXPECT_FALSE(AddWeapon(124, 1, 0, nullptr)) << "not enabled";
    EXPECT_FALSE(AddWeapon(122, 1, 0, nullptr)) << "content not installed";
    PlayerProgress()->common->weaponFlags[122] = 2;
    EXPECT_TRUE(AddWeapon(122, 1, 0, nullptr));
    EXPECT_EQ(FindWeaponSlot(kType, 127, 0), -1) << "the row's type differs";
    EXPECT_EQ(FindWeaponSlot(kType + 1, 127, 0), Slot(0) + int32_t(kWeaponSlotsPerType));
    while (FindWeaponSlot(kType, 120, 0) >= 0) ASSERT_TRUE(AddWeapon(120, 1, 0, nullptr));
    EXPECT_FALSE(AddWeapon(120, 1, 0, nullptr)) << "positions 0..19 full";
    EXPECT_FALSE(IsWeaponSlotOccupied(MakeWeaponEntry(uint32_t(Slot(20)))));
}

TEST_F(WeaponAccessTest, RareWeaponTrackerCountsAvailableRareKinds) {
    RareWeaponCollectionTracker& tracker = RareWeaponCollectionTracker::Instance();
    ASSERT_TRUE(AddWeapon(120, 1, 0, nullptr));
    EXPECT_EQ(tracker.Flags(), 0u);
    EXPECT_EQ(tracker.AvailableCount(), 2u) << "121 and 125; 126 is not enabled";
    ASSERT_TRUE(AddWeapon(121, 0, 0, nullptr));
    EXPECT_EQ(tracker.Flags(), kRareWeaponAnyOwned);
    ASSERT_TRUE(AddWeaponToSlot(Slot(5), 125, 0, 2, nullptr));
    EXPECT_EQ(tracker.Flags(), kRareWeaponAnyOwned | kRareWeaponAllOwned);
    EXPECT_EQ(tracker.OwnedCount(), 2u);
    *MakeWeaponEntry(uint32_t(Slot(5))).record = SHaveWeaponSaveData{};
    tracker.Reevaluate();
    EXPECT_EQ(tracker.OwnedCount(), 1u);
    EXPECT_NE(tracker.Flags() & kRareWeaponAllOwned, 0u) << "a reached goal stays";
}

} // namespace weapon_access_test
