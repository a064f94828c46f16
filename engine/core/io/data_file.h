#pragma once
// The header pattern the object system's own data files share (name databases, object
// databases), and the bounded read of the bytes behind such a header.
//
//   quon::SDataFileHeader header;
//   if (!quon::ReadDataFileHeader(header, stream, 24)) return nullptr;      // 24 or 28 bytes
//   if (const char* why = quon::CheckDataFileHeader(header, kinds, checks)) { log(why); ... }
//   void* bytes = quon::ReadDataFileBytes(stream, header.DataSize(), allocator);
//
// A file: u32 magic, u32 version "0000", u32 header size, u32 kind 10, then the kind's own
// words; the last header word is the offset of the end of the data, so the data are the bytes
// [header size, end offset). Header bytes beyond the words the reader knows are skipped.
//
// Nothing read from a file sizes an allocation before the bytes are there: ReadDataFileBytes
// grows its buffer only as far as the stream really delivers, so a header that claims two
// gigabytes costs no more memory than the bytes that follow it.

#include <cstdint>

namespace jxgl {
class IInputStream;
class IMemoryAllocator;
}

namespace quon {

/// A four-character code as stored: the first character in the lowest byte.
constexpr std::uint32_t DataFileFourCC(const char (&text)[5]) {
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

/// The version every data file carries: the bytes "0000".
inline constexpr std::uint32_t kDataFileVersion = DataFileFourCC("0000");
/// The kind word every data file carries.
inline constexpr std::uint32_t kDataFileKind = 10;
/// End offsets at or above this are refused.
inline constexpr std::uint32_t kDataFileEndLimit = 0x80000000u;

/// The header words of one data file (at most seven; unused words read 0).
struct SDataFileHeader {
    std::uint32_t words[7] = {};
    std::uint32_t wordCount = 0;  ///< words the reader took: 6 or 7

    std::uint32_t Magic() const { return words[0]; }
    std::uint32_t Version() const { return words[1]; }
    std::uint32_t HeaderSize() const { return words[2]; }
    std::uint32_t Kind() const { return words[3]; }
    std::uint32_t Count() const { return words[4]; }
    /// The last word: the end offset of the data.
    std::uint32_t EndOffset() const { return wordCount != 0 ? words[wordCount - 1] : 0; }
    /// Bytes of data behind the header (0 when the end lies below the header).
    std::uint64_t DataSize() const { return EndOffset() > HeaderSize() ? EndOffset() - HeaderSize() : 0; }
};

/// Reads `headerBytes` bytes (24 or 28) into `out` and skips header size - headerBytes more.
/// False on a short read or skip, or a header size below `headerBytes`.
bool ReadDataFileHeader(SDataFileHeader& out, jxgl::IInputStream& stream, std::uint32_t headerBytes);

/// Null when the header is acceptable, else the reason it is refused. The magic must be one
/// of `magicCount` magics and the version and kind right unless `formatChecks` is false;
/// whatever the checks, the end offset must not lie below the header nor reach 2^31, and
/// `count` records of at least `minRecordSize` bytes each must fit the data.
const char* CheckDataFileHeader(const SDataFileHeader& header, const std::uint32_t* magics,
                                std::uint32_t magicCount, bool formatChecks, std::uint32_t minRecordSize);

/// Reads exactly `size` bytes into one block from `allocator` (requester 12393, 64-byte
/// aligned). The block grows with the bytes that arrive, never ahead of them by more than
/// its first step; null (nothing kept) on a short read or when memory is short.
void* ReadDataFileBytes(jxgl::IInputStream& stream, std::uint64_t size, jxgl::IMemoryAllocator* allocator);

/// Reads exactly `size` bytes into one 64-byte aligned block from `allocator`, behind
/// `prefix` bytes the caller fills (zeroed here) and followed by `zeroSuffix` zero bytes. Up to 1 MiB of data the block is taken
/// at once; beyond that the bytes are first gathered by ReadDataFileBytes, so a large claim
/// costs nothing until its bytes are there. Null (nothing kept) on a short read or when
/// memory is short. The caller keeps `prefix` proportional to `size`.
std::uint8_t* ReadDataFileIntoBlock(jxgl::IInputStream& stream, std::uint64_t prefix, std::uint64_t size,
                                    jxgl::IMemoryAllocator* allocator, std::uint64_t zeroSuffix = 0);

/// Walks the `count` records laid one after another from `records` (each record's size is
/// its word at byte 8, rounded up to 4) and asks `check` about each with the bytes left of
/// `dataSize` (null when the record is sound, else the reason). Null when every record
/// passes; else the first reason, with that record's index in `*failedIndex`.
const char* CheckDataFileRecords(const std::uint8_t* records, std::uint64_t dataSize, std::uint32_t count,
                                 const char* (*check)(const std::uint8_t* record, std::uint64_t available),
                                 std::uint32_t* failedIndex);

/// Reads `size` bytes into `destination`; false on a short read.
bool ReadExactly(jxgl::IInputStream& stream, void* destination, std::uint64_t size);

/// Little-endian u32 at `bytes` (any alignment).
std::uint32_t LoadDataWord(const void* bytes);

} // namespace quon
