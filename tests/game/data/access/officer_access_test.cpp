// Playable officer accessors: costume words only for defined slots, skill-tree membership,
// skill-tree rows, the equipped weapon type and martial arts, the chosen costume and the
// common record's ids.

#include "game/data/access/officer_access.h"

#include "game/data/progress/content_progress.h"
#include "game/data/progress/progress_rules.h"
#include "tests/game/data/progress/progress_fixture.h"

#include <gtest/gtest.h>

namespace officer_access_test {

class OfficerAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& costumes = m_fx.Table(34);
        m_fx.Row(34, 1);
        costumes.Set<int16_t>(1, kCostumeSetCharacter, 5);  // officer 5, base costume slot 2
        costumes.Set<uint8_t>(1, kCostumeSetSlot, 2);
        costumes.Set<uint8_t>(1, kCostumeSetFlags, 1);
        auto& tree = m_fx.Table(177);
        m_fx.Row(177, 20);
        tree.Set<uint8_t>(10, 55, 5);
        tree.Set<uint8_t>(10, 45, 99);
        tree.Set<uint8_t>(10, 65, 3);
        tree.Set<uint8_t>(11, 55, 6);
        tree.Set<uint8_t>(11, 45, 100);
        tree.Set<uint8_t>(12, 52, 19);
        tree.Set<uint8_t>(12, 53, 20);
        tree.Set<uint32_t>(12, 12, 77);  // group 1, value 0
        tree.Set<uint32_t>(12, 32, 88);  // group 2, value 2
        auto& weapons = m_fx.Table(235);
        m_fx.Row(235, 8);
        weapons.Set<uint8_t>(7, 29, 12);
        weapons.Set<uint8_t>(8, 29, 60);
        ASSERT_TRUE(m_fx.Start());
    }
    test::ProgressFixture m_fx;
};

TEST_F(OfficerAccessTest, CostumeWordsExistOnlyForDefinedSlots) {
    SHazanBushouSaveData* five = MakeOfficerEntry(5).record;
    ASSERT_NE(five, nullptr);
    SetOfficerCostumeBaseFlag(5, 3, 1, true);
    EXPECT_EQ(five->baseCostumeFlags[3], 0u) << "no kind-0 row for slot 3";
    SetOfficerCostumeBaseFlag(5, 2, 1, true);
    EXPECT_TRUE(TestOfficerCostumeBaseFlag(5, 2, 1));
    SetOfficerCostumeColorFlag(5, 2, 1, true);
    EXPECT_EQ(five->colourVariantFlags[2], 0u) << "no kind-1 row";
    EXPECT_EQ(MakeOfficerEntry(100).record, nullptr);
}

TEST_F(OfficerAccessTest, SkillTreeNodesNeedTreeMembership) {
    PlayerProgress()->skillTreeNodes[4][0] = 0x08;  // node 3
    PlayerProgress()->skillTreeNodes[4][6] = 0x02;  // node 49
    SHazanBushouSaveData* four = MakeOfficerEntry(4).record;
    four->skillNodeState[5] = 1;
    EXPECT_FALSE(TestSkillTreeNodeFlag(4, 5, 0)) << "the word has the bit, but node 5 is not in the tree";
    SetSkillTreeNodeFlag(4, 5, 2);
    EXPECT_EQ(four->skillNodeState[5], 1u);
    SetSkillTreeNodeFlag(4, 3, 2);
    SetSkillTreeNodeFlag(4, 49, 7);
    EXPECT_TRUE(TestSkillTreeNodeFlag(4, 3, 2));
    EXPECT_TRUE(TestSkillTreeNodeFlag(4, 49, 7));
    EXPECT_FALSE(TestSkillTreeNodeFlag(4, 49, 8)) << "bits 0..7 only";
    EXPECT_FALSE(TestSkillTreeNodeFlag(4, 50, 0));
    EXPECT_FALSE(TestSkillTreeNodeFlag(100, 3, 2));
}

TEST_F(OfficerAccessTest, SkillTreeRowQueries) {
    struct Case {
        uint32_t row;
        int32_t kind, skill;
        bool special;
    };
    for (const Case c : {Case{10, 5, 99, true}, Case{11, -1, -1, false}, Case{1500, -1, -1, false}}) {
        const SSkillTreeNodeRef node{0, 0, c.row};
        EXPECT_EQ(GetSkillTreeNodeKind(node), c.kind) << c.row;
        EXPECT_EQ(GetSkillTreeNodeSkill(node), c.skill) << c.row;
        EXPECT_EQ(IsSkillTreeNodeSpecial(node), c.special) << c.row;
    }
    const SSkillTreeNodeRef gated{0, 0, 10};
    EXPECT_FALSE(IsSkillTreeNodeAvailable(gated)) << "needs progress step 18";
    PlayerProgress()->common->officerUnlockFlags[18] = 1;
    EXPECT_TRUE(IsSkillTreeNodeAvailable(gated));
    EXPECT_TRUE(IsSkillTreeNodeAvailable({0, 0, 5000})) << "the default row has no gate";
    EXPECT_EQ(GetSkillTreeGroupKind0(12), 19);
    EXPECT_EQ(GetSkillTreeGroupKind1(12), -1);
    EXPECT_EQ(GetSkillTreeGroupValue1(12, 0), 77u);
    EXPECT_EQ(GetSkillTreeGroupValue2(12, 2), 88u);
    EXPECT_EQ(GetSkillTreeGroupValue2(12, 3), 0u);
}

