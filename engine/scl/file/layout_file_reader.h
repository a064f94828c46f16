#pragma once
// The screen-layout file container: prefix, header block, chunks and their table directory.
//
// A file is "LCSJ", a version word, a 68-byte header block, then chunks. Each chunk is a
// 28-byte header and a body holding a record area (fixed-size records, or in chunk 1 records
// read one after another) followed by a table area (tables of variable-size records). The
// reader keeps the header in one normalised form for every version, holds the body of the
// current chunk in memory and parses its table directory. Every size and offset taken from the
// file is checked against the body (and against the bytes the stream has left, when known)
// before anything is allocated or read; a bad value fails the chunk.
//
//   CLayoutFileReader reader(&builderHeap, &fallbackHeap);
//   if (!reader.OpenFirstChunk(0, &stream, streamSize)) return false;   // chunk 0
//   ... read chunk 0 ...
//   if (!reader.NextChunk() || reader.Chunk().id != 1) return false;

#include <cstdint>

namespace jxgl {
class IInputStream;
class IMemoryAllocator;
}

namespace jxgl::scl {

/// "LCSJ" read as a little-endian word.
inline constexpr uint32_t kLayoutFileMagic = 0x4A53434Cu;

/// The version word of four ASCII digits, the first digit in the highest byte ("0055" is
/// 0x30303535).
constexpr uint32_t LayoutFileVersion(const char (&digits)[5]) {
    return uint32_t(uint8_t(digits[0])) << 24 | uint32_t(uint8_t(digits[1])) << 16 |
           uint32_t(uint8_t(digits[2])) << 8 | uint32_t(uint8_t(digits[3]));
}
inline constexpr uint32_t kLayoutVersionOldest = LayoutFileVersion("0024");
inline constexpr uint32_t kLayoutVersionCurveChunk = LayoutFileVersion("0055");
inline constexpr uint32_t kLayoutVersionNewest = LayoutFileVersion("0059");

/// Whether the builder accepts files of this version word (0024 to 0059, compared as words).
constexpr bool IsSupportedLayoutVersion(uint32_t version) {
    return version >= kLayoutVersionOldest && version <= kLayoutVersionNewest;
}

/// Bytes of the header block after the prefix.
inline constexpr uint32_t kLayoutHeaderBlockSize = 68;
/// Bytes of a chunk header.
inline constexpr uint32_t kLayoutChunkHeaderSize = 28;

/// The header with one meaning in every version.
struct SLayoutFileHeader {
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t firstBlockWord = 0;
    uint32_t chunkCount = 0;
    uint16_t textureNameCount = 0;
    uint16_t curveCount = 0;
    uint16_t paneCount = 0;
    uint16_t kindCount0 = 0;
    uint16_t kindCount1 = 0;
    uint16_t kindCount2 = 0;
    uint16_t kindCount3 = 0;
    uint16_t chunk2RecordCount = 0;
    uint16_t groupCount = 0;
    uint16_t animationCount = 0;
    uint16_t frameEventCount = 0;
    uint16_t kindCount4 = 0;
    uint16_t kindCount6 = 0;
    uint16_t kindCount7 = 0;
    uint16_t kindCount8 = 0;
    uint16_t chunk8RecordCount = 0;
    uint32_t textureMapCount = 0;
    uint32_t textureMapCountCopy = 0;
    uint32_t keyReserve = 0;
    uint32_t copiedWord = 0;
    uint16_t attachmentCount = 0;
    uint16_t kindCount10 = 0;
    uint16_t kindCount11 = 0;
    uint16_t kindCount12 = 0;
    uint16_t kindCount13 = 0;
};

/// Fills `header` from the prefix words and the 68-byte block by the version's layout.
void NormaliseLayoutHeader(uint32_t magic, uint32_t version, const uint8_t* block, SLayoutFileHeader* header);

/// The 28-byte chunk header.
struct SLayoutChunkHeader {
    uint32_t id = 0;
    uint32_t totalSize = 0;
    uint32_t recordAreaSize = 0;
    uint32_t tableAreaSize = 0;
    uint16_t tableCount = 0;
    uint16_t recordCount = 0;
    uint32_t recordAreaOffset = 0;
    uint32_t tableDirectoryOffset = 0;
};

/// The table directory of one chunk body.
class CLayoutChunkTables {
public:
    /// Size answered for an absent table or record.
    static constexpr uint32_t kNoRecord = 0xFFFFFFFFu;

