#include "engine/sound/core/object_tree.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace object_tree_test {

using namespace quon;

TEST(SoundObjectTree, EqualKeysAreAllKeptAndFindReturnsTheOneNearestTheRoot) {
    Jxsl2Tree tree;
    Jxsl2TreeNode nodes[3];
    for (auto& node : nodes) {
        node.key = 42;
        tree.Insert(&node);
    }
    EXPECT_EQ(tree.Count(), 3u);
    EXPECT_TRUE(tree.IsValid());
    EXPECT_EQ(tree.Find(42), tree.root);
    EXPECT_EQ(tree.Find(41), nullptr);
    // Every equal-key node can be removed, even one that rotations moved to the left.
    for (auto& node : nodes) {
        EXPECT_TRUE(tree.Remove(&node));
        EXPECT_TRUE(tree.IsValid());
    }
    EXPECT_EQ(tree.root, nullptr);
}

TEST(SoundObjectTree, RemovalTakesThePredecessorWhenTheLeftIsTallerElseTheSuccessor) {
    // 20 with children 10 (with a left child 5) and 30: left taller, 10 takes 20's place.
    Jxsl2Tree left;
    std::vector<Jxsl2TreeNode> a(4);
    const std::uint32_t leftKeys[] = {20, 10, 30, 5};
    for (int i = 0; i < 4; ++i) {
        a[i].key = leftKeys[i];
        left.Insert(&a[i]);
    }
    ASSERT_EQ(left.root->key, 20u);
    left.Remove(&a[0]);
    EXPECT_EQ(left.root->key, 10u);
    EXPECT_TRUE(left.IsValid());
    // Equal heights: the successor 30 takes 20's place.
    Jxsl2Tree right;
    std::vector<Jxsl2TreeNode> b(3);
    const std::uint32_t rightKeys[] = {20, 10, 30};
    for (int i = 0; i < 3; ++i) {
        b[i].key = rightKeys[i];
        right.Insert(&b[i]);
    }
    right.Remove(&b[0]);
    EXPECT_EQ(right.root->key, 30u);
    EXPECT_EQ(right.root->left->key, 10u);
    Jxsl2TreeNode stranger;
    EXPECT_FALSE(right.Remove(&stranger)) << "a node of no tree is left alone";
}

TEST(SoundObjectTree, StaysBalancedUnderRandomInsertsAndRemovals) {
    std::mt19937 random(7);
    std::vector<Jxsl2TreeNode> nodes(500);
    Jxsl2Tree tree;
    for (auto& node : nodes) {
        node.key = random() % 64;
        tree.Insert(&node);
    }
    ASSERT_TRUE(tree.IsValid());
    for (std::size_t i = 0; i < nodes.size(); i += 2) ASSERT_TRUE(tree.Remove(&nodes[i]));
    EXPECT_TRUE(tree.IsValid());
    EXPECT_EQ(tree.Count(), 250u);
    std::uint32_t last = 0;
    bool ordered = true;
    struct SState {
        std::uint32_t* last;
        bool* ordered;
    } state{&last, &ordered};
    tree.Walk([](Jxsl2TreeNode* n, void* u) {
        auto* s = static_cast<SState*>(u);
        if (n->key < *s->last) *s->ordered = false;
        *s->last = n->key;
    }, &state);
    EXPECT_TRUE(ordered);
}

TEST(SoundObjectList, AppendRefusesNullAndLinkedNodes) {
    Jxsl2List list;
    Jxsl2ListLink a;
    Jxsl2ListLink b;
    EXPECT_FALSE(list.Append(nullptr));
    EXPECT_TRUE(list.Append(&a));
    EXPECT_FALSE(list.Append(&a)) << "a lone head is linked too";
    EXPECT_TRUE(list.Prepend(&b));
    EXPECT_EQ(list.head, &b);
    EXPECT_EQ(list.tail, &a);
    EXPECT_EQ(list.count, 2u);
    EXPECT_TRUE(list.Unlink(&b));
    EXPECT_EQ(list.head, &a);
    EXPECT_EQ(list.count, 1u);
    EXPECT_EQ(b.next, nullptr);
}

TEST(SoundHandles, SerialsSeparateObjectsWhoseAddressesShareTheirBits) {
    Jxsl2Tree tree;
    alignas(8) static std::byte memory[1 << 23];
    // Two addresses 4 MiB apart agree in bits 2..21.
    const void* first = memory;
    const void* second = memory + (1 << 22);
    std::vector<Jxsl2TreeNode> nodes(2);
    SoundHandle h1 = 0;
    SoundHandle h2 = 0;
    ASSERT_EQ(Jxsl2MintHandle(Jxsl2Kind::Group, first, tree, h1), 0);
    nodes[0].key = h1;
    tree.Insert(&nodes[0]);
    ASSERT_EQ(Jxsl2MintHandle(Jxsl2Kind::Group, second, tree, h2), 0);
    EXPECT_NE(h1, h2);
    EXPECT_EQ(h1 & 0xFFFFFF00u, h2 & 0xFFFFFF00u);
    EXPECT_EQ(Jxsl2HandleKind(h1), 7u);
}

TEST(SoundHandles, MintingGivesUpWhenAllSerialsOfAnAddressAreTaken) {
    Jxsl2Tree tree;
    alignas(8) static std::byte object[8];
    std::vector<Jxsl2TreeNode> nodes(256);
    for (std::uint32_t serial = 0; serial < 256; ++serial) {
        nodes[serial].key = Jxsl2MakeHandle(Jxsl2Kind::HandleSet, object, serial);
        tree.Insert(&nodes[serial]);
    }
    SoundHandle handle = 1;
    EXPECT_EQ(Jxsl2MintHandle(Jxsl2Kind::HandleSet, object, tree, handle), -51);
    EXPECT_EQ(handle, 0u);
}

TEST(SoundHandles, MaskTestModes) {
    struct SCase {
        std::uint32_t mask, type, bits;
        bool expected;
    };
    const SCase cases[] = {
        {0b0110, 0, 0b0100, true},  {0b0110, 0, 0b1000, false}, {0xFFFFFFFF, 0, 0, false},
        {0b0110, 1, 0b0110, true},  {0b0110, 1, 0b0111, false},
        {0b0110, 2, 0b0011, true},  {0b0110, 2, 0b0110, false},
        {0b0110, 3, 0b1001, true},  {0b0110, 3, 0b0011, false}, {0x12345678, 3, 0, true},
        {0b0110, 4, 0b0110, true},  {0b0110, 4, 0b0111, false},
        {0b0110, 5, 0b0111, true},  {0b0110, 5, 0b0110, false},
        {0b0110, 7, 0b0110, false}, {0b0110, 6, 0, false},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Jxsl2MaskMatches(c.mask, c.type, c.bits), c.expected) << c.mask << " type " << c.type << " bits " << c.bits;
    }
}

} // namespace object_tree_test
