// The engine node kinds by kind code (see behavior_tree_node_factory.h).

#include "engine/ai/bt/tree/behavior_tree_node_factory.h"

#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/ai/bt/system/behavior_tree_node_kinds.h"
#include "engine/ai/bt/tree/behavior_tree_composites.h"
#include "engine/ai/bt/tree/behavior_tree_decorators.h"
#include "engine/ai/bt/tree/behavior_tree_root_node.h"

#include <cstring>

namespace jxgl {

namespace behavior_tree_node_factory {

bool TakeWeights(CBehaviorTreeIntArray& weights, const uint32_t* list, int32_t count) {
    if (count <= 0) return true;
    if (!weights.Resize(count, 0)) return false;
    for (int32_t i = 0; i < count; ++i) weights[i] = int32_t(list[i]);
    return true;
}

} // namespace behavior_tree_node_factory

bool IsEngineNodeKind(uint32_t kindCode) {
    for (const bt_kind::SNodeKind& kind : bt_kind::kAll) {
        if (kind.code == kindCode) return true;
    }
    return false;
}

CBehaviorTreeNode* CreateEngineNode(uint32_t kindCode, const uint32_t* parameters, int32_t parameterCount,
                                    const uint32_t* secondList, int32_t secondCount, EEngineNodeError* error) {
    using behavior_tree_node_factory::TakeWeights;
    auto p = [&](int32_t i) { return i < parameterCount ? parameters[i] : 0u; };
    EEngineNodeError local = EEngineNodeError::None;
    EEngineNodeError& why = error != nullptr ? *error : local;
    why = EEngineNodeError::None;
    auto made = [&](CBehaviorTreeNode* node) -> CBehaviorTreeNode* {
        if (node == nullptr) why = EEngineNodeError::OutOfMemory;
        return node;
    };
    auto refuse = [&](CBehaviorTreeNode* node, EEngineNodeError reason) -> CBehaviorTreeNode* {
        delete node;
        why = reason;
        return nullptr;
    };

    switch (kindCode) {
    case bt_kind::kRoot: return made(new CBehaviorTreeRootNode);
    case bt_kind::kSelector: return made(new CBehaviorTreeSelectorNode);
    case bt_kind::kPriority: return made(new CBehaviorTreePriorityNode);
    case bt_kind::kProbability: return made(new CBehaviorTreeProbabilityNode);
    case bt_kind::kDynamicLink: return made(new CBehaviorTreeDynamicLinkNode);
    case bt_kind::kJoint: return made(new CBehaviorTreeJointNode);
    case bt_kind::kReverseDecorator: return made(new CBehaviorTreeReverseDecoratorNode);
    case bt_kind::kSequential: {
        if (p(0) > 3 || p(1) > 2) return refuse(nullptr, EEngineNodeError::BadMode);
        CBehaviorTreeSequentialNode* node = new CBehaviorTreeSequentialNode;
        if (node == nullptr) return made(nullptr);
        node->orderMode = int32_t(p(0));
        node->resultMode = int32_t(p(1));
        node->runThrough = int32_t(p(2));
        if (!TakeWeights(node->weights, secondList, secondCount)) return refuse(node, EEngineNodeError::OutOfMemory);
        return node;
    }
    case bt_kind::kParallel: {
        if (!GetBehaviorTreeGlobals().IsParallel()) return refuse(nullptr, EEngineNodeError::ParallelOff);
        if (p(0) > 3) return refuse(nullptr, EEngineNodeError::BadMode);
        CBehaviorTreeParallelNode* node = new CBehaviorTreeParallelNode;
        if (node != nullptr) node->policy = p(0);
        return made(node);
    }
    case bt_kind::kOneSelector: {
        if (p(0) > 3) return refuse(nullptr, EEngineNodeError::BadMode);
        CBehaviorTreeOneSelectorNode* node = new CBehaviorTreeOneSelectorNode;
        if (node == nullptr) return made(nullptr);
        node->choiceMode = int32_t(p(0));
        if (!TakeWeights(node->weights, secondList, secondCount)) return refuse(node, EEngineNodeError::OutOfMemory);
        return node;
    }
    case bt_kind::kStaticLink: {
        CBehaviorTreeStaticLinkNode* node = new CBehaviorTreeStaticLinkNode;
        if (node != nullptr) node->linkId = p(0);
        return made(node);
    }
    case bt_kind::kLoopDecorator: {
        if (p(1) > 2) return refuse(nullptr, EEngineNodeError::BadMode);
        CBehaviorTreeLoopDecoratorNode* node = new CBehaviorTreeLoopDecoratorNode;
        if (node == nullptr) return made(nullptr);
        node->limit = int32_t(p(0));
        node->mode = int32_t(p(1));
        return node;
    }
    case bt_kind::kConditionDecorator: {
        if ((p(2) & 0xFF) > 2) return refuse(nullptr, EEngineNodeError::BadMode);
        CBehaviorTreeConditionDecoratorNode* node = new CBehaviorTreeConditionDecoratorNode;
        if (node == nullptr) return made(nullptr);
        node->negateResult = p(0) != 0 ? 1 : 0;
        node->requireAll = p(1) != 0 ? 1 : 0;
        node->mode = uint8_t(p(2) & 0xFF);
        if (parameterCount > 3 && !node->ParseConditions(parameters + 3, parameterCount - 3)) {
            return refuse(node, EEngineNodeError::BadConditions);
        }
        return node;
    }
    case bt_kind::kIntervalDecorator: {
        CBehaviorIntervalDecoratorNode* node = new CBehaviorIntervalDecoratorNode;
        if (node == nullptr) return made(nullptr);
        const uint32_t bits = p(0);
        std::memcpy(&node->interval, &bits, 4);
        return node;
    }
    default: return refuse(nullptr, EEngineNodeError::UnknownKind);
    }
}

} // namespace jxgl
