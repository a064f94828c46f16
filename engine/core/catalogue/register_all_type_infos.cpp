// The start-up registration of every catalogued type.

#include "engine/core/catalogue/register_all_type_infos.h"

namespace quon {

bool RegisterAllTypeInfos(CQuonSystem* system, impl_jxgl::IApplication* application,
                          const TypeRegistrationOptions* options) {
    // The two pointer arguments some steps take: the address of a null pointer and the
    // address of the application argument; both live for the whole run.
    static const void* const s_null = nullptr;
    STypeStepArguments arguments;
    arguments.nullPointer = &s_null;
    arguments.options = options;
    arguments.application = &application;
    for (const STypeCatalogueStep& step : TypeCatalogue()) {
        if (!RunTypeCatalogueStep(system, step, arguments)) return false;
    }
    return true;
}

} // namespace quon
