// The composite node kinds (see behavior_tree_composites.h).

#include "engine/ai/bt/tree/behavior_tree_composites.h"

#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/ai/bt/tree/behavior_tree_decorators.h"
#include "engine/ai/bt/tree/behavior_tree_instance.h"

#include <utility>

namespace jxgl {

namespace behavior_tree_composites {

/// The first child at or after `from` that is executable, or -1.
int32_t FirstExecutableChild(const CBehaviorTreeParentNode& node, int32_t from, void* argument) {
    for (int32_t i = from < 0 ? 0 : from; i < node.GetChildCount(); ++i) {
        if (node.GetChild(i)->IsExecutable(argument)) return i;
    }
    return -1;
}

} // namespace behavior_tree_composites

using namespace behavior_tree_composites;

// ---- selector -----------------------------------------------------------------------------

void CBehaviorTreeSelectorNode::OnEnter(CBehaviorTreeInstance& instance, void* argument) {
    CRunState* state = instance.GetState<CRunState>(*this);
    if (state == nullptr) return;
    state->Reset();
    state->next = FirstExecutableChild(*this, 0, argument);
}

void CBehaviorTreeSelectorNode::OnExit(CBehaviorTreeInstance& instance, void*) {
    if (CRunState* state = instance.GetState<CRunState>(*this)) state->Reset();
}

int32_t CBehaviorTreeSelectorNode::Execute(CBehaviorTreeInstance& instance, void* argument) {
    CRunState* state = GetRunnableState<CRunState>(instance, *this);
    if (state == nullptr) return bt_status::Failure;
    CBehaviorTreeNode* child = EnterOrResume(state->current, state->next, nullptr, 0, instance, argument);
    if (child == nullptr) {
        state->Reset();
        return bt_status::Failure;
    }
    const int32_t result = RunChild(*child, instance, argument);
    if (result == bt_status::Success) {
        child->OnExit(instance, argument);
        return bt_status::Success;
    }
    if (result == bt_status::Failure) {
        child->OnExit(instance, argument);
        state->next = FirstExecutableChild(*this, state->current + 1, argument);
        state->current = -1;
        if (state->next == -1) return bt_status::Failure;
    }
    instance.PushResumeState(state);
    return bt_status::Running;
}

// ---- sequential ---------------------------------------------------------------------------

void CSequenceState::Reset() {
    current = next = -1;
    order.Clear();
    length = 0;
}

void CBehaviorTreeSequentialNode::Shuffle(CSequenceState& state) const {
    int32_t* order = state.order.Data();
    for (int32_t n = state.length; n >= 2; --n) {
        const uint32_t j = BehaviorTreeRandom() % uint32_t(n);
        std::swap(order[n - 1], order[j]);
    }
}

// Draws the children one position at a time with their weights; zero-weight children end up
// last, shuffled among themselves.
void CBehaviorTreeSequentialNode::WeightedOrder(CSequenceState& state) const {
    const int32_t count = state.length;
    uint32_t sum = 0;
    int32_t zeros = 0;
    if (weights.GetCount() == count) {
        for (int32_t i = 0; i < count; ++i) {
            sum += uint32_t(weights[i]);
            if (weights[i] == 0) ++zeros;
        }
    }
    if (weights.GetCount() != count || count == 0 || sum == 0) {
        Shuffle(state);
        return;
    }
    // order[j..count) holds the children not placed yet, in child order.
    int32_t* order = state.order.Data();
    for (int32_t j = 0; j < count; ++j) {
        const uint32_t draw = sum != 0 ? BehaviorTreeRandom() % sum : 0;
        uint32_t total = 0;
        int32_t chosen = j;
        for (int32_t k = j; k < count; ++k) {
            total += uint32_t(weights[order[k]]);
            if (int32_t(draw) < int32_t(total)) {
                chosen = k;
                break;
            }
        }
        const int32_t child = order[chosen];
        for (int32_t k = chosen; k > j; --k) order[k] = order[k - 1];
        order[j] = child;
        sum -= uint32_t(weights[child]);
    }
    for (int32_t k = zeros; k >= 2; --k) {
        const uint32_t r = BehaviorTreeRandom();
        std::swap(order[count - zeros - 1 + k], order[count - zeros + int32_t(r % uint32_t(k))]);
    }
}

int32_t CBehaviorTreeSequentialNode::NextExecutablePosition(const CSequenceState& state, int32_t after,
                                                            void* argument) const {
    for (int32_t p = after + 1; p < state.length; ++p) {
        const CBehaviorTreeNode* child = GetChild(state.order[p]);
        if (child != nullptr && const_cast<CBehaviorTreeNode*>(child)->IsExecutable(argument)) return p;
    }
    return -1;
}

void CBehaviorTreeSequentialNode::OnEnter(CBehaviorTreeInstance& instance, void* argument) {
    CSequenceState* state = instance.GetState<CSequenceState>(*this);
    if (state == nullptr) return;
    state->Reset();
    const int32_t count = GetChildCount();
    if (state->order.Resize(count, -1)) {
        state->length = count;
        for (int32_t i = 0; i < count; ++i) state->order[i] = i;
        if (orderMode == kOrderPriority) {
            int32_t* order = state->order.Data();
            for (int32_t i = 0; i < count; ++i) {
                for (int32_t j = count - 1; j > i; --j) {
                    if (GetChild(order[j - 1])->GetPriority(argument) < GetChild(order[j])->GetPriority(argument)) {
                        std::swap(order[j - 1], order[j]);
                    }
                }
            }
        } else if (orderMode == kOrderShuffle) {
            Shuffle(*state);
        } else if (orderMode == kOrderWeighted) {
            WeightedOrder(*state);
        }
        state->next = NextExecutablePosition(*state, -1, argument);
    }
    instance.SetPendingState(state);
    instance.TracePush(state);
}

void CBehaviorTreeSequentialNode::OnExit(CBehaviorTreeInstance& instance, void*) {
    if (CSequenceState* state = instance.GetState<CSequenceState>(*this)) {
        state->current = state->next = -1;
        state->length = 0;
    }
    instance.TracePop();
}

int32_t CBehaviorTreeSequentialNode::Execute(CBehaviorTreeInstance& instance, void* argument) {
    CSequenceState* state = GetRunnableState<CSequenceState>(instance, *this);
    if (state == nullptr) return bt_status::Failure;
    for (;;) {
        CBehaviorTreeNode* child =
            EnterOrResume(state->current, state->next, state->order.Data(), state->length, instance, argument);
        if (child == nullptr) {
            state->current = state->next = -1;
            return bt_status::Failure;
        }
        const int32_t result = RunChild(*child, instance, argument);
        if (result != bt_status::Running) {
            child->OnExit(instance, argument);
            instance.ClearTraceText(state);
        }
        int32_t answer = result;
        bool advance = false;
        switch (resultMode) {
        case kFirstSuccess: advance = result != bt_status::Success && result != bt_status::Running; break;
        case kAllSucceed: advance = result != bt_status::Failure && result != bt_status::Running; break;
        case kRunEvery: advance = result != bt_status::Running; break;
        default: break;
        }
        if (advance) {
            state->next = NextExecutablePosition(*state, state->current, argument);
            state->current = -1;
            if (state->next == -1) {
                answer = resultMode == kFirstSuccess ? bt_status::Failure : bt_status::Success;
            } else {
                answer = bt_status::Running;
                if (runThrough != 0) continue;
            }
        }
        if (answer == bt_status::Running) instance.PushResumeState(state);
        return answer;
    }
}

// ---- priority and probability -------------------------------------------------------------

void CBehaviorTreeChoiceNode::OnExit(CBehaviorTreeInstance& instance, void*) {
    if (CRunState* state = instance.GetState<CRunState>(*this)) state->Reset();
}

int32_t CBehaviorTreeChoiceNode::Execute(CBehaviorTreeInstance& instance, void* argument) {
    CRunState* state = GetRunnableState<CRunState>(instance, *this);
    if (state == nullptr) return bt_status::Failure;
    return RunChosenChild(state->current, state->next, *state, resetWhenDone ? EAfterChild::Reset : EAfterChild::Keep,
                          instance, argument);
}

void CBehaviorTreePriorityNode::OnEnter(CBehaviorTreeInstance& instance, void* argument) {
    CRunState* state = instance.GetState<CRunState>(*this);
    if (state == nullptr) return;
    int32_t best = -1;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        CBehaviorTreeNode* child = GetChild(i);
        if (!child->IsExecutable(argument)) continue;
        const int32_t priority = child->GetPriority(argument);
        if (priority > best) {
            state->next = i;
            best = priority;
        }
    }
    state->current = -1;
}


