// Realtime-rig native functions (see rig_native_function.h).

#include "engine/core/data/rig_native_function.h"

#include "engine/core/object/object_container_types.h"
#include "engine/core/system/quon_system.h"

namespace quon {

const char** CRealtimeRigNativeFunctionTypeInfoBase::GetName(const char** out) {
    *out = m_name != nullptr ? m_name : "";
    return out;
}

bool IsRigNativeFunctionType(ITypeInfo* type, CQuonSystem* system) {
    // The ancestor walk is bounded, so a type that names itself as its parent still ends.
    return IsTypeOrDerivedFrom(type, system, kRigNativeFunctionTypeHash);
}

bool BindRigNativeFunction(SRigNativeFunctionReference* reference, CQuonSystem* system) {
    if (reference == nullptr || system == nullptr) return true;
    ITypeInfo* type = system->FindTypeInfo(reference->typeHash);
    if (type == nullptr || !IsRigNativeFunctionType(type, system)) return true;
    auto* function = dynamic_cast<CRealtimeRigNativeFunctionTypeInfoBase*>(type);
    if (function == nullptr) return true;  // a folder of the tree, not a function
    if (function->GetHashWord() != reference->expectedHashWord) return false;
    reference->function = function->GetNativeFunction();
    return true;
}

void CallNativeCallback(const SRigNativeFunctionReference* reference, void* a, void* b, void* c) {
    if (reference != nullptr && reference->function != nullptr) reference->function(a, b, c);
}

bool HasNativeCallback(const SRigNativeFunctionReference* reference) {
    return reference != nullptr && reference->function != nullptr;
}

} // namespace quon
