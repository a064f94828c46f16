#pragma once
// The composite node kinds: nodes with children that decide which children run, in which
// order, and what their own status is. Each takes one step per Execute call (the sequential
// node with its run-through flag may take several) and follows the stepping protocol of
// behavior_tree_node.h. Random numbers come from BehaviorTreeRandom, taken as unsigned.
//
//   kind            chooses                                          answers
//   selector        the first executable child, then the next ones  the first Success
//   sequential      an order (child, priority, shuffled, weighted)   by its result mode
//   priority        the executable child of highest priority         the child's answer
//   probability     a child drawn by priority weights                the child's answer
//   parallel        every child on every call                        by its policy
//   one-selector    one passing child (priority, random, weights)    the child's answer
//   static link, dynamic link, joint: pass-through over child 0

#include "engine/ai/bt/tree/behavior_tree_int_array.h"
#include "engine/ai/bt/tree/behavior_tree_node.h"

#include <cstdint>

namespace jxgl {

class CBehaviorTreeConditionDecoratorNode;

/// Tries the executable children in order until one succeeds.
class CBehaviorTreeSelectorNode final : public CBehaviorTreeParentNode {
public:
    BehaviorTreeStateFactory GetStateFactory() const override { return &MakeBehaviorTreeState<CRunState>; }
    const char* GetTypeName() const override { return "CBehaviorTreeSelectorNode"; }
    void OnEnter(CBehaviorTreeInstance& instance, void* argument) override;
    void OnExit(CBehaviorTreeInstance& instance, void* argument) override;
    int32_t Execute(CBehaviorTreeInstance& instance, void* argument) override;
};

/// The sequential node's state: positions index the order, not the children.
class CSequenceState final : public CBehaviorTreeNodeState {
public:
    int32_t current = -1;
    int32_t next = -1;
    CBehaviorTreeIntArray order;  ///< child indices in the order of this run
    int32_t length = 0;

    uint32_t GetSize() const override { return sizeof(CSequenceState); }
    void Reset() override;
    void Release() override { order.Release(); }
    bool IsOrderedState() const override { return true; }
};

/// Runs its children in an order chosen at entry, with a result mode.
class CBehaviorTreeSequentialNode final : public CBehaviorTreeParentNode {
public:
    /// Order modes.
    enum : int32_t { kOrderChild = 0, kOrderPriority = 1, kOrderShuffle = 2, kOrderWeighted = 3 };
    /// Result modes.
    enum : int32_t { kFirstSuccess = 0, kAllSucceed = 1, kRunEvery = 2 };

    CBehaviorTreeIntArray weights;  ///< the weighted order's weights, one per child
    int32_t orderMode = kOrderChild;
    int32_t resultMode = kAllSucceed;
    int32_t runThrough = 0;  ///< nonzero: after an advance the next child runs in the same call

    BehaviorTreeStateFactory GetStateFactory() const override { return &MakeBehaviorTreeState<CSequenceState>; }
    const char* GetTypeName() const override { return "CBehaviorTreeSequentialNode"; }
    void OnEnter(CBehaviorTreeInstance& instance, void* argument) override;
    void OnExit(CBehaviorTreeInstance& instance, void* argument) override;
    int32_t Execute(CBehaviorTreeInstance& instance, void* argument) override;

private:
    void Shuffle(CSequenceState& state) const;
    void WeightedOrder(CSequenceState& state) const;
    int32_t NextExecutablePosition(const CSequenceState& state, int32_t after, void* argument) const;
};

/// Base of the kinds whose OnEnter chooses one child and whose answer is that child's: the
/// child is entered or resumed, exited when done; the state is reset when done only when
/// `resetWhenDone` is set (else by the node's OnExit).
class CBehaviorTreeChoiceNode : public CBehaviorTreeParentNode {
public:
    BehaviorTreeStateFactory GetStateFactory() const override { return &MakeBehaviorTreeState<CRunState>; }
    void OnExit(CBehaviorTreeInstance& instance, void* argument) override;
    int32_t Execute(CBehaviorTreeInstance& instance, void* argument) override;

protected:
    explicit CBehaviorTreeChoiceNode(bool resetWhenDone_) : resetWhenDone(resetWhenDone_) {}
    const bool resetWhenDone;
};

/// Runs the executable child of the highest priority (the first of equals; -1 and below never).
class CBehaviorTreePriorityNode final : public CBehaviorTreeChoiceNode {
public:
    CBehaviorTreePriorityNode() : CBehaviorTreeChoiceNode(false) {}
    const char* GetTypeName() const override { return "CBehaviorTreePriorityNode"; }
    void OnEnter(CBehaviorTreeInstance& instance, void* argument) override;
};

/// Runs one child drawn with the children's priorities as weights.
class CBehaviorTreeProbabilityNode final : public CBehaviorTreeChoiceNode {
public:
    CBehaviorTreeProbabilityNode() : CBehaviorTreeChoiceNode(false) {}
    const char* GetTypeName() const override { return "CBehaviorTreeProbabilityNode"; }
    void OnEnter(CBehaviorTreeInstance& instance, void* argument) override;
};

/// The parallel node's state: the last result of every child.
class CParallelState final : public CBehaviorTreeNodeState {
public:
    /// A child result: not executable when the node was entered.
    static constexpr int32_t kExcluded = 4;

