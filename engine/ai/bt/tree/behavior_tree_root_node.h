#pragma once
// CBehaviorTreeRootNode: record 0 of every tree. It holds the tree id, its registry entry,
// the node table (every node in file record order, itself first), a node-to-index map sorted
// by node address and the tree's blackboard. The embedding program drives a tree through the
// root's Execute, calling it again while it answers Running.

#include "engine/ai/bt/system/behavior_tree_blackboard.h"
#include "engine/ai/bt/tree/behavior_tree_node.h"

#include <cstdint>

namespace jxgl {

class CBehaviorTreeEntry;

/// The root of a tree; runs child 0 only.
class CBehaviorTreeRootNode final : public CBehaviorTreeParentNode {
public:
    uint32_t treeId = 0;
    CBehaviorTreeEntry* entry = nullptr;  ///< the registry entry of the tree id
    CBehaviorTreeBlackboard blackboard;   ///< the tree's values; each instance copies them

    ~CBehaviorTreeRootNode() override;

    BehaviorTreeStateFactory GetStateFactory() const override;
    bool IsRoot() const override { return true; }
    const char* GetTypeName() const override { return "CBehaviorTreeRootNode"; }
    /// Run state (-1, 0).
    void OnEnter(CBehaviorTreeInstance& instance, void* argument) override;
    void OnExit(CBehaviorTreeInstance&, void*) override {}
    /// Enters or resumes child 0 and answers its status; Failure for an instance of another
    /// tree or a root without children.
    int32_t Execute(CBehaviorTreeInstance& instance, void* argument) override;

    /// Takes the node table (`count` nodes from the node allocator, the root first; owned from
    /// now on) and builds the node-to-index map. False when the map cannot be had (the table
    /// stays the caller's).
    bool SetNodeTable(CBehaviorTreeNode** table, int32_t count);
    /// Node `index`, or null when out of range.
    CBehaviorTreeNode* GetNode(int32_t index) const;
    /// The index of `node` in the node table, -1 when absent.
    int32_t GetNodeIndex(const CBehaviorTreeNode* node) const;
    int32_t GetNodeCount() const { return m_nodeCount; }

private:
    struct IndexEntry {
        const CBehaviorTreeNode* node;
        int32_t index;
    };

    int32_t m_nodeCount = 0;
    CBehaviorTreeNode** m_nodeTable = nullptr;
    IndexEntry* m_map = nullptr;
    int32_t m_mapCount = 0;
};

} // namespace jxgl

using jxgl::CBehaviorTreeRootNode;
