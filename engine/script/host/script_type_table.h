#pragma once
// Registration of a table of script declarations (enumerations, composition structs,
// intrinsics) as static type infos without instances: entry I becomes one
// CNullTypeInfo<HashOf(table[I].fullName), FolderHash>, named by its full name and described
// by Describe(entry), made on the first call; and the look-up of an entry by its full name.
// Every entry needs a `fullName`.
//
//   constexpr ScriptEnumDeclaration kEnums[] = {...};
//   bool ok = RegisterScriptTypeTable<kEnums, &ScriptEnumTypeHash, kScriptEnumFolderTypeHash,
//                                     &BuildScriptEnumDescription>(system);
//
// The same entries as type catalogue steps (one per entry, registering the same type info):
//   static constexpr auto kSteps = ScriptTypeTableSteps<kEnums, &ScriptEnumTypeHash, ...>();

#include "engine/core/system/quon_system.h"
#include "engine/script/host/host_function_registry.h"
#include "engine/script/host/script_type_step.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace quon {

namespace script_type_table {

template <const auto& kTable, auto kHashOf, uint32_t kFolderHash, auto kDescribe, std::size_t I>
bool RegisterEntry(CQuonSystem* system) {
    using Type = CNullTypeInfo<kHashOf(kTable[I].fullName), kFolderHash>;
    static const std::string s_description = kDescribe(kTable[I]);
    static Type s_type(kTable[I].fullName, s_description.c_str());
    return RegisterTypeInfo(system, s_type.GetHash(), &s_type);
}

template <const auto& kTable, auto kHashOf, uint32_t kFolderHash, auto kDescribe, std::size_t... I>
bool RegisterEntries(CQuonSystem* system, std::index_sequence<I...>) {
    return (RegisterEntry<kTable, kHashOf, kFolderHash, kDescribe, I>(system) && ...);
}

template <const auto& kTable, auto kHashOf, uint32_t kFolderHash, auto kDescribe, std::size_t... I>
constexpr std::array<SScriptTypeStep, sizeof...(I)> StepsOf(std::index_sequence<I...>) {
    return {SScriptTypeStep{kHashOf(kTable[I].fullName),
                            &ScriptTypeCatalogueStep<&RegisterEntry<kTable, kHashOf, kFolderHash, kDescribe, I>>}...};
}

}  // namespace script_type_table

/// The entry of `table` whose full name is `fullName`; null when none is.
template <class Entry, std::size_t N>
const Entry* FindScriptTypeTableEntry(const Entry (&table)[N], std::string_view fullName) {
    for (const Entry& entry : table) {
        if (fullName == entry.fullName) return &entry;
    }
    return nullptr;
}

/// The catalogue steps of every entry of `kTable`, in table order; each registers the same
/// type info RegisterScriptTypeTable does.
template <const auto& kTable, auto kHashOf, uint32_t kFolderHash, auto kDescribe>
constexpr auto ScriptTypeTableSteps() {
    return script_type_table::StepsOf<kTable, kHashOf, kFolderHash, kDescribe>(
        std::make_index_sequence<std::size(kTable)>());
}

/// Registers every entry of `kTable` in order; false at the first refusal.
template <const auto& kTable, auto kHashOf, uint32_t kFolderHash, auto kDescribe>
bool RegisterScriptTypeTable(CQuonSystem* system) {
    return script_type_table::RegisterEntries<kTable, kHashOf, kFolderHash, kDescribe>(
        system, std::make_index_sequence<std::size(kTable)>());
}

}  // namespace quon
