#pragma once
// The file block read cache: recently read and written file bytes kept in fixed-size blocks
// so that a file read again, or read back after writing, is served from memory. The file
// system lays it over part of its work memory; the device threads look bytes up before a
// system read and store each full chunk they read or write; deleting a file drops its blocks.
//
//   jxgl::CFileBlockCache cache;                      // disabled until initialised
//   cache.Initialize(area, areaBytes, 32768);
//   uint64_t got = cache.Lookup(key, offset, buffer, length);   // bytes served from memory
//   cache.Store(key, offset, buffer, length, false);            // after a full read
//   cache.Drop(key);                                            // the file was deleted
//   void* area = cache.Reset();                                 // disabled again
//
// Layout of the area: the block headers first, then, from the next 64-byte boundary, the
// block data (block count x block size). A block caches bytes of one aligned window
// [w, w + blockSize) of one file (w a multiple of the block size); its valid bytes are one
// contiguous run [offset, offset + length) inside the window, kept at data index
// offset mod blockSize onward.
//
// Keys are UTF-16 paths of at most kMaxKeyLength units (the mount root followed by the
// '/'-separated relative path, exactly as the file was opened); case matters. A longer key
// is never cached: Lookup finds nothing and Store keeps nothing.
//
// Every operation takes the cache lock for its whole run; no other lock is taken inside.

#include "platform/os/sync/critical_section.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace jxgl {

/// Recently used file bytes in fixed-size blocks, evicted by use count near the LRU end.
class CFileBlockCache {
public:
    /// Longest key path, in UTF-16 units.
    static constexpr std::size_t kMaxKeyLength = 1023;
    /// Most blocks an eviction looks at.
    static constexpr int32_t kMaxScanLimit = 128;

    CFileBlockCache() = default;
    CFileBlockCache(const CFileBlockCache&) = delete;
    CFileBlockCache& operator=(const CFileBlockCache&) = delete;

    /// Lays the cache over [area, area + areaBytes) with blocks of `blockSize` rounded up to
    /// 64. True when at least one block fits; otherwise the cache stays disabled and the
    /// area is not used. An enabled cache is reset first.
    bool Initialize(void* area, uint64_t areaBytes, uint32_t blockSize);
    /// Whether the cache holds an area.
    bool IsEnabled() const { return m_area != nullptr; }
    /// Disables the cache and answers the area it used (null when it had none).
    void* Reset();

    /// Copies cached bytes of `key` from `offset` on into `destination`, block after block,
    /// until `length` bytes are copied or the next byte is not cached. Answers the bytes copied.
    uint64_t Lookup(std::u16string_view key, uint64_t offset, void* destination, uint64_t length);
    /// Keeps `length` bytes of `key` at `offset`. Written data (`written`) replaces cached
    /// bytes; read data only fills what was not cached yet.
    void Store(std::u16string_view key, uint64_t offset, const void* source, uint64_t length,
               bool written);
    /// Forgets every block of `key`.
    void Drop(std::u16string_view key);

    /// The block size in bytes (0 while disabled).
    uint32_t GetBlockSize() const { return m_blockSize; }
    /// The number of blocks (0 while disabled).
    int32_t GetBlockCount() const { return m_blockCount; }
    /// The number of blocks an eviction looks at: blocks / 5, within 1..kMaxScanLimit.
    int32_t GetScanLimit() const { return m_scanLimit; }

    /// What one used block holds; for tests and diagnostics.
    struct SBlockView {
        uint64_t offset = 0;     ///< file offset of the first valid byte
        int32_t length = 0;      ///< valid bytes
        int32_t useCount = 0;
        const uint8_t* data = nullptr;  ///< the valid bytes
    };
    /// Calls `visit` for each used block of `key`, most recently used first; answers the count.
    template <typename Visit>
    int32_t ForEachBlock(std::u16string_view key, Visit&& visit);

    /// Bytes of one block header, for callers that size the area.
    static std::size_t HeaderSize();

private:
    struct SBlockHeader;

    static uint32_t HashKey(std::u16string_view key);
    bool SameKey(const SBlockHeader& block, std::u16string_view key, uint32_t hash) const;
    uint64_t WindowOf(uint64_t offset) const { return offset - offset % m_blockSize; }
    void Unlink(SBlockHeader* block);
    void PushUsedFront(SBlockHeader* block);
    void PushFree(SBlockHeader* block);
    void Clear(SBlockHeader* block);
    SBlockHeader* TakeBlock();
    void MergeNeighbours(SBlockHeader* block, std::u16string_view key, uint32_t hash);
    const SBlockHeader* FirstUsed() const { return m_mostRecent; }
    static const SBlockHeader* NextUsed(const SBlockHeader* block);
    static SBlockView ViewOf(const SBlockHeader* block, uint32_t blockSize);

    uint8_t* m_area = nullptr;             // null: disabled
    SBlockHeader* m_mostRecent = nullptr;  // used blocks, most recently used first
    SBlockHeader* m_leastRecent = nullptr;
    SBlockHeader* m_free = nullptr;        // singly used through the `next` link
    uint32_t m_blockSize = 0;
    int32_t m_blockCount = 0;
    int32_t m_scanLimit = 0;
    platform::os::CriticalSection m_lock;
};

template <typename Visit>
int32_t CFileBlockCache::ForEachBlock(std::u16string_view key, Visit&& visit) {
    m_lock.Enter();
    int32_t count = 0;
    const uint32_t hash = HashKey(key);
    for (const SBlockHeader* block = FirstUsed(); block != nullptr; block = NextUsed(block)) {
        if (SameKey(*block, key, hash)) {
            visit(ViewOf(block, m_blockSize));
            ++count;
        }
    }
    m_lock.Leave();
    return count;
}

} // namespace jxgl

using jxgl::CFileBlockCache;
