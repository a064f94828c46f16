// The root node: node table, node-to-index map and the entry point of a tree (see
// behavior_tree_root_node.h).

#include "engine/ai/bt/tree/behavior_tree_root_node.h"

#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/ai/bt/tree/behavior_tree_instance.h"

#include <functional>

namespace jxgl {

CBehaviorTreeRootNode::~CBehaviorTreeRootNode() {
    CFixedSizeAllocator& allocator = BehaviorTreeAllocator();
    allocator.Free(m_nodeTable);
    allocator.Free(m_map);
    m_nodeTable = nullptr;
    m_map = nullptr;
    m_nodeCount = m_mapCount = 0;
    blackboard.Clear();
}

BehaviorTreeStateFactory CBehaviorTreeRootNode::GetStateFactory() const { return &MakeBehaviorTreeState<CRunState>; }

void CBehaviorTreeRootNode::OnEnter(CBehaviorTreeInstance& instance, void* /*argument*/) {
    if (CRunState* state = instance.GetState<CRunState>(*this)) {
        state->current = -1;
        state->next = 0;
    }
}

int32_t CBehaviorTreeRootNode::Execute(CBehaviorTreeInstance& instance, void* argument) {
    if (instance.GetTreeId() != treeId || instance.GetRoot() != this || GetChildCount() == 0) {
        return bt_status::Failure;
    }
    CRunState* state = instance.GetState<CRunState>(*this);
    if (state == nullptr) return bt_status::Failure;
    if (state->IsIdle()) {
        state->current = -1;
        state->next = 0;
    }
    CBehaviorTreeNode* child = EnterOrResume(state->current, state->next, nullptr, 0, instance, argument);
    if (child == nullptr) {
        state->Reset();
        return bt_status::Failure;
    }
    const int32_t result = RunChild(*child, instance, argument);
    if (result == bt_status::Running) {
        instance.PushResumeState(state);
    } else {
        child->OnExit(instance, argument);
        state->Reset();
    }
    return result;
}

bool CBehaviorTreeRootNode::SetNodeTable(CBehaviorTreeNode** table, int32_t count) {
    if (table == nullptr || count <= 0) return false;
    IndexEntry* map = static_cast<IndexEntry*>(
        BehaviorTreeAllocator().AllocateZeroed(sizeof(IndexEntry) * uint64_t(count), kBehaviorTreeAllocTag));
    if (map == nullptr) return false;
    int32_t mapCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        CBehaviorTreeNode* node = table[i];
        int32_t low = 0;
        int32_t high = mapCount;
        while (low < high) {
            const int32_t mid = (low + high) / 2;
            if (std::less<>{}(map[mid].node, node)) low = mid + 1;
            else high = mid;
        }
        if (low < mapCount && map[low].node == node) continue;  // a node listed twice keeps its first index
        for (int32_t j = mapCount; j > low; --j) map[j] = map[j - 1];
        map[low] = {node, i};
        ++mapCount;
        if (node != nullptr) node->tableIndex = i;
    }
    CFixedSizeAllocator& allocator = BehaviorTreeAllocator();
    allocator.Free(m_nodeTable);
    allocator.Free(m_map);
    m_nodeTable = table;
    m_nodeCount = count;
    m_map = map;
    m_mapCount = mapCount;
    return true;
}

CBehaviorTreeNode* CBehaviorTreeRootNode::GetNode(int32_t index) const {
    return index >= 0 && index < m_nodeCount ? m_nodeTable[index] : nullptr;
}

int32_t CBehaviorTreeRootNode::GetNodeIndex(const CBehaviorTreeNode* node) const {
    if (node != nullptr && node->tableIndex >= 0 && node->tableIndex < m_nodeCount &&
        m_nodeTable[node->tableIndex] == node) {
        return node->tableIndex;
    }
    int32_t low = 0;
    int32_t high = m_mapCount;
    while (low < high) {
        const int32_t mid = (low + high) / 2;
        if (std::less<>{}(m_map[mid].node, node)) low = mid + 1;
        else high = mid;
    }
    return low < m_mapCount && m_map[low].node == node ? m_map[low].index : -1;
}

} // namespace jxgl
