// Container type tests (see object_container_types.h).

#include "engine/core/object/object_container_types.h"

#include "engine/core/system/quon_system.h"
#include "engine/core/object/type_info.h"
#include "platform/base/log.h"

namespace quon {

namespace {

bool Derives(ITypeInfo* type, std::uint32_t hash, TypeLookupFunction lookup, const void* context,
             std::uint32_t depth) {
    if (type == nullptr) return false;
    if (depth >= kMaxTypeDepth) {
        platform::Log(platform::LogLevel::Error, "type registry: parent chain deeper than 64 levels; treated as no match");
        return false;
    }
    const std::uint32_t parents = type->GetParentCount();
    for (std::uint32_t i = 0; i < parents; ++i) {
        const std::uint32_t parent = type->GetParentHash(i);
        if (parent == hash) return true;
        ITypeInfo* parentType = lookup != nullptr ? lookup(context, parent) : nullptr;
        if (parentType != nullptr && Derives(parentType, hash, lookup, context, depth + 1)) return true;
    }
    return false;
}

ITypeInfo* FindInSystem(const void* context, std::uint32_t hash) {
    return static_cast<const CQuonSystem*>(context)->FindTypeInfo(hash);
}

} // namespace

bool IsDerivedFromType(ITypeInfo* type, std::uint32_t hash, TypeLookupFunction lookup, const void* context) {
    return Derives(type, hash, lookup, context, 0);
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
