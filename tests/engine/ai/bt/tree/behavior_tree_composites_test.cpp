// Tests of the composite node kinds: every example as a row of one table, each run with the
// parallel flag off (resume stack) and on (no resume stack) with the same results.

#include "engine/ai/bt/tree/behavior_tree_composites.h"

#include "tests/engine/ai/bt/bt_test_fixture.h"

#include <gtest/gtest.h>

namespace behavior_tree_composites_test {

using namespace jxgl::bt_kind;
using bt_test::AddLeaf;
using bt_test::Row;
using Tree = tools::BehaviorTreeWriter;

constexpr uint32_t S = 1;
constexpr uint32_t F = 2;
constexpr uint32_t R = 3;

/// A composite of `kind` under the root with leaves 0..n-1 answering `scripts`; priorities as given.
auto Over(uint32_t kind, std::vector<uint32_t> params, std::vector<std::vector<uint32_t>> scripts,
          std::vector<int32_t> priorities = {}, std::vector<uint32_t> executable = {},
          std::optional<std::vector<uint32_t>> second = std::nullopt) {
    return [=](Tree& tree) {
        const int32_t node = tree.Node(kind, 0, params, second);
        for (size_t i = 0; i < scripts.size(); ++i) {
            AddLeaf(tree, node, uint32_t(i), scripts[i], i < executable.size() ? executable[i] : 1,
                    i < priorities.size() ? priorities[i] : 0);
        }
    };
}

const Row kRows[] = {
    {"selector skips the unexecutable child, goes on after a failure",
     Over(kSelector, {}, {{S}, {F}, {S}}, {}, {0, 1, 1}), {R, S}, "E1 R1 X1 E2 R2 X2"},
    {"selector whose last child fails fails", Over(kSelector, {}, {{F}, {F}}), {R, F}},
    {"selector with no executable child fails at once", Over(kSelector, {}, {{S}}, {}, {0}), {F}, ""},
    {"sequential all-succeed takes a call per child", Over(kSequential, {0, 1, 0}, {{S}, {S}, {S}}), {R, R, S}},
    {"sequential all-succeed with run-through ends in one call", Over(kSequential, {0, 1, 1}, {{S}, {S}, {S}}), {S},
     "E0 R0 X0 E1 R1 X1 E2 R2 X2"},
    {"sequential all-succeed stops at a failure", Over(kSequential, {0, 1, 1}, {{S}, {F}, {S}}), {F}, "E0 R0 X0 E1 R1 X1"},
    {"sequential first-success is a selector over its order", Over(kSequential, {0, 0, 1}, {{F}, {S}, {S}}), {S},
     "E0 R0 X0 E1 R1 X1"},
    {"sequential run-every succeeds when every child fails", Over(kSequential, {0, 2, 1}, {{F}, {F}}), {S}},
    {"sequential keeps a running child", Over(kSequential, {0, 1, 1}, {{R, S}, {S}}), {R, S}, "E0 R0 R0 X0 E1 R1 X1"},
    {"sequential priority order is stable", Over(kSequential, {1, 2, 1}, {{S}, {S}, {S}}, {5, 7, 5}), {S},
     "E1 R1 X1 E0 R0 X0 E2 R2 X2"},
    {"sequential weighted order puts zero weights last",
     Over(kSequential, {3, 2, 1}, {{S}, {S}, {S}, {S}}, {}, {}, std::vector<uint32_t>{0, 3, 0, 1}), {S},
     "E1 R1 X1 E3 R3 X3 E2 R2 X2 E0 R0 X0", {0, 0, 0}},
    {"sequential weighted order shuffles the zero weights",
     Over(kSequential, {3, 2, 1}, {{S}, {S}, {S}, {S}}, {}, {}, std::vector<uint32_t>{0, 3, 0, 1}), {S},
     "E3 R3 X3 E1 R1 X1 E0 R0 X0 E2 R2 X2", {3, 0, 1}},
    {"sequential weighted order without a weight per child shuffles",
     Over(kSequential, {3, 2, 1}, {{S}, {S}, {S}}, {}, {}, std::vector<uint32_t>{1, 2}), {S},
     "E1 R1 X1 E2 R2 X2 E0 R0 X0", {0, 0}},
    {"sequential shuffled order", Over(kSequential, {2, 2, 1}, {{S}, {S}, {S}}), {S}, "E1 R1 X1 E2 R2 X2 E0 R0 X0",
     {0, 0}},
    {"priority never chooses priority -1", Over(kPriority, {}, {{S}, {S}}, {-1, -1}), {F}, ""},
    {"priority runs the first of the highest", Over(kPriority, {}, {{S}, {F}, {S}}, {3, 9, 9}), {F}, "E1 R1 X1"},
    {"probability [1, 1] draw 1 picks child 0", Over(kProbability, {}, {{S}, {F}}, {1, 1}), {S}, "E0 R0 X0", {1}},
    {"probability [2, 3] draw 2 picks child 0", Over(kProbability, {}, {{S}, {F}}, {2, 3}), {S}, "E0 R0 X0", {2}},
    {"probability [2, 3] draw 3 picks child 1", Over(kProbability, {}, {{S}, {F}}, {2, 3}), {F}, "E1 R1 X1", {3}},
    {"probability with all priorities 0 runs child 0", Over(kProbability, {}, {{R, F}, {S}}), {R, F}, "E0 R0 R0 X0"},
    {"parallel one-success-wins leaves the running child", Over(kParallel, {0}, {{R}, {S}}), {S}, "E0 R0 E1 R1 X1",
     {}, {}, {}, true},
    {"parallel all-succeed waits for a never executable child", Over(kParallel, {2}, {{S}, {S}}, {}, {1, 0}), {R, R},
     "E0 R0 X0", {}, {}, {}, true},
    {"parallel all-succeed fails when the children end mixed", Over(kParallel, {2}, {{S}, {R, F}}), {R, F}, "-", {}, {},
     {}, true},
    {"parallel one-failure-loses", Over(kParallel, {1}, {{R, S}, {R, F}}), {R, F}, "E0 R0 E1 R1 R0 X0 R1 X1", {}, {},
     {}, true},
    {"parallel all-fail fails only when every child failed", Over(kParallel, {3}, {{F}, {R, S}}), {R, S}, "-", {}, {},
     {}, true},
    {"one-selector lowest priority takes the first of equals", Over(kOneSelector, {1}, {{S}, {F}, {S}}, {4, 2, 2}),
     {F}, "E1 R1 X1"},
    {"one-selector highest priority", Over(kOneSelector, {0}, {{S}, {F}, {S}}, {4, 9, 9}), {F}, "E1 R1 X1"},
    {"one-selector random mode stops drawing and takes the first passing child",
     Over(kOneSelector, {2}, {{S}, {F}, {S}}, {}, {0, 1, 1}), {F}, "E1 R1 X1"},
    {"one-selector random mode draws a passing child", Over(kOneSelector, {2}, {{S}, {F}, {S}}), {S}, "E2 R2 X2", {5}},
    {"one-selector weights from the second list", Over(kOneSelector, {3}, {{S}, {F}}, {}, {}, std::vector<uint32_t>{0, 5}),
     {F}, "E1 R1 X1", {3}},
    {"one-selector fails when no child passes", Over(kOneSelector, {0}, {{S}}, {}, {0}), {F}, ""},
    {"static link answers its first child", Over(kStaticLink, {0x77}, {{R, F}}), {R, F}, "E0 R0 R0 X0"},
    {"dynamic link answers its first child", Over(kDynamicLink, {}, {{R, S}}), {R, S}, "E0 R0 R0 X0"},
    {"joint answers its first child", Over(kJoint, {}, {{F}}), {F}, "E0 R0 X0"},
    {"a composite without children fails", [](Tree& tree) { tree.Node(kSelector, 0); }, {F}},
};

class CompositeRows : public ::testing::TestWithParam<bool> {};

TEST_P(CompositeRows, AnswerTheirExamples) {
    for (const Row& row : kRows) bt_test::RunRow(row, GetParam());
}

INSTANTIATE_TEST_SUITE_P(ParallelFlag, CompositeRows, ::testing::Bool());

TEST(OneSelector, EvaluatesAConditionChildOnceAndSkipsItWhenFalse) {
    for (const uint32_t holds : {0u, 1u}) {
        bt_test::System system(false);
        bt_test::Scripted().conditions[4] = holds;
        bt_test::Manager manager;
        Tree tree(3);
        const int32_t root = tree.Root();
        const int32_t one = tree.Node(kOneSelector, root, {0});
        const int32_t gate = tree.Node(kConditionDecorator, one, tools::ConditionParams(false, true, 0, {{2, 0, 4}}));
        AddLeaf(tree, gate, 1, {S}, 1, 5);
        AddLeaf(tree, one, 2, {F}, 1, 1);
        CBehaviorTreeRootNode* loaded = manager.LoadSection(tree);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(bt_test::Run(loaded, 1), std::vector<int32_t>{holds ? int32_t(S) : int32_t(F)});
        EXPECT_EQ(bt_test::JoinedLog(), holds ? "E1 R1 X1" : "E2 R2 X2");
        EXPECT_EQ(bt_test::Scripted().evaluated.size(), 1u);
        manager.UnloadTree(loaded);
    }
}

} // namespace behavior_tree_composites_test
