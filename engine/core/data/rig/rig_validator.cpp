// Validator objects (see rig_validator.h).

#include "engine/core/data/rig/rig_validator.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/data/curve/curve_object.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"

#include <new>

namespace quon {

namespace rig_validator {

constexpr SAllocTag kValidatorTag{kObjectSystemRequester, 0, nullptr};
constexpr std::uint32_t kRigZero[4] = {};

struct SRigDescriptor {
    std::uint32_t hash;
    const char* name;
};
constexpr SRigDescriptor kRigDescriptors[4] = {
    {kRigNativeCodeProperty, "RealtimeRigNativeCodeObjectHash"},
    {kRigScriptCodeProperty, "RealtimeRigScriptCodeObjectHash"},
    {kRigCodeProperty, "RtRigCodeHash"},
    {kRigParameterProperty, "RtRigParameterHash"},
};

} // namespace rig_validator

using namespace rig_validator;

std::uint32_t CValidatorTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) {
    std::uint32_t written = 0;
    while (out != nullptr && written < maxCount && first + written < 4) {
        const SRigDescriptor& d = kRigDescriptors[first + written];
        out[written] = {MakeTypeCode(E_PropertyUInt32, 1), d.hash, d.name, reinterpret_cast<std::uintptr_t>(kRigZero)};
        ++written;
    }
    return written;
}

const char** CValidatorTypeInfo::GetName(const char** out) {
    *out = "Validator";
    return out;
}

bool CValidatorTypeInfo::Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                const PropertyValueList* values) {
    record->instance = nullptr;
    std::uint32_t hashes[4] = {};
    void* destinations[4] = {&hashes[0], &hashes[1], &hashes[2], &hashes[3]};
    const std::uint32_t sizes[4] = {4, 4, 4, 4};
    CopyPropertyValues(destinations, sizes, 4, values);

    CObjectRecord* script = nullptr;
    if (hashes[1] != 0) {
        CObjectHandle* handle = system->FindObject(context, hashes[1]);
        script = GetHandleTarget(handle);
        if (script == nullptr) {
            if (handle != nullptr) ReleaseObjectHandle(handle, context, system);
            jxgl::DebugPrintf("Validator refused: no script code object 0x%08x\n", hashes[1]);
            return false;
        }
        script->AddRef();
        ReleaseObjectHandle(handle, context, system);
    }
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    void* memory =
        allocator != nullptr ? allocator->AllocateAligned(sizeof(SValidatorObject), alignof(SValidatorObject), kValidatorTag)
                             : nullptr;
    if (memory == nullptr) {
        if (script != nullptr) script->ReleaseResolved(context, system);
        return false;
    }
    auto* instance = new (memory) SValidatorObject;
    instance->kind = this;
    instance->nativeCodeHash = hashes[0];
    instance->scriptCodeHash = hashes[1];
    instance->rigCodeHash = hashes[2];
    instance->rigParameterHash = hashes[3];
    instance->scriptCode = script;
    instance->allocator = allocator;
    record->instance = instance;
    // One set-up step left: steps 1..7 done, step 0 not.
    record->state.fetch_and(~CObjectRecord::kStepMask, std::memory_order_acq_rel);
    record->state.fetch_or(0x7Fu << (CObjectRecord::kStepShift + 1), std::memory_order_acq_rel);
    return true;
}

bool CValidatorTypeInfo::ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                      std::uint32_t* step, std::uint8_t* failed) {
    auto* instance = static_cast<SValidatorObject*>(record->instance);
    if (instance == nullptr) {
        *failed = 1;
        return false;
    }
    if (*step == 0) {
        if (CObjectRecord* script = instance->scriptCode) {
            if (!script->ProceedSetup(context, system)) return false;
            if (script->instance == nullptr) {
                jxgl::DebugPrintf("Validator: script code object 0x%08x has no instance\n", instance->scriptCodeHash);
                *failed = 1;
                return true;
            }
        }
        *step += 1;
    }
    return *step == 1;
}

void CValidatorTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    auto* instance = static_cast<SValidatorObject*>(record->instance);
    record->instance = nullptr;
    if (instance == nullptr) return;
    if (instance->scriptCode != nullptr) instance->scriptCode->ReleaseResolved(context, system);
    jxgl::IMemoryAllocator* allocator = instance->allocator;
    instance->~SValidatorObject();
    allocator->Free(instance);
}

} // namespace quon
