#pragma once
// Render-graph files: the data a RenderGraph object builds its nodes and edges from, and the
// resource type (TypeInfo::Resource::System::RenderGraphFile) that loads them.
//
//   jxgl::CMemoryInputStream stream;  ...                           // any input stream
//   quon::CRenderGraphFile* file = quon::CRenderGraphFile::Load(stream, allocator, configFlags);
//   for (uint32_t i = 0; i < file->GetEntryCount(); ++i) {
//       quon::SRenderGraphEntryView view;
//       file->GetEntryView(i, view);                              // links, type, properties
//   }
//   quon::CRenderGraphFile::Release(file, allocator);
//
// File (little-endian): a 32-byte header {"_RGJ", "0000", header size >= 32, kind 10, entry
// count, name hash of the binding name database (0: none), index of the end entry (-1: none),
// end offset of the data}; header bytes past 32 are skipped. Then the entries, each at the
// previous one's start plus its size rounded up to 4:
//
//   0  u32 not used   4  u32 not used   8  u32 entry size   12 u32 name hash
//   16 u32 type hash (0: the graph's root)   20 i32 priority bias
//   24 u32 property count p   28 u32 link count e
//   32 e x u32 indices of the entries this one leads to
//   then p x {u32 element type, u32 element count, u32 name hash}, then the values back to
//   back (count x element size bytes each, unpadded)
//
// The loader checks everything it is given before anything reads it: the header's sizes
// against the bytes that really arrive (the block grows with the stream, never ahead of it),
// every entry inside the data, every link index below the entry count, and every property
// table and value inside its entry. A file that fails any check is refused with a logged
// reason, so every view of a loaded file stays inside its entry.
//
// The loaded form is two 64-byte aligned blocks: this object followed by the entry table (one
// offset per entry), and the entry bytes as read.

#include "engine/core/io/data_file.h"
#include "engine/core/object/type_info.h"

#include <cstdint>

namespace jxgl {
class IInputStream;
class IMemoryAllocator;
}

namespace quon {

/// Magic of render-graph files.
inline constexpr std::uint32_t kRenderGraphFileMagic = DataFileFourCC("_RGJ");
/// Magic of task-graph files, which share the layout.
inline constexpr std::uint32_t kTaskGraphFileMagic = DataFileFourCC("_TGJ");
/// Bytes of the header words.
inline constexpr std::uint32_t kRenderGraphFileHeaderSize = 32;
/// Bytes of an entry's fixed words (before its links).
inline constexpr std::uint32_t kRenderGraphEntryHeadSize = 32;
/// TypeInfo::Resource::System::RenderGraphFile.
inline constexpr std::uint32_t kRenderGraphFileTypeHash = 0xB1630F51u;

/// One entry of a loaded file. Pointers point into the entry.
struct SRenderGraphEntryView {
    std::uint32_t size = 0;           ///< bytes of the entry
    std::uint32_t nameHash = 0;
    std::uint32_t typeHash = 0;       ///< 0: the root
    std::int32_t bias = 0;
    std::uint32_t propertyCount = 0;
    std::uint32_t linkCount = 0;
    const std::uint32_t* links = nullptr;  ///< linkCount entry indices, each below the entry count
    const std::uint8_t* bytes = nullptr;   ///< the whole entry (for DecodeObjectProperties)
};

/// A loaded render-graph file.
class CRenderGraphFile {
public:
    /// Reads a graph file into memory of `allocator`. Magic (`magic`: render-graph files by
    /// default, kTaskGraphFileMagic for task graphs), version and kind are compared unless
    /// `configFlags` has kConfigAcceptForeignRecords; size checks always run. Null, with the
    /// reason logged, on any refusal, a short read or a failed allocation.
    static CRenderGraphFile* Load(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                  std::uint32_t configFlags, std::uint32_t magic = kRenderGraphFileMagic);
    /// Frees a loaded file (null: nothing).
    static void Release(CRenderGraphFile* file, jxgl::IMemoryAllocator* allocator);

    /// Checks `count` entries in `size` bytes of entry data (4-byte aligned): null when sound
    /// (and `offsets`, when given, holds each entry's offset), else the reason.
    static const char* CheckEntries(const std::uint8_t* data, std::uint64_t size, std::uint32_t count,
                                    std::uint32_t* offsets);

    /// Header word `i` (0..7) as the file gave it.
    std::uint32_t GetHeaderWord(std::uint32_t i) const { return i < 8 ? m_header[i] : 0; }
    /// Entries in the file.
    std::uint32_t GetEntryCount() const { return m_header[4]; }
    /// Name hash of the name database that names the entries (0: none).
    std::uint32_t GetNameDatabaseHash() const { return m_header[5]; }
    /// Index of the end entry as the file gave it (0xFFFFFFFF: none); not checked.
    std::uint32_t GetEndEntryIndex() const { return m_header[6]; }
    /// The bytes of entry `index`, or null beyond the count.
    const std::uint8_t* GetEntry(std::uint32_t index) const;
    /// Entry `index` parsed into `out`; false beyond the count.
    bool GetEntryView(std::uint32_t index, SRenderGraphEntryView& out) const;

private:
    CRenderGraphFile() = default;

    std::uint32_t m_header[8] = {};
    const std::uint32_t* m_offsets = nullptr;  // entry offsets from m_data
    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_dataSize = 0;
};

/// The resource type that loads render-graph files; memory from the system it was attached to.
class CRenderGraphFileTypeInfo final : public IResourceTypeInfo {
public:
    static constexpr std::uint32_t kHash = kRenderGraphFileTypeHash;

    bool Attach(CQuonSystem* system) override;
    std::uint32_t GetDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return kHash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? kResourceSystemTypeHash : 0; }
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override;
    void Release(SResourceLoadRequest* request, void* data) override;

private:
    CQuonSystem* m_system = nullptr;
};

} // namespace quon
