// The script environment and its built-in callables.

#include "engine/script/vm/environment.h"

#include "engine/script/vm/evaluator.h"
#include "engine/script/vm/script_memory.h"

#include <initializer_list>
#include <new>

namespace zor {

CEnvironment* CEnvironment::Create(jxgl::IMemoryAllocator* allocator) {
    void* memory = ScriptAllocate(allocator, sizeof(CEnvironment));
    if (memory == nullptr) return nullptr;
    auto* env = new (memory) CEnvironment();
    env->m_allocator = allocator;
    env->InstallBuiltins();
    return env;
}

void CEnvironment::Destroy() {
    jxgl::IMemoryAllocator* allocator = m_allocator;
    this->~CEnvironment();
    ScriptFree(allocator, this);
}

void CEnvironment::InstallBuiltins() {
    SetBuiltin(1, &BuiltinYield);
    for (uint32_t i : {2u, 3u, 4u, 5u, 6u, 7u, 9u, 10u, 11u, 12u, 13u}) SetBuiltin(i, &BuiltinIgnore);
    SetBuiltin(8, &BuiltinCheck);
    SetBuiltin(14, &BuiltinCheck);
}

void CEnvironment::SetBuiltin(uint32_t index, HostFunction callback) {
    if (index < kBuiltinSlotCount) m_builtins[index] = callback;
}

bool CEnvironment::GetBuiltin(uint32_t index, HostFunction* out) const {
    if (index >= kBuiltinSlotCount) return false;
    *out = m_builtins[index];
    return true;
}

uint16_t CEnvironment::BuiltinYield(CHostCallContext* context) {
    context->DiscardArguments();
    context->GetEvaluator()->RequestStop(EVAL_StatusYield);
    return 0;
}

uint16_t CEnvironment::BuiltinIgnore(CHostCallContext* context) {
    context->DiscardArguments();
    return 0;
}

uint16_t CEnvironment::BuiltinCheck(CHostCallContext* context) {
    if (context->GetArgumentCount() != 1) {
        context->DiscardArguments();
        return 0xFFFF;
    }
    Value v;
    uint8_t flag = 0;
    if (!context->GetArguments(&v) || !v.GetBoolean(&flag)) return 0xFFFF;
    if (flag == 0) context->GetEvaluator()->RequestStop(EVAL_StatusCheckFailed);
    return 0;
}

}  // namespace zor
