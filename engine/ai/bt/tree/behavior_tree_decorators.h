#pragma once
// The decorator node kinds: one child (child 0) that they repeat, guard, invert or throttle,
// and the condition expression of the condition decorator, whose atoms the embedding
// program's condition function answers.
//
//   kind        does
//   loop        runs its child up to `limit` times per entry (repeat, until success, until failure)
//   condition   gate: runs the child only when the expression holds; modes 1 and 2 repeat it
//               while the expression is true / until it becomes true
//   reverse     swaps Success and Failure
//   interval    runs the child again only when more than `interval` seconds passed since it
//               last finished; Failure in between
//
// A condition expression is a list of records: single conditions (type 2) and groups (type 0
// all-of, type 1 any-of) followed by their members. With require-all set every top-level item
// must hold; else one is enough; the negate-result flag inverts the answer.

#include "engine/ai/bt/tree/behavior_tree_node.h"

#include <cstdint>

namespace jxgl {

/// The loop and reverse decorators' state.
class CLoopState final : public CBehaviorTreeNodeState {
public:
    int32_t current = -1;
    int32_t next = -1;
    int32_t runCount = 0;

    uint32_t GetSize() const override { return sizeof(CLoopState); }
    void Reset() override {
        current = next = -1;
        runCount = 0;
    }
};

/// Repeats its child: mode 0 until the limit, 1 until a success, 2 until a failure.
class CBehaviorTreeLoopDecoratorNode final : public CBehaviorTreeDecoratorNode {
public:
    enum : int32_t { kRepeat = 0, kUntilSuccess = 1, kUntilFailure = 2 };

    int32_t limit = 1;
    int32_t mode = kRepeat;

    BehaviorTreeStateFactory GetStateFactory() const override { return &MakeBehaviorTreeState<CLoopState>; }
    const char* GetTypeName() const override { return "CBehaviorTreeLoopDecoratorNode"; }
    void OnEnter(CBehaviorTreeInstance& instance, void* argument) override;
    void OnExit(CBehaviorTreeInstance& instance, void* argument) override;
    int32_t Execute(CBehaviorTreeInstance& instance, void* argument) override;
};

/// One record of a condition expression.
class CBehaviorTreeConditionRecord final : public CBehaviorTreeObject {
public:
    /// Record types.
    enum : uint8_t { kAllOf = 0, kAnyOf = 1, kSingle = 2 };
    /// Parameters a record may carry.
    static constexpr int32_t kMaxParameters = 64;

    uint8_t type = 255;
    uint8_t negate = 0;         ///< nonzero inverts this condition
    int8_t groupSize = 0;       ///< for a group: the records after it that belong to it
    int8_t parameterCount = 0;
    uint32_t conditionId = 0xFFFFFFFF;
    uint32_t* parameters = nullptr;  ///< from the node allocator

    ~CBehaviorTreeConditionRecord() override;
};

/// The condition decorator's state.
class CConditionState final : public CBehaviorTreeNodeState {
public:
    int32_t current = -1;
    int32_t next = -1;
    int32_t lastResult = 0;  ///< the child's last status

    uint32_t GetSize() const override { return sizeof(CConditionState); }
    void Reset() override {
        current = next = -1;
        lastResult = 0;
    }
    bool IsConditionState() const override { return true; }
};

/// Guards its child with a condition expression.
class CBehaviorTreeConditionDecoratorNode final : public CBehaviorTreeDecoratorNode {
public:
    enum : uint8_t { kGate = 0, kWhileTrue = 1, kUntilTrue = 2 };

    uint8_t negateResult = 0;
    uint8_t requireAll = 1;
    uint8_t mode = kGate;

    ~CBehaviorTreeConditionDecoratorNode() override;

    BehaviorTreeStateFactory GetStateFactory() const override { return &MakeBehaviorTreeState<CConditionState>; }
    const char* GetTypeName() const override { return "CBehaviorTreeConditionDecoratorNode"; }
    bool IsConditionDecorator() const override { return true; }
    void OnEnter(CBehaviorTreeInstance& instance, void* argument) override;
    void OnExit(CBehaviorTreeInstance& instance, void* argument) override;
    int32_t Execute(CBehaviorTreeInstance& instance, void* argument) override;

    /// Evaluates the expression.
    bool Evaluate(CBehaviorTreeInstance& instance, void* argument) const;
    /// Evaluates the expression, leaving its trace marks in `text` when given.
    bool EvaluateInto(CBehaviorTreeInstance& instance, void* argument, char* text) const;
    /// Builds the records from the condition list (`count` words from parameter 3 on): the
    /// record count in the low byte of word 0, then per record type, negate, condition id,
    /// group size, parameter count and the parameters. False, with no records kept, when the
    /// list passes its words, a record has more than 64 parameters or a group reaches past
    /// the last record.
    bool ParseConditions(const uint32_t* words, int32_t count);
    /// Runs the child as the gate does, without evaluating the expression (its check has just
    /// passed); Failure without a child, in a state of (-1, -1) or outside gate mode.
    int32_t RunGateWithoutCheck(CBehaviorTreeInstance& instance, void* argument);

    int32_t GetRecordCount() const { return m_recordCount; }
    const CBehaviorTreeConditionRecord* GetRecord(int32_t index) const {
        return index >= 0 && index < m_recordCount ? &m_records[index] : nullptr;
    }

private:
    void FreeRecords();
    bool EvaluateCondition(const CBehaviorTreeConditionRecord& record, CBehaviorTreeInstance& instance,
                           void* argument) const;
    int32_t RunGate(CConditionState& state, bool check, CBehaviorTreeInstance& instance, void* argument);

    int8_t m_recordCount = 0;
    CBehaviorTreeConditionRecord* m_records = nullptr;
};

/// Swaps its child's Success and Failure.
class CBehaviorTreeReverseDecoratorNode final : public CBehaviorTreeDecoratorNode {
public:
    BehaviorTreeStateFactory GetStateFactory() const override { return &MakeBehaviorTreeState<CLoopState>; }
    const char* GetTypeName() const override { return "CBehaviorTreeReverseDecoratorNode"; }
    void OnEnter(CBehaviorTreeInstance& instance, void* argument) override;
    void OnExit(CBehaviorTreeInstance& instance, void* argument) override;
    int32_t Execute(CBehaviorTreeInstance& instance, void* argument) override;
};

/// The interval decorator's state: when the child last finished and whether it may run.
class CIntervalState final : public CBehaviorTreeNodeState {
public:
    int32_t current = -1;
    int32_t next = -1;
    double lastFinish = 0.0;  ///< seconds
    uint8_t ready = 1;

    uint32_t GetSize() const override { return sizeof(CIntervalState); }
    void Reset() override {
        current = next = -1;
        lastFinish = 0.0;
        ready = 1;
    }
    bool IsIntervalState() const override { return true; }
};

/// Runs its child at most once per interval.
class CBehaviorIntervalDecoratorNode final : public CBehaviorTreeDecoratorNode {
public:
    float interval = 0.0f;  ///< seconds

    BehaviorTreeStateFactory GetStateFactory() const override { return &MakeBehaviorTreeState<CIntervalState>; }
    const char* GetTypeName() const override { return "CBehaviorIntervalDecoratorNode"; }
    void OnEnter(CBehaviorTreeInstance& instance, void* argument) override;
    void OnExit(CBehaviorTreeInstance& instance, void* argument) override;
    int32_t Execute(CBehaviorTreeInstance& instance, void* argument) override;
};

} // namespace jxgl
