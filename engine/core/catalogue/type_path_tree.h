#pragma once
// The type path tree: every type info has a path whose root is TypeInfo; a type's path is
// the path of its first parent, two colons and its name (a name may itself hold "::", as
// the script names and SCL::PlaceableTexture do: it is still one name). Further parents
// take no part in the path; they only widen the derivation test.
//
// Two views of the tree. Over the registry, for registered types once registration has
// closed:
//
//   char path[512];
//   std::uint32_t n = quon::BuildTypePath(type, &system, path, sizeof(path));  // 0: broken chain
//
// and over the catalogue, which needs no system object and answers for every catalogued
// type at any time:
//
//   quon::CataloguePathHash(hash);            // the hash rebuilt from the first-parent chain
//   quon::IsCatalogueTypeDerivedFrom(hash, quon::kRenderViewTypeHash);
//   quon::SCatalogueFolderCount c = quon::CountCatalogueFolder(hash);  // members and subfolders

#include "engine/core/object/type_path_hash.h"

#include <cstdint>

namespace quon {

class CQuonSystem;
class ITypeInfo;

/// Writes the path of `type` (NUL-terminated) into `out` through the registry's first
/// parents; answers its length, or 0 when a first parent is not registered, the chain is
/// deeper than kMaxTypePathDepth or the text does not fit in `size` bytes.
std::uint32_t BuildTypePath(ITypeInfo* type, CQuonSystem* system, char* out, std::uint32_t size);

/// Deepest first-parent chain the path walks follow (real chains are a few levels).
inline constexpr std::uint32_t kMaxTypePathDepth = 32;

/// The running path hash of the catalogued type `hash` rebuilt from the first-parent chain
/// of the catalogue (the running state carried from one name to the next). False when `hash` or an
/// ancestor on the chain is not catalogued, or the chain is too deep.
bool AppendCataloguePathHash(std::uint32_t hash, STypePathHashState& state);
/// AppendCataloguePathHash from a fresh state; 0 when it fails.
std::uint32_t CataloguePathHash(std::uint32_t hash);

/// Whether an ancestor of the catalogued type `hash` (through every parent, not the type
/// itself) is `ancestor`. False for a hash the catalogue does not hold.
bool IsCatalogueTypeDerivedFrom(std::uint32_t hash, std::uint32_t ancestor);

/// Members of one catalogued type or folder: the types and the folders whose first parent it is.
struct SCatalogueFolderCount {
    std::uint32_t types = 0;       ///< non-folder types directly under it (shader kinds included)
    std::uint32_t subfolders = 0;  ///< folders directly under it
};
/// Counts the members of `hash` over the whole registration sequence.
SCatalogueFolderCount CountCatalogueFolder(std::uint32_t hash);

} // namespace quon
