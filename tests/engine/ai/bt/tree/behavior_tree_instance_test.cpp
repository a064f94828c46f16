// Tests of the node model and tree instances: entering, resuming and exiting through the root,
// the resume stack with the parallel flag off and its absence with the flag on, instances of
// another tree, blackboard copies, and the bound of the resume stack.

#include "engine/ai/bt/tree/behavior_tree_instance.h"

#include "engine/ai/bt/tree/behavior_tree_composites.h"
#include "tests/engine/ai/bt/bt_test_fixture.h"

#include <gtest/gtest.h>

namespace behavior_tree_instance_test {

using namespace jxgl;
using bt_test::AddLeaf;
using Tree = tools::BehaviorTreeWriter;

TEST(BehaviorTreeInstance, TheRootEntersALeafOnceResumesItAndExitsItWhenDone) {
    bt_test::System system(false);
    bt_test::Manager manager;
    Tree tree(1);
    AddLeaf(tree, tree.Root(), 4, {3, 3, 1});
    CBehaviorTreeRootNode* root = manager.LoadSection(tree);
    ASSERT_NE(root, nullptr);
    CBehaviorTreeInstance* instance = CreateTreeInstance(root);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(root->Execute(*instance, nullptr), bt_status::Running);
    EXPECT_EQ(instance->GetResumeDepth(), 1);
    EXPECT_EQ(root->Execute(*instance, nullptr), bt_status::Running);
    EXPECT_EQ(root->Execute(*instance, nullptr), bt_status::Success);
    EXPECT_EQ(bt_test::JoinedLog(), "E4 R4 R4 R4 X4");
    const CRunState* state = static_cast<const CRunState*>(instance->GetStateAt(0));
    EXPECT_EQ(state->current, -1);
    EXPECT_EQ(state->next, -1);
    EXPECT_EQ(instance->GetResumeDepth(), 0);
    root->Execute(*instance, nullptr);
    EXPECT_EQ(bt_test::Scripted().log[5], "E4");
    DestroyTreeInstance(root, instance);
    EXPECT_EQ(instance, nullptr);
    EXPECT_EQ(root->GetNode(-1), nullptr);
    EXPECT_EQ(root->GetNode(2), nullptr);
    EXPECT_EQ(root->GetNodeIndex(root->GetNode(1)), 1);
    EXPECT_EQ(root->GetNodeIndex(nullptr), -1);
    manager.UnloadTree(root);
}

TEST(BehaviorTreeInstance, AnInstanceOfAnotherTreeFailsAndChangesNoState) {
    bt_test::System system(false);
    bt_test::Manager manager;
    Tree first(1);
    AddLeaf(first, first.Root(), 1, {3});
    Tree second(2);
    AddLeaf(second, second.Root(), 2, {3});
    CBehaviorTreeRootNode* a = manager.LoadSection(first);
    CBehaviorTreeRootNode* b = manager.LoadSection(second);
    CBehaviorTreeInstance* ofB = CreateTreeInstance(b);
    EXPECT_EQ(a->Execute(*ofB, nullptr), bt_status::Failure);
    EXPECT_TRUE(bt_test::Scripted().log.empty());
    EXPECT_TRUE(static_cast<const CRunState*>(ofB->GetStateAt(0))->IsIdle());
    EXPECT_EQ(ofB->GetBlackboard(), nullptr);
    DestroyTreeInstance(b, ofB);
    manager.UnloadTree(a);
    manager.UnloadTree(b);
}

class RunningPath : public ::testing::TestWithParam<bool> {};

TEST_P(RunningPath, ResumesEveryNodeWithItsOwnState) {
    const bool parallel = GetParam();
    bt_test::System system(parallel);
    bt_test::Manager manager;
    Tree tree(9);
    const int32_t root = tree.Root();
    const int32_t selector = tree.Node(bt_kind::kSelector, root);
    const int32_t sequence = tree.Node(bt_kind::kSequential, selector, {0, 1, 0});
    AddLeaf(tree, sequence, 1, {3, 3, 1});
    AddLeaf(tree, sequence, 2, {1});
    CBehaviorTreeRootNode* loaded = manager.LoadSection(tree);
    ASSERT_NE(loaded, nullptr);
    CBehaviorTreeInstance* instance = CreateTreeInstance(loaded);
    const int32_t expected[] = {3, 3, 3, 1};
    for (int32_t status : expected) {
        EXPECT_EQ(loaded->Execute(*instance, nullptr), status);
        EXPECT_EQ(instance->GetResumeDepth(), status == 3 && !parallel ? 3 : 0);
    }
    EXPECT_EQ(bt_test::JoinedLog(), "E1 R1 R1 R1 X1 E2 R2 X2");
    DestroyTreeInstance(loaded, instance);
    manager.UnloadTree(loaded);
}

INSTANTIATE_TEST_SUITE_P(ParallelFlag, RunningPath, ::testing::Bool());

TEST(BehaviorTreeInstance, EveryInstanceCopiesTheTreesBlackboard) {
    bt_test::System system(false);
    bt_test::Manager manager;
    Tree tree(5);
    AddLeaf(tree, tree.Root(), 1, {1});
    tools::BehaviorTreeFileWriter file;
    file.Blackboard(tools::BlackboardSection({tools::BtInt(1, 10), tools::BtFloat(2, 0.5f), tools::BtInt(3, 30)}));
    file.Tree(tree.SectionBody());
    CBehaviorTreeRootNode* root = manager.LoadBytes(file.Bytes(), 0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->blackboard.GetCount(), 3);
    CBehaviorTreeInstance* one = CreateTreeInstance(root);
    CBehaviorTreeInstance* two = CreateTreeInstance(root);
    ASSERT_NE(one->GetBlackboard(), nullptr);
    EXPECT_NE(one->GetBlackboard(), two->GetBlackboard());
    EXPECT_TRUE(one->GetBlackboard()->SetInt(1, 11));
    EXPECT_EQ(two->GetBlackboard()->Find(1)->AsInt(), 10);
    EXPECT_EQ(root->blackboard.Find(1)->AsInt(), 10);
    EXPECT_EQ(one->GetBlackboard()->GetLock(), root->blackboard.GetLock());
    DestroyTreeInstance(root, one);
    DestroyTreeInstance(root, two);
    manager.UnloadTree(root);
}

TEST(BehaviorTreeInstance, TheResumeStackHoldsAtMost64States) {
    bt_test::System system(false);
    // A hand-made chain of 70 joints over a running leaf: deeper than any loaded tree may be.
    std::vector<CBehaviorTreeNode*> nodes;
    CBehaviorTreeRootNode* root = new CBehaviorTreeRootNode;
    nodes.push_back(root);
    CBehaviorTreeParentNode* parent = root;
    for (int i = 0; i < 70; ++i) {
        CBehaviorTreeJointNode* joint = new CBehaviorTreeJointNode;
        ASSERT_EQ(parent->AllocChildren(1), 1);
        parent->AddChild(joint);
        nodes.push_back(joint);
        parent = joint;
    }
    bt_test::ScriptedLeaf* leaf = new bt_test::ScriptedLeaf;
    leaf->params = bt_test::Leaf({3});
    ASSERT_EQ(parent->AllocChildren(1), 1);
    EXPECT_EQ(parent->AddChild(leaf), 1);
    EXPECT_EQ(parent->AddChild(leaf), -2);  // full
    nodes.push_back(leaf);
    CBehaviorTreeNode** table = static_cast<CBehaviorTreeNode**>(BehaviorTreeAllocator().Allocate(
        sizeof(CBehaviorTreeNode*) * nodes.size(), kBehaviorTreeAllocTag));
    std::copy(nodes.begin(), nodes.end(), table);
    ASSERT_TRUE(root->SetNodeTable(table, int32_t(nodes.size())));
    CBehaviorTreeInstance* instance = CreateTreeInstance(root);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(root->Execute(*instance, nullptr), bt_status::Running);
    EXPECT_EQ(instance->GetResumeDepth(), CBehaviorTreeInstance::kResumeStackSize);
    EXPECT_EQ(root->Execute(*instance, nullptr), bt_status::Running);
    DestroyTreeInstance(root, instance);
    for (size_t i = 1; i < nodes.size(); ++i) delete nodes[i];
    delete root;
}

} // namespace behavior_tree_instance_test
