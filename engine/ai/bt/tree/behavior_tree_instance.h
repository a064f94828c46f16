#pragma once
// CBehaviorTreeInstance: everything that changes while one user runs a tree: a state per node
// that needs one, the resume stack of the running path, the pending slot and a copy of the
// tree's blackboard. Many instances of one tree run side by side; one instance is run by one
// thread at a time.
//
//   jxgl::CBehaviorTreeInstance* instance = jxgl::CreateTreeInstance(root);
//   int32_t status;
//   do status = root->Execute(*instance, &officer); while (status == jxgl::bt_status::Running);
//   jxgl::DestroyTreeInstance(root, instance);
//
// With the system's parallel flag on nothing is pushed on the resume stack and every state is
// found through the pending slot or the root's node-to-index map; trees behave the same.

#include "engine/ai/bt/system/behavior_tree_object.h"

#include <cstdint>

namespace jxgl {

class CBehaviorTreeBlackboard;
class CBehaviorTreeNode;
class CBehaviorTreeNodeState;
class CBehaviorTreeRootNode;

/// The per-run data of one tree.
class CBehaviorTreeInstance final : public CBehaviorTreeObject {
public:
    /// States on the resume stack at most.
    static constexpr int32_t kResumeStackSize = 64;

    ~CBehaviorTreeInstance() override;

    /// The node's state in this instance: the pending state when one is set, else the top of
    /// the resume stack (popped), else the node's entry of the state table. A popped or pending
    /// state of another node is not handed out: the node's own entry is answered instead.
    CBehaviorTreeNodeState* GetNodeState(const CBehaviorTreeNode& node);
    /// GetNodeState cast to the node's state kind (null when the node has none).
    template <class S>
    S* GetState(const CBehaviorTreeNode& node) {
        return static_cast<S*>(GetNodeState(node));
    }
    /// Pushes a running node's state (nothing while the parallel flag is on, or when the stack
    /// is full).
    void PushResumeState(CBehaviorTreeNodeState* state);
    /// Leaves a state for the Execute that follows an OnEnter.
    void SetPendingState(CBehaviorTreeNodeState* state) { m_pending = state; }

    /// Trace hooks of the node kinds; the trace is not recorded, so they do nothing.
    void TracePush(CBehaviorTreeNodeState*) {}
    void TracePop() {}
    void ClearTraceText(CBehaviorTreeNodeState*) {}
    /// Whether the trace is on for this instance: never while it is not recorded.
    bool IsTraceEnabled() const { return false; }

    CBehaviorTreeRootNode* GetRoot() const { return m_root; }
    uint32_t GetTreeId() const { return m_treeId; }
    /// The instance's copy of the tree's blackboard; null when the tree's blackboard is empty.
    CBehaviorTreeBlackboard* GetBlackboard() const { return m_blackboard; }
    /// States on the resume stack now.
    int32_t GetResumeDepth() const { return m_top + 1; }
    /// The state of node `index` of the root's node table (null for none).
    CBehaviorTreeNodeState* GetStateAt(int32_t index) const;

private:
    friend CBehaviorTreeInstance* CreateTreeInstance(CBehaviorTreeRootNode* root);
    friend void DestroyTreeInstance(CBehaviorTreeRootNode* root, CBehaviorTreeInstance*& instance);
    CBehaviorTreeInstance() = default;
    void ReleaseStates();

    CBehaviorTreeRootNode* m_root = nullptr;
    uint32_t m_treeId = 0;
    CBehaviorTreeBlackboard* m_blackboard = nullptr;
    CBehaviorTreeNodeState** m_states = nullptr;
    int32_t m_stateCount = 0;
    CBehaviorTreeNodeState** m_resumeStack = nullptr;
    int32_t m_top = -1;
    CBehaviorTreeNodeState* m_pending = nullptr;
};

/// The state of `node` for one Execute step: null when the node has no state or no child, or
/// its state names no child (-1, -1); such a step answers Failure.
template <class S, class Node>
S* GetRunnableState(CBehaviorTreeInstance& instance, const Node& node) {
    S* state = instance.GetState<S>(node);
    if (state == nullptr || node.GetChildCount() == 0 || (state->current == -1 && state->next == -1)) return nullptr;
    return state;
}

/// A new instance of `root`'s tree with every state made and reset; null when memory or a
/// state cannot be had (everything taken is returned).
CBehaviorTreeInstance* CreateTreeInstance(CBehaviorTreeRootNode* root);
/// Releases and deletes `instance` and sets it to null.
void DestroyTreeInstance(CBehaviorTreeRootNode* root, CBehaviorTreeInstance*& instance);

} // namespace jxgl

using jxgl::CBehaviorTreeInstance;
