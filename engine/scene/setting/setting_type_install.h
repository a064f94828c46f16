#pragma once
// Puts the real type infos of the scene settings and frame-adjacent object types into the
// type catalogue in place of their placeholders. Call once before the start-up
// registration runs (on its thread).
//
//   quon::InstallSettingTypeRegistrationSteps();
//   quon::RegisterAllTypeInfos(system, application, &options);

#include <cstdint>
#include <span>

namespace quon {

/// A catalogue row's hash and the type info registered for it.
struct SSettingTypeRow {
    std::uint32_t hash = 0;
    class ITypeInfo* (*get)() = nullptr;
};

/// The rows this layer supplies, in catalogue order.
std::span<const SSettingTypeRow> SettingTypeRows();
/// Installs a registration step for every row; answers how many rows took it.
std::uint32_t InstallSettingTypeRegistrationSteps();
/// Puts the catalogue's defaults back for every row.
void RemoveSettingTypeRegistrationSteps();

} // namespace quon