void CBehaviorTreeProbabilityNode::OnEnter(CBehaviorTreeInstance& instance, void* argument) {
    CRunState* state = instance.GetState<CRunState>(*this);
    if (state == nullptr || GetChildCount() == 0) return;
    uint32_t sum = 0;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        CBehaviorTreeNode* child = GetChild(i);
        if (child->IsExecutable(argument)) sum += uint32_t(child->GetPriority(argument));
    }
    if (sum == 0) {
        state->next = 0;
        state->current = -1;
        return;
    }
    const uint32_t draw = BehaviorTreeRandom() % sum;
    uint32_t total = 0;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        CBehaviorTreeNode* child = GetChild(i);
        if (!child->IsExecutable(argument)) continue;
        const int32_t priority = child->GetPriority(argument);
        if (priority <= 0) continue;
        total += uint32_t(priority);
        if (draw <= total) {
            state->next = i;
            break;
        }
    }
    state->current = -1;
}


// ---- parallel -----------------------------------------------------------------------------

void CParallelState::Reset() {
    current = next = -1;
    firstStep = 1;
    results.Clear();
    initial.Clear();
    childCount = 0;
}

void CParallelState::Release() {
    results.Release();
    initial.Release();
}

void CBehaviorTreeParallelNode::OnEnter(CBehaviorTreeInstance& instance, void* argument) {
    CParallelState* state = instance.GetState<CParallelState>(*this);
    if (state == nullptr) return;
    state->Reset();
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        const int32_t result = GetChild(i)->IsExecutable(argument) ? 0 : CParallelState::kExcluded;
        if (!state->results.Append(result) || !state->initial.Append(result)) break;
    }
    state->childCount = state->results.GetCount() < state->initial.GetCount() ? state->results.GetCount()
                                                                              : state->initial.GetCount();
    instance.SetPendingState(state);
    instance.TracePush(state);
}

