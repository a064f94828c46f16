#pragma once
// Packed data files: one game-archive entry that holds several files. The entry begins with
// an index, u32 count n and n pairs {u32 offset, u32 size} with offsets from the start of
// the entry, followed by the files' bytes. SDataFileIndex holds a loaded index (or a whole
// loaded file) and the routines below read single files of it.
//
//   SDataFileIndex index;
//   if (LoadDataFileIndex(&index, 1170)) {                        // reads the index only
//       void* file = ReadDataFileEntry(&index, 3, nullptr, 0);    // heap 0, caller frees
//       ...
//       ReleaseDataFileBuffer(&index);
//   }
//
// Every read is checked against what backs it: a count whose index does not fit the entry,
// an entry that lies outside the archive entry, a file index past the count and a pointer
// outside the loaded block are refused.

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

/// A loaded index of a packed data file (or a whole packed file with its index).
struct SDataFileIndex {
    uint8_t* block = nullptr;           ///< the loaded bytes; word 0 is the count
    uint32_t firstWord = 1;             ///< word of the first entry's offset
    uint32_t wordsPerEntry = 2;         ///< words of one entry: offset, size
    int32_t entryId = -1;               ///< the archive entry, -1 when none
    jxgl::IMemoryAllocator* allocator = nullptr;  ///< owner of the block; null: application heap 8
    uint8_t loaded = 0;                 ///< 1 while the block is held
    uint8_t constantOne = 0;            ///< always 1 after loading
    uint8_t bigEndian = 0;              ///< 1: the words are big-endian
    uint32_t blockBytes = 0;            ///< bytes of the block (0: unknown, nothing is read from it)
};

/// Reads the index of archive entry `entryId` into a new block from application heap 8. False
/// when the entry is missing or shorter than its index, the count is 0, an entry lies outside
/// the archive entry, or a read fails; the holder is then unchanged.
bool LoadDataFileIndex(SDataFileIndex* holder, int32_t entryId);
/// Number of entries in the held index, 0 when nothing is held.
uint32_t GetDataFileEntryCount(const SDataFileIndex* holder);
/// Bytes of entry `index`; 0 when the index is past the count.
uint32_t GetDataFileEntrySize(const SDataFileIndex* holder, uint32_t index);
/// Offset of entry `index` from the start of the packed file; 0 when past the count.
uint32_t GetDataFileEntryOffset(const SDataFileIndex* holder, uint32_t index);
/// Address of entry `index` inside the held block; null when the index is past the count or
/// the entry does not lie inside the block (a block that holds only the index).
uint8_t* GetDataFileEntryPointer(const SDataFileIndex* holder, uint32_t index);
/// Reads entry `index` from the archive into `destination`, or into a new block of application
/// heap 0 when it is null (the caller frees it). `size` 0 reads the whole entry; a size larger
/// than the entry is refused. Null on failure (a block allocated here is freed again).
void* ReadDataFileEntry(const SDataFileIndex* holder, uint32_t index, void* destination, uint32_t size);
/// Frees a held block through the holder's allocator (application heap 8 when none) and
/// clears the holder; the entry id becomes -1 and the allocator null in any case.
void ReleaseDataFileBuffer(SDataFileIndex* holder);
