// Value records, variable handles and the host-call context.

#include "engine/script/vm/script_value.h"

#include "engine/script/vm/evaluator.h"
#include "engine/script/vm/program.h"

#include <cstring>

namespace zor {

uint32_t HashScriptName(const char* text) {
    return text == nullptr ? 0 : HashScriptName(text, std::strlen(text));
}

// ---------------------------------------------------------------------------------------
// Value

bool Value::GetInteger(int32_t* out) const {
    if (tag != VALUE_Integer) return false;
    *out = payload.i;
    return true;
}

bool Value::GetDecimal(float* out) const {
    if (tag != VALUE_Decimal) return false;
    *out = payload.f;
    return true;
}

bool Value::GetBoolean(uint8_t* out) const {
    if (tag != VALUE_Boolean) return false;
    *out = payload.b;
    return true;
}

bool Value::GetString(const char** out) const {
    if (tag != VALUE_String || payload.s == nullptr) return false;
    *out = payload.s->text;
    return true;
}

bool Value::GetVariable(const CHostCallContext* context, VariableHandle* out) const {
    if (tag != VALUE_Reference) return false;
    out->address = payload.address;
    out->evaluator = context != nullptr ? context->GetEvaluator() : nullptr;
    return true;
}

// ---------------------------------------------------------------------------------------
// VariableHandle

void VariableHandle::Invalidate() {
    address = 0xFFFFFFFFu;
    evaluator = nullptr;
}

Slot* VariableHandle::Resolve() const {
    return evaluator != nullptr ? evaluator->SlotAt(VariableAddress{address}) : nullptr;
}

E_VariableKind VariableHandle::GetKind() const {
    const Slot* s = Resolve();
    if (s == nullptr) return KIND_None;
    switch (s->type) {
    case VT_Integer: return KIND_Integer;
    case VT_Boolean: return KIND_Boolean;
    case VT_Decimal: return KIND_Decimal;
    case VT_String: return KIND_String;
    case VT_Array: return KIND_Array;
    case VT_Struct: return KIND_Struct;
    default: return KIND_None;
    }
}

bool VariableHandle::AsArray(VariableHandle* out) const {
    if (GetKind() != KIND_Array) return false;
    *out = *this;
    return true;
}

bool VariableHandle::AsStruct(VariableHandle* out) const {
    if (GetKind() != KIND_Struct) return false;
    *out = *this;
    return true;
}

bool VariableHandle::GetElement(VariableHandle* out, uint32_t i) const {
    if (evaluator == nullptr) return false;
    const Slot* s = Resolve();
    const VariableAddress a{address};
    if (s == nullptr || s->type != VT_Array || a.Index() == 0xFFFF) return false;
    if (static_cast<uint16_t>(i) >= static_cast<uint16_t>(s->payload) || i > 0xFFFFu) return false;
    const uint32_t x = uint32_t{a.Index()} + 1 + i;
    if (x > 0xFFFEu) return false;
    out->address = VariableAddress::Make(a.Space(), x).raw;
    out->evaluator = evaluator;
    return true;
}

bool VariableHandle::GetFields(VariableHandle* out, uint32_t capacity, uint32_t* count) const {
    const Slot* s = Resolve();
    if (s == nullptr || s->type != VT_Struct) return false;
    const VariableAddress a{address};
    const uint32_t body = s->payload & 0xFFFFu;
    uint32_t written = 0;
    for (uint32_t offset = 0; offset < body;) {
        const uint32_t x = uint32_t{a.Index()} + 1 + offset;
        if (x > 0xFFFEu) return false;
        const VariableAddress field = VariableAddress::Make(a.Space(), x);
        const Slot* f = evaluator->SlotAt(field);
        if (f == nullptr || written >= capacity) return false;
        out[written++] = VariableHandle{field.raw, evaluator};
        offset += (f->type == VT_Array || f->type == VT_Struct) ? (f->payload & 0xFFFFu) + 1 : 1;
    }
    if (count != nullptr) *count = written;
    return true;
}

bool VariableHandle::ReadInteger(int32_t* out) const {
    const Slot* s = Resolve();
    if (s == nullptr || s->type != VT_Integer) return false;
    *out = static_cast<int32_t>(s->payload);
    return true;
}

bool VariableHandle::ReadDecimal(float* out) const {
    const Slot* s = Resolve();
    if (s == nullptr || s->type != VT_Decimal) return false;
    std::memcpy(out, &s->payload, 4);
    return true;
}

bool VariableHandle::ReadBoolean(uint8_t* out) const {
    const Slot* s = Resolve();
    if (s == nullptr || s->type != VT_Boolean) return false;
    *out = static_cast<uint8_t>(s->payload);
    return true;
}

bool VariableHandle::WriteInteger(int32_t v) const {
    Slot* s = Resolve();
    if (s == nullptr || s->type != VT_Integer) return false;
    s->payload = static_cast<uint32_t>(v);
    return true;
}

bool VariableHandle::WriteBoolean(uint8_t v) const {
    Slot* s = Resolve();
    if (s == nullptr || s->type != VT_Boolean) return false;
    s->payload = v;
    return true;
}

// ---------------------------------------------------------------------------------------
// CHostCallContext

CHostCallContext::~CHostCallContext() {
    if (m_owned && m_evaluator != nullptr) m_evaluator->Destroy();
}

uint16_t CHostCallContext::GetArgumentCount() const { return m_evaluator->GetArgumentCount(); }

bool CHostCallContext::GetArguments(Value* out) const { return m_evaluator->GetArguments(out); }

bool CHostCallContext::DiscardArguments() const { return m_evaluator->DiscardArguments(); }

void* CHostCallContext::GetUserData() const { return m_evaluator->GetUserData(); }

bool CHostCallContext::PushInteger(int32_t v) const { return m_evaluator->PushInteger(v); }

bool CHostCallContext::PushDecimal(float v) const { return m_evaluator->PushDecimal(v); }

bool CHostCallContext::PushBoolean(uint8_t v) const { return m_evaluator->PushBoolean(v); }

}  // namespace zor
