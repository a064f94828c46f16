// Container type tests (see object_container_types.h).

#include "engine/core/object/object_container_types.h"

#include "engine/core/system/quon_system.h"
#include "engine/core/object/type_info.h"
#include "platform/base/log.h"

namespace quon {

namespace {

// `budget` counts the types the whole walk may still visit: parents shared by several paths
// (or a type listing itself twice) are walked once per path, so depth alone does not bound
// the work.
bool Derives(ITypeInfo* type, std::uint32_t hash, TypeLookupFunction lookup, const void* context,
             std::uint32_t depth, std::uint32_t* budget) {
    if (type == nullptr || *budget == 0) return false;
    if (depth >= kMaxTypeDepth || --*budget == 0) {
        *budget = 0;  // the walk ends here, and says so once
        platform::Log(platform::LogLevel::Error,
                      "type registry: parent walk deeper than 64 levels or past 4096 types (a parent loop?); "
                      "treated as no match");
        return false;
    }
    const std::uint32_t parents = type->GetParentCount();
    for (std::uint32_t i = 0; i < parents && *budget != 0; ++i) {
        const std::uint32_t parent = type->GetParentHash(i);
        if (parent == hash) return true;
        ITypeInfo* parentType = lookup != nullptr ? lookup(context, parent) : nullptr;
        if (parentType != nullptr && Derives(parentType, hash, lookup, context, depth + 1, budget)) return true;
    }
    return false;
}

ITypeInfo* FindInSystem(const void* context, std::uint32_t hash) {
    return static_cast<const CQuonSystem*>(context)->FindTypeInfo(hash);
}

} // namespace

bool IsDerivedFromType(ITypeInfo* type, std::uint32_t hash, TypeLookupFunction lookup, const void* context) {
    std::uint32_t budget = kMaxTypeWalk;
    return Derives(type, hash, lookup, context, 0, &budget);
}

bool IsTypeOrDerivedFrom(ITypeInfo* type, std::uint32_t hash, TypeLookupFunction lookup, const void* context) {
    if (type == nullptr) return false;
    return type->GetHash() == hash || IsDerivedFromType(type, hash, lookup, context);
}

bool IsDerivedFromType(ITypeInfo* type, const CQuonSystem* system, std::uint32_t hash) {
    return IsDerivedFromType(type, hash, system != nullptr ? &FindInSystem : nullptr, system);
}

bool IsTypeOrDerivedFrom(ITypeInfo* type, const CQuonSystem* system, std::uint32_t hash) {
    return IsTypeOrDerivedFrom(type, hash, system != nullptr ? &FindInSystem : nullptr, system);
}

} // namespace quon
