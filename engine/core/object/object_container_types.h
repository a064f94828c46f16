#pragma once
// Tests of whether a type is one of the object system's containers: a list, an array (a
// kind of list) or a stack. Each walks the type's parent hashes, and the parents of the
// types registered under them, through the system's type registry.
//
//   if (quon::IsListType(record->typeInfo, &system)) { ... }        // List or derived
//   if (quon::IsDerivedFromStack(typeInfo, &system)) { ... }       // strictly derived
//
// A parent hash under which no type is registered does not match and the walk goes on
// with the next parent. The walk gives up past kMaxTypeDepth levels or kMaxTypeWalk types
// visited, so a registry whose parent links loop answers false (and logs it once) instead of
// recursing for ever or walking a doubling tree of the same types.

#include <cstdint>

namespace quon {

class CQuonSystem;
class ITypeInfo;

/// TypeInfo::Object::Container::List.
inline constexpr std::uint32_t kListTypeHash = 0x3A683488u;
/// TypeInfo::Object::Container::List::Array.
inline constexpr std::uint32_t kArrayTypeHash = 0x2EB79141u;
/// TypeInfo::Object::Container::Stack.
inline constexpr std::uint32_t kStackTypeHash = 0xBB29546Eu;

/// Deepest parent chain the walk follows (the registry's real chains are a few levels).
inline constexpr std::uint32_t kMaxTypeDepth = 64;
/// Most types one walk visits (parents reached by several paths count once per path).
inline constexpr std::uint32_t kMaxTypeWalk = 4096;

/// Finds the type registered under a hash (null when none); `context` is the caller's.
using TypeLookupFunction = ITypeInfo* (*)(const void* context, std::uint32_t hash);

/// True when a parent of `type`, or a parent of a parent and so on, has hash `hash`;
/// parents are looked up with `lookup`. False for a null type.
bool IsDerivedFromType(ITypeInfo* type, std::uint32_t hash, TypeLookupFunction lookup, const void* context);
/// True when `type`'s own hash is `hash` or it derives from it.
bool IsTypeOrDerivedFrom(ITypeInfo* type, std::uint32_t hash, TypeLookupFunction lookup, const void* context);

/// IsDerivedFromType with the system's registry (CQuonSystem::FindTypeInfo).
bool IsDerivedFromType(ITypeInfo* type, const CQuonSystem* system, std::uint32_t hash);
/// IsTypeOrDerivedFrom with the system's registry.
bool IsTypeOrDerivedFrom(ITypeInfo* type, const CQuonSystem* system, std::uint32_t hash);

/// Derives from List (an Array does; List itself does not).
inline bool IsDerivedFromList(ITypeInfo* type, const CQuonSystem* system) {
    return IsDerivedFromType(type, system, kListTypeHash);
}
/// Is List or derives from it.
inline bool IsListType(ITypeInfo* type, const CQuonSystem* system) {
    return IsTypeOrDerivedFrom(type, system, kListTypeHash);
}
/// Derives from Array.
inline bool IsDerivedFromArray(ITypeInfo* type, const CQuonSystem* system) {
    return IsDerivedFromType(type, system, kArrayTypeHash);
}
/// Is Array or derives from it.
inline bool IsArrayType(ITypeInfo* type, const CQuonSystem* system) {
    return IsTypeOrDerivedFrom(type, system, kArrayTypeHash);
}
/// Derives from Stack.
inline bool IsDerivedFromStack(ITypeInfo* type, const CQuonSystem* system) {
    return IsDerivedFromType(type, system, kStackTypeHash);
}
/// Is Stack or derives from it.
inline bool IsStackType(ITypeInfo* type, const CQuonSystem* system) {
    return IsTypeOrDerivedFrom(type, system, kStackTypeHash);
}

} // namespace quon
