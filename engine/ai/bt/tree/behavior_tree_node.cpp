// The node bases: children, executability and priority of parents, the common step (see
// behavior_tree_node.h).

#include "engine/ai/bt/tree/behavior_tree_node.h"

#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/ai/bt/tree/behavior_tree_instance.h"

#include <new>

namespace jxgl {

const char* CBehaviorTreeNode::GetDebugName(const CBehaviorTreeInstance& instance) const {
    return LookupDebugName(instance.GetTreeId(), nodeId);
}

int32_t RunChild(CBehaviorTreeNode& child, CBehaviorTreeInstance& instance, void* argument) {
    return child.Execute(instance, argument);
}

bool CBehaviorTreeParentNode::IsExecutable(void* argument) {
    for (int32_t i = 0; i < m_childCount; ++i) {
        if (m_children[i]->IsExecutable(argument)) return true;
    }
    return false;
}

int32_t CBehaviorTreeParentNode::GetPriority(void* argument) {
    int32_t best = -1;
    for (int32_t i = 0; i < m_childCount; ++i) {
        const int32_t priority = m_children[i]->GetPriority(argument);
        if (priority > best) best = priority;
    }
    return best;
}

int32_t CBehaviorTreeParentNode::AllocChildren(int32_t capacity) {
    FreeChildren();
    if (capacity < 0) return -3;
    m_children = new (std::nothrow) CBehaviorTreeNode*[capacity > 0 ? capacity : 1]();
    if (m_children == nullptr) return -3;
    m_capacity = capacity;
    m_childCount = 0;
    return 1;
}

int32_t CBehaviorTreeParentNode::AddChild(CBehaviorTreeNode* child) {
    if (m_childCount >= m_capacity) return -2;
    m_children[m_childCount++] = child;
    return 1;
}

void CBehaviorTreeParentNode::FreeChildren() {
    delete[] m_children;
    m_children = nullptr;
    m_capacity = 0;
    m_childCount = 0;
}

CBehaviorTreeNode* CBehaviorTreeParentNode::EnterOrResume(int32_t& current, int32_t& next, const int32_t* order,
                                                          int32_t orderLength, CBehaviorTreeInstance& instance,
                                                          void* argument) {
    const bool entering = next != -1;
    if (entering) {
        current = next;
        next = -1;
    }
    int32_t index = current;
    if (order != nullptr) index = current >= 0 && current < orderLength ? order[current] : -1;
    CBehaviorTreeNode* child = GetChild(index);
    if (child != nullptr && entering) child->OnEnter(instance, argument);
    return child;
}

int32_t CBehaviorTreeParentNode::RunChosenChild(int32_t& current, int32_t& next, CBehaviorTreeNodeState& state,
                                                EAfterChild after, CBehaviorTreeInstance& instance, void* argument) {
    CBehaviorTreeNode* child = EnterOrResume(current, next, nullptr, 0, instance, argument);
    if (child == nullptr) {
        state.Reset();
        return bt_status::Failure;
    }
    const int32_t result = RunChild(*child, instance, argument);
    if (result == bt_status::Running) {
        instance.PushResumeState(&state);
        return result;
    }
    child->OnExit(instance, argument);
    if (after == EAfterChild::Reset) {
        state.Reset();
    } else if (after == EAfterChild::Rearm) {
        current = -1;
        next = 0;
    }
    return result;
}

} // namespace jxgl