    int32_t current = -1;
    int32_t next = -1;
    uint8_t firstStep = 1;
    CBehaviorTreeIntArray results;  ///< 0 not run yet, 4 excluded, else the last status
    CBehaviorTreeIntArray initial;  ///< the results as entered
    int32_t childCount = 0;

    uint32_t GetSize() const override { return sizeof(CParallelState); }
    void Reset() override;
    void Release() override;
};

/// Runs every child on every call and answers by its policy. Loaded only with the parallel flag on.
class CBehaviorTreeParallelNode final : public CBehaviorTreeParentNode {
public:
    /// Policies: 0 one success wins, 1 one failure loses, 2 all must succeed, 3 all must fail
    /// to fail.
    uint32_t policy = 0;

    BehaviorTreeStateFactory GetStateFactory() const override { return &MakeBehaviorTreeState<CParallelState>; }
    const char* GetTypeName() const override { return "CBehaviorTreeParallelNode"; }
    void OnEnter(CBehaviorTreeInstance& instance, void* argument) override;
    void OnExit(CBehaviorTreeInstance& instance, void* argument) override;
    int32_t Execute(CBehaviorTreeInstance& instance, void* argument) override;
};

/// Runs exactly one passing child per entry (executable, and for a condition decorator its
/// expression true), chosen by the choice mode.
class CBehaviorTreeOneSelectorNode final : public CBehaviorTreeParentNode {
public:
    /// Choice modes.
    enum : int32_t { kHighest = 0, kLowest = 1, kRandom = 2, kWeighted = 3 };
    /// Random draws before the random choice takes the first passing child instead.
    static constexpr int32_t kMaxDraws = 256;

    CBehaviorTreeIntArray weights;
    int32_t choiceMode = kHighest;

    BehaviorTreeStateFactory GetStateFactory() const override { return &MakeBehaviorTreeState<CRunState>; }
    const char* GetTypeName() const override { return "CBehaviorTreeOneSelectorNode"; }
    void OnEnter(CBehaviorTreeInstance& instance, void* argument) override;
    void OnExit(CBehaviorTreeInstance& instance, void* argument) override;
    int32_t Execute(CBehaviorTreeInstance& instance, void* argument) override;

private:
    bool CheckChild(int32_t index, CBehaviorTreeInstance& instance, void* argument);
    int32_t Choose(uint8_t* checked, CBehaviorTreeInstance& instance, void* argument);
};

/// A link state: the run state and the id of the linked tree.
class CLinkState final : public CBehaviorTreeNodeState {
public:
    int32_t current = -1;
    int32_t next = -1;
    uint32_t linkId = 0;

    uint32_t GetSize() const override { return sizeof(CLinkState); }
    void Reset() override { current = next = -1; }
    bool IsLinkState() const override { return true; }
};

/// Stands for another tree (its id is kept for the trace); passes child 0 through.
class CBehaviorTreeStaticLinkNode final : public CBehaviorTreeParentNode {
public:
    uint32_t linkId = 0;

    BehaviorTreeStateFactory GetStateFactory() const override { return &MakeBehaviorTreeState<CLinkState>; }
    const char* GetTypeName() const override { return "CBehaviorTreeStaticLinkNode"; }
    void OnEnter(CBehaviorTreeInstance& instance, void* argument) override;
    void OnExit(CBehaviorTreeInstance& instance, void* argument) override;
    int32_t Execute(CBehaviorTreeInstance& instance, void* argument) override;
};

/// Pass-through over child 0 (the dynamic link and the joint node behave alike).
class CBehaviorTreePassThroughNode : public CBehaviorTreeChoiceNode {
public:
    CBehaviorTreePassThroughNode() : CBehaviorTreeChoiceNode(true) {}
    void OnEnter(CBehaviorTreeInstance& instance, void* argument) override;
};

/// Pass-through over child 0, standing for a tree chosen at run time.
class CBehaviorTreeDynamicLinkNode final : public CBehaviorTreePassThroughNode {
public:
    const char* GetTypeName() const override { return "CBehaviorTreeDynamicLinkNode"; }
};

/// Pass-through over child 0, joining subtrees.
class CBehaviorTreeJointNode final : public CBehaviorTreePassThroughNode {
public:
    const char* GetTypeName() const override { return "CBehaviorTreeJointNode"; }
};

} // namespace jxgl
