#pragma once
// Small object-system operations that game, script and engine code call directly: the
// lookup of a key in a sorted hash index, one float of an object's property, and the tests
// whether a type derives from the sound ActiveHandles or the parallel light type.
//
//   const PropertyDescriptor* entry = FindPropertyEntry(record, 0x6FF9A530);
//   float scale = GetPropertyFloat(record, entry, 0);
//   if (IsSoundActiveHandlesType(record->typeInfo, system)) ...
//
// A sorted hash index is an array of entries with a parallel array of 32-bit keys in
// ascending unsigned order.

#include <cstdint>

namespace quon {

class CQuonSystem;
class ITypeInfo;
struct CObjectRecord;
struct PropertyDescriptor;

/// Path hash of TypeInfo::Object::DopeSheet::Sound::ActiveHandles.
inline constexpr std::uint32_t kSoundActiveHandlesTypeHash = 0xD6E52252u;
/// Path hash of TypeInfo::Object::3D::Placeable::Light::Parallel.
inline constexpr std::uint32_t kParallelLightTypeHash = 0xE01606F4u;

/// The position of `key` among `count` ascending keys, or -1. Below 5 keys a linear scan;
/// otherwise halving steps until fewer than 5 remain, then a linear scan of those.
std::int64_t FindSortedHashIndex(const std::uint32_t* keys, std::uint32_t count, std::uint32_t key);
/// The address of the entry of `key` in `entries` (parallel to `keys`), or null.
template <class T>
T* FindSortedHashEntry(T* entries, const std::uint32_t* keys, std::uint32_t count, std::uint32_t key) {
    const std::int64_t at = FindSortedHashIndex(keys, count, key);
    return at < 0 ? nullptr : entries + at;
}

/// The property entry of `nameHash` in the record's property index, or null (no index, no
/// such property).
const PropertyDescriptor* FindPropertyEntry(const CObjectRecord* record, std::uint32_t nameHash);
/// Writes float `element` of the property: in the record itself when the entry's bit 30 is
/// set, else in the instance. False, nothing written, for a null record or entry, no
/// instance, or an element at or past the property's element count.
bool SetPropertyFloat(CObjectRecord* record, const PropertyDescriptor* entry, std::uint32_t element, float value);
/// Reads float `element` of the property; 0 where SetPropertyFloat would refuse.
float GetPropertyFloat(const CObjectRecord* record, const PropertyDescriptor* entry, std::uint32_t element);

/// Writes 32-bit word `element` of the property (in the record itself when the entry's bit 30
/// is set, else in the instance). False, nothing written, where SetPropertyFloat refuses.
bool SetPropertyWord(CObjectRecord* record, const PropertyDescriptor* entry, std::uint32_t element, std::uint32_t value);
/// Reads 32-bit word `element` of the property; 0 where SetPropertyWord would refuse.
std::uint32_t GetPropertyWord(const CObjectRecord* record, const PropertyDescriptor* entry, std::uint32_t element);

/// IsDerivedFromType (type_info.h: depth first, a loop in the registry ends with false) for
/// the sound ActiveHandles type.
bool IsDerivedFromSoundActiveHandles(ITypeInfo* type, CQuonSystem* system);
/// The ActiveHandles type itself or a type derived from it.
bool IsSoundActiveHandlesType(ITypeInfo* type, CQuonSystem* system);
/// IsDerivedFromType for the parallel light type.
bool IsDerivedFromParallelLight(ITypeInfo* type, CQuonSystem* system);

} // namespace quon
