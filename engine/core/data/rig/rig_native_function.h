#pragma once
// Realtime-rig native functions: the type info that describes one native function of the
// generated rig code (TypeInfo::Object::Animation::RTRig::NativeFunction), and the function
// reference that rig code binds to it by type hash and calls through.
//
//   static quon::CRealtimeRigNativeFunctionDefinitionTypeInfo s_fn(&Body, "ArmTwist", 0x1234, 0);
//   quon::RegisterTypeInfo(&system, functionHash, &s_fn);           // at start-up
//   quon::SRigNativeFunctionReference ref{functionHash, 0x1234};
//   if (!quon::BindRigNativeFunction(&ref, &system)) ...;         // hash word differs
//   quon::CallNativeCallback(&ref, a, b, c);                       // nothing when unbound

#include "engine/core/object/type_info.h"

#include <cstdint>

namespace quon {

/// TypeInfo::Object::Animation::RTRig::NativeFunction.
inline constexpr std::uint32_t kRigNativeFunctionTypeHash = 0x31C3A540u;

/// A native function of the rig code.
using RigNativeFunction = void (*)(void* a, void* b, void* c);

/// What every native-function type info answers beyond ITypeInfo: its function and hash word.
class CRealtimeRigNativeFunctionTypeInfoBase : public ITypeInfo {
public:
    CRealtimeRigNativeFunctionTypeInfoBase(RigNativeFunction function, const char* name, std::uint32_t hashWord,
                                           std::uint32_t secondHashWord)
        : m_function(function), m_name(name), m_hashWord(hashWord), m_secondHashWord(secondHashWord) {}

    std::uint32_t GetDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override;
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? kRigNativeFunctionTypeHash : 0; }

    RigNativeFunction GetNativeFunction() const { return m_function; }
    std::uint32_t GetHashWord() const { return m_hashWord; }
    std::uint32_t GetSecondHashWord() const { return m_secondHashWord; }

private:
    RigNativeFunction m_function;
    const char* m_name;
    std::uint32_t m_reserved = 0;
    std::uint32_t m_hashWord;
    std::uint32_t m_secondHashWord;
};

/// The definition type info of one native function; its own hash is the NativeFunction type's.
class CRealtimeRigNativeFunctionDefinitionTypeInfo final : public CRealtimeRigNativeFunctionTypeInfoBase {
public:
    using CRealtimeRigNativeFunctionTypeInfoBase::CRealtimeRigNativeFunctionTypeInfoBase;
    std::uint32_t GetHash() override { return kRigNativeFunctionTypeHash; }
};

/// A native function registered at start-up before its rig program is built in: it carries
/// its name and hashes and no function, so references to it bind to nothing and calls through
/// them do nothing.
class CRealtimeRigNativeFunctionNullTypeInfo final : public CRealtimeRigNativeFunctionTypeInfoBase {
public:
    CRealtimeRigNativeFunctionNullTypeInfo(const char* name, std::uint32_t typeHash, std::uint32_t hashWord,
                                           std::uint32_t secondHashWord)
        : CRealtimeRigNativeFunctionTypeInfoBase(nullptr, name, hashWord, secondHashWord), m_typeHash(typeHash) {}
    std::uint32_t GetHash() override { return m_typeHash; }

private:
    std::uint32_t m_typeHash;
};

/// The seven rig functions of the game, in registration order.
inline constexpr const char* kRealtimeRigFunctionNames[7] = {
    "RTRIG_TOLVAN_ARMOR_HIPADD", "RTRIG_TOLVAN_ARMOR_MAIN",   "RTRIG_TOLVAN_MAIN",          "RTRIG_TOLVAN_MAIN2",
    "RTRIG_TOLVAN_NORMAL_MOB",   "RTRIG_TOLVAN_NORMAL_MOBS", "RTRIG_TOLVAN_NORMAL_MOBSS"};
/// Registers the seven rig functions, each under "TypeInfo::Object::Animation::RTRig::
/// NativeFunction::" and its name (registry open); false at the first refusal.
bool RegisterRealtimeRigFunctions(CQuonSystem* system);

/// A reference from rig code to a native function.
struct SRigNativeFunctionReference {
    std::uint32_t typeHash = 0;           ///< the expected function's type hash
    std::uint32_t expectedHashWord = 0;   ///< must equal the type info's hash word
    RigNativeFunction function = nullptr; ///< set by BindRigNativeFunction
    void* data = nullptr;                 ///< the reference's data, read by the rig code
};

/// Whether `type`'s own hash is the NativeFunction type's or one of its ancestors' is.
bool IsRigNativeFunctionType(ITypeInfo* type, CQuonSystem* system);
/// Binds the reference: true binding nothing when the type is unknown or not a native
/// function type; false when the hash words differ; else stores the function, true.
bool BindRigNativeFunction(SRigNativeFunctionReference* reference, CQuonSystem* system);
/// Calls the bound function with (a, b, c); nothing when none is bound.
void CallNativeCallback(const SRigNativeFunctionReference* reference, void* a, void* b, void* c);
/// Whether a function is bound.
bool HasNativeCallback(const SRigNativeFunctionReference* reference);

} // namespace quon
