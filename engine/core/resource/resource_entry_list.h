#pragma once
// CResourceHandleList: the resource references one object holds, dropped all at once when
// the object goes. The caller takes one reference per entry, then hands them to the list:
//
//   quon::CResourceHeader* entries[] = {mesh, texture};
//   for (auto* e : entries) quon::AddResourceRef(e, system);
//   quon::BuildResourceHandleList(&list, system, entries, 2);   // the list owns them now
//   if (quon::AreListResourcesReady(&list, system)) ...use them
//   quon::FlushReleaseList(&list, system);                      // drops every reference
//
// Nodes are pairs {value, next}. Each build allocates one block of count + 1 nodes: node 0
// holds the marker 1 (and owns the block), nodes 1..count one entry each, linked so that a
// walk from the head meets the newest build's entries in reverse order of its array, then
// its marker, then the nodes of earlier builds.
//
// Word: bit 31 locks the list (builds and flushes from any thread); bits 0..15 count the
// entries held (at most 65535); the other bits belong to the owner and are kept. Traversal
// takes no lock and is for the owner only.

#include <atomic>
#include <cstdint>

namespace quon {

class CQuonSystem;
struct CResourceHeader;

/// One node of a handle list.
struct SResourceListNode {
    std::uintptr_t value = 0;  ///< 1: block marker; above 1: a CResourceHeader*
    SResourceListNode* next = nullptr;
};

/// The list of resource references held by one object.
struct CResourceHandleList {
    static constexpr std::uint32_t kLockBit = 0x80000000u;
    static constexpr std::uint32_t kCountMask = 0x0000FFFFu;

    std::atomic<std::uint32_t> word{0};
    SResourceListNode* head = nullptr;  ///< changed under bit 31

    /// The entries counted in bits 0..15.
    std::uint32_t GetCount() const { return word.load(std::memory_order_acquire) & kCountMask; }
};

/// Adds `count` entries (one reference each already taken by the caller) as one node block
/// from the system's main allocator. False, leaving the references with the caller, when the
/// memory cannot be had or the list would hold more than 65535 entries.
bool BuildResourceHandleList(CResourceHandleList* list, CQuonSystem* system, CResourceHeader* const* entries,
                             std::uint32_t count);
/// Empties the list: drops one reference per entry node (the last one queues the release)
/// and frees the node blocks.
void FlushReleaseList(CResourceHandleList* list, CQuonSystem* system);

/// The first entry from the head, or null.
CResourceHeader* GetFirstResourceInList(const CResourceHandleList* list);
/// The entry after the first node holding `entry`, or null (also when `entry` is absent).
CResourceHeader* GetNextResourceInList(const CResourceHandleList* list, const CResourceHeader* entry);
/// The entry `position` nodes from the head (markers count), or null at a marker or the end.
CResourceHeader* GetResourceInListAt(const CResourceHandleList* list, std::uint32_t position);
/// True when every entry is referenced, not busy and loaded; otherwise kicks the scheduler
/// (unless the system is stopping) and answers false. An empty list is ready.
bool AreListResourcesReady(const CResourceHandleList* list, CQuonSystem* system);

} // namespace quon