void CBehaviorTreeParallelNode::OnExit(CBehaviorTreeInstance& instance, void*) {
    if (CParallelState* state = instance.GetState<CParallelState>(*this)) state->Reset();
    instance.TracePop();
}

int32_t CBehaviorTreeParallelNode::Execute(CBehaviorTreeInstance& instance, void* argument) {
    CParallelState* state = instance.GetState<CParallelState>(*this);
    if (state == nullptr || GetChildCount() == 0) return bt_status::Failure;
    const int32_t count = state->childCount < GetChildCount() ? state->childCount : GetChildCount();
    for (int32_t i = 0; i < count; ++i) {
        state->current = i;
        CBehaviorTreeNode* child = GetChild(i);
        int32_t& result = state->results[i];
        if (!child->IsExecutable(argument) || result == bt_status::Success || result == bt_status::Failure) continue;
        if (state->firstStep != 0) child->OnEnter(instance, argument);
        result = RunChild(*child, instance, argument);
        if (result != bt_status::Running) {
            child->OnExit(instance, argument);
            instance.ClearTraceText(state);
        }
    }
    state->firstStep = 0;
    int32_t succeeded = 0;
    int32_t failed = 0;
    int32_t pending = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (state->results[i] == bt_status::Success) ++succeeded;
        else if (state->results[i] == bt_status::Failure) ++failed;
        else ++pending;
    }
    int32_t answer = bt_status::Running;
    switch (policy) {
    case 0: answer = succeeded > 0 ? bt_status::Success : (pending == 0 ? bt_status::Failure : bt_status::Running); break;
    case 1: answer = failed > 0 ? bt_status::Failure : (pending == 0 ? bt_status::Success : bt_status::Running); break;
    case 2:
        if (pending == 0) answer = succeeded == GetChildCount() ? bt_status::Success : bt_status::Failure;
        break;
    case 3:
        if (pending == 0) answer = failed == GetChildCount() ? bt_status::Failure : bt_status::Success;
        break;
    default: break;
    }
    if (answer == bt_status::Running) instance.PushResumeState(state);
    return answer;
}

