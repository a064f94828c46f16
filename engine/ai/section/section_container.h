#pragma once
// The section container shared by the engine's AI data files (the waypoint-graph file "MN1G"
// and the behaviour-tree file "TB1G"): a 32-byte file header, a size-information section
// that says how much memory the loaded file needs, then typed sections in file order. The
// reader checks the header, reads the size information, makes one allocation for the whole
// result and reads every section straight into it, from a forward-only stream.
//
//   class CMyFormat final : public jxgl::ISectionContainerFormat { ... };
//   CMyFormat format;
//   jxgl::SSectionContainerResult result;
//   if (jxgl::ReadSectionContainer(stream, format, allocator, kLimit, &result)) {
//       ... use result.block (result.size bytes) ...
//       allocator->Free(result.block);
//   }
//
// Little-endian; tags, magics and versions compare as u32 words, so "IZSG" in the file is
// 0x47535A49 and the version "0000" is 0x30303030. Everything is checked against what the
// file itself says before it is trusted: a header size below 32, a size-information section
// smaller than its head, a block size that overflows or passes the caller's limit, a typed
// section smaller than its head, a section reader that asks for more than its section holds,
// and a copy past the end of the block all fail the read, and a failed read keeps nothing.

#include "engine/core/memory/alloc_tag.h"

#include <cstdint>

namespace jxgl {

class IInputStream;
class IMemoryAllocator;

/// The file header (offset 0).
struct ChunkFileHeader {
    uint32_t magic = 0;          ///< file kind
    uint32_t version = 0;        ///< four ASCII digits; at least "0000"
    uint32_t reserved = 0;       ///< written 0, ignored
    uint32_t headerSize = 0;     ///< offset of the size-information section (>= 32)
    uint32_t sectionCount = 0;   ///< sections in the file, the size-information section included
    uint8_t reserved2[12] = {};  ///< written 0, ignored
};
static_assert(sizeof(ChunkFileHeader) == 32);

/// The first 16 bytes of every section.
struct SectionHead {
    uint32_t tag = 0;       ///< section kind
    uint32_t version = 0;   ///< four ASCII digits, per section kind
    uint32_t size = 0;      ///< the whole section in bytes, this head included
    uint32_t reserved = 0;  ///< written 0, ignored
};
static_assert(sizeof(SectionHead) == 16);

/// The size-information section's tag ("IZSG" in the file) and the lowest version word ("0000").
inline constexpr uint32_t kSizeInfoSectionTag = 0x47535A49;
inline constexpr uint32_t kSectionMinVersion = 0x30303030;
/// Largest size-information head a format may read.
inline constexpr uint32_t kMaxSizeInfoHeadSize = 256;

/// The write cursor over the result block: every copy is bounded by the block's end.
class CSectionBlockWriter {
public:
    CSectionBlockWriter(uint8_t* base, uint64_t size) : m_base(base), m_size(size) {}
    /// Reserves `bytes` at the write position (aligned up to `alignment`, a power of two);
    /// null when they would pass the block's end.
    uint8_t* Reserve(uint64_t bytes, uint64_t alignment = 1);
    /// Reads `bytes` from the stream to the write position; false on a short read or when
    /// the copy would pass the block's end.
    bool CopyFrom(IInputStream& stream, uint64_t bytes, uint64_t alignment = 1);
    uint8_t* GetBase() const { return m_base; }
    uint64_t GetPosition() const { return m_position; }
    uint64_t GetSize() const { return m_size; }

private:
    uint8_t* m_base;
    uint64_t m_size;
    uint64_t m_position = 0;
};

/// What a section reader made of a section.
enum class ESectionRead {
    Read,     ///< consumed what it needed; the container skips the rest of the section
    Unknown,  ///< a tag the format does not know: the container skips the section
    Failed,   ///< the file is bad: the whole read fails
};

/// One file kind in the container: its magic, its size information and its sections.
class ISectionContainerFormat {
public:
    virtual ~ISectionContainerFormat() = default;
    /// The file header's magic.
    virtual uint32_t GetMagic() const = 0;
    /// Bytes of the size-information head the format reads (16..kMaxSizeInfoHeadSize; 32 for
    /// the navigation data file); the rest of that section is skipped.
    virtual uint32_t GetSizeInfoHeadSize() const = 0;
    /// The block size the file needs, from the size-information head (GetSizeInfoHeadSize
    /// bytes, the SectionHead first); false when the counts are out of range or overflow.
    virtual bool ComputeBlockSize(const uint8_t* sizeInfoHead, uint64_t* blockSize) = 0;
    /// Alignment of the result block.
    virtual uint64_t GetBlockAlignment() const { return 16; }
    /// Reads the body of a typed section (at most head.size - 16 bytes: the stream refuses
    /// more) and copies what it keeps through `writer`.
    virtual ESectionRead ReadSection(const SectionHead& head, IInputStream& body, CSectionBlockWriter& writer) = 0;
    /// Called once every section was read, with the writer at its final position; false fails the read.
    virtual bool Finish(CSectionBlockWriter& /*writer*/) { return true; }
};

/// One part of a result block: `count` items of `size` bytes, starting at `alignment`.
struct SSectionBlockPart {
    uint64_t count = 0;
    uint64_t size = 0;
    uint64_t alignment = 16;
};
/// The block size of parts laid one after the other, each aligned; false when a product or
/// sum overflows (counts from a file must pass this before anything is allocated).
bool SectionBlockSize(const SSectionBlockPart* parts, uint32_t partCount, uint64_t* blockSize);

/// A read container file.
struct SSectionContainerResult {
    void* block = nullptr;   ///< the caller frees it to the allocator it gave
    uint64_t size = 0;       ///< the computed block size
    ChunkFileHeader header;  ///< the file header as read
};

/// Reads one container file from `stream`: the block comes from `allocator` (tag `tag`) and
/// may be at most `limit` bytes. False, with nothing allocated left behind, when any step fails.
bool ReadSectionContainer(IInputStream& stream, ISectionContainerFormat& format, IMemoryAllocator* allocator,
                          uint64_t limit, const SAllocTag& tag, SSectionContainerResult* result);

} // namespace jxgl
