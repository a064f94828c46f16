#pragma once
// The node model of the behaviour-tree engine: the node hierarchy with its virtual operations,
// the per-instance node states and the three status values.
//
// A loaded tree is a set of nodes shared by every user of the tree; nodes hold configuration
// only. Everything that changes while a tree runs lives in a CBehaviorTreeInstance: one state
// per node that needs one, the resume stack and the pending slot.
//
// A leaf of the embedding program derives CBehaviorTreeLeafNode, implements OnEnter, OnExit
// and Execute, and may override IsExecutable, GetPriority and GetClassName:
//
//   class CMyLeaf final : public jxgl::CBehaviorTreeLeafNode {
//       void OnEnter(jxgl::CBehaviorTreeInstance&, void*) override {}
//       void OnExit(jxgl::CBehaviorTreeInstance&, void*) override {}
//       int32_t Execute(jxgl::CBehaviorTreeInstance&, void* officer) override { return jxgl::bt_status::Success; }
//   };
//
// Stepping and resuming, shared by every node kind: a parent enters a child only when its
// next index names it (current takes next, next becomes -1, the child's OnEnter runs); a
// running child is run again without OnEnter; a child that answers anything but Running gets
// its OnExit. A node that answers Running pushes its own state on the resume stack as its last
// act, so after a Running call the stack holds the running path with the root's state on top
// and the next call pops them top-down along the same path.

#include "engine/ai/bt/system/behavior_tree_object.h"

#include <cstdint>

namespace jxgl {

class CBehaviorTreeInstance;
class CBehaviorTreeNodeState;

/// What Execute answers (signed 32-bit).
namespace bt_status {
inline constexpr int32_t Success = 1;
inline constexpr int32_t Failure = 2;
inline constexpr int32_t Running = 3;  ///< not finished: call again
} // namespace bt_status

/// Makes a node's state (from the node allocator); null when out of memory.
using BehaviorTreeStateFactory = CBehaviorTreeNodeState* (*)();

/// Base of every node: configuration only, shared by all instances of a tree.
class CBehaviorTreeNode : public CBehaviorTreeObject {
public:
    /// The node's kind code (0 until the loader sets it).
    uint32_t kindCode = 0;
    /// Bit 0: made by the manager's leaf factory.
    uint32_t flags = 0;
    /// The id from the tree file; 0xFFFFFFFF when none.
    uint32_t nodeId = 0xFFFFFFFF;
    /// The node's index in its root's node table (set by SetNodeTable; -1 before): lets a
    /// state be found without searching the node-to-index map.
    int32_t tableIndex = -1;

    /// The function making the node's per-instance state, or none.
    virtual BehaviorTreeStateFactory GetStateFactory() const { return nullptr; }
    virtual bool IsRoot() const = 0;
    virtual bool IsLeaf() const = 0;
    virtual bool HasChildren() const = 0;
    virtual bool IsDecorator() const = 0;
    /// Whether the leaf factory made the node (flags bit 0).
    virtual bool IsFactoryNode() const { return (flags & 1) != 0; }
    /// Whether a composite may choose this node now.
    virtual bool IsExecutable(void* /*argument*/) { return true; }
    /// Priority or weight for composites that choose by it.
    virtual int32_t GetPriority(void* /*argument*/) { return 0; }
    virtual void OnEnter(CBehaviorTreeInstance& instance, void* argument) = 0;
    virtual void OnExit(CBehaviorTreeInstance& instance, void* argument) = 0;
    /// The engine kind's class name ("" for the bases).
    virtual const char* GetTypeName() const { return ""; }
    /// A leaf's class name in the embedding program.
    virtual const char* GetClassName() const { return ""; }
    /// A second descriptive text.
    virtual const char* GetDescription() const { return ""; }
    /// The node's name in the debug name table of the instance's tree, or "".
    const char* GetDebugName(const CBehaviorTreeInstance& instance) const;
    /// One step: Success, Failure or Running.
    virtual int32_t Execute(CBehaviorTreeInstance& instance, void* argument) = 0;
};

/// Base of the embedding program's leaves: no children, no state.
class CBehaviorTreeLeafNode : public CBehaviorTreeNode {
public:
    bool IsRoot() const override { return false; }
    bool IsLeaf() const override { return true; }
    bool HasChildren() const override { return false; }
    bool IsDecorator() const override { return false; }
    const char* GetTypeName() const override { return "CBehaviorTreeLeafNode"; }
};

/// Answers the child's Execute.
int32_t RunChild(CBehaviorTreeNode& child, CBehaviorTreeInstance& instance, void* argument);

/// Base of every node that owns children. The child array comes from the general heap.
class CBehaviorTreeParentNode : public CBehaviorTreeNode {
public:
    ~CBehaviorTreeParentNode() override { FreeChildren(); }

