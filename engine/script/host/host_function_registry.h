#pragma once
// Host-function registration: every host function scripts can call is one static type info
// of the object system, registered at start-up under the type path
// TypeInfo::Object::Script::HostFunction::<full name>. It carries the full script name, the
// signature code, the script name hash of the full name, the native callback and the XML
// argument documentation. Code objects bind the callbacks to their evaluators by type path
// hash (BindHostFunctionTypeInfo).
//
//   uint16_t Add(zor::CHostCallContext* ctx);
//   constexpr quon::HostFunctionDeclaration kAdd{"quon::math::Add", "dd_d", &Add,
//       "<Inputs><Element Name=\"a\" Type=\"decimal\" Description=\"left\" ></Element>...</Inputs>..."};
//   bool ok = quon::RegisterScriptHostFunction<quon::HostFunctionTypePathHash("quon::math::Add")>(system, kAdd);
//
// Signature code: one letter per value (i integer, d or f decimal, b boolean, s string,
// r struct reference, * a variable tail, last on its side; A an object, only in call-in
// signatures), the inputs, exactly one underscore, the outputs. Registration refuses a
// malformed signature or full name with a logged reason, and a second registration of a
// type path hash (the same function twice, or two whose paths hash alike).
//
// This header also holds the compile-time form of the type path hash; the folder types of
// the script type tree are quon::CNullTypeInfo (engine/core/object/null_type_info.h).

#include "engine/core/object/null_type_info.h"
#include "engine/core/object/type_info.h"
#include "engine/script/vm/script_value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zor {
class CEvaluator;
}

namespace quon {

class CQuonSystem;

/// The type path hash (engine/core/object/type_path_hash.h) at compile time.
constexpr uint32_t ConstTypePathHash(std::string_view text, uint32_t h = 0, uint32_t m = 1) {
    for (char ch : text) {
        m *= 31u;
        h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(ch))) * m;
    }
    return h;
}
/// Continues a type path hash over more text: the hash of a + b from the state after a.
struct ConstTypePath {
    uint32_t hash = 0;
    uint32_t multiplier = 1;
    constexpr ConstTypePath Append(std::string_view text) const {
        ConstTypePath r = *this;
        for (char ch : text) {
            r.multiplier *= 31u;
            r.hash += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(ch))) * r.multiplier;
        }
        return r;
    }
};

inline constexpr uint32_t kScriptFolderTypeHash = 0x059ADFF2u;        ///< TypeInfo::Object::Script
inline constexpr uint32_t kHostFunctionFolderTypeHash = 0xF0A9BF72u;  ///< TypeInfo::Object::Script::HostFunction
inline constexpr char kHostFunctionFolderPath[] = "TypeInfo::Object::Script::HostFunction";
static_assert(ConstTypePathHash("TypeInfo") == kRootTypeHash);
static_assert(ConstTypePathHash("TypeInfo::Object") == kObjectTypeHash);
static_assert(ConstTypePathHash("TypeInfo::Object::Script") == kScriptFolderTypeHash);
static_assert(ConstTypePathHash(kHostFunctionFolderPath) == kHostFunctionFolderTypeHash);

/// Type path hash of the host function `fullName` (its path below the HostFunction folder).
constexpr uint32_t HostFunctionTypePathHash(std::string_view fullName) {
    return ConstTypePath{}.Append(kHostFunctionFolderPath).Append("::").Append(fullName).hash;
}

/// {full name, signature code, name hash}: what the host-function type info copies.
struct HostFunctionSignature {
    const char* fullName = nullptr;
    const char* signatureCode = nullptr;
    uint32_t nameHash = 0;
};

/// Stores both texts and HashScriptName of the full name in `out`; answers `out`.
HostFunctionSignature* InitHostFunctionSignature(HostFunctionSignature* out, const char* const* fullName,
                                                 const char* const* signatureCode);

/// Why a signature code is malformed, or null when it is well formed. `A` is accepted only
/// with `allowObjects` (the signatures of native calls into scripts).
const char* CheckSignatureCode(const char* code, bool allowObjects = false);
/// Why a host function's full name is malformed ("quon::", lower-case groups, a name), or null.
const char* CheckHostFunctionFullName(const char* fullName);

/// Input and output counts of a well-formed signature code; a variable tail counts as 0.
struct SignatureShape {
    uint32_t inputs = 0;
    uint32_t outputs = 0;
    bool variableInputs = false;
    bool variableOutputs = false;
};
/// False when the code is malformed.
bool GetSignatureShape(const char* code, SignatureShape* out, bool allowObjects = false);

/// Appends one documentation element, `<Element Name="n" Type="t" Description="d" ></Element>`,
/// writing every '&' of the description as "&amp;".
void AppendDocumentElement(std::string* out, std::string_view name, std::string_view type,
                           std::string_view description);

