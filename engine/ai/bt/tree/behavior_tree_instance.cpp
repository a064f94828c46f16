// Tree instances: their states, the resume stack and the pending slot (see
// behavior_tree_instance.h).

#include "engine/ai/bt/tree/behavior_tree_instance.h"

#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/ai/bt/tree/behavior_tree_root_node.h"

namespace jxgl {

CBehaviorTreeInstance::~CBehaviorTreeInstance() { ReleaseStates(); }

void CBehaviorTreeInstance::ReleaseStates() {
    CFixedSizeAllocator& allocator = BehaviorTreeAllocator();
    allocator.Free(m_resumeStack);
    m_resumeStack = nullptr;
    if (m_states != nullptr) {
        for (int32_t i = 0; i < m_stateCount; ++i) {
            if (m_states[i] == nullptr) continue;
            m_states[i]->Release();
            delete m_states[i];
        }
        allocator.Free(m_states);
        m_states = nullptr;
    }
    m_stateCount = 0;
    m_top = -1;
    m_pending = nullptr;
}

CBehaviorTreeNodeState* CBehaviorTreeInstance::GetStateAt(int32_t index) const {
    return index >= 0 && index < m_stateCount ? m_states[index] : nullptr;
}

CBehaviorTreeNodeState* CBehaviorTreeInstance::GetNodeState(const CBehaviorTreeNode& node) {
    CBehaviorTreeNodeState* state = nullptr;
    if (m_pending != nullptr) {
        state = m_pending;
        m_pending = nullptr;
    } else if (m_top >= 0) {
        state = m_resumeStack[m_top--];
    }
    if (state != nullptr && state->owner == &node) return state;
    return GetStateAt(m_root->GetNodeIndex(&node));
}

void CBehaviorTreeInstance::PushResumeState(CBehaviorTreeNodeState* state) {
    if (GetBehaviorTreeGlobals().IsParallel()) return;
    if (m_top + 1 >= kResumeStackSize) return;  // deeper than the stack: the loader refuses such trees
    m_resumeStack[++m_top] = state;
}

CBehaviorTreeInstance* CreateTreeInstance(CBehaviorTreeRootNode* root) {
    if (root == nullptr) return nullptr;
    CBehaviorTreeInstance* instance = new CBehaviorTreeInstance;
    if (instance == nullptr) return nullptr;
    instance->m_root = root;
    instance->m_treeId = root->treeId;
    CFixedSizeAllocator& allocator = BehaviorTreeAllocator();
    const int32_t count = root->GetNodeCount();
    instance->m_states = static_cast<CBehaviorTreeNodeState**>(
        allocator.AllocateZeroed(sizeof(CBehaviorTreeNodeState*) * uint64_t(count > 0 ? count : 1), kBehaviorTreeAllocTag));
    bool ok = instance->m_states != nullptr;
    if (ok) instance->m_stateCount = count;
    for (int32_t i = 0; ok && i < count; ++i) {
        const CBehaviorTreeNode* node = root->GetNode(i);
        const BehaviorTreeStateFactory factory = node != nullptr ? node->GetStateFactory() : nullptr;
        if (factory == nullptr) continue;
        CBehaviorTreeNodeState* state = factory();
        if (state == nullptr) {
            ok = false;
            break;
        }
        state->owner = node;
        state->Initialize();
        state->Reset();
        instance->m_states[i] = state;
    }
    if (ok) {
        instance->m_resumeStack = static_cast<CBehaviorTreeNodeState**>(allocator.AllocateZeroed(
            sizeof(CBehaviorTreeNodeState*) * CBehaviorTreeInstance::kResumeStackSize, kBehaviorTreeAllocTag));
        ok = instance->m_resumeStack != nullptr;
    }
    if (ok && root->blackboard.HoldsValues()) {
        instance->m_blackboard = new CBehaviorTreeBlackboard;
        ok = instance->m_blackboard != nullptr && instance->m_blackboard->CopyFrom(root->blackboard);
    }
    if (!ok) {
        DestroyTreeInstance(root, instance);
        return nullptr;
    }
    return instance;
}

void DestroyTreeInstance(CBehaviorTreeRootNode* /*root*/, CBehaviorTreeInstance*& instance) {
    if (instance == nullptr) return;
    if (instance->m_blackboard != nullptr) {
        instance->m_blackboard->Clear();
        delete instance->m_blackboard;
        instance->m_blackboard = nullptr;
    }
    instance->ReleaseStates();
    delete instance;
    instance = nullptr;
}

} // namespace jxgl
