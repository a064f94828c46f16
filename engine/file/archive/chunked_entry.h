#pragma once
// The layout of a compressed archive entry and the checks that make it safe to decode.
//
// At the entry's offset in its data file (all little-endian):
//   +0  u32 chunk size: decoded bytes per chunk, a multiple of 128, at most 1 MiB
//   +4  u32 chunk count (at most 509: only the first 2048 bytes of the header are read)
//   +8  u32 total decoded size
//   +12 u32 x count: stored size of each chunk
// The header is padded with zeros to a multiple of 128 bytes; each chunk follows on a
// 128-byte boundary relative to the entry. Every chunk decodes to the chunk size except the
// last (total modulo chunk size, or the chunk size when that is 0). A chunk stored smaller
// than its decoded size is a length-prefixed zlib block ({u32 L; L bytes}); otherwise its
// first decoded-size bytes are stored raw.
//
//   SChunkedEntryHeader header;
//   if (!ParseChunkedEntryHeader(bytes, byteCount, entryStoredSize, header)) return false;

#include <cstdint>

/// Bytes of the header that are ever read.
inline constexpr uint32_t kChunkedHeaderReadSize = 2048;
/// Fewest bytes a header can have (its three words).
inline constexpr uint32_t kChunkedHeaderMinSize = 12;
/// Most chunks an entry can have.
inline constexpr uint32_t kChunkedEntryMaxChunks = 509;
/// Largest chunk size.
inline constexpr uint32_t kChunkedEntryMaxChunkSize = 1048576;
/// Alignment of the header's end and of each chunk.
inline constexpr uint32_t kChunkAlignment = 128;

/// A parsed, checked header.
struct SChunkedEntryHeader {
    uint32_t chunkSize = 0;
    uint32_t chunkCount = 0;
    uint32_t totalSize = 0;
    uint32_t storedSizes[kChunkedEntryMaxChunks] = {};

    /// Stored bytes of the header: (12 + 4 x count) rounded up to 128.
    uint32_t HeaderLength() const;
    /// Decoded bytes of chunk `index`.
    uint32_t DecodedSize(uint32_t index) const;
    /// Stored bytes a chunk occupies in the file: its stored size rounded up to 128.
    uint32_t PaddedSize(uint32_t index) const;
};

/// Rounds up to a multiple of 128.
inline uint64_t RoundUpToChunkAlignment(uint64_t value) { return (value + 127) & ~uint64_t{127}; }

/// Reads and checks a header from the first `size` bytes of an entry of `entryStoredSize`
/// bytes. Refused (false, logged): a chunk size of 0, above 1 MiB or not a multiple of 128; no
/// chunk or more than 509; a count that does not match the total; a header longer than the
/// bytes given; a chunk stored larger than the chunk size; chunks reaching past the entry.
bool ParseChunkedEntryHeader(const uint8_t* bytes, uint64_t size, uint64_t entryStoredSize,
                             SChunkedEntryHeader& out);

/// Decodes one chunk from `source` (`storedSize` bytes) into `destination` (`decodedSize`
/// bytes) with `work` memory of at least ChunkWorkHalfSize(chunk size). False when the zlib
/// block is corrupt, short or decodes to another size.
bool DecodeChunk(void* destination, uint32_t decodedSize, const uint8_t* source, uint32_t storedSize,
                 uint32_t chunkSize, void* work, uint64_t workSize);

/// Work memory of one decoder: max(floor(chunk size x 12 / 10) + 10240, 2 x chunk size).
uint64_t ChunkWorkHalfSize(uint32_t chunkSize);
