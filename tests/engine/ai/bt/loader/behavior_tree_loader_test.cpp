// Tests of the tree-file loader and the manager's registry: building nodes from records,
// sharing a tree id between loads, the parallel flag, and the refusal of every malformed
// file with the registry left as it was.

#include "engine/ai/bt/loader/behavior_tree_manager.h"

#include "engine/ai/bt/tree/behavior_tree_composites.h"
#include "engine/ai/bt/tree/behavior_tree_decorators.h"
#include "tests/engine/ai/bt/bt_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace behavior_tree_loader_test {

using namespace jxgl;
using bt_test::AddLeaf;
using Tree = tools::BehaviorTreeWriter;

TEST(BehaviorTreeLoader, BuildsChildrenInRecordOrder) {
    bt_test::System system(false);
    bt_test::Manager manager;
    Tree tree(0x20);
    tree.Root();
    tree.Node(bt_kind::kSelector, 0);
    AddLeaf(tree, 0, 2, {1});
    AddLeaf(tree, 1, 3, {1});
    tree[1].nodeId = 11;
    CBehaviorTreeRootNode* root = manager.LoadSection(tree);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->treeId, 0x20u);
    EXPECT_EQ(root->GetNodeCount(), 4);
    ASSERT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(root->GetChild(0), root->GetNode(1));
    EXPECT_EQ(root->GetChild(1), root->GetNode(2));
    const auto* selector = static_cast<const CBehaviorTreeParentNode*>(root->GetNode(1));
    ASSERT_EQ(selector->GetChildCount(), 1);
    EXPECT_EQ(selector->GetChild(0), root->GetNode(3));
    EXPECT_EQ(selector->kindCode, bt_kind::kSelector);
    EXPECT_EQ(selector->nodeId, 11u);
    EXPECT_STREQ(selector->GetTypeName(), "CBehaviorTreeSelectorNode");
    EXPECT_EQ(root->nodeId, 0xFFFFFFFFu);
    EXPECT_TRUE(root->GetNode(2)->IsFactoryNode());
    EXPECT_FALSE(selector->IsFactoryNode());
    EXPECT_EQ(root->GetNode(2)->kindCode, bt_test::kLeafKind);
    manager.UnloadTree(root);
    EXPECT_EQ(manager.liveLeaves, 0);
}

TEST(BehaviorTreeLoader, KeepsTheFirst128ParametersAndReadsOnAfterTheRest) {
    bt_test::System system(false);
    bt_test::Manager manager;
    Tree tree(1);
    const int32_t root = tree.Root();
    std::vector<uint32_t> many = bt_test::Leaf({1});
    many.resize(130, 1);
    many[127] = 2;
    many[129] = 3;  // skipped
    tree.Leaf(bt_test::kLeafKind, root, many);
    tools::BtRecord named;
    named.leaf = true;
    named.kind = bt_test::kLeafKind;
    named.parent = root;
    named.name = "Guard";
    named.second = std::vector<uint32_t>(140, 4);
    tree.Add(named);
    CBehaviorTreeRootNode* loaded = manager.LoadSection(tree);
    ASSERT_NE(loaded, nullptr);
    const auto* leaf = static_cast<const bt_test::ScriptedLeaf*>(loaded->GetNode(1));
    ASSERT_EQ(leaf->params.size(), 128u);
    EXPECT_EQ(leaf->params[127], 2u);
    EXPECT_EQ(manager.lastName, "Guard");
    EXPECT_EQ(loaded->GetNodeCount(), 3);
    manager.UnloadTree(loaded);
}

