#pragma once
// Writes TGA image files, the engine's image resources: an 18-byte header, an optional
// identification text and colour map, then the pixels, plain or run-length coded, in the
// row and column order the descriptor gives.
//
//   tools::TgaSpec tga;
//   tga.width = 2; tga.height = 2;
//   tga.bgra = {...16 bytes, top row first...};
//   std::vector<uint8_t> bytes = tools::WriteTga(tga);

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

/// One image. `bgra` holds width x height pixels (B, G, R, A), top row first, left to right;
/// the writer stores them in the layout the other fields choose.
struct TgaSpec {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> bgra;
    uint8_t imageType = 2;     ///< 1 colour-mapped, 2 true colour, 3 grey; +8 run-length coded
    uint8_t bitsPerPixel = 32; ///< 32 or 24 (true colour), 8 or 16 (grey, or map indices)
    uint8_t descriptor = 0x28; ///< bit 5 top row first, bit 4 right to left, bits 0..3 alpha bits
    std::string id;            ///< identification text (at most 255 bytes)
    /// Colour-mapped images: the entries (B, G, R[, A]) and their bits (24 or 32); each
    /// pixel is written as the index of the first entry equal to it (0 when none is).
    std::vector<uint8_t> colourMap;
    uint8_t mapEntryBits = 32;
    /// Header width and height written instead of the real ones (0: the real ones), for
    /// malformed files.
    int32_t headerWidth = 0;
    int32_t headerHeight = 0;
};

/// The file bytes.
std::vector<uint8_t> WriteTga(const TgaSpec& spec);

} // namespace tools