    CLayoutChunkTables() = default;
    CLayoutChunkTables(const CLayoutChunkTables&) = delete;
    CLayoutChunkTables& operator=(const CLayoutChunkTables&) = delete;
    ~CLayoutChunkTables() { Release(); }

    /// Walks the tables of `body`; false (nothing kept) when a table or record leaves the
    /// body or the arrays cannot be allocated from `heap`.
    bool Parse(const uint8_t* body, uint32_t bodySize, const SLayoutChunkHeader& chunk, IMemoryAllocator* heap);
    /// Frees the directory.
    void Release();

    /// Records in table `id` (0 when absent).
    uint32_t RecordCount(uint32_t id) const;
    /// Size of record `index` of table `id`, or kNoRecord.
    uint32_t RecordSize(uint32_t id, int32_t index) const;
    /// The data of record `index` of table `id` and its size; null when it names no record.
    const uint8_t* RecordData(uint32_t id, int32_t index, uint32_t* size) const;
    /// Copies the record into `buffer` of `capacity` bytes; false when it names no record or
    /// does not fit.
    bool ReadRecord(void* buffer, uint32_t capacity, uint32_t id, int32_t index) const;

private:
    struct STable {
        uint32_t id;
        uint32_t position;
        uint32_t count;
        uint32_t* sizes;
        uint32_t* positions;
    };
    const STable* Find(uint32_t id) const;

    const uint8_t* m_body = nullptr;
    IMemoryAllocator* m_heap = nullptr;
    STable* m_tables = nullptr;
    uint32_t m_tableCount = 0;
};

/// Reads one screen-layout file chunk by chunk.
class CLayoutFileReader {
public:
    /// Bodies come from `heap`, else from `fallback`; the table directory from `heap`.
    CLayoutFileReader(IMemoryAllocator* heap, IMemoryAllocator* fallback) : m_heap(heap), m_fallback(fallback) {}
    CLayoutFileReader(const CLayoutFileReader&) = delete;
    CLayoutFileReader& operator=(const CLayoutFileReader&) = delete;
    ~CLayoutFileReader() { Reset(); }

    /// Releases the body and the tables and forgets the stream.
    void Reset();
    /// Reads the prefix and the header block; false when already opened, short or not "LCSJ".
    bool ReadHeader(IInputStream* stream);
    /// ReadHeader, then skips chunks until one with `id` (among the first chunk-count chunks)
    /// and opens it. `streamSize` is the stream's length when known (0: unknown).
    bool OpenFirstChunk(uint32_t id, IInputStream* stream, uint64_t streamSize);
    /// Opens the chunk that directly follows the current one.
    bool NextChunk();

    const SLayoutFileHeader& Header() const { return m_header; }
    const SLayoutChunkHeader& Chunk() const { return m_chunk; }
    const uint8_t* Body() const { return m_body; }
    uint32_t BodySize() const { return m_bodySize; }
    const CLayoutChunkTables& Tables() const { return m_tables; }

    /// Record area size / record count (0 without records).
    uint32_t FixedRecordSize() const;
    /// Zero-fills `out` (`capacity` bytes) and copies fixed-size record `index` into it;
    /// false when the index is out of range or the records are larger than `capacity`.
    bool ReadFixedRecord(uint32_t index, void* out, uint32_t capacity) const;
    /// `size` bytes at `offset` in the record area (variable records); false past the area.
    bool ReadRecordArea(uint64_t offset, void* out, uint32_t size) const;

private:
    bool ReadChunkHeader(SLayoutChunkHeader* chunk);
    bool OpenChunk(const SLayoutChunkHeader& chunk);
    bool Skip(uint64_t count);
    void ReleaseBody();

    IMemoryAllocator* m_heap;
    IMemoryAllocator* m_fallback;
    IInputStream* m_stream = nullptr;
    uint64_t m_streamSize = 0;  ///< 0: unknown
    uint64_t m_position = 0;
    bool m_opened = false;
    SLayoutFileHeader m_header;
    SLayoutChunkHeader m_chunk;
    uint8_t* m_body = nullptr;
    uint32_t m_bodySize = 0;
    bool m_bodyFromFallback = false;
    CLayoutChunkTables m_tables;
};

} // namespace jxgl::scl
