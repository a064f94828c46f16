#pragma once
// Descriptors written from a type's fixed property table: rows of {name, type code, ...}.
// The name hash is the type path hash of the name; every default points at a zero value.
// Setting types and task-node types both answer GetDescriptors this way.

#include "engine/core/object/type_info.h"
#include "engine/core/object/type_path_hash.h"

#include <cstdint>
#include <span>

namespace quon {

/// The zero value every table descriptor's default designates.
inline constexpr std::uint64_t kPropertyTableZero = 0;

/// Writes up to `maxCount` descriptors of `rows` from index `first`; answers how many
/// (fewer once the index runs past the table).
template <class Row>
std::uint32_t WritePropertyTable(std::span<const Row> rows, PropertyDescriptor* out, std::uint32_t maxCount,
                                 std::uint32_t first) {
    std::uint32_t written = 0;
    while (written < maxCount && first + written < rows.size()) {
        const Row& row = rows[first + written];
        out[written] = {row.typeCode, TypePathHash(row.name), row.name,
                        reinterpret_cast<std::uintptr_t>(&kPropertyTableZero)};
        ++written;
    }
    return written;
}

} // namespace quon
