// The battle AI's behaviour-tree manager: a start that sets the tree system up over heap 3, the
// battle tree loaded from a builder-made file with the game's leaves, what a run stores, the
// leaves it refuses, and a reset that undoes everything once.

#include "game/battle/alg_behavior_manager.h"

#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/ai/bt/tree/behavior_tree_node.h"
#include "engine/ai/bt/tree/behavior_tree_root_node.h"
#include "game/memory/app_memory_allocator.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tools/ai/behavior_tree_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace alg_behavior_manager_test {

// A tree file of one root over one game leaf.
std::vector<uint8_t> OneLeafFile(uint32_t leafHash, std::vector<uint32_t> params) {
    tools::BehaviorTreeWriter tree(0x881);
    tree.Leaf(leafHash, tree.Root(), std::move(params));
    tools::BehaviorTreeFileWriter file;
    file.Tree(tree.SectionBody());
    return file.Bytes();
}

class AlgBehaviorManagerTest : public ::testing::Test {
protected:
    AlgBehaviorManagerTest() { EXPECT_TRUE(GetAppHeap(3).Initialize(m_heap.Data(), m_heap.Size(), 3)); }
    ~AlgBehaviorManagerTest() override {
        manager.Reset();
        GetAppHeap(3).Teardown();
    }
    // Runs the loaded tree once for group `group`; the status.
    int32_t Run(uint32_t group) {
        uint32_t context = group;
        return manager.tree->Execute(*manager.root, &context);
    }

    test::ServicesInBlock m_services;
    test::AlignedBlock m_heap{std::size_t{4} << 20};
    CAlgBehaviorManager& manager = GetBehaviorManager();
};

TEST_F(AlgBehaviorManagerTest, TheBattleTreeRunsTheGameLeavesAndTheResetUndoesTheStart) {
    const uint64_t before = GetAppHeap(3).GetUsedSize();
    ASSERT_TRUE(manager.Start(&GetAppHeap(3)));
    EXPECT_EQ(manager.loaded, 1);
    EXPECT_NE(manager.arena, nullptr);
    EXPECT_GE(GetAppHeap(3).GetUsedSize(), before + CAlgBehaviorManager::kArenaBytes);
    EXPECT_TRUE(jxgl::IsBehaviorTreeSystemReady());

    const std::vector<uint8_t> file = OneLeafFile(alg_leaf::kThinkAlgoBehavior, {42});
    ASSERT_TRUE(manager.LoadTree(file.data(), file.size()));
    ASSERT_NE(manager.root, nullptr);
    manager.resultCode = 0;
    EXPECT_EQ(Run(200), jxgl::bt_status::Success);
    EXPECT_EQ(manager.resultCode, 0) << "group 200 and above store nothing";
    EXPECT_EQ(Run(7), jxgl::bt_status::Success);
    EXPECT_EQ(manager.resultCode, 42);

    manager.Reset();
    EXPECT_EQ(manager.loaded, 0);
    EXPECT_EQ(manager.tree, nullptr);
    EXPECT_EQ(manager.arena, nullptr);
    EXPECT_FALSE(jxgl::IsBehaviorTreeSystemReady());
    EXPECT_EQ(GetAppHeap(3).GetUsedSize(), before) << "the block and the pools went back";
    manager.Reset();  // a second reset does nothing
    EXPECT_EQ(manager.loaded, 0);
}

TEST_F(AlgBehaviorManagerTest, LeavesAndFilesTheManagerRefuses) {
    ASSERT_TRUE(manager.Start(&GetAppHeap(3)));
    const uint32_t params[2] = {5, 6};
    struct Case {
        uint32_t hash;
        bool made;
    };
    for (const Case c : {Case{alg_leaf::kNextBehavior, true}, Case{alg_leaf::kError, true},
                         Case{alg_leaf::kRoundLottery, true}, Case{0x12345678u, false}}) {
        jxgl::CBehaviorTreeNode* node = manager.CreateLeafNode(c.hash, params, 2);
        EXPECT_EQ(node != nullptr, c.made) << std::hex << c.hash;
        manager.DestroyLeafNode(node);
        EXPECT_EQ(node, nullptr);
    }
    const std::vector<uint8_t> garbage(64, 0xEE);
    EXPECT_FALSE(manager.LoadTree(garbage.data(), garbage.size()));
    EXPECT_EQ(manager.tree, nullptr) << "a refused file leaves no tree";
    EXPECT_EQ(manager.loaded, 1) << "but the manager stays started";
    EXPECT_FALSE(manager.LoadTree(nullptr, 0));
}

} // namespace alg_behavior_manager_test
