#pragma once
// The frame task-node types' rows of the type catalogue: their real type infos replace the
// placeholders when the install runs before the start-up registration.
//
//   quon::InstallFrameTypeRegistrationSteps();

#include "engine/scene/setting/setting_type_install.h"

namespace quon {

/// The frame task-node rows, in catalogue order.
std::span<const STypeInfoRow> FrameTypeRows();
/// InstallTypeInfoRows(FrameTypeRows()).
std::uint32_t InstallFrameTypeRegistrationSteps();
/// RemoveTypeInfoRows(FrameTypeRows()).
void RemoveFrameTypeRegistrationSteps();

} // namespace quon