TEST(BehaviorTreeLoader, AFullParentLeavesTheSurplusChildOutAndNoArrayOutgrowsTheTree) {
    bt_test::System system(false);
    bt_test::Manager manager;
    Tree tree(1);
    const int32_t root = tree.Root();
    const int32_t selector = tree.Node(bt_kind::kSelector, root);
    tree[selector].childCount = 1;
    AddLeaf(tree, selector, 1, {2});
    AddLeaf(tree, selector, 2, {1});
    tree[root].childCount = 1 << 30;  // claims far more children than the tree has records
    CBehaviorTreeRootNode* loaded = manager.LoadSection(tree);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetChildCapacity(), 1);  // one record names the root as its parent
    EXPECT_EQ(static_cast<const CBehaviorTreeParentNode*>(loaded->GetNode(1))->GetChildCount(), 1);
    EXPECT_EQ(bt_test::Run(loaded, 1), std::vector<int32_t>{bt_status::Failure});
    manager.UnloadTree(loaded);
    EXPECT_EQ(manager.liveLeaves, 0);
}

TEST(BehaviorTreeLoader, AClaimedNodeCountPastTheRecordsAllocatesOnlyForTheRecordsRead) {
    bt_test::System system(false);
    bt_test::Manager manager;
    const uint64_t before = system.heap.largest;
    struct Case {
        const char* name;
        int32_t count;
    };
    for (const Case& c : {Case{"40,000,000 nodes, one record", 40000000}, Case{"past the ceiling", 0x7FFFFFFF}}) {
        Tree tree(0x30);
        tree.Root();
        EXPECT_EQ(manager.LoadBytes(tree.SectionBody(c.count), 1), nullptr) << c.name;
        EXPECT_EQ(manager.GetEntryCount(), 0) << c.name;
        EXPECT_LE(system.heap.largest, std::max<uint64_t>(before, 64 * 1024)) << c.name;
    }
    // A tree of many records still grows its work array past the first allocation.
    Tree wide(0x31);
    const int32_t root = wide.Root();
    for (uint32_t i = 0; i < 300; ++i) AddLeaf(wide, root, i + 1, {1});
    CBehaviorTreeRootNode* loaded = manager.LoadSection(wide);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetChildCount(), 300);
    EXPECT_EQ(loaded->GetNode(300)->nodeId, 300u);
    manager.UnloadTree(loaded);
}

