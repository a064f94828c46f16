// The decorator node kinds and condition expressions (see behavior_tree_decorators.h).

#include "engine/ai/bt/tree/behavior_tree_decorators.h"

#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/ai/bt/tree/behavior_tree_instance.h"

#include <cstring>
#include <new>

namespace jxgl {

// ---- loop ---------------------------------------------------------------------------------

void CBehaviorTreeLoopDecoratorNode::OnEnter(CBehaviorTreeInstance& instance, void*) {
    CLoopState* state = instance.GetState<CLoopState>(*this);
    if (state == nullptr) return;
    state->current = -1;
    state->next = 0;
    state->runCount = 0;
    instance.SetPendingState(state);
    instance.TracePush(state);
}

void CBehaviorTreeLoopDecoratorNode::OnExit(CBehaviorTreeInstance& instance, void*) {
    if (CLoopState* state = instance.GetState<CLoopState>(*this)) state->Reset();
    instance.TracePop();
}

int32_t CBehaviorTreeLoopDecoratorNode::Execute(CBehaviorTreeInstance& instance, void* argument) {
    CLoopState* state = GetRunnableState<CLoopState>(instance, *this);
    if (state == nullptr) return bt_status::Failure;
    const int32_t result = RunChosenChild(state->current, state->next, *state, EAfterChild::Rearm, instance, argument);
    if (result != bt_status::Running) ++state->runCount;
    instance.ClearTraceText(state);
    int32_t answer = result;
    const bool again = state->runCount < limit;
    switch (mode) {
    case kRepeat: answer = result == bt_status::Running || again ? bt_status::Running : result; break;
    case kUntilSuccess: answer = result != bt_status::Success && again ? bt_status::Running : result; break;
    case kUntilFailure: answer = result != bt_status::Failure && again ? bt_status::Running : result; break;
    default: break;
    }
    if (answer == bt_status::Running && result != bt_status::Running) instance.PushResumeState(state);
    return answer;
}

// ---- condition ----------------------------------------------------------------------------

CBehaviorTreeConditionRecord::~CBehaviorTreeConditionRecord() { BehaviorTreeAllocator().Free(parameters); }

CBehaviorTreeConditionDecoratorNode::~CBehaviorTreeConditionDecoratorNode() { FreeRecords(); }

void CBehaviorTreeConditionDecoratorNode::FreeRecords() {
    for (int32_t i = 0; i < m_recordCount; ++i) m_records[i].~CBehaviorTreeConditionRecord();
    BehaviorTreeAllocator().Free(m_records);
    m_records = nullptr;
    m_recordCount = 0;
}

bool CBehaviorTreeConditionDecoratorNode::ParseConditions(const uint32_t* words, int32_t count) {
    FreeRecords();
    if (words == nullptr || count <= 0) return true;
    const int8_t recordCount = int8_t(words[0] & 0xFF);
    if (recordCount <= 0) return true;
    CFixedSizeAllocator& allocator = BehaviorTreeAllocator();
    m_records = static_cast<CBehaviorTreeConditionRecord*>(
        allocator.AllocateAligned(sizeof(CBehaviorTreeConditionRecord) * uint64_t(recordCount), 16, kBehaviorTreeAllocTag));
    if (m_records == nullptr) return false;
    int32_t at = 1;
    bool ok = true;
    for (int32_t i = 0; i < recordCount; ++i) {
        CBehaviorTreeConditionRecord* record = ::new (&m_records[i]) CBehaviorTreeConditionRecord;
        m_recordCount = int8_t(i + 1);
        if (at + 5 > count) {
            ok = false;
            break;
        }
        record->type = uint8_t(words[at] & 0xFF);
        record->negate = uint8_t(words[at + 1] & 0xFF);
        record->conditionId = words[at + 2];
        record->groupSize = int8_t(words[at + 3] & 0xFF);
        record->parameterCount = int8_t(words[at + 4] & 0xFF);
        at += 5;
        const int32_t parameters = record->parameterCount;
        const bool isGroup = record->type == CBehaviorTreeConditionRecord::kAllOf ||
                             record->type == CBehaviorTreeConditionRecord::kAnyOf;
        if (parameters < 0 || parameters > CBehaviorTreeConditionRecord::kMaxParameters || at + parameters > count ||
            (isGroup && (record->groupSize < 0 || i + record->groupSize >= recordCount))) {
            ok = false;
            break;
        }
        if (parameters > 0) {
            record->parameters = static_cast<uint32_t*>(
                allocator.Allocate(sizeof(uint32_t) * uint64_t(parameters), kBehaviorTreeAllocTag));
            if (record->parameters == nullptr) {
                ok = false;
                break;
            }
            std::memcpy(record->parameters, words + at, sizeof(uint32_t) * uint64_t(parameters));
        }
        at += parameters;
    }
    if (!ok) FreeRecords();
    return ok;
}

bool CBehaviorTreeConditionDecoratorNode::EvaluateCondition(const CBehaviorTreeConditionRecord& record,
                                                            CBehaviorTreeInstance& instance, void* argument) const {
    const uint32_t answer = EvaluateConditionCallback(record.conditionId, record.negate, &instance, argument,
                                                      record.parameters, uint8_t(record.parameterCount));
    const bool value = (answer & 0xFF) != 0;
    return record.negate != 0 ? !value : value;
}

bool CBehaviorTreeConditionDecoratorNode::Evaluate(CBehaviorTreeInstance& instance, void* argument) const {
    return EvaluateInto(instance, argument, nullptr);
}

bool CBehaviorTreeConditionDecoratorNode::EvaluateInto(CBehaviorTreeInstance& instance, void* argument,
                                                       char* /*text*/) const {
    int32_t i = 0;
    while (i < m_recordCount) {
        const CBehaviorTreeConditionRecord& record = m_records[i];
        bool value = false;
        if (record.type == CBehaviorTreeConditionRecord::kSingle) {
            value = EvaluateCondition(record, instance, argument);
            i += 1;
        } else if (record.type == CBehaviorTreeConditionRecord::kAllOf ||
                   record.type == CBehaviorTreeConditionRecord::kAnyOf) {
            const bool allOf = record.type == CBehaviorTreeConditionRecord::kAllOf;
            const int32_t last = i + record.groupSize < m_recordCount ? i + record.groupSize : m_recordCount - 1;
            value = allOf;
            for (int32_t member = i + 1; member <= last; ++member) {
                if (EvaluateCondition(m_records[member], instance, argument) != allOf) {
                    value = !allOf;
                    break;
                }
            }
            i = last + 1;
        } else {
            return false;
        }
        if (requireAll != 0 && !value) return negateResult != 0;
        if (requireAll == 0 && value) return negateResult == 0;
    }
    return requireAll != 0 ? negateResult == 0 : negateResult != 0;
}

void CBehaviorTreeConditionDecoratorNode::OnEnter(CBehaviorTreeInstance& instance, void*) {
    CConditionState* state = instance.GetState<CConditionState>(*this);
    if (state == nullptr) return;
    state->current = 0;
    state->next = 0;
    instance.SetPendingState(state);
    instance.TracePush(state);
}

void CBehaviorTreeConditionDecoratorNode::OnExit(CBehaviorTreeInstance& instance, void*) {
    if (CConditionState* state = instance.GetState<CConditionState>(*this)) {
        state->current = state->next = -1;
    }
    instance.TracePop();
}

// The gate: resume a running child, else enter and run it when the expression holds (or
// without asking when `check` is false); Failure when it does not.
int32_t CBehaviorTreeConditionDecoratorNode::RunGate(CConditionState& state, bool check,
                                                     CBehaviorTreeInstance& instance, void* argument) {
    CBehaviorTreeNode* child = GetChild(0);
    if (state.lastResult != bt_status::Running) {
        if (check && !Evaluate(instance, argument)) return bt_status::Failure;
        child->OnEnter(instance, argument);
    }
    state.lastResult = RunChild(*child, instance, argument);
    if (state.lastResult != bt_status::Running) {
        child->OnExit(instance, argument);
        state.current = state.next = -1;
    }
    instance.ClearTraceText(&state);
    if (state.lastResult == bt_status::Running) instance.PushResumeState(&state);
    return state.lastResult;
}

int32_t CBehaviorTreeConditionDecoratorNode::RunGateWithoutCheck(CBehaviorTreeInstance& instance, void* argument) {
    CConditionState* state = GetRunnableState<CConditionState>(instance, *this);
    if (state == nullptr || mode != kGate) return bt_status::Failure;
    return RunGate(*state, false, instance, argument);
}

int32_t CBehaviorTreeConditionDecoratorNode::Execute(CBehaviorTreeInstance& instance, void* argument) {
    CConditionState* state = GetRunnableState<CConditionState>(instance, *this);
    if (state == nullptr) return bt_status::Failure;
    if (mode == kGate) return RunGate(*state, true, instance, argument);
    if (mode != kWhileTrue && mode != kUntilTrue) return 0;
    CBehaviorTreeNode* child = GetChild(0);
    if (state->lastResult != bt_status::Running) {
        const bool holds = Evaluate(instance, argument);
        if (holds != (mode == kWhileTrue)) return bt_status::Success;  // the expression ends the repetition
        child->OnEnter(instance, argument);
    }
    state->lastResult = RunChild(*child, instance, argument);
    if (state->lastResult != bt_status::Running) {
        child->OnExit(instance, argument);
        state->current = state->next = 0;
    }
    instance.ClearTraceText(state);
    instance.PushResumeState(state);
    return bt_status::Running;
}

// ---- reverse ------------------------------------------------------------------------------

void CBehaviorTreeReverseDecoratorNode::OnEnter(CBehaviorTreeInstance& instance, void*) {
    CLoopState* state = instance.GetState<CLoopState>(*this);
    if (state == nullptr) return;
    state->current = -1;
    state->next = 0;
    instance.SetPendingState(state);
}

void CBehaviorTreeReverseDecoratorNode::OnExit(CBehaviorTreeInstance& instance, void*) {
    if (CLoopState* state = instance.GetState<CLoopState>(*this)) state->current = state->next = -1;
}

int32_t CBehaviorTreeReverseDecoratorNode::Execute(CBehaviorTreeInstance& instance, void* argument) {
    CLoopState* state = GetRunnableState<CLoopState>(instance, *this);
    if (state == nullptr) return bt_status::Failure;
    const int32_t result = RunChosenChild(state->current, state->next, *state, EAfterChild::Rearm, instance, argument);
    if (result == bt_status::Success) return bt_status::Failure;
    if (result == bt_status::Failure) return bt_status::Success;
    return result;
}

// ---- interval -----------------------------------------------------------------------------

void CBehaviorIntervalDecoratorNode::OnEnter(CBehaviorTreeInstance& instance, void*) {
    CIntervalState* state = instance.GetState<CIntervalState>(*this);
    if (state == nullptr) return;
    state->current = -1;
    state->next = 0;
    instance.SetPendingState(state);
    instance.TracePush(state);
}

void CBehaviorIntervalDecoratorNode::OnExit(CBehaviorTreeInstance& instance, void*) {
    if (CIntervalState* state = instance.GetState<CIntervalState>(*this)) state->current = state->next = -1;
    instance.TracePop();
}

int32_t CBehaviorIntervalDecoratorNode::Execute(CBehaviorTreeInstance& instance, void* argument) {
    CIntervalState* state = GetRunnableState<CIntervalState>(instance, *this);
    if (state == nullptr) return bt_status::Failure;
    if (state->ready == 0 && BehaviorTreeTime() - state->lastFinish > double(interval)) state->ready = 1;
    if (state->ready == 0) return bt_status::Failure;
    const int32_t result = RunChosenChild(state->current, state->next, *state, EAfterChild::Rearm, instance, argument);
    instance.ClearTraceText(state);
    if (result == bt_status::Running) return result;
    state->lastFinish = BehaviorTreeTime();
    state->ready = 0;
    return result;
}

} // namespace jxgl
