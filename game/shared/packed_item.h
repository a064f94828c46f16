#pragma once
// Decoding one compressed item of a packed data file that is read through its own file reader
// (the downloadable-content fix data): the packed file's table (its index, loaded with the
// items) names where the item lies in the file and holds the item's chunk header, which gives
// its decoded size; the item is then decoded from the file into a new block.
//
//   SPackedItem item;
//   if (DecodePackedItem(&item, &reader, &table, 2)) {   // the archive's lock held
//       ... item.buffer, item.size ...
//       GameFileDataHeap()->Free(item.buffer);
//   }

#include <cstdint>

class CFileReader;
struct SDataFileIndex;

/// A decoded item: a block of the file-data heap and its size.
struct SPackedItem {
    void* buffer = nullptr;
    uint64_t size = 0;
};

/// Decodes item `index` of the packed file that `reader` reads, as `table` describes it. False
/// (nothing allocated, `out` unchanged) unless the reader is marked as reading a packed file,
/// when the index is past the table, the table's block does not hold the item's chunk header,
/// the header is refused, the file-data heap has no room or the decode fails. Callers hold the
/// archive's lock (one compressed decode runs at a time).
bool DecodePackedItem(SPackedItem* out, CFileReader* reader, const SDataFileIndex* table, uint32_t index);