TEST(BehaviorTreeLoader, SharesATreeIdUntilTheLastUnload) {
    bt_test::System system(false);
    bt_test::Manager manager;
    Tree tree(0x33);
    AddLeaf(tree, tree.Root(), 1, {1});
    CBehaviorTreeRootNode* first = manager.LoadSection(tree);
    tools::BehaviorTreeFileWriter file;
    file.Tree(tree.SectionBody());
    CBehaviorTreeRootNode* second = manager.LoadBytes(file.Bytes(), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    ASSERT_EQ(manager.GetEntryCount(), 1);
    EXPECT_EQ(manager.FindEntry(0x33)->GetRootCount(), 2);
    EXPECT_EQ(manager.liveLeaves, 1);
    manager.UnloadTree(first);
    EXPECT_EQ(bt_test::Run(first, 1), std::vector<int32_t>{bt_status::Success});
    EXPECT_EQ(manager.GetEntryCount(), 1);
    manager.UnloadTree(second);
    EXPECT_EQ(manager.GetEntryCount(), 0);
    EXPECT_EQ(manager.liveLeaves, 0);
}

TEST(BehaviorTreeLoader, AFileOfSeveralTreesHoldsOnlyItsAnswer) {
    // A file naming one tree id twice once kept two references and answered one, so the
    // tree outlived the answer's unload; an earlier tree of another id stayed with no owner.
    struct Case {
        const char* name;
        std::vector<uint32_t> ids;
    };
    const Case cases[] = {{"one id twice", {0x10, 0x10}}, {"another id first", {0x20, 0x10}},
                          {"the answer's id first and last", {0x10, 0x20, 0x10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bt_test::System system(false);
        bt_test::Manager manager;
        tools::BehaviorTreeFileWriter file;
        for (uint32_t id : c.ids) {
            Tree tree(id);
            AddLeaf(tree, tree.Root(), 1, {1});
            file.Tree(tree.SectionBody());
        }
        CBehaviorTreeRootNode* root = manager.LoadBytes(file.Bytes(), 0);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->treeId, 0x10u) << "the last tree answers";
        ASSERT_EQ(manager.GetEntryCount(), 1);
        EXPECT_EQ(manager.FindEntry(0x10)->GetRootCount(), 1);
        EXPECT_EQ(bt_test::Run(root, 1), std::vector<int32_t>{bt_status::Success});
        manager.UnloadTree(root);
        EXPECT_EQ(manager.GetEntryCount(), 0);
        EXPECT_EQ(manager.liveLeaves, 0);
    }
}

TEST(BehaviorTreeLoader, TakesAParallelNodeOnlyWithTheParallelFlag) {
    for (const bool parallel : {false, true}) {
        bt_test::System system(parallel);
        bt_test::Manager manager;
        Tree tree(1);
        AddLeaf(tree, tree.Node(bt_kind::kParallel, tree.Root(), {0}), 1, {1});
        CBehaviorTreeRootNode* root = manager.LoadSection(tree);
        EXPECT_EQ(root != nullptr, parallel);
        manager.UnloadTree(root);
        EXPECT_EQ(manager.liveLeaves, 0);
        EXPECT_EQ(manager.GetEntryCount(), 0);
    }
}

TEST(BehaviorTreeLoader, KindsOtherThanFileAndSectionAndFilesWithoutATreeAnswerNull) {
    bt_test::System system(false);
    bt_test::Manager manager;
    Tree tree(1);
    AddLeaf(tree, tree.Root(), 1, {1});
    EXPECT_EQ(manager.LoadBytes(tree.SectionBody(), 2), nullptr);
    tools::BehaviorTreeFileWriter empty;
    EXPECT_EQ(manager.LoadBytes(empty.Bytes(), 0), nullptr);
    tools::BehaviorTreeFileWriter onlyBoard;
    onlyBoard.Blackboard(tools::BlackboardSection({tools::BtInt(1, 1)}));
    EXPECT_EQ(manager.LoadBytes(onlyBoard.Bytes(), 0), nullptr);
    EXPECT_EQ(manager.GetEntryCount(), 0);
}

TEST(BehaviorTreeLoader, SkipsTheHeadOfUnknownSections) {
    bt_test::System system(false);
    bt_test::Manager manager;
    Tree tree(1);
    AddLeaf(tree, tree.Root(), 1, {1});
    tools::BehaviorTreeFileWriter file;
    file.Section("ZZZZ", {});
    file.Tree(tree.SectionBody());
    CBehaviorTreeRootNode* root = manager.LoadBytes(file.Bytes(), 0);
    EXPECT_NE(root, nullptr);
    manager.UnloadTree(root);
}

/// A well-formed tree every malformed variant starts from: root, a sequential node, a loop, a
/// condition gate and leaves.
Tree GoodTree(uint32_t id = 0x40) {
    Tree tree(id);
    const int32_t root = tree.Root();
    const int32_t sequence = tree.Node(bt_kind::kSequential, root, {0, 1, 0});
    AddLeaf(tree, sequence, 1, {1});
    const int32_t loop = tree.Node(bt_kind::kLoopDecorator, sequence, {2, 0});
    AddLeaf(tree, loop, 2, {1});
    return tree;
}

struct Malformed {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
    int32_t kind = 0;
};

std::vector<uint8_t> AsFile(const Tree& tree) {
    tools::BehaviorTreeFileWriter file;
    file.Tree(tree.SectionBody());
    return file.Bytes();
}

std::vector<uint8_t> Edited(std::function<void(Tree&)> edit) {
    Tree tree = GoodTree();
    edit(tree);
    return AsFile(tree);
}

std::vector<uint8_t> Deep(int32_t levels) {
    Tree tree(0x40);
    int32_t parent = tree.Root();
    for (int32_t i = 1; i < levels; ++i) parent = tree.Node(bt_kind::kJoint, parent);
    return AsFile(tree);
}

std::vector<uint8_t> WithConditions(std::vector<uint32_t> words) {
    Tree tree = GoodTree();
    tree.Node(bt_kind::kConditionDecorator, 1, words);
    return AsFile(tree);
}

const Malformed kMalformed[] = {
    {"wrong file tag", [] { tools::BehaviorTreeFileWriter f; f.SetMagic("TB2G"); f.Tree(GoodTree().SectionBody()); return f.Bytes(); }},
    {"wrong size tag", [] { tools::BehaviorTreeFileWriter f; f.SetSizeInfo("IZSH", "0000"); f.Tree(GoodTree().SectionBody()); return f.Bytes(); }},
    {"size version below 0000", [] { tools::BehaviorTreeFileWriter f; f.SetSizeInfo("IZSG", "/000"); f.Tree(GoodTree().SectionBody()); return f.Bytes(); }},
    {"more sections than the file holds", [] { tools::BehaviorTreeFileWriter f; f.Tree(GoodTree().SectionBody()); f.SetSectionCount(3); return f.Bytes(); }},
    {"wrong tree magic", [] { return GoodTree().SectionBody(std::nullopt, "JXBS"); }, 1},
    {"node count 0", [] { return GoodTree().SectionBody(0); }, 1},
    {"node count past the records", [] { return GoodTree().SectionBody(6); }, 1},
    {"second blackboard section", [] {
         tools::BehaviorTreeFileWriter f;
         f.Blackboard(tools::BlackboardSection({tools::BtInt(1, 1)}));
         f.Blackboard(tools::BlackboardSection({tools::BtInt(2, 2)}));
         f.Tree(GoodTree().SectionBody());
         return f.Bytes();
     }},
    {"a later tree section fails after one loaded", [] {
         tools::BehaviorTreeFileWriter f;
         f.Tree(GoodTree(0x41).SectionBody());
         f.Tree(GoodTree().SectionBody(std::nullopt, "JXBS"));
         return f.Bytes();
     }},
    {"name longer than 255", [] { return Edited([](Tree& t) { t[2].name = std::string(256, 'a'); }); }},
    {"name length past the file", [] { return Edited([](Tree& t) { t[4].name = "n"; t[4].nameLengthField = 200; }); }},
    {"unknown engine kind", [] { return Edited([](Tree& t) { t[1].kind = 0x12345678; }); }},
    {"leaf factory refuses", [] { return Edited([](Tree& t) { t[2].kind = 99; }); }},
    {"record 0 not the root", [] { return Edited([](Tree& t) { t[0].kind = bt_kind::kSelector; }); }},
    {"record 0 a leaf", [] { return Edited([](Tree& t) { t[0].leaf = true; }); }},
    {"a root kind past record 0", [] { return Edited([](Tree& t) { t[3].kind = bt_kind::kRoot; }); }},
    {"record 0 with a parent", [] { return Edited([](Tree& t) { t[0].parent = 1; }); }},
    {"parent out of range", [] { return Edited([](Tree& t) { t[2].parent = 5; }); }},
    {"parent below -1", [] { return Edited([](Tree& t) { t[2].parent = -2; }); }},
    {"a record its own parent", [] { return Edited([](Tree& t) { t[3].parent = 3; }); }},
    {"a parent chain that never reaches record 0", [] { return Edited([](Tree& t) { t[1].parent = 3; }); }},
    {"a record without a parent", [] { return Edited([](Tree& t) { t[4].parent = -1; }); }},
    {"negative child count", [] { return Edited([](Tree& t) { t[1].childCount = -1; }); }},
    {"negative parameter count", [] { return Edited([](Tree& t) { t[2].paramCountField = -4; }); }},
    {"parameter count past the file", [] { return Edited([](Tree& t) { t[4].paramCountField = 1 << 30; }); }},
    {"negative second count", [] { return Edited([](Tree& t) { t[1].second = std::vector<uint32_t>{1}; t[1].secondCountField = -1; }); }},
    {"unknown order mode", [] { return Edited([](Tree& t) { t[1].params = {4, 1, 0}; }); }},
    {"unknown result mode", [] { return Edited([](Tree& t) { t[1].params = {0, 3, 0}; }); }},
    {"unknown loop mode", [] { return Edited([](Tree& t) { t[3].params = {2, 3}; }); }},
    {"unknown choice mode", [] { return Edited([](Tree& t) { t[1].kind = bt_kind::kOneSelector; t[1].params = {4}; }); }},
    {"unknown condition mode", [] { return WithConditions(tools::ConditionParams(false, true, 3, {{2, 0, 1}})); }},
    {"condition list past the parameters", [] {
         std::vector<uint32_t> words = tools::ConditionParams(false, true, 0, {{2, 0, 1, 0, {5, 6}}});
         words.pop_back();
         return WithConditions(words);
     }},
    {"condition list past 128 parameters", [] {
         std::vector<uint32_t> words = tools::ConditionParams(false, true, 0, {{2, 0, 1, 0, std::vector<uint32_t>(60)},
                                                                               {2, 0, 2, 0, std::vector<uint32_t>(60)}});
         return WithConditions(words);  // 3 + 1 + 65 + 65 = 134 words
     }},
    {"a condition record of 65 parameters", [] {
         return WithConditions(tools::ConditionParams(false, true, 0, {{2, 0, 1, 0, std::vector<uint32_t>(65)}}));
     }},
    {"a group past the last record", [] { return WithConditions(tools::ConditionParams(false, true, 0, {{0, 0, 0, 2}, {2, 0, 1}})); }},
    {"a negative group size", [] { return WithConditions(tools::ConditionParams(false, true, 0, {{1, 0, 0, -1}, {2, 0, 1}})); }},
    {"a tree deeper than the resume stack", [] { return Deep(65); }},
    {"cut short", [] { std::vector<uint8_t> b = AsFile(GoodTree()); b.resize(b.size() - 3); return b; }},
    {"cut short in the header", [] { std::vector<uint8_t> b = AsFile(GoodTree()); b.resize(40); return b; }},
};

TEST(BehaviorTreeLoader, RefusesEveryMalformedFileAndLeavesTheRegistryAsItWas) {
    bt_test::System system(false);
    bt_test::Manager manager;
    Tree kept(0x77);
    AddLeaf(kept, kept.Root(), 1, {1});
    CBehaviorTreeRootNode* keptRoot = manager.LoadSection(kept);
    ASSERT_NE(keptRoot, nullptr);
    for (const Malformed& m : kMalformed) {
        const std::vector<uint8_t> bytes = m.bytes();
        EXPECT_EQ(manager.LoadBytes(bytes, m.kind), nullptr) << m.name;
        EXPECT_EQ(manager.GetEntryCount(), 1) << m.name;
        EXPECT_EQ(manager.liveLeaves, 1) << m.name;
    }
    EXPECT_EQ(manager.FindEntry(0x77)->GetRootCount(), 1);
    manager.UnloadTree(keptRoot);
}

TEST(BehaviorTreeLoader, TheDeepestTreeTheResumeStackHoldsLoads) {
    bt_test::System system(false);
    bt_test::Manager manager;
    CBehaviorTreeRootNode* root = manager.LoadBytes(Deep(64), 0);
    EXPECT_NE(root, nullptr);
    manager.UnloadTree(root);
}

TEST(BehaviorTreeLoader, ATreeIdReloadedWithAnotherNodeCountIsRefused) {
    bt_test::System system(false);
    bt_test::Manager manager;
    CBehaviorTreeRootNode* root = manager.LoadBytes(AsFile(GoodTree()), 0);
    ASSERT_NE(root, nullptr);
    Tree bigger = GoodTree();
    AddLeaf(bigger, 1, 9, {1});
    EXPECT_EQ(manager.LoadBytes(AsFile(bigger), 0), nullptr);
    EXPECT_EQ(manager.FindEntry(0x40)->GetRootCount(), 1);
    EXPECT_EQ(manager.LoadBytes(AsFile(GoodTree()), 0), root);
    manager.UnloadTree(root);
    manager.UnloadTree(root);
    EXPECT_EQ(manager.GetEntryCount(), 0);
}

TEST(BehaviorTreeLoader, BuildsEachEngineKindWithItsParameters) {
    bt_test::System system(true);
    bt_test::Manager manager;
    Tree tree(1);
    const int32_t root = tree.Root();
    const int32_t joint = tree.Node(bt_kind::kJoint, root);
    const struct {
        uint32_t kind;
        std::vector<uint32_t> params;
    } kinds[] = {
        {bt_kind::kSelector, {}},
        {bt_kind::kSequential, {2, 0, 1}},
        {bt_kind::kPriority, {}},
        {bt_kind::kProbability, {}},
        {bt_kind::kParallel, {3}},
        {bt_kind::kOneSelector, {2}},
        {bt_kind::kStaticLink, {0x99}},
        {bt_kind::kDynamicLink, {}},
        {bt_kind::kJoint, {}},
        {bt_kind::kLoopDecorator, {4, 2}},
        {bt_kind::kConditionDecorator, tools::ConditionParams(true, false, 1, {{2, 0, 1}})},
        {bt_kind::kReverseDecorator, {}},
        {bt_kind::kIntervalDecorator, {tools::FloatBits(2.5f)}},
    };
    for (const auto& k : kinds) tree.Node(k.kind, joint, k.params);
    CBehaviorTreeRootNode* loaded = manager.LoadSection(tree);
    ASSERT_NE(loaded, nullptr);
    for (int32_t i = 0; i < loaded->GetNodeCount(); ++i) {
        const CBehaviorTreeNode* node = loaded->GetNode(i);
        const char* name = "";
        for (const bt_kind::SNodeKind& k : bt_kind::kAll) {
            if (k.code == node->kindCode) name = k.typeName;
        }
        EXPECT_STREQ(node->GetTypeName(), name) << i;
    }
    EXPECT_EQ(static_cast<const CBehaviorTreeSequentialNode*>(loaded->GetNode(3))->orderMode, 2);
    EXPECT_EQ(static_cast<const CBehaviorTreeSequentialNode*>(loaded->GetNode(3))->runThrough, 1);
    EXPECT_EQ(static_cast<const CBehaviorTreeParallelNode*>(loaded->GetNode(6))->policy, 3u);
    EXPECT_EQ(static_cast<const CBehaviorTreeOneSelectorNode*>(loaded->GetNode(7))->choiceMode, 2);
    EXPECT_EQ(static_cast<const CBehaviorTreeStaticLinkNode*>(loaded->GetNode(8))->linkId, 0x99u);
    EXPECT_EQ(static_cast<const CBehaviorTreeLoopDecoratorNode*>(loaded->GetNode(11))->limit, 4);
    const auto* condition = static_cast<const CBehaviorTreeConditionDecoratorNode*>(loaded->GetNode(12));
    EXPECT_EQ(condition->negateResult, 1);
    EXPECT_EQ(condition->requireAll, 0);
    EXPECT_EQ(condition->mode, 1);
    EXPECT_EQ(condition->GetRecordCount(), 1);
    EXPECT_EQ(static_cast<const CBehaviorIntervalDecoratorNode*>(loaded->GetNode(14))->interval, 2.5f);
    manager.UnloadTree(loaded);
}

} // namespace behavior_tree_loader_test
