#pragma once
// Sort-method chains and the per-frame light work lists of a view's light gathering. A chain
// is a tiny ordered list of sort methods (key slots, radix_sort.h) in 16-bit entries: bits
// 0..7 priority, 8..12 next entry (n = end), 13 active. SetSortMethodPriority moves an entry
// to its place by priority (newest first among equals) or removes it.
//
//   std::uint16_t chain[2] = {0x0200, 0x0200};
//   quon::SetSortMethodPriority2(chain, 0, true, 100);   // chain of one: slot 0
//
// The light work lists are eleven display lists carved as one block from the frame arena.

#include <cstdint>

namespace quon {

struct DisplayList;
struct FrameArena;

/// The inactive entry word of an n-entry chain (0x0200 for 2, 0x0F00 for 15).
constexpr std::uint16_t InactiveSortEntry(std::uint32_t n) { return static_cast<std::uint16_t>(n << 8); }
/// Fills a chain with inactive entries.
void ClearSortChain(std::uint16_t* chain, std::uint32_t n);
/// Moves, inserts or removes entry `entry` of an n-entry chain (n at most 31).
void SetSortMethodPriority(std::uint16_t* chain, std::uint32_t n, std::uint32_t entry, bool active,
                           std::uint8_t priority);
inline void SetSortMethodPriority2(std::uint16_t chain[2], std::uint32_t entry, bool active, std::uint8_t priority) {
    SetSortMethodPriority(chain, 2, entry, active, priority);
}
inline void SetSortMethodPriority15(std::uint16_t chain[15], std::uint32_t entry, bool active, std::uint8_t priority) {
    SetSortMethodPriority(chain, 15, entry, active, priority);
}
/// Builds a 15-entry chain from a ViewParam sort-method list (codes in order, 15 = no more):
/// the codes run in list order, so the last one is the most significant key (defaults 14, 3:
/// by the entry's key, then by the draw item's shader table).
void BuildSortChainFromMethods(std::uint16_t chain[15], const std::uint8_t methods[15]);

/// Sizes of the light work lists for the largest cluster count g.
struct SLightWorkListSizes {
    std::uint32_t g = 0;     ///< two lists
    std::uint32_t s = 0;     ///< four lists: g when the view has a cascade light
    std::uint32_t t = 0;     ///< four lists: max(64, g / 64) when the camera has a tile layout
    std::uint32_t u = 0;     ///< one list: g when the camera's spare-list setting is above 0
    std::uint64_t bytes = 0; ///< 176 bytes of headers and the arrays, each rounded up to 16
};
/// The sizes for (g, tile query result, cascade light present, spare-list setting).
SLightWorkListSizes ComputeLightWorkListSizes(std::uint32_t g, std::int32_t tileQuery, bool cascadeLight,
                                              std::int32_t spareLists);
/// Carves the eleven lists (counters 0 then -1) with one bump; null (the view keeps no work
/// lists) when g is 0 or the arena has no room.
DisplayList* CarveLightWorkLists(FrameArena* arena, const SLightWorkListSizes& sizes);

} // namespace quon
