#pragma once
// DisplayList: the lock-free append list behind every draw list of a view (the view passes
// call it DrawList; its entries, DisplayListEntry, they call DrawPacket). Producers on many
// workers append pointers with one compare-and-swap on the counter; the view pass closes the
// list (the counter becomes the final count) before it sorts or reads it.
//
//   quon::DisplayList list;
//   quon::InitDisplayList(&list, slots, 64);
//   quon::PushDisplayListEntries(&list, &entry, 1);          // false: closed or full
//   quon::CloseDisplayList(&list);
//   for (std::uint32_t i = 0; i < quon::DisplayListCount(list); ++i) Draw(list.entries[i]);
//
// Counter rule: open, the counter is -1 - n for n appended pointers; a list of capacity N
// holds at most N - 1 (an append fails when n + k reaches the capacity). Closed, the counter
// is the count (0 or more) and every append fails. The same rule serves the display-set list
// and the capture list of a render context, whose elements are other pointers.

#include <atomic>
#include <cstdint>

namespace quon {

struct DrawItem;

/// One sorted draw: the draw item and its 64-bit key (16 bytes).
struct DisplayListEntry {
    DrawItem* item;
    std::uint64_t key;
};
static_assert(sizeof(DisplayListEntry) == 16, "entries are 16 bytes");

/// Roles of a sub-view's display lists (one array per render context).
enum EViewListIndex : std::uint32_t {
    E_ListOpaque = 0,         ///< near to far
    E_ListAlpha = 1,          ///< far to near
    E_ListCascade0 = 2,       ///< lists 2..5: the four directional cascades
    E_ListCachedCascade0 = 6, ///< lists 6..9: the four cached cascades (fixed shadow levels 1..4)
    E_ListFar = 10,           ///< the far shadow volume (fixed shadow level 5)
    E_ListFixedLevel6 = 11,   ///< fixed shadow levels 6 and 7
    E_ListFixedLevel7 = 12,
    E_ViewListCount = 13,
};
/// The list of fixed shadow level k (1..7).
constexpr std::uint32_t FixedLevelList(std::uint32_t k) { return 5u + k; }

/// The list header {entries, capacity, counter} (16 bytes).
struct DisplayList {
    void** entries = nullptr;  ///< `capacity` pointer slots (DisplayListEntry* in draw lists)
    std::uint32_t capacity = 0;
    std::atomic<std::int32_t> counter{-1};
};
static_assert(sizeof(DisplayList) == 16, "list headers are 16 bytes");

/// Opens the list over `slots`: stores 0, then -1 into the counter. A null `slots` gives
/// capacity 0 (every append fails).
void InitDisplayList(DisplayList* list, void** slots, std::uint32_t capacity);
/// Appends `count` pointers; false (nothing written) when closed or when n + count reaches
/// the capacity.
bool PushDisplayListEntries(DisplayList* list, void* const* pointers, std::uint32_t count);
/// Appends the addresses of `count` consecutive entries (the same rule).
bool PushDisplayListEntryBlock(DisplayList* list, DisplayListEntry* entries, std::uint32_t count);
/// The count: min(capacity, -1 - c) while open, c once closed.
std::uint32_t DisplayListCount(const DisplayList& list);
/// Closes the list (the counter becomes the count); answers the count.
std::uint32_t CloseDisplayList(DisplayList* list);
/// Whether the list has been closed.
inline bool IsDisplayListClosed(const DisplayList& list) { return list.counter.load(std::memory_order_acquire) >= 0; }

} // namespace quon
