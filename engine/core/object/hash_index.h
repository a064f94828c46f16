#pragma once
// The hash index: u32 keys sorted ascending and compiled into a static search tree of
// 64-byte nodes of 16 keys, beside a parallel array of fixed-size items. A lookup answers
// the key's rank among the sorted keys (0-based), which is also its item's index, or
// kHashIndexAbsent. The type registry, the property layout index, the resource table,
// loaded databases and descriptor indexes all use it.
//
//   quon::CHashIndex index;
//   quon::HashIndexSetup(index, 64, sizeof(Item));              // node size, item size
//   uint64_t bytes = quon::HashIndexSizeFor(index, capacity);
//   void* memory = allocator->AllocateAligned(bytes, 64, tag);
//   quon::HashIndexInit(index, capacity, memory, bytes);
//   for (uint32_t key : keys) quon::HashIndexAppend(index, key);
//   quon::HashIndexBuild(index);
//   uint32_t rank = quon::HashIndexFind(index, key);           // < index.count when present
//   Item* item = static_cast<Item*>(quon::HashIndexItem(index, rank));
//
// Tree geometry for capacity C with B = 16 keys per node: level l holds 15^l nodes; the
// depth L is the smallest l >= 1 with 16 * (15^0 + ... + 15^(L-1)) >= C, giving
// N = 15^0 + ... + 15^(L-1) nodes and K = 16 * N key slots. The sorted keys fill positions
// 0 .. count-1 of K, the rest read 0xFFFFFFFF. The root holds positions 0, s0, 2 s0 .. 15 s0
// (root stride s0 = (K - 16) / 15 + 1); the child between keys j and j+1 of a node starting
// at p with stride s holds p + j s + 1 + k s' for k = 0..15 (s' = (s - 17) / 15 + 1).
// C = 16: one level; C = 17..256: two levels (s0 = 17); C = 257..3856: three (s0 = 257).
// Memory: the N nodes first, then ceil(C / items per block) blocks of items.
//
// The key 0xFFFFFFFF is reserved: it fills unused slots of the tree.

#include <cstdint>

namespace quon {

/// The answer of a lookup that found nothing (also the reserved filler key).
inline constexpr std::uint32_t kHashIndexAbsent = 0xFFFFFFFFu;

/// Header of one hash index. Fields in this order; plain data, copyable while empty.
struct CHashIndex {
    std::uint32_t* tree = nullptr;     ///< node area: the start of the index memory
    std::uint8_t* items = nullptr;     ///< item area behind the nodes; raw keys until the build
    std::uint32_t count = 0;           ///< keys appended so far
    std::uint32_t capacity = 0;        ///< keys the memory was sized for (count after the build)
    std::uint32_t levels = 0;          ///< depth of the tree; 0 for no tree
    std::uint32_t rootStride = 0;      ///< position step between the root's keys
    std::uint32_t keysPerNode = 0;     ///< node size / 4 rounded down to even: 16
    std::uint32_t itemsPerBlock = 0;   ///< node size / item size rounded down to even
    std::uint32_t blockSize = 0;       ///< bytes per node and per item block: 64
    std::uint32_t itemSize = 0;        ///< bytes per item

    /// The resource manager's names for the same steps (HashIndexInit, HashIndexBuild).
    void Init(std::uint32_t capacityKeys, void* memory, std::uint64_t size);
    std::uint32_t Build();
    std::uint32_t Find(std::uint32_t key) const;
};

/// Fixes the layout constants of an empty index: node size (64) and item size in bytes.
void HashIndexSetup(CHashIndex& index, std::uint32_t nodeSize, std::uint32_t itemSize);

/// Bytes of index memory for `capacity` keys (nodes plus item blocks) under the index's
/// layout constants.
std::uint64_t HashIndexSizeFor(const CHashIndex& index, std::uint32_t capacity);

/// Zero-fills `memory` (`size` bytes, at least HashIndexSizeFor) and sets the tree, item
/// pointers, capacity, levels and root stride; count becomes 0.
void HashIndexInit(CHashIndex& index, std::uint32_t capacity, void* memory, std::uint64_t size);

/// Appends one key (before the build). The caller keeps count below capacity.
inline void HashIndexAppend(CHashIndex& index, std::uint32_t key) {
    reinterpret_cast<std::uint32_t*>(index.items)[index.count++] = key;
}

/// Sorts the appended keys and writes the tree; capacity becomes count. Answers the levels.
/// The item area keeps the sorted keys until the owner writes its items.
std::uint32_t HashIndexBuild(CHashIndex& index);

/// The rank of `key` among the built keys, or kHashIndexAbsent. Users treat any answer at or
/// beyond count as absent (a lookup of the filler key may land on a filler slot).
std::uint32_t HashIndexFind(const CHashIndex& index, std::uint32_t key);

/// The key at sorted position `position`, or kHashIndexAbsent at or beyond count.
std::uint32_t HashIndexKeyAt(const CHashIndex& index, std::uint32_t position);

/// The address of item `position` (no range check).
inline void* HashIndexItem(const CHashIndex& index, std::uint32_t position) {
    return index.items + (position / index.itemsPerBlock) * index.blockSize +
           (position % index.itemsPerBlock) * index.itemSize;
}

/// Sorts `count` keys ascending (unsigned), stable, by four byte-wise counting passes through
/// `scratch` (count words). False, with the keys untouched, when scratch is null.
bool RadixSortKeys(std::uint32_t* keys, std::uint32_t* scratch, std::uint32_t count);

/// Packed word table of a mostly zero u64 table, groups of 128 words, each group reachable
/// through its offset. In a group, a non-zero word with z leading zero bytes is the byte
/// 0x80 | z and its 8 - z significant bytes, most significant first; a run of r zero words
/// (1..128, never crossing the group's end) is the byte r - 1. The stream is padded to a
/// multiple of 4.
struct SPackedWordTable {
    std::uint32_t wordCount = 0;        ///< group count * 128
    std::uint32_t* offsets = nullptr;   ///< one stream offset per group, right after the header
    std::uint8_t* stream = nullptr;     ///< the packed bytes, right after the offsets
};
static_assert(sizeof(SPackedWordTable) == 24, "the table header is 24 bytes");

/// Bytes of stream (rounded up to 4) plus offsets for `groupCount` groups of 128 words.
std::uint32_t PackedWordTableSize(std::uint32_t groupCount, const std::uint64_t* words);

/// Writes header, offsets and stream into `output` (24 + PackedWordTableSize bytes, the
/// header first) and answers the header.
SPackedWordTable* PackWordTable(std::uint32_t groupCount, const std::uint64_t* words,
                                void* output);

/// Word `index` of a packed table (0 for an index beyond it).
std::uint64_t PackedWordAt(const SPackedWordTable& table, std::uint32_t index);

} // namespace quon
