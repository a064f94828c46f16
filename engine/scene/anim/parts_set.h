#pragma once
// The instance of a "PartsSet" object (TypeInfo::Object::DopeSheet::RenderParts::PartsSet):
// the engine's array holder over the part name hashes the set lists. Models read it for their
// parts groups, their chosen parts set and a forced parts set.
//
//   if (const quon::SNameHashArray* set = quon::AsPartsSet(record)) Use(set->hashes, set->count);

#include <cstdint>

namespace quon {

struct CObjectRecord;

/// Type hash of "PartsSet".
inline constexpr std::uint32_t kPartsSetObjectTypeHash = 0xA880E514u;

/// An array holder of name hashes: a table pointer, the elements and their count.
struct SNameHashArray {
    const void* table = nullptr;
    const std::uint32_t* hashes = nullptr;
    std::uint32_t count = 0;
};

/// The hashes of a PartsSet `record`, or null when it has no instance or is of another type.
const SNameHashArray* AsPartsSet(const CObjectRecord* record);

} // namespace quon
