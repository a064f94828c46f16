// Host-function type infos, signature codes, their registration and their binding.

#include "engine/script/host/host_function_registry.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/script/vm/evaluator.h"

#include <cstring>

namespace quon {

namespace {

thread_local std::string t_lastError;

bool IsLowerGroupChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

bool Refuse(const char* fullName, const char* reason) {
    t_lastError = "host function ";
    t_lastError += fullName != nullptr ? fullName : "(unnamed)";
    t_lastError += ": ";
    t_lastError += reason;
    jxgl::DebugPrintf("%s\n", t_lastError.c_str());
    return false;
}

}  // namespace

HostFunctionSignature* InitHostFunctionSignature(HostFunctionSignature* out, const char* const* fullName,
                                                 const char* const* signatureCode) {
    out->fullName = *fullName;
    out->signatureCode = *signatureCode;
    out->nameHash = *fullName != nullptr ? zor::HashScriptName(*fullName) : 0;
    return out;
}

const char* CheckSignatureCode(const char* code, bool allowObjects) {
    if (code == nullptr) return "no signature code";
    const char* underscore = std::strchr(code, '_');
    if (underscore == nullptr) return "signature code has no underscore between inputs and outputs";
    if (std::strchr(underscore + 1, '_') != nullptr) return "signature code has more than one underscore";
    for (const char* p = code; *p != '\0'; ++p) {
        switch (*p) {
        case 'i': case 'd': case 'f': case 'b': case 's': case 'r': case '_':
            break;
        case 'A':
            if (!allowObjects) return "signature letter A (object) only serves calls into scripts";
            break;
        case '*':
            if (p[1] != '\0' && p[1] != '_') return "variable tail '*' is not the last letter of its side";
            break;
        default:
            return "unknown signature letter";
        }
    }
    return nullptr;
}

bool GetSignatureShape(const char* code, SignatureShape* out, bool allowObjects) {
    if (CheckSignatureCode(code, allowObjects) != nullptr || out == nullptr) return false;
    *out = SignatureShape{};
    bool outputs = false;
    for (const char* p = code; *p != '\0'; ++p) {
        if (*p == '_') {
            outputs = true;
        } else if (*p == '*') {
            (outputs ? out->variableOutputs : out->variableInputs) = true;
        } else {
            ++(outputs ? out->outputs : out->inputs);
        }
    }
    return true;
}

const char* CheckHostFunctionFullName(const char* fullName) {
    if (fullName == nullptr || *fullName == '\0') return "no full name";
    std::string_view rest(fullName);
    if (rest.substr(0, 6) != "quon::") return "full name does not start with quon::";
    rest.remove_prefix(6);
    uint32_t groups = 0;
    for (;;) {
        const size_t sep = rest.find("::");
        const std::string_view part = rest.substr(0, sep);
        if (part.empty()) return "full name has an empty component";
        if (sep == std::string_view::npos) {
            if (groups == 0) return "full name has no group between quon:: and the function name";
            if (!IsNameStart(part.front())) return "function name does not start with a letter";
            for (char c : part) {
                if (!IsNameChar(c)) return "function name holds a character outside letters, digits and '_'";
            }
            return nullptr;
        }
        if (part.front() < 'a' || part.front() > 'z') return "group name does not start with a lower-case letter";
        for (char c : part) {
            if (!IsLowerGroupChar(c)) return "group name is not lower case";
        }
        ++groups;
        rest.remove_prefix(sep + 2);
    }
}

void AppendDocumentElement(std::string* out, std::string_view name, std::string_view type,
                           std::string_view description) {
    *out += "<Element Name=\"";
    *out += name;
    *out += "\" Type=\"";
    for (char c : type) {
        if (c == '&') *out += "&amp;"; else *out += c;
    }
    *out += "\" Description=\"";
    for (char c : description) {
        if (c == '&') *out += "&amp;"; else *out += c;
    }
    *out += "\" ></Element>";
}

// ---------------------------------------------------------------------------------------------
// The type info

namespace internal {

CScriptHostFunctionDefinitionTypeInfo::CScriptHostFunctionDefinitionTypeInfo(const HostFunctionSignature& signature,
                                                                             zor::HostFunction callback,
                                                                             const char* const* documentation)
    : m_fullName(signature.fullName),
      m_signatureCode(signature.signatureCode),
      m_nameHash(signature.nameHash),
      m_callback(callback),
      m_documentation(documentation != nullptr && *documentation != nullptr ? *documentation : "") {}

bool CScriptHostFunctionDefinitionTypeInfo::Attach(CQuonSystem* system) {
    m_attachedSystem = system;
    return true;
}

void CScriptHostFunctionDefinitionTypeInfo::Detach(CQuonSystem* system) {
    if (m_attachedSystem == system) m_attachedSystem = nullptr;
}

std::uint32_t CScriptHostFunctionDefinitionTypeInfo::GetDescriptors(PropertyDescriptor* /*out*/,
                                                                    std::uint32_t /*maxCount*/,
                                                                    std::uint32_t /*first*/) {
    return 0;
}

const char** CScriptHostFunctionDefinitionTypeInfo::GetName(const char** out) {
    *out = m_fullName;
    return out;
}

std::uint32_t CScriptHostFunctionDefinitionTypeInfo::GetParentHash(std::uint32_t index) {
    return index == 0 ? kHostFunctionFolderTypeHash : 0u;
}

const char** CScriptHostFunctionDefinitionTypeInfo::GetDescription(const char** out) {
    *out = m_documentation;
    return out;
}

jxgl::IMemoryAllocator* CScriptHostFunctionDefinitionTypeInfo::GetInstanceAllocator2(CQuonSystem* /*system*/) {
    return nullptr;
}

jxgl::IMemoryAllocator* CScriptHostFunctionDefinitionTypeInfo::GetScratchAllocator2(CQuonSystem* /*system*/) {
    return nullptr;
}

}  // namespace internal

// ---------------------------------------------------------------------------------------------
// Registration

const char* LastHostFunctionRegistrationError() { return t_lastError.c_str(); }

bool RegisterHostFunctionTypeInfo(CQuonSystem* system, internal::CScriptHostFunctionDefinitionTypeInfo* type) {
    if (type == nullptr) return Refuse(nullptr, "no type info");
    const char* name = type->GetFullName();
    if (const char* reason = CheckHostFunctionFullName(name)) return Refuse(name, reason);
    if (const char* reason = CheckSignatureCode(type->GetSignatureCode())) return Refuse(name, reason);
    const uint32_t hash = type->GetHash();
    STypePathHashState path;
    AppendTypePathHash(path, kHostFunctionFolderPath);
    AppendTypePathHash(path, "::");
    AppendTypePathHash(path, name);
    if (path.hash != hash) return Refuse(name, "type hash is not the type path hash of the full name");
    if (system == nullptr) return Refuse(name, "no system");
    if (!RegisterTypeInfo(system, hash, type)) {
        const uint32_t state = system->GetState();
        if ((state & kStateRegistrationOpen) == 0 || (state & kStateRunning) != 0) {
            return Refuse(name, "type registration is not open");
        }
        if (type->AttachedSystem() == system) return Refuse(name, "registered twice");
        return Refuse(name, "registry full, or its type path hash is already registered");
    }
    t_lastError.clear();
    return true;
}

namespace {

using CScriptFolderTypeInfo = CNullTypeInfo<kScriptFolderTypeHash, kObjectTypeHash>;
using CHostFunctionFolderTypeInfo = CNullTypeInfo<kHostFunctionFolderTypeHash, kScriptFolderTypeHash>;

}  // namespace

bool RegisterScriptFolderTypeInfo(CQuonSystem* system) {
    static CScriptFolderTypeInfo s_script("Script", "");
    return RegisterTypeInfo(system, s_script.GetHash(), &s_script);
}

bool RegisterHostFunctionFolderTypeInfo(CQuonSystem* system) {
    static CHostFunctionFolderTypeInfo s_hostFunction("HostFunction", "");
    return RegisterTypeInfo(system, s_hostFunction.GetHash(), &s_hostFunction);
}

bool RegisterScriptFolderTypeInfos(CQuonSystem* system) {
    return RegisterScriptFolderTypeInfo(system) && RegisterHostFunctionFolderTypeInfo(system);
}

// ---------------------------------------------------------------------------------------------
// Binding

bool BindHostFunctionTypeInfo(ITypeInfo* type, zor::CEvaluator* evaluator) {
    auto* function = dynamic_cast<internal::CScriptHostFunctionDefinitionTypeInfo*>(type);
    if (function == nullptr || evaluator == nullptr) return false;
    if (function->GetCallback() == nullptr) return true;
    zor::HostFunctionBinding binding;
    binding.callback = function->GetCallback();
    binding.mode = zor::BIND_ByNameAndHash;
    binding.name = function->GetFullName();
    binding.nameHash = function->GetNameHash();
    binding.variableIndex = 0xFFFF;
    return evaluator->RegisterHostFunction(binding);
}

bool BindHostFunctionTypeInfo(CQuonSystem* system, zor::CEvaluator* evaluator, uint32_t typePathHash) {
    if (system == nullptr) return false;
    return BindHostFunctionTypeInfo(system->GetTypeInfo(typePathHash), evaluator);
}

}  // namespace quon