// ---- one-selector -------------------------------------------------------------------------

namespace behavior_tree_composites {

/// The child as a condition decorator, or null.
CBehaviorTreeConditionDecoratorNode* AsConditionDecorator(CBehaviorTreeNode* node) {
    if (node == nullptr || !node->IsDecorator()) return nullptr;
    CBehaviorTreeDecoratorNode* decorator = static_cast<CBehaviorTreeDecoratorNode*>(node);
    return decorator->IsConditionDecorator() ? static_cast<CBehaviorTreeConditionDecoratorNode*>(decorator) : nullptr;
}

constexpr uint8_t kUnchecked = 0;
constexpr uint8_t kPassed = 1;
constexpr uint8_t kFailed = 2;
/// Children whose checks are remembered without a heap block.
constexpr int32_t kLocalChecks = 128;

} // namespace behavior_tree_composites

bool CBehaviorTreeOneSelectorNode::CheckChild(int32_t index, CBehaviorTreeInstance& instance, void* argument) {
    CBehaviorTreeNode* child = GetChild(index);
    if (child == nullptr || !child->IsExecutable(argument)) return false;
    const CBehaviorTreeConditionDecoratorNode* condition = AsConditionDecorator(child);
    return condition == nullptr || condition->Evaluate(instance, argument);
}

// Chooses a passing child by the choice mode; `checked` remembers each child's check (null:
// check again each time). Answers the child's index or -1.
int32_t CBehaviorTreeOneSelectorNode::Choose(uint8_t* checked, CBehaviorTreeInstance& instance, void* argument) {
    const int32_t count = GetChildCount();
    auto passes = [&](int32_t i) {
        if (checked == nullptr) return CheckChild(i, instance, argument);
        if (checked[i] == kUnchecked) checked[i] = CheckChild(i, instance, argument) ? kPassed : kFailed;
        return checked[i] == kPassed;
    };
    int32_t first = -1;
    for (int32_t i = 0; i < count && first == -1; ++i) {
        if (passes(i)) first = i;
    }
    if (first == -1) return -1;
    auto randomChoice = [&]() {
        for (int32_t draw = 0; draw < kMaxDraws; ++draw) {
            const int32_t i = int32_t(BehaviorTreeRandom() % uint32_t(count));
            if (passes(i)) return i;
        }
        return first;  // a random function that never lands on a passing child
    };
    switch (choiceMode) {
    case kHighest:
    case kLowest: {
        int32_t choice = -1;
        int32_t best = choiceMode == kHighest ? -1 : INT32_MAX;
        for (int32_t i = 0; i < count; ++i) {
            if (!passes(i)) continue;
            const int32_t priority = GetChild(i)->GetPriority(argument);
            if (choiceMode == kHighest ? priority > best : priority < best) {
                choice = i;
                best = priority;
            }
        }
        return choice;
    }
    case kRandom: return randomChoice();
    case kWeighted: {
        const bool listed = weights.GetCount() == count;
        auto weight = [&](int32_t i) { return listed ? weights[i] : GetChild(i)->GetPriority(argument); };
        uint32_t sum = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (passes(i)) sum += uint32_t(weight(i));
        }
        if (sum == 0) return randomChoice();
        const uint32_t draw = BehaviorTreeRandom() % sum;
        uint32_t total = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (!passes(i)) continue;
            const int32_t w = weight(i);
            if (w <= 0) continue;
            total += uint32_t(w);
            if (draw <= total) return i;
        }
        return -1;
    }
    default: return -1;
    }
}

