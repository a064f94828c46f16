#pragma once
// Texture containers for the data builder: any number of entries of the five kinds with
// their mips, sampler words, extended headers and metadata chunks (list chunks included),
// in every accepted version, plus the knobs that make malformed variants (header and
// extension sizes, chunk lengths, mip counts). Texel data is a fixed pattern unless given,
// so a test can compare what the engine read texel for texel.
//
//   tools::TextureEntrySpec e;
//   e.format = 0; e.mips = 3; e.log2Width = e.log2Height = 4;
//   tools::TextureContainerSpec spec;
//   spec.entries.push_back(e);
//   std::vector<uint8_t> file = tools::WriteTextureContainer(spec);

#include <cstdint>
#include <vector>

namespace tools {

/// One metadata chunk: its id and its 32-bit data words. `lengthOverride` (when not 0)
/// is written as the word count instead of the real one.
struct TextureMetadataChunk {
    uint16_t id = 0;
    std::vector<uint32_t> words;
    uint32_t lengthOverride = 0;
};

/// A list chunk (id 8): {8, `tag`, item count} followed by the items.
TextureMetadataChunk TextureListChunk(uint32_t tag, const std::vector<uint32_t>& items);

struct TextureEntrySpec {
    uint32_t kind = 0;  ///< 0 2D, 1 cube, 2 volume, 3 2D array, 4 cube array, 5..15 nothing
    uint32_t mips = 1;
    uint32_t format = 0;  ///< pixel-format code
    uint32_t log2Width = 0;
    uint32_t log2Height = 0;
    uint32_t log2Depth = 0;
    /// Word 1 without the extension bits: address U (0..1), V (4..5), W (8..9), filters
    /// mag (12..13), min (16..17), mip (20..21), anisotropy (24..26).
    uint32_t samplerWord = 0;
    bool extended = false;
    uint32_t extSize = 12;  ///< 20 or more writes width and height
    float mipLodBias = 0.0f;
    uint32_t minLod = 0;
    uint32_t layers = 0;  ///< array size or cube count (0 counts as 1)
    bool srgb = false;
    uint32_t width = 0;   ///< extension sizes (0: from the log2 sizes)
    uint32_t height = 0;
    std::vector<TextureMetadataChunk> chunks;
    /// Texel data in file order; empty: the pattern of TextureEntryData.
    std::vector<uint8_t> data;
    uint8_t seed = 1;
};

struct TextureContainerSpec {
    uint32_t version = 0x30303630;  ///< "0600"
    uint32_t platform = 0;
    uint32_t headerSizeOverride = 0;  ///< 0: 28 from "0500" on, 20 before
    std::vector<TextureEntrySpec> entries;
};

/// The layers of an entry as stored per mip (cubes: six faces per cube; volumes: 1).
uint32_t TextureEntryLayers(const TextureEntrySpec& entry);
/// Width, height and depth slices of mip `m` of an entry as stored.
void TextureEntryMipSize(const TextureEntrySpec& entry, uint32_t m, uint32_t* w, uint32_t* h, uint32_t* d);
/// Bytes of one image (one layer, or one volume slice) of mip `m`, and its row pitch.
uint64_t TextureEntryImageBytes(const TextureEntrySpec& entry, uint32_t m, uint64_t* rowPitch);
/// The entry's data in file order (mips largest first, layers in order within each).
std::vector<uint8_t> TextureEntryData(const TextureEntrySpec& entry);
/// Offset in TextureEntryData of mip `m`, layer (or volume slice) `layer`.
uint64_t TextureEntryImageOffset(const TextureEntrySpec& entry, uint32_t m, uint32_t layer);

/// The container file.
std::vector<uint8_t> WriteTextureContainer(const TextureContainerSpec& spec);

} // namespace tools