    bool IsRoot() const override { return false; }
    bool IsLeaf() const override { return false; }
    bool HasChildren() const override { return true; }
    bool IsDecorator() const override { return false; }
    /// True when any child is executable.
    bool IsExecutable(void* argument) override;
    /// The largest child priority, at least -1.
    int32_t GetPriority(void* argument) override;

    /// A zero-filled array for `capacity` children; 1, or -3 when it cannot be had.
    int32_t AllocChildren(int32_t capacity);
    /// Appends a child; 1, or -2 when the array is full (the child is not added).
    int32_t AddChild(CBehaviorTreeNode* child);
    /// Frees the child array.
    void FreeChildren();
    int32_t GetChildCount() const { return m_childCount; }
    int32_t GetChildCapacity() const { return m_capacity; }
    /// Child `index`, or null out of range.
    CBehaviorTreeNode* GetChild(int32_t index) const {
        return index >= 0 && index < m_childCount ? m_children[index] : nullptr;
    }

protected:
    /// The common step: when `next` names a child, current takes it, next becomes -1 and the
    /// child is entered; answers the child at `order[current]` (or `current` without an
    /// order), null when that is no child.
    CBehaviorTreeNode* EnterOrResume(int32_t& current, int32_t& next, const int32_t* order, int32_t orderLength,
                                     CBehaviorTreeInstance& instance, void* argument);
    /// What RunChosenChild does with the state once the child finished.
    enum class EAfterChild : uint8_t {
        Keep,   ///< nothing: the node's OnExit resets it
        Reset,  ///< back to the initial state
        Rearm,  ///< current -1, next 0: child 0 is entered again on the next call
    };
    /// The step of the kinds that run one chosen child and answer its status: enter or
    /// resume it; while it runs push `state` and answer Running; when it finished exit it,
    /// treat the state as `after` says and answer its status. Failure when no child is chosen.
    int32_t RunChosenChild(int32_t& current, int32_t& next, CBehaviorTreeNodeState& state, EAfterChild after,
                           CBehaviorTreeInstance& instance, void* argument);

private:
    CBehaviorTreeNode** m_children = nullptr;
    int32_t m_capacity = 0;
    int32_t m_childCount = 0;
};

/// Base of the decorators: one child that they repeat, guard, invert or throttle.
class CBehaviorTreeDecoratorNode : public CBehaviorTreeParentNode {
public:
    bool IsDecorator() const override { return true; }
    const char* GetTypeName() const override { return "CBehaviorTreeDecoratorNode"; }
    /// True only for the condition decorator.
    virtual bool IsConditionDecorator() const { return false; }
};

/// Per-instance data of one node.
class CBehaviorTreeNodeState : public CBehaviorTreeObject {
public:
    /// The node the state belongs to (set when the instance is made).
    const CBehaviorTreeNode* owner = nullptr;

    /// The state object's size in bytes.
    virtual uint32_t GetSize() const = 0;
    /// Back to the initial state.
    virtual void Reset() {}
    /// Does nothing in every engine kind.
    virtual void Initialize() {}
    /// Frees what the state took from heaps.
    virtual void Release() {}
    virtual bool IsConditionState() const { return false; }
    virtual bool IsIntervalState() const { return false; }
    virtual bool IsLinkState() const { return false; }
    virtual bool IsOrderedState() const { return false; }
};

/// The state of the root and of most composites: the child being run and the one to enter.
class CRunState : public CBehaviorTreeNodeState {
public:
    int32_t current = -1;  ///< the child being run
    int32_t next = -1;     ///< the child to enter on the next step

    uint32_t GetSize() const override { return sizeof(CRunState); }
    void Reset() override { current = next = -1; }
    /// Whether no child is chosen (-1, -1).
    bool IsIdle() const { return current == -1 && next == -1; }
};

/// The factory of a state kind S.
template <class S>
CBehaviorTreeNodeState* MakeBehaviorTreeState() {
    return new S;
}

} // namespace jxgl

using jxgl::CBehaviorTreeLeafNode;
using jxgl::CBehaviorTreeNode;
