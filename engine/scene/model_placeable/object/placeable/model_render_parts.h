#pragma once
// Which render parts of a model are drawn: the model's 256-bit `partMask` switched part by
// part through its displayset's render-parts table (part name hash -> bit), by groups of the
// displayset's parts-group table, or reset to the model's default selection; the effective
// mask a draw uses (a forced or chosen parts set wins over `partMask`); and the choice of
// material table.
//
//   quon::impl_jxgl::SetPartVisible(model, system, partHash, false);
//   quon::impl_jxgl::SetPartGroupVisible(model, system, 2, true, true);   // children too
//   std::uint64_t mask[4];
//   quon::impl_jxgl::GetEffectivePartMask(model, system, mask, 4);
//
// The tables come from the displayset through an installed reader; without one (or without a
// displayset) no part hash is known and the switches change nothing.

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {
class CQuonSystem;
struct CObjectRecord;

namespace impl_jxgl {
class CModelPlaceable;

/// A sorted hash table: keys ascending, one value per key (bytes or 16-byte records).
struct SortedByteTable {
    const std::uint32_t* keys = nullptr;
    const std::uint8_t* values = nullptr;
    std::uint32_t count = 0;
};
struct SortedRecordTable {
    const std::uint32_t* keys = nullptr;
    const std::uint8_t* values = nullptr;  ///< 16 bytes per key
    std::uint32_t count = 0;
};

/// The position of `key` in `keys` (ascending), or -1. Fewer than 5 keys are searched in
/// order; more are halved (split at count / 2) until a range of at most 4 keys is left.
std::int32_t FindSortedKey(const std::uint32_t* keys, std::uint32_t count, std::uint32_t key);
/// The byte of `key`; false when the table lacks it.
bool FindByteByHash(const SortedByteTable& table, std::uint32_t key, std::uint8_t* out);
/// The 16-byte record of `key`, or null.
const std::uint8_t* FindRecordByHash(const SortedRecordTable& table, std::uint32_t key);

/// A list of part name hashes (a parts group).
struct SPartHashList {
    const std::uint32_t* hashes = nullptr;
    std::uint32_t count = 0;
};
/// A list of part ids (bit numbers; a parts set).
struct SPartIdList {
    const std::uint8_t* ids = nullptr;
    std::uint32_t count = 0;
};

/// Groups of a displayset's parts-group table a model applies.
inline constexpr std::uint32_t kRenderPartGroupCount = 12;

/// What a displayset tells a model about its render parts.
struct SRenderPartTables {
    SortedByteTable parts;                ///< part name hash -> bit number
    const SPartHashList* groups = nullptr;
    std::uint32_t groupCount = 0;
    const SPartIdList* partsSets = nullptr;
    std::uint32_t partsSetCount = 0;
    std::uint32_t materialTableCount = 0;  ///< material tables beside the base one
    /// PartsSet objects (lists of part name hashes) where `groups` and `partsSets` are null:
    /// the groups as kRenderPartGroupCount records (absent ones null), the sets in order.
    CObjectRecord* const* groupSets = nullptr;
    CObjectRecord* const* partsSetObjects = nullptr;
    std::uint32_t partsSetObjectCount = 0;
};

/// Fills `out` for the displayset of `record` (a level-of-detail set answers its first level);
/// false when it has no render-parts table.
using RenderPartTablesReader = bool (*)(CObjectRecord* displayset, CQuonSystem* system, SRenderPartTables* out);
/// Installs a reader in place of the Model displaysets' own tables (null: their own tables
/// again); returns the one it replaces.
RenderPartTablesReader SetRenderPartTablesReader(RenderPartTablesReader reader);
/// The tables a built Model displayset publishes: its render-part name table, as the material
/// tables beside the base one its swap tables, its parts sets, and as the parts groups the
/// twelve sets of its ModelRenderPartsSetTypeContainer. False for another displayset kind.
bool ReadModelDisplaysetPartTables(CObjectRecord* displayset, CQuonSystem* system, SRenderPartTables* out);
/// The tables of the model's displayset (the first level of a level-of-detail group); false
/// without a displayset or tables.
bool GetRenderPartTables(CModelPlaceable* model, CQuonSystem* system, SRenderPartTables* out);

/// Part selection index back to -1; `partMask` cleared and the model's SelectRenderParts
/// switched on when it has them, else all 256 bits set.
void ResetSelectedRenderParts(CModelPlaceable* model, CQuonSystem* system);
/// Switches the part named `partHash`; false (nothing changed) when the table lacks it.
bool SetPartVisible(CModelPlaceable* model, CQuonSystem* system, std::uint32_t partHash, bool on);
/// SetPartVisible for every hash of the list; answers how many were found.
std::uint32_t SetPartsVisible(CModelPlaceable* model, CQuonSystem* system, const std::uint32_t* hashes,
                              std::uint32_t count, bool on);
/// Switches the parts of group `group`; groups 3 and 7 always go off. `recursive`: the same
/// for every additional model. False when the displayset has no such group.
bool SetPartGroupVisible(CModelPlaceable* model, CQuonSystem* system, std::uint32_t group, bool on, bool recursive);
/// Applies groups 0 to 11 to the model and its additional models (the binding's last step).
void ApplyRenderPartGroups(CModelPlaceable* model, CQuonSystem* system);
/// The mask a draw uses (at most 4 words): the parts of the forced parts set (the model's
/// `forcePartsSetRecord`) or of the displayset's parts set floor(`partsSet`) when there is
/// one, else `partMask`.
void GetEffectivePartMask(CModelPlaceable* model, CQuonSystem* system, std::uint64_t* out, std::uint32_t words);
/// Chooses material table `index` (0: the base one; n: table n when the displayset has it);
/// false without a displayset, for a table it lacks, or for a displayset that is not a model's.
bool SelectMaterialTable(CModelPlaceable* model, CQuonSystem* system, std::uint32_t index);

/// One displayset's material replacement map: per material a replacement object slot and the
/// index of the first replacement pair naming the material (-1: none).
struct STextureOverride {
    std::uint32_t materialCount = 0;
    std::uint32_t reserved = 0;
    void** objects = nullptr;
    std::int32_t* pairIndex = nullptr;
};
static_assert(sizeof(STextureOverride) == 24, "24-byte entries");
/// The material names of one displayset.
struct SMaterialNames {
    const std::uint32_t* hashes = nullptr;
    std::uint32_t count = 0;
};
/// One map per displayset of `sets` against `pairCount` pairs of (material hash, replacement
/// hash): the `setCount` entries in a row, then their arrays, in one block from `allocator`
/// (null when short).
STextureOverride* MakeTextureOverrides(jxgl::IMemoryAllocator* allocator, const SMaterialNames* sets,
                                       std::uint32_t setCount, const std::uint32_t* pairs, std::uint32_t pairCount);
/// MakeTextureOverrides for one displayset.
STextureOverride* MakeTextureOverride(jxgl::IMemoryAllocator* allocator, const std::uint32_t* materialHashes,
                                      std::uint32_t materialCount, const std::uint32_t* pairs, std::uint32_t pairCount);
/// Builds `textureOverrides` in one allocation, once: one map for the displayset, or one per
/// level of a level-of-detail group (`textureOverrideCount` of them). Nothing when it exists,
/// without a displayset, without replacement pairs, or for a displayset that is not a
/// model's. False when memory is short.
bool BuildTextureOverrides(CModelPlaceable* model, CQuonSystem* system);
/// Frees `textureOverrides`.
void ReleaseTextureOverrides(CModelPlaceable* model);

} // namespace impl_jxgl
} // namespace quon