/// One host function as a table row.
struct HostFunctionDeclaration {
    const char* fullName = nullptr;
    const char* signatureCode = nullptr;
    zor::HostFunction callback = nullptr;   ///< may be null: binding skips it
    const char* documentation = "";         ///< may be empty
};

namespace internal {

/// The type info of one host function; the final class adds only its type path hash.
class CScriptHostFunctionDefinitionTypeInfo : public ITypeInfo {
public:
    CScriptHostFunctionDefinitionTypeInfo(const HostFunctionSignature& signature, zor::HostFunction callback,
                                          const char* const* documentation);
    ~CScriptHostFunctionDefinitionTypeInfo() override = default;

    /// True; records the system for the diagnosis of a refused second registration.
    bool Attach(CQuonSystem* system) override;
    void Detach(CQuonSystem* system) override;
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    /// The full name.
    const char** GetName(const char** out) override;
    std::uint32_t GetParentCount() override { return 1; }
    /// Index 0: the HostFunction folder; otherwise 0.
    std::uint32_t GetParentHash(std::uint32_t index) override;
    /// The argument documentation.
    const char** GetDescription(const char** out) override;
    bool IsNullType() override { return true; }
    jxgl::IMemoryAllocator* GetInstanceAllocator2(CQuonSystem* system) override;
    jxgl::IMemoryAllocator* GetScratchAllocator2(CQuonSystem* system) override;

    const char* GetFullName() const { return m_fullName; }
    const char* GetSignatureCode() const { return m_signatureCode; }
    uint32_t GetNameHash() const { return m_nameHash; }
    zor::HostFunction GetCallback() const { return m_callback; }
    const char* GetDocumentation() const { return m_documentation; }
    /// The system this type info was last attached to (never dereferenced).
    const CQuonSystem* AttachedSystem() const { return m_attachedSystem; }

private:
    const char* m_fullName;
    const char* m_signatureCode;
    uint32_t m_nameHash;
    zor::HostFunction m_callback;
    uint64_t m_reserved0 = 0;
    const char* m_documentation;
    uint64_t m_reserved1 = ~uint64_t{0};
    const CQuonSystem* m_attachedSystem = nullptr;
};

}  // namespace internal

/// The final class of a host function's type info: its hash is the class parameter.
template <int32_t Hash>
class CScriptHostFunctionNullTypeInfo : public internal::CScriptHostFunctionDefinitionTypeInfo {
public:
    using internal::CScriptHostFunctionDefinitionTypeInfo::CScriptHostFunctionDefinitionTypeInfo;
    std::uint32_t GetHash() override { return static_cast<uint32_t>(Hash); }
};

/// Checks the type info's full name and signature code, then registers it under its hash.
/// False, with the reason logged, when either is malformed, the hash is not the type path
/// hash of the full name, or the registry refuses it (registration closed, registry full,
/// hash already registered).
bool RegisterHostFunctionTypeInfo(CQuonSystem* system, internal::CScriptHostFunctionDefinitionTypeInfo* type);
/// The reason of the last refusal of RegisterHostFunctionTypeInfo on this thread ("" after
/// a success).
const char* LastHostFunctionRegistrationError();

/// The registration function of one host function: builds its static type info on the first
/// call (safe against concurrent first calls; destroyed at process exit) and registers it.
template <uint32_t Hash>
bool RegisterScriptHostFunction(CQuonSystem* system, const HostFunctionDeclaration& declaration) {
    static CScriptHostFunctionNullTypeInfo<static_cast<int32_t>(Hash)> s_type = [&declaration] {
        HostFunctionSignature signature;
        InitHostFunctionSignature(&signature, &declaration.fullName, &declaration.signatureCode);
        return CScriptHostFunctionNullTypeInfo<static_cast<int32_t>(Hash)>(signature, declaration.callback,
                                                                          &declaration.documentation);
    }();
    return RegisterHostFunctionTypeInfo(system, &s_type);
}

/// The folder types "Script" and "HostFunction", registered right before the host functions.
bool RegisterScriptFolderTypeInfos(CQuonSystem* system);
/// The folder "Script" (TypeInfo::Object::Script) alone.
bool RegisterScriptFolderTypeInfo(CQuonSystem* system);
/// The folder "HostFunction" (TypeInfo::Object::Script::HostFunction) alone.
bool RegisterHostFunctionFolderTypeInfo(CQuonSystem* system);

/// Binds the host function registered under `typePathHash` to `evaluator` by name and name
/// hash. A null callback is skipped with success; a hash that is not a registered host
/// function, or a binding the evaluator refuses, answers false.
bool BindHostFunctionTypeInfo(CQuonSystem* system, zor::CEvaluator* evaluator, uint32_t typePathHash);
/// The same for a type info in hand.
bool BindHostFunctionTypeInfo(ITypeInfo* type, zor::CEvaluator* evaluator);

}  // namespace quon
