#pragma once
// Texture containers: one file of any number of textures (2D, cube, volume, 2D array, cube
// array), each with its mips, a packed default sampler and optional metadata chunks. The
// device reads a container into a texture set (a binding table over a storage of slots and
// the container's metadata); the pieces here are the header check, the mip reduction and
// the entry loop the device's loaders share.
//
//   jxgl::CBindingTable* set = device->CreateTextureSetFromStream(&stream, 1, 10);
//   const jxgl::STextureSlot* first = set->slots[0];
//
// Layout (little-endian): "GT1G", version "0200" .. "0500", "0600" .. "0604", a word not
// read, the header size, the entry count, and from "0500" on the platform (0 or 10) and the
// metadata size; then one offset per entry, the metadata chunks, and per entry an 8-byte
// header, an optional extended header and the mip data (largest mip first, layers in order
// within a mip). Every size and count is checked against what the stream holds before
// anything is sized by it.

#include <cstdint>

namespace jxgl {

class CBindingTable;
class CGraphicsDevice;
class IInputStream;

inline constexpr uint32_t kTextureContainerMagic = 0x47315447;  // "GT1G"
inline constexpr uint32_t kTextureContainerVersion0500 = 0x30303530;
inline constexpr uint32_t kTextureContainerVersion0600 = 0x30303630;

/// The container header as read.
struct STextureContainerHeader {
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t unused = 0;
    uint32_t headerSize = 0;
    uint32_t entryCount = 0;
    uint32_t platform = 0;
    uint32_t metadataSize = 0;
};

/// An entry's extended header (defaults when the entry has none).
struct STextureEntryExtension {
    uint32_t size = 12;
    float mipLodBias = 0.0f;
    uint32_t flags = 0;  ///< bits 0..3 minimum LOD, 4..15 layer count, bit 24 sRGB
    uint32_t width = 0;
    uint32_t height = 0;
};

/// Whether `version` is one the loaders accept.
bool IsTextureContainerVersion(uint32_t version);

/// Reads and checks the header and skips to the entry offset table; false for a short
/// stream, another magic or version, a platform other than 0 and 10, or a header size
/// smaller than the fields it holds.
bool ReadTextureContainerHeader(IInputStream* stream, STextureContainerHeader* header);

/// Drops `skipMips` top mips (keeping at least one), then more while the largest side is
/// above 2^maxLog2Size; updates the entry's word 0 and the extension's sizes (when given).
/// Answers the number of mips dropped.
uint32_t DropTopMips(uint32_t* entryWord0, uint32_t skipMips, uint32_t maxLog2Size, STextureEntryExtension* ext);

/// The entry loop of a container whose header and offset table were read: flags bit 0
/// describes the entries into the table's slots, bit 1 reads the metadata and the data and
/// creates the textures. `processed` (may be null) receives the entries handled. On
/// success with loading, the table's counted bytes are replaced by what this call loaded.
bool LoadTextureSetEntries(CGraphicsDevice* device, CBindingTable* table, const uint32_t* offsets, IInputStream* stream,
                           uint32_t skipMips, uint32_t maxLog2Size, const STextureContainerHeader& header,
                           uint32_t flags, uint32_t* processed);

} // namespace jxgl
