#pragma once
// The type registry maps the type path hash of every registered type info to the type info.
// It is filled once at start-up between CQuonSystem::BeginTypeRegistration and
// CQuonSystem::CloseTypeRegistration (quon_system.h declares both and RegisterTypeInfo);
// from the close on it is read-only and answers lookups from any thread. This header adds
// the record index of a loaded object database, the registry's other user of the hash index.
//
//   SDatabaseRecordIndex* index = quon::BuildDatabaseRecordIndex(out, header, records,
//                                                                memory, size, false);
//   const void* record = quon::FindDatabaseRecord(*index, key);

#include "engine/core/object/hash_index.h"
#include "engine/core/system/quon_system.h"

#include <cstdint>

namespace quon {

/// Index over the records of a loaded object database file: a flag word, the file's seven
/// header words, then a hash index whose 8-byte items point at the records.
struct SDatabaseRecordIndex {
    std::uint32_t flags = 0;        ///< bit 31 when the caller asked for it
    std::uint32_t header[7] = {};   ///< header word 4 is the record count
    CHashIndex index;
};

/// Bytes of index memory for a file whose header names `recordCount` records.
std::uint64_t DatabaseRecordIndexSize(std::uint32_t recordCount);

/// Builds the index over `records` (each record: its byte length in its third u32, its key in
/// its fourth; records follow each other at their length rounded up to 4) in `memory`
/// (`size` bytes, 64-byte aligned, at least DatabaseRecordIndexSize). Answers `out`, or null
/// when the memory is too small, a record's length would leave the records' bytes, or a
/// key repeats or is the reserved 0xFFFFFFFF.
SDatabaseRecordIndex* BuildDatabaseRecordIndex(SDatabaseRecordIndex* out, const std::uint32_t* header,
                                               const void* records, std::uint64_t recordBytes,
                                               void* memory, std::uint64_t size, bool flag);

/// The record stored under `key`, or null.
const void* FindDatabaseRecord(const SDatabaseRecordIndex& index, std::uint32_t key);

} // namespace quon
