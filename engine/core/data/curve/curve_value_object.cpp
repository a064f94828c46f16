// Curve value objects (see curve_value_object.h).

#include "engine/core/data/curve/curve_value_object.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/data/curve/curve_object.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_container_types.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"

#include <cstddef>
#include <new>

namespace quon {

namespace curve_value_object {

constexpr SAllocTag kValueTag{kObjectSystemRequester, 0, nullptr};
constexpr std::uint32_t kCurveValueZero[4] = {};
constexpr std::uint32_t kHashes[3] = {0xB1D45D29u, 0xFB67FAB7u, 0x35329C96u};
constexpr const char* kNames[3] = {"FCurveValue", "FCurveValue2", "FCurveValue3"};

static_assert(offsetof(SFCurveValueObject, current) == kCurrentValueOffset, "the value follows the first pointer");

void ReleaseRecords(CObjectRecord* const* records, std::uint32_t count, CTaskContext* context, CQuonSystem* system) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (records[i] != nullptr) records[i]->ReleaseResolved(context, system);
    }
}

} // namespace curve_value_object

using namespace curve_value_object;

void SetCurveValueCurrent(SFCurveValueObject* instance, float value) {
    if (instance != nullptr) instance->current[0] = value;
}

CFCurveValueTypeInfo::CFCurveValueTypeInfo(std::uint32_t count) : m_count(count < 1 ? 1 : (count > 3 ? 3 : count)) {}

std::uint32_t CFCurveValueTypeInfo::GetHash() { return kHashes[m_count - 1]; }

const char** CFCurveValueTypeInfo::GetName(const char** out) {
    *out = kNames[m_count - 1];
    return out;
}

std::uint32_t CFCurveValueTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                   std::uint32_t first) {
    if (out == nullptr || maxCount == 0 || first != 0) return 0;
    *out = {MakeTypeCode(E_PropertyUInt32, m_count), kCurveNameHashProperty, "FCurveAnimationDataObjectNameHash",
            reinterpret_cast<std::uintptr_t>(kCurveValueZero)};
    return 1;
}

std::uint32_t CFCurveValueTypeInfo::GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                         std::uint32_t first) {
    if (out == nullptr || maxCount == 0 || first != 0) return 0;
    *out = {kTypeCodeCopied | MakeTypeCode(E_PropertyFloat, m_count), kCurrentValueProperty, "CurrentValue",
            kCurrentValueOffset};
    return 1;
}

bool CFCurveValueTypeInfo::Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                  const PropertyValueList* values) {
    record->instance = nullptr;
    std::uint32_t hashes[3] = {};
    void* destination = hashes;
    const std::uint32_t size = 4 * m_count;
    CopyPropertyValues(&destination, &size, 1, values);

    CObjectRecord* curves[3] = {};
    for (std::uint32_t i = 0; i < m_count; ++i) {
        CObjectHandle* handle = system->FindObject(context, hashes[i]);
        CObjectRecord* found = GetHandleTarget(handle);
        if (found == nullptr) {
            if (handle != nullptr) ReleaseObjectHandle(handle, context, system);
            jxgl::DebugPrintf("%s refused: no curve object 0x%08x\n", kNames[m_count - 1], hashes[i]);
            ReleaseRecords(curves, i, context, system);
            return false;
        }
        found->AddRef();
        ReleaseObjectHandle(handle, context, system);
        curves[i] = found;
    }
    // Every curve must be a set-up curve: the references already taken go back otherwise.
    for (std::uint32_t i = 0; i < m_count; ++i) {
        CObjectRecord* curve = curves[i];
        if (!curve->ProceedSetup(context, system) || curve->instance == nullptr ||
            !IsTypeOrDerivedFrom(curve->typeInfo, system, kFCurveTypeHash)) {
            jxgl::DebugPrintf("%s refused: object 0x%08x is not a ready curve\n", kNames[m_count - 1], hashes[i]);
            ReleaseRecords(curves, m_count, context, system);
            return false;
        }
    }
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    void* memory = allocator != nullptr
                       ? allocator->AllocateAligned(sizeof(SFCurveValueObject), alignof(SFCurveValueObject), kValueTag)
                       : nullptr;
    if (memory == nullptr) {
        ReleaseRecords(curves, m_count, context, system);
        return false;
    }
    auto* instance = new (memory) SFCurveValueObject;
    instance->kind = this;
    instance->count = m_count;
    instance->allocator = allocator;
    for (std::uint32_t i = 0; i < m_count; ++i) instance->curves[i] = curves[i];
    record->instance = instance;
    record->state.fetch_or(CObjectRecord::kStepMask, std::memory_order_acq_rel);
    return true;
}

void CFCurveValueTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    auto* instance = static_cast<SFCurveValueObject*>(record->instance);
    record->instance = nullptr;
    if (instance == nullptr) return;
    ReleaseRecords(instance->curves, instance->count, context, system);
    jxgl::IMemoryAllocator* allocator = instance->allocator;
    instance->~SFCurveValueObject();
    allocator->Free(instance);
}

} // namespace quon