void CBehaviorTreeOneSelectorNode::OnEnter(CBehaviorTreeInstance& instance, void* argument) {
    CRunState* state = instance.GetState<CRunState>(*this);
    if (state == nullptr) return;
    const int32_t count = GetChildCount();
    uint8_t local[kLocalChecks] = {};
    uint8_t* checked = local;
    CFixedSizeAllocator& allocator = BehaviorTreeAllocator();
    if (count > kLocalChecks) {
        checked = static_cast<uint8_t*>(allocator.AllocateZeroed(uint64_t(count), kBehaviorTreeAllocTag));
    }
    const int32_t choice = count > 0 ? Choose(checked, instance, argument) : -1;
    if (checked != local) allocator.Free(checked);
    if (choice >= 0) {
        state->next = choice;
        state->current = -1;
    }
    instance.SetPendingState(state);
    instance.TracePush(state);
}

void CBehaviorTreeOneSelectorNode::OnExit(CBehaviorTreeInstance& instance, void*) {
    if (CRunState* state = instance.GetState<CRunState>(*this)) state->Reset();
    instance.TracePop();
}

int32_t CBehaviorTreeOneSelectorNode::Execute(CBehaviorTreeInstance& instance, void* argument) {
    CRunState* state = GetRunnableState<CRunState>(instance, *this);
    if (state == nullptr) return bt_status::Failure;
    CBehaviorTreeNode* child = EnterOrResume(state->current, state->next, nullptr, 0, instance, argument);
    if (child == nullptr) {
        state->Reset();
        return bt_status::Failure;
    }
    CBehaviorTreeConditionDecoratorNode* condition = AsConditionDecorator(child);
    const int32_t result = condition != nullptr && condition->mode == CBehaviorTreeConditionDecoratorNode::kGate
                               ? condition->RunGateWithoutCheck(instance, argument)
                               : RunChild(*child, instance, argument);
    if (result == bt_status::Success || result == bt_status::Failure) {
        child->OnExit(instance, argument);
        instance.ClearTraceText(state);
        return result;
    }
    instance.PushResumeState(state);
    return bt_status::Running;
}

// ---- links and joints ---------------------------------------------------------------------

void CBehaviorTreeStaticLinkNode::OnEnter(CBehaviorTreeInstance& instance, void*) {
    CLinkState* state = instance.GetState<CLinkState>(*this);
    if (state == nullptr) return;
    state->current = -1;
    state->next = 0;
    state->linkId = linkId;
    instance.SetPendingState(state);
    instance.TracePush(state);
}

void CBehaviorTreeStaticLinkNode::OnExit(CBehaviorTreeInstance& instance, void*) {
    if (CLinkState* state = instance.GetState<CLinkState>(*this)) state->Reset();
    instance.TracePop();
}

int32_t CBehaviorTreeStaticLinkNode::Execute(CBehaviorTreeInstance& instance, void* argument) {
    CLinkState* state = GetRunnableState<CLinkState>(instance, *this);
    if (state == nullptr) return bt_status::Failure;
    return RunChosenChild(state->current, state->next, *state, EAfterChild::Reset, instance, argument);
}

void CBehaviorTreePassThroughNode::OnEnter(CBehaviorTreeInstance& instance, void*) {
    if (CRunState* state = instance.GetState<CRunState>(*this)) {
        state->current = -1;
        state->next = 0;
    }
}


} // namespace jxgl
