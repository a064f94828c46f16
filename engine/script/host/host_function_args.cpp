// Argument cursor, handle-pair readers and object member element accessors.

#include "engine/script/host/host_function_args.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/script/vm/script_value.h"

#include <cstring>
#include <new>

namespace zor {

void RecordPairStep(ScriptArgumentCursor* cursor, int32_t ordinal, bool honourNegative) {
    if (ordinal < 0 || static_cast<uint32_t>(ordinal) > kMaxCursorPairs) return;
    const int32_t distance = cursor->stepDistance;
    int32_t& step = cursor->steps[ordinal];
    step = 1;
    int32_t value = 0;
    if (distance > 0) {
        if (CursorInteger(cursor, int64_t{ordinal} + distance, &value)) step = value;
    } else if (distance < 0 && honourNegative) {
        if (CursorInteger(cursor, int64_t{ordinal} - distance, &value)) step = value;
    }
}

void AttachArgumentCursor(ScriptArgumentCursor* cursor, ScriptRunRecord* run, const Value* values, uint32_t count) {
    *cursor = ScriptArgumentCursor{};
    cursor->values = values;
    cursor->valueCount = count;
    int32_t executeCount = 0;
    if (CursorInteger(cursor, 0, &executeCount)) cursor->executeCount = executeCount;
    if (run != nullptr) run->cursor = cursor;
}

bool BeginArgumentCursor(ScriptArgumentCursor* cursor, ScriptRunRecord* run, CHostCallContext* context, Value* buffer) {
    if (cursor == nullptr || run == nullptr || context == nullptr) return false;
    const uint16_t count = context->GetArgumentCount();
    if (buffer == nullptr) {
        if (run->argumentBuffer == nullptr || run->argumentCapacity < count) return false;
        buffer = run->argumentBuffer;
    }
    if (!context->GetArguments(buffer)) return false;
    AttachArgumentCursor(cursor, run, buffer, count);
    run->hostContext = context;
    return true;
}

Value* ReadArgumentsIntoScope(ScriptArenaScope* scope, CHostCallContext* context, uint64_t extraBytes) {
    if (scope == nullptr || context == nullptr) return nullptr;
    const uint64_t count = context->GetArgumentCount();
    if (extraBytes > ~uint64_t{0} - count * sizeof(Value)) return nullptr;
    auto* values = static_cast<Value*>(scope->Reserve(count * sizeof(Value) + extraBytes));
    if (values == nullptr) return nullptr;
    for (uint64_t i = 0; i < count; ++i) new (values + i) Value;
    return context->GetArguments(values) ? values : nullptr;
}

void EndArgumentCursor(ScriptRunRecord* run) {
    if (run == nullptr) return;
    run->cursor = nullptr;
    run->hostContext = nullptr;
}

quon::CObjectRecord* ResolveObjectHandle(const ScriptRunRecord* run, int64_t handle, int64_t index) {
    const ScriptHandleRecord* record = FindHandleRecord(run, handle);
    if (record == nullptr || HandleTypeOf(record->typeCode) != HANDLE_Object) return nullptr;
    void* slot = ResolveHandleElement(run, handle, index, 8);
    if (slot == nullptr) return nullptr;
    quon::CObjectRecord* object = nullptr;
    std::memcpy(&object, slot, sizeof(object));
    return object;
}

// ---------------------------------------------------------------------------------------------
// Object member elements

namespace {

uint8_t* MemberElement(quon::CObjectRecord* record, const quon::PropertyDescriptor& member, int64_t index,
                       uint32_t elementSize) {
    if (record == nullptr || index < 0) return nullptr;
    if (quon::GetPropertyElementSize(member.typeCode) != elementSize) return nullptr;
    if (static_cast<uint64_t>(index) >= quon::TypeCodeCount(member.typeCode)) return nullptr;
    auto* base = static_cast<uint8_t*>(record->GetPropertyAddress(member));
    return base == nullptr ? nullptr : base + static_cast<uint64_t>(index) * elementSize;
}

}  // namespace

float* ObjectMemberMatrixAddress(quon::CObjectRecord* record, const quon::PropertyDescriptor& member, int64_t index) {
    return reinterpret_cast<float*>(MemberElement(record, member, index, 64));
}

float* ObjectMemberVectorAddress(quon::CObjectRecord* record, const quon::PropertyDescriptor& member, int64_t index) {
    return reinterpret_cast<float*>(MemberElement(record, member, index, 16));
}

bool ReadObjectMember8(quon::CObjectRecord* record, const quon::PropertyDescriptor& member, int64_t index,
                       uint64_t* out) {
    const uint8_t* at = MemberElement(record, member, index, 8);
    if (at == nullptr || out == nullptr) return false;
    std::memcpy(out, at, 8);
    return true;
}

bool WriteObjectMemberMatrix(quon::CObjectRecord* record, const quon::PropertyDescriptor& member, int64_t index,
                             const float* matrix16) {
    uint8_t* at = MemberElement(record, member, index, 64);
    if (at == nullptr || matrix16 == nullptr) return false;
    std::memcpy(at, matrix16, 64);
    return true;
}

bool WriteObjectMemberVector(quon::CObjectRecord* record, const quon::PropertyDescriptor& member, int64_t index,
                             const float* vector4) {
    uint8_t* at = MemberElement(record, member, index, 16);
    if (at == nullptr || vector4 == nullptr) return false;
    std::memcpy(at, vector4, 16);
    return true;
}

bool WriteObjectMember8(quon::CObjectRecord* record, const quon::PropertyDescriptor& member, int64_t index,
                        uint64_t value) {
    uint8_t* at = MemberElement(record, member, index, 8);
    if (at == nullptr) return false;
    std::memcpy(at, &value, 8);
    return true;
}

}  // namespace zor
