// The host-function table (see host_function_table.h). The rows come from
// host_function_table.inc twice: once for the final classes, once for the table.

#include "engine/script/host/host_function_table.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/script/host/host_function_registry.h"

#include <atomic>

namespace quon {
namespace {

// Bodies installed before registration, by row; read once when a row's type info is built.
zor::HostFunction g_callbacks[kHostFunctionCount] = {};
// Set when a row's type info has been built (its body can no longer change).
std::atomic<bool> g_built[kHostFunctionCount] = {};

zor::HostFunction TakeCallback(std::uint32_t typePathHash) {
    const SHostFunctionRow* row = FindHostFunctionRow(typePathHash);
    if (row == nullptr) return nullptr;
    const std::size_t index = static_cast<std::size_t>(row - HostFunctionTable().data());
    g_built[index].store(true, std::memory_order_release);
    return g_callbacks[index];
}

} // namespace

/// Common frame of the final classes: the row's texts and hash as class constants.
template <std::uint32_t Hash>
class CHostFunctionTypeInfoBase : public CScriptHostFunctionNullTypeInfo<static_cast<std::int32_t>(Hash)> {
public:
    using CScriptHostFunctionNullTypeInfo<static_cast<std::int32_t>(Hash)>::CScriptHostFunctionNullTypeInfo;
    static constexpr std::uint32_t kHash = Hash;
};

namespace {

// Builds T once (safe against concurrent first calls) from its row's constants.
template <class T>
T* HostFunctionInstance() {
    static T s_type = [] {
        HostFunctionSignature signature;
        const char* const fullName = T::kFullName;
        const char* const code = T::kSignatureCode;
        InitHostFunctionSignature(&signature, &fullName, &code);
        const char* const documentation = T::kDocumentation;
        return T(signature, TakeCallback(T::kHash), &documentation);
    }();
    return &s_type;
}

template <class T>
internal::CScriptHostFunctionDefinitionTypeInfo* HostFunctionTypeInfo() {
    return HostFunctionInstance<T>();
}

template <class T>
bool RegisterHostFunctionClass(CQuonSystem* system) {
    return RegisterHostFunctionTypeInfo(system, HostFunctionInstance<T>());
}

} // namespace
} // namespace quon

// The final classes: one per host function, adding nothing but their place in the tree.
#define QUON_HOST_FUNCTION(NS, CLASS, NAME, CODE, HASH, DOC)                                   \
    namespace NS {                                                                             \
    class CLASS final : public ::quon::CHostFunctionTypeInfoBase<HASH> {                       \
    public:                                                                                    \
        using ::quon::CHostFunctionTypeInfoBase<HASH>::CHostFunctionTypeInfoBase;              \
        ~CLASS() override = default;                                                           \
        static constexpr const char* kFullName = NAME;                                         \
        static constexpr const char* kSignatureCode = CODE;                                    \
        static constexpr const char* kDocumentation = DOC;                                     \
    };                                                                                         \
    }
#include "engine/script/host/host_function_table.inc"
#undef QUON_HOST_FUNCTION

namespace quon {
namespace {

#define QUON_STRINGIZE_NS(NS) #NS
#define QUON_HOST_FUNCTION(NS, CLASS, NAME, CODE, HASH, DOC)                                            \
    SHostFunctionRow{NAME, #CLASS, QUON_STRINGIZE_NS(NS), CODE, DOC, HASH,                               \
                     &RegisterHostFunctionClass<::NS::CLASS>, &HostFunctionTypeInfo<::NS::CLASS>},
const SHostFunctionRow kRows[] = {
#include "engine/script/host/host_function_table.inc"
};
#undef QUON_HOST_FUNCTION
#undef QUON_STRINGIZE_NS
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kHostFunctionCount, "the table holds every host function");

bool CatalogueStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments&) {
    const SHostFunctionRow* row = FindHostFunctionRow(step.hash);
    return row != nullptr && row->registerFunction(system);
}

} // namespace

std::span<const SHostFunctionRow> HostFunctionTable() { return kRows; }

const SHostFunctionRow* FindHostFunctionRow(std::uint32_t typePathHash) {
    for (const SHostFunctionRow& row : kRows) {
        if (row.typePathHash == typePathHash) return &row;
    }
    return nullptr;
}

bool SetHostFunctionCallback(std::uint32_t typePathHash, zor::HostFunction callback) {
    const SHostFunctionRow* row = FindHostFunctionRow(typePathHash);
    if (row == nullptr) return false;
    const std::size_t index = static_cast<std::size_t>(row - kRows);
    if (g_built[index].load(std::memory_order_acquire)) return false;
    g_callbacks[index] = callback;
    return true;
}

bool RegisterHostFunctionTable(CQuonSystem* system) {
    for (const SHostFunctionRow& row : kRows) {
        if (!row.registerFunction(system)) return false;
    }
    return true;
}

std::uint32_t InstallHostFunctionRegistrationSteps() {
    std::uint32_t installed = 0;
    for (const SHostFunctionRow& row : kRows) {
        if (SetTypeRegistrationStep(row.typePathHash, &CatalogueStep)) ++installed;
    }
    return installed;
}

} // namespace quon
