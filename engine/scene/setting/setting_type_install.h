#pragma once
// Puts the real type infos of the scene's setting, input and frame task-node types into the
// type catalogue in place of their placeholders. Call the installs once before the start-up
// registration runs (on its thread).
//
//   quon::InstallSettingTypeRegistrationSteps();
//   quon::InstallFrameTypeRegistrationSteps();          // engine/scene/frame
//   quon::RegisterAllTypeInfos(system, application, &options);

#include <cstdint>
#include <span>

namespace quon {

class ITypeInfo;

/// A catalogue row's hash and the type info registered for it.
struct STypeInfoRow {
    std::uint32_t hash = 0;
    ITypeInfo* (*get)() = nullptr;
};

/// Installs a registration step for every row (the row's type info under its hash);
/// answers how many rows took it.
std::uint32_t InstallTypeInfoRows(std::span<const STypeInfoRow> rows);
/// Puts the catalogue's defaults back for the rows.
void RemoveTypeInfoRows(std::span<const STypeInfoRow> rows);

/// The setting and input manager rows, in catalogue order.
std::span<const STypeInfoRow> SettingTypeRows();
/// InstallTypeInfoRows(SettingTypeRows()).
std::uint32_t InstallSettingTypeRegistrationSteps();
/// RemoveTypeInfoRows(SettingTypeRows()).
void RemoveSettingTypeRegistrationSteps();

} // namespace quon
