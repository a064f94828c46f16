#pragma once
// A type the script layer builds, as the type catalogue runs it: the hash of the type's row
// and the registration step that publishes the script layer's own type info there. The
// start-up install (engine/script/code/script_type_install.h) hands these to the catalogue
// with SetTypeRegistrationStep, so the catalogue's default never stands in for them.
//
//   for (const quon::SScriptTypeStep& entry : quon::ScriptEnumTypeSteps()) {
//       quon::SetTypeRegistrationStep(entry.hash, entry.step);
//   }

#include "engine/core/catalogue/type_catalogue.h"

#include <cstdint>

namespace quon {

/// One script type: its row's hash and the step that registers its real type info.
struct SScriptTypeStep {
    std::uint32_t hash = 0;
    TypeRegistrationStep step = nullptr;
};

/// The catalogue step of a registration function that takes only the system object.
template <bool (*kRegister)(CQuonSystem*)>
bool ScriptTypeCatalogueStep(CQuonSystem* system, const STypeCatalogueStep&, const STypeStepArguments&) {
    return kRegister(system);
}

}  // namespace quon
