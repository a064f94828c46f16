// Tests of the decorator node kinds and condition expressions: every example as a row of one
// table, run with the parallel flag off and on; the expression's short cuts through the
// conditions it asks.

#include "engine/ai/bt/tree/behavior_tree_decorators.h"

#include "tests/engine/ai/bt/bt_test_fixture.h"

#include <gtest/gtest.h>

namespace behavior_tree_decorators_test {

using namespace jxgl::bt_kind;
using bt_test::AddLeaf;
using bt_test::Row;
using tools::BtCondition;
using Tree = tools::BehaviorTreeWriter;

constexpr uint32_t S = 1;
constexpr uint32_t F = 2;
constexpr uint32_t R = 3;

/// A decorator of `kind` under the root over one leaf (id 1) answering `script`.
auto Over(uint32_t kind, std::vector<uint32_t> params, std::vector<uint32_t> script) {
    return [=](Tree& tree) { AddLeaf(tree, tree.Node(kind, 0, params), 1, script); };
}

/// A condition decorator in `mode` over a succeeding leaf.
auto Condition(bool negate, bool requireAll, uint8_t mode, std::vector<BtCondition> records,
               std::vector<uint32_t> script = {S}) {
    return Over(kConditionDecorator, tools::ConditionParams(negate, requireAll, mode, records), script);
}

const BtCondition kC1{2, 0, 1};
const BtCondition kC2{2, 0, 2};
const BtCondition kC3{2, 0, 3};
const BtCondition kC4{2, 0, 4};

const Row kRows[] = {
    {"loop repeat, limit 3, over success", Over(kLoopDecorator, {3, 0}, {S}), {R, R, S}, "E1 R1 X1 E1 R1 X1 E1 R1 X1"},
    {"loop repeat, limit 3, over failure", Over(kLoopDecorator, {3, 0}, {F}), {R, R, F}},
    {"loop until success, limit 3", Over(kLoopDecorator, {3, 1}, {F, F, S}), {R, R, S}},
    {"loop until success gives up at the limit", Over(kLoopDecorator, {3, 1}, {F}), {R, R, F}},
    {"loop until failure stops at a failure", Over(kLoopDecorator, {5, 2}, {S, F}), {R, F}},
    {"loop with limit 0 runs its child once", Over(kLoopDecorator, {0, 0}, {S}), {S}, "E1 R1 X1"},
    {"loop keeps a running child", Over(kLoopDecorator, {1, 0}, {R, S}), {R, S}, "E1 R1 R1 X1"},
    {"require-all with a false group member is false", Condition(false, true, 0, {kC1, {0, 0, 0, 2}, kC2, kC3}), {F}, "",
     {}, {{1, 1}, {2, 1}}},
    {"any-of short cut leaves members out", Condition(false, false, 0, {kC1, {1, 0, 0, 3}, kC2, kC3, kC4}), {S},
     "E1 R1 X1", {}, {{3, 1}}},
    {"no records with require-all is true", Condition(false, true, 0, {}), {S}, "E1 R1 X1"},
    {"no records without require-all is false", Condition(false, false, 0, {}), {F}, ""},
    {"negate-result inverts", Condition(true, true, 0, {kC1}), {S}, "E1 R1 X1"},
    {"a negated condition answered 0 is true", Condition(false, true, 0, {{2, 1, 9}}), {S}, "E1 R1 X1"},
    {"an unknown record type is false whatever the flags", Condition(true, false, 0, {{5, 0, 1}}), {F}, "",
     {}, {{1, 1}}},
    {"gate resumes a running child without asking again", Condition(false, true, 0, {kC1}, {R, F}), {R, F},
     "E1 R1 R1 X1", {}, {{1, 1}}},
    {"repeat while true runs the child while the expression holds", Condition(false, true, 1, {kC1}, {S}), {R, R, S},
     "E1 R1 X1 E1 R1 X1", {}, {{1, 1}},
     [](int call) {
         if (call == 2) bt_test::Scripted().conditions[1] = 0;
     }},
    {"repeat until true ends when the expression holds", Condition(false, true, 2, {kC1}, {F}), {R, S}, "E1 R1 X1", {},
     {}, [](int call) {
         if (call == 1) bt_test::Scripted().conditions[1] = 1;
     }},
    {"reverse swaps success", Over(kReverseDecorator, {}, {S}), {F}},
    {"reverse swaps failure", Over(kReverseDecorator, {}, {F}), {S}},
    {"reverse keeps running", Over(kReverseDecorator, {}, {R, S}), {R, F}, "E1 R1 R1 X1"},
    {"interval runs again only after the interval", Over(kIntervalDecorator, {tools::FloatBits(1.5f)}, {S}),
     {S, F, S}, "E1 R1 X1 E1 R1 X1", {}, {}, [](int call) { bt_test::Scripted().now = call; }},
    {"interval exactly elapsed is not yet over", Over(kIntervalDecorator, {tools::FloatBits(2.0f)}, {S}),
     {S, F, F, S}, "E1 R1 X1 E1 R1 X1", {}, {}, [](int call) { bt_test::Scripted().now = call; }},
};

class DecoratorRows : public ::testing::TestWithParam<bool> {};

TEST_P(DecoratorRows, AnswerTheirExamples) {
    for (const Row& row : kRows) bt_test::RunRow(row, GetParam());
}

INSTANTIATE_TEST_SUITE_P(ParallelFlag, DecoratorRows, ::testing::Bool());

/// Evaluates a condition decorator's expression directly and answers the ids it asked.
std::vector<uint32_t> Asked(bool requireAll, std::vector<BtCondition> records, std::map<uint32_t, uint32_t> answers,
                            bool* result) {
    bt_test::System system(false);
    bt_test::Scripted().conditions = answers;
    bt_test::Manager manager;
    Tree tree(1);
    const int32_t root = tree.Root();
    AddLeaf(tree, tree.Node(kConditionDecorator, root, tools::ConditionParams(false, requireAll, 0, records)), 1, {S});
    CBehaviorTreeRootNode* loaded = manager.LoadSection(tree);
    EXPECT_NE(loaded, nullptr);
    if (loaded == nullptr) return {};
    CBehaviorTreeInstance* instance = CreateTreeInstance(loaded);
    const auto* gate = static_cast<const jxgl::CBehaviorTreeConditionDecoratorNode*>(loaded->GetNode(1));
    *result = gate->Evaluate(*instance, nullptr);
    DestroyTreeInstance(loaded, instance);
    manager.UnloadTree(loaded);
    return bt_test::Scripted().evaluated;
}

TEST(ConditionExpression, StopsAtTheFirstDecidingItemAndMember) {
    bool result = true;
    EXPECT_EQ(Asked(true, {kC1, {0, 0, 0, 2}, kC2, kC3}, {{1, 1}, {2, 1}}, &result), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_FALSE(result);
    EXPECT_EQ(Asked(false, {kC1, {1, 0, 0, 3}, kC2, kC3, kC4}, {{3, 1}}, &result), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_TRUE(result);
    EXPECT_EQ(Asked(true, {{1, 0, 0, 0}, kC1}, {{1, 1}}, &result), std::vector<uint32_t>{});  // empty any-of: false
    EXPECT_FALSE(result);
    EXPECT_EQ(Asked(true, {{0, 0, 0, 0}, kC1}, {{1, 1}}, &result), std::vector<uint32_t>{1});  // empty all-of: true
    EXPECT_TRUE(result);
    EXPECT_EQ(Asked(false, {{0, 0, 0, 1}, {1, 0, 7}}, {}, &result), std::vector<uint32_t>{7});  // members are singles
    EXPECT_FALSE(result);
}

TEST(ConditionExpression, RecordsKeepTheirParameters) {
    bt_test::System system(false);
    jxgl::CBehaviorTreeConditionDecoratorNode* node = new jxgl::CBehaviorTreeConditionDecoratorNode;
    ASSERT_NE(node, nullptr);
    const std::vector<uint32_t> words = tools::ConditionParams(false, true, 0, {{2, 1, 77, 0, {5, 6}}, kC1});
    ASSERT_TRUE(node->ParseConditions(words.data() + 3, int32_t(words.size()) - 3));
    ASSERT_EQ(node->GetRecordCount(), 2);
    const jxgl::CBehaviorTreeConditionRecord* first = node->GetRecord(0);
    EXPECT_EQ(first->conditionId, 77u);
    EXPECT_EQ(first->negate, 1);
    ASSERT_EQ(first->parameterCount, 2);
    EXPECT_EQ(first->parameters[1], 6u);
    EXPECT_EQ(node->GetRecord(1)->parameterCount, 0);
    EXPECT_FALSE(node->ParseConditions(words.data() + 3, int32_t(words.size()) - 4));  // cut short
    EXPECT_EQ(node->GetRecordCount(), 0);
    delete node;
}

} // namespace behavior_tree_decorators_test
