// Kind tests over type paths (see type_kind_tests.h).

#include "engine/scene/setting/type_kind_tests.h"

#include "engine/core/object/type_info.h"

namespace quon {

bool DerivesFromTypeHash(ITypeInfo* type, CQuonSystem* system, std::uint32_t target) {
    // The registry's walk: every base, depth first, bounded against a loop of bases.
    return type != nullptr && IsDerivedFromType(type, system, target);
}

bool IsOrDerivesFromTypeHash(ITypeInfo* type, CQuonSystem* system, std::uint32_t target) {
    return type != nullptr && (type->GetHash() == target || IsDerivedFromType(type, system, target));
}

} // namespace quon
