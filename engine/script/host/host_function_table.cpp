// The host-function table (see host_function_table.h): the rows of host_function_table.inc as
// constant data, and one type info class for all of them.

#include "engine/script/host/host_function_table.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/script/host/host_function_registry.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>

namespace quon {
namespace {

// Bodies installed before registration, by row; read once when a row's type info is built.
zor::HostFunction g_callbacks[kHostFunctionCount] = {};
// Set when a row's type info has been built (its body can no longer change).
std::atomic<bool> g_built[kHostFunctionCount] = {};

// The rows as constant data.
#define QUON_STRINGIZE_NS(NS) #NS
#define QUON_HOST_FUNCTION(NS, CLASS, NAME, CODE, HASH, DOC) \
    SHostFunctionRow{NAME, #CLASS, QUON_STRINGIZE_NS(NS), CODE, DOC, HASH},
constexpr SHostFunctionRow kRows[] = {
#include "engine/script/host/host_function_table.inc"
};
#undef QUON_HOST_FUNCTION
#undef QUON_STRINGIZE_NS
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kHostFunctionCount, "the table holds every host function");

/// The type info of one row: the shared host-function type info with the row's hash.
class CHostFunctionRowTypeInfo final : public internal::CScriptHostFunctionDefinitionTypeInfo {
public:
    CHostFunctionRowTypeInfo(const HostFunctionSignature& signature, zor::HostFunction callback,
                             const char* const* documentation, std::uint32_t hash)
        : CScriptHostFunctionDefinitionTypeInfo(signature, callback, documentation), m_hash(hash) {}
    std::uint32_t GetHash() override { return m_hash; }

private:
    std::uint32_t m_hash;
};

// Each row's type info is built in the row's own slot on first use (once, whichever thread
// gets there first) and lives until the process ends.
struct SRowSlot {
    std::once_flag once;
    CHostFunctionRowTypeInfo* type = nullptr;
    alignas(CHostFunctionRowTypeInfo) unsigned char bytes[sizeof(CHostFunctionRowTypeInfo)];
};
SRowSlot g_slots[kHostFunctionCount];

std::size_t RowIndex(const SHostFunctionRow& row) { return static_cast<std::size_t>(&row - kRows); }

CHostFunctionRowTypeInfo* RowTypeInfo(std::size_t index) {
    SRowSlot& slot = g_slots[index];
    std::call_once(slot.once, [&slot, index] {
        const SHostFunctionRow& row = kRows[index];
        HostFunctionSignature signature;
        InitHostFunctionSignature(&signature, &row.fullName, &row.signatureCode);
        g_built[index].store(true, std::memory_order_release);
        slot.type = ::new (static_cast<void*>(slot.bytes))
            CHostFunctionRowTypeInfo(signature, g_callbacks[index], &row.documentation, row.typePathHash);
    });
    return slot.type;
}

bool CatalogueStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments&) {
    const SHostFunctionRow* row = FindHostFunctionRow(step.hash);
    return row != nullptr && row->Register(system);
}

} // namespace

internal::CScriptHostFunctionDefinitionTypeInfo* SHostFunctionRow::TypeInfo() const { return RowTypeInfo(RowIndex(*this)); }

bool SHostFunctionRow::Register(CQuonSystem* system) const {
    return RegisterHostFunctionTypeInfo(system, RowTypeInfo(RowIndex(*this)));
}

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
        if (!row.Register(system)) return false;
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
