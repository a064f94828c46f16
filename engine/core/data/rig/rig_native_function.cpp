// Realtime-rig native functions (see rig_native_function.h).

#include "engine/core/data/rig/rig_native_function.h"

#include "engine/core/object/object_container_types.h"
#include "engine/core/object/type_path_hash.h"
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

namespace rig_native_function {

/// The rig function `index`: typed under its path, with its name's hash as both code hashes
/// (so no two share one).
CRealtimeRigNativeFunctionNullTypeInfo MakeRigFunction(int index) {
    STypePathHashState state;
    AppendTypePathHash(state, "TypeInfo::Object::Animation::RTRig::NativeFunction::");
    AppendTypePathHash(state, kRealtimeRigFunctionNames[index]);
    const std::uint32_t nameHash = TypePathHash(kRealtimeRigFunctionNames[index]);
    return CRealtimeRigNativeFunctionNullTypeInfo(kRealtimeRigFunctionNames[index], state.hash, nameHash, nameHash);
}

} // namespace rig_native_function

bool RegisterRealtimeRigFunctions(CQuonSystem* system) {
    static CRealtimeRigNativeFunctionNullTypeInfo s_functions[7] = {
        rig_native_function::MakeRigFunction(0), rig_native_function::MakeRigFunction(1),
        rig_native_function::MakeRigFunction(2), rig_native_function::MakeRigFunction(3),
        rig_native_function::MakeRigFunction(4), rig_native_function::MakeRigFunction(5),
        rig_native_function::MakeRigFunction(6)};
    for (CRealtimeRigNativeFunctionNullTypeInfo& type : s_functions) {
        if (!RegisterTypeInfo(system, type.GetHash(), &type)) return false;
    }
    return true;
}

bool HasNativeCallback(const SRigNativeFunctionReference* reference) {
    return reference != nullptr && reference->function != nullptr;
}

} // namespace quon
