// The calling frame of the script math host functions (see math_host_call.h).

#include "engine/script/math/math_host_call.h"

#include "engine/core/base/debug_print.h"
#include "engine/script/host/host_function_args.h"

namespace quon::script_math {

CMathCall::CMathCall(zor::CHostCallContext* context, const char* name)
    : m_context(context),
      m_name(name),
      m_run(context != nullptr ? static_cast<zor::ScriptRunRecord*>(context->GetUserData()) : nullptr),
      m_scope(m_run) {
    if (context == nullptr) return;
    m_count = context->GetArgumentCount();
    if (m_count <= kLocalArgumentCapacity) {
        if (context->GetArguments(m_local)) m_values = m_local;
    } else if (m_run != nullptr) {
        m_values = zor::ReadArgumentsIntoScope(&m_scope, context);
    }
    if (m_values == nullptr) {
        jxgl::DebugPrintf("%s: the %u arguments could not be read\n", m_name, m_count);
        m_count = 0;
    }
}

CMathCall::~CMathCall() { m_scope.Release(); }

bool CMathCall::Integer(uint32_t i, int32_t* out) const {
    const zor::Value* v = Argument(i);
    return v != nullptr && v->GetInteger(out);
}

bool CMathCall::Decimal(uint32_t i, float* out) const {
    const zor::Value* v = Argument(i);
    return v != nullptr && v->GetDecimal(out);
}

bool CMathCall::Boolean(uint32_t i, bool* out) const {
    const zor::Value* v = Argument(i);
    uint8_t b = 0;
    if (v == nullptr || !v->GetBoolean(&b)) return false;
    *out = b != 0;
    return true;
}

int32_t CMathCall::IntegerOr(uint32_t i, int32_t fallback) const {
    int32_t v = fallback;
    Integer(i, &v);
    return v;
}

float CMathCall::DecimalOr(uint32_t i, float fallback) const {
    float v = fallback;
    Decimal(i, &v);
    return v;
}

int32_t CMathCall::StrideOr(uint32_t i, int32_t fallback) const {
    const int32_t stride = IntegerOr(i, fallback);
    return stride < 0 ? -1 : stride;
}

void CMathCall::LogRefusal(const char* what, uint32_t arg) {
    if (m_logged) return;
    m_logged = true;
    jxgl::DebugPrintf("%s: %s (argument %u); nothing written\n", m_name, what, arg);
}

void* CMathCall::Span(uint32_t arg, int64_t n, uint32_t unitBytes, uint32_t itemBytes, int64_t stride) {
    int32_t handle = 0, index = 0;
    if (!Integer(arg, &handle) || !Integer(arg + 1, &index)) {
        LogRefusal("an array operand is not a handle and an index", arg);
        return nullptr;
    }
    return SpanAt(handle, index, n, unitBytes, itemBytes, stride, arg);
}

void* CMathCall::SpanAt(int64_t handle, int64_t index, int64_t n, uint32_t unitBytes, uint32_t itemBytes,
                        int64_t stride, uint32_t argForLog) {
    const zor::ScriptHandleRecord* record = zor::FindHandleRecord(m_run, handle);
    if (record == nullptr || record->data == nullptr) {
        LogRefusal("a handle names no array of the run", argForLog);
        return nullptr;
    }
    const uint64_t bytes =
        uint64_t{zor::HandleCountOf(record->typeCode)} * zor::HandleElementSize(zor::HandleTypeOf(record->typeCode));
    if (index < 0 || stride < 0) {
        LogRefusal("a negative index or stride", argForLog);
        return nullptr;
    }
    using Wide = unsigned __int128;
    const Wide offset = Wide(uint64_t(index)) * unitBytes;
    const Wide last = n <= 0 ? offset : offset + Wide(uint64_t(n - 1)) * uint64_t(stride) * itemBytes + itemBytes;
    if (offset > bytes || last > bytes) {
        LogRefusal("an array span leaves its array", argForLog);
        return nullptr;
    }
    uint8_t* at = static_cast<uint8_t*>(record->data) + uint64_t(offset);
    const uintptr_t alignment = itemBytes >= 16 ? 16 : (itemBytes >= 4 ? 4 : 1);
    if (reinterpret_cast<uintptr_t>(at) % alignment != 0) {
        LogRefusal("an array operand is not aligned for its elements", argForLog);
        return nullptr;
    }
    return at;
}

bool CMathCall::Reference(uint32_t i, zor::VariableHandle* out) const {
    const zor::Value* v = Argument(i);
    return v != nullptr && m_context != nullptr && v->GetVariable(m_context, out);
}

void CMathCall::PushInteger(int32_t v) {
    if (m_context != nullptr && m_context->PushInteger(v)) ++m_pushed;
}

void CMathCall::PushDecimal(float v) {
    if (m_context != nullptr && m_context->PushDecimal(v)) ++m_pushed;
}

void CMathCall::PushBoolean(bool v) {
    if (m_context != nullptr && m_context->PushBoolean(v ? 1 : 0)) ++m_pushed;
}

uint16_t CMathCall::PushDefaults(int64_t count, uint32_t valueTag) {
    for (int64_t i = 0; i < count && m_pushed < 0xFFFE; ++i) {
        const uint16_t before = m_pushed;
        if (valueTag == zor::VALUE_Decimal) PushDecimal(0.0f);
        else if (valueTag == zor::VALUE_Boolean) PushBoolean(false);
        else PushInteger(0);
        if (m_pushed == before) break;
    }
    return m_pushed;
}

bool OpenCompositionArray(CMathCall& call, uint32_t arg, SCompositionArray* out) {
    zor::VariableHandle reference, structure;
    zor::VariableHandle fields[2];
    uint32_t fieldCount = 0;
    // A composition struct has exactly two members, Size and Data.
    if (!call.Reference(arg, &reference) || !reference.AsStruct(&structure) ||
        !structure.GetFields(fields, 2, &fieldCount) || fieldCount != 2 || !fields[1].AsArray(&out->data)) {
        call.LogRefusal("a composition array argument is not a Size and Data struct", arg);
        return false;
    }
    out->size = fields[0];
    int32_t size = 0;
    if (!fields[0].ReadInteger(&size)) size = 0;
    if (size > kCompositionCapacity) {
        jxgl::DebugPrintf("%s: a composition array Size of %d is cut to %d\n", call.Name(), size, kCompositionCapacity);
        size = kCompositionCapacity;
    }
    out->count = size < 0 ? 0 : size;
    return true;
}

int32_t CompositionInteger(const SCompositionArray& array, int32_t i, int32_t fallback) {
    zor::VariableHandle element;
    int32_t value = fallback;
    if (i >= 0 && array.data.GetElement(&element, static_cast<uint32_t>(i))) element.ReadInteger(&value);
    return value;
}

bool CompositionBoolean(const SCompositionArray& array, int32_t i) {
    zor::VariableHandle element;
    uint8_t value = 0;
    if (i >= 0 && array.data.GetElement(&element, static_cast<uint32_t>(i))) element.ReadBoolean(&value);
    return value != 0;
}

} // namespace quon::script_math