// A screen's view that records how its learn test was asked.
class RecordingView : public CSkillTreeView {
public:
    bool TestLearn(int32_t node, bool checkOnly, SSkillTreeRequirement* outRequirements,
                   int32_t* outSkill) const override {
        lastNode = node;
        lastCheckOnly = checkOnly;
        return CSkillTreeView::TestLearn(node, checkOnly, outRequirements, outSkill);
    }
    mutable int32_t lastNode = -100;
    mutable bool lastCheckOnly = false;
};

TEST_F(OfficerAccessTest, SkillTreeViewMapsNodesAndAsksItsLearnTest) {
    RecordingView view;
    EXPECT_FALSE(IsSkillTreeViewNodeDefined(view, 0)) << "a new view has no nodes";
    view.Entry(0).rowId = 12;
    view.Entry(49).rowId = 10;
    view.Entry(-1).rowId = 11;  // entry 0, shared by every node outside 0..49
    view.Entry(7).rowId = 1500;
    struct Case {
        int32_t node;
        bool defined;
        bool learnable;
    };
    // Row 10 is gated on progress step 18; rows 11 and 12 are not.
    for (const Case c : {Case{0, true, true}, Case{49, true, false}, Case{50, true, true}, Case{-5, true, true},
                         Case{7, false, false}, Case{1, false, false}}) {
        EXPECT_EQ(IsSkillTreeViewNodeDefined(view, c.node), c.defined) << c.node;
        view.lastCheckOnly = false;
        EXPECT_EQ(CanLearnSkillTreeViewNode(view, c.node), c.learnable) << c.node;
        EXPECT_EQ(view.lastNode, c.node);
        EXPECT_TRUE(view.lastCheckOnly) << "learning is only asked, never done";
    }
    EXPECT_EQ(&view.Entry(50), &view.Entry(-1));
    EXPECT_NE(&view.Entry(0), &view.Entry(50));

    SSkillTreeRequirement groups[3];
    int32_t skill = 0;
    EXPECT_TRUE(view.TestLearn(0, true, groups, &skill));
    EXPECT_EQ(skill, 0);
    EXPECT_EQ(groups[0].kind, 19);
    EXPECT_EQ(groups[1].kind, -1);
    EXPECT_EQ(groups[1].values[0], 77u);
    EXPECT_EQ(groups[2].values[2], 88u);
    EXPECT_FALSE(view.TestLearn(7, true, groups, &skill));
    EXPECT_EQ(groups[1].values[0], 0u) << "an undefined node has no requirements";
    EXPECT_EQ(skill, -1);
}

TEST_F(OfficerAccessTest, EquipmentSelectionAndCommonIds) {
    SHazanBushouSaveData* two = MakeOfficerEntry(2).record;
    PlayerProgress()->weapons.Get(100)->weaponId = 7;
    PlayerProgress()->weapons.Get(101)->weaponId = 8;
    struct Case {
        int32_t slot;
        int32_t type;
    };
    for (const Case c : {Case{100, 12}, Case{101, -1}, Case{102, -1}, Case{-1, -1}, Case{1680, -1}}) {
        two->equippedWeaponSlot = c.slot;
        EXPECT_EQ(GetOfficerEquippedWeaponType(2), c.type) << c.slot;
    }
    two->weaponArtSlot[119] = 254;
    two->weaponArtSlot[0] = 255;
    EXPECT_EQ(GetOfficerEquippedBugei(2, 29, 3), 254);
    EXPECT_EQ(GetOfficerEquippedBugei(2, 30, 0), -1);
    EXPECT_EQ(GetOfficerEquippedBugei(2, 0, 0), -1);
    EXPECT_EQ(GetOfficerEquippedBugei(2, 1, 0), -1) << "-1 stored";

    const SSelectedCostumeAccessor& costume = kSelectedCostumeAccessors[0];
    costume.set(2, 15);
    costume.set(2, 16);
    EXPECT_EQ(costume.get(2), 15);
    costume.reset(2);
    EXPECT_EQ(costume.get(2), 0);
    kSelectedCostumeAccessors[1].set(2, 4);
    EXPECT_EQ(GetSelectedColor(2), 4);
    EXPECT_EQ(GetSelectedCostume(100), -1);

    SCommonSaveData* common = PlayerProgress()->common;
    common->corpsSlot[0] = 69;
    common->corpsSlot[1] = 70;
    common->selectedOfficer[1] = 1699;
    common->selectedOfficer[0] = 1700;
    EXPECT_EQ(GetPartyId(0), 69);
    EXPECT_EQ(GetPartyId(1), -1);
    EXPECT_EQ(GetPartyId(3), -1);
    EXPECT_EQ(GetPlayerCharacterId(1), 1699);
    EXPECT_EQ(GetPlayerCharacterId(0), -1);
    EXPECT_EQ(GetPlayerCharacterId(2), -1);
}

} // namespace officer_access_test
