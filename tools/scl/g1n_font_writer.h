#pragma once
// Writes G1N bitmap font files: the 32-byte header ("_N1G", "0000", file size, pool offset,
// palette and font counts), the font table, the 16-colour palettes, one block per font (a
// 65536-entry glyph map, then the 12-byte glyph records) and the glyph bitmap pool.
//
//   tools::G1NFontSpec spec;
//   spec.palettes.push_back(tools::G1NGreyPalette());
//   tools::G1NFont& font = spec.fonts.emplace_back();
//   font.glyphs.push_back({8, 8, 0, 8, 9, -4, 0, 9, 0});   // glyph 1, bitmap at pool offset 0
//   font.map.push_back({0x3042, 1});
//   spec.pool.assign(32, 0x11);
//   std::vector<uint8_t> bytes = tools::WriteG1NFont(spec);

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace tools {

/// One 12-byte glyph record.
struct G1NGlyph {
    uint8_t width = 0, height = 0;
    int8_t x = 0, rise = 0, advance = 0;               ///< horizontal writing
    int8_t verticalX = 0, verticalY = 0, verticalAdvance = 0;
    uint32_t bitmapWord = 0;  ///< bits 0..27 pool offset, 28..31 encoding
};

/// One font: its glyph records (record 0 is what unmapped code units name) and the code
/// units that name other records.
struct G1NFont {
    std::vector<G1NGlyph> glyphs{G1NGlyph{}};
    std::vector<std::pair<uint16_t, uint16_t>> map;  ///< (code unit, glyph record)
};

/// One file.
struct G1NFontSpec {
    std::vector<std::array<uint32_t, 16>> palettes;
    std::vector<G1NFont> fonts;
    std::vector<uint8_t> pool;
    /// Added to the file size the header states (a negative value makes a truncated file's
    /// header, a positive one a header that promises more than the file holds).
    int32_t sizeAdjust = 0;
};

/// A palette of 16 grey levels (index i: 17 x i in every channel).
std::array<uint32_t, 16> G1NGreyPalette();
/// Offset of font `index`'s block in the file WriteG1NFont makes.
uint32_t G1NFontBlockOffset(const G1NFontSpec& spec, uint32_t index);
/// The file bytes.
std::vector<uint8_t> WriteG1NFont(const G1NFontSpec& spec);

} // namespace tools
