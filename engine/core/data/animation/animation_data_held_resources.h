#pragma once
// The held-resource list of an object record: the resource entries an object keeps a
// reference on while it lives (an animation data object holds its animation file this way).
// The list head is the record's 64-bit word after its state word; nodes come from the
// system's main allocator. (CResourceHandleList, engine/core/resource/resource_entry_list.h, keeps
// its own lock word beside its head, which the record has no room for.)
//
//   quon::AddResourceRef(entry, system);                       // the object's reference
//   quon::BuildRecordResourceList(record, system, &entry, 1);  // the record now holds it
//   while (!quon::AreRecordResourcesReady(record, system)) ... // never blocks
//   quon::CResourceHeader* file = quon::GetFirstRecordResource(record);
//   quon::FlushRecordResourceList(record, system);             // gives every reference back
//
// The head changes only through compare-exchange (push) and exchange (flush), so a flush
// never loses nodes pushed at the same time and never gives a reference back twice.

#include <cstdint>

namespace quon {

class CQuonSystem;
struct CObjectRecord;
struct CResourceHeader;

/// Puts `count` entries (each already holding a reference the record takes over) in front of
/// the record's list; false, nothing changed, when memory is short or an entry is null.
bool BuildRecordResourceList(CObjectRecord* record, CQuonSystem* system, CResourceHeader* const* entries,
                             std::uint32_t count);
/// Empties the list, dropping one reference from each entry (the last one queues the
/// release), and frees its nodes. An empty list is left as it is.
void FlushRecordResourceList(CObjectRecord* record, CQuonSystem* system);
/// Whether every entry on the list has its data loaded; when not, wakes the resource
/// scheduler (unless the system is stopping) and answers false. Never blocks.
bool AreRecordResourcesReady(CObjectRecord* record, CQuonSystem* system);
/// The entry pushed last, or null for an empty list.
CResourceHeader* GetFirstRecordResource(const CObjectRecord* record);
/// Entries on the list.
std::uint32_t GetRecordResourceCount(const CObjectRecord* record);
/// The entry `position` nodes from the head (0: the entry GetFirstRecordResource answers), or
/// null past the end.
CResourceHeader* GetRecordResourceAt(const CObjectRecord* record, std::uint32_t position);

} // namespace quon
