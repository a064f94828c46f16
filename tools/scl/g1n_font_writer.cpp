// G1N bitmap font files (see g1n_font_writer.h).

#include "tools/scl/g1n_font_writer.h"

#include <cstring>

namespace tools {

namespace g1n_font_writer {

constexpr uint32_t kHeaderBytes = 32, kMapBytes = 65536 * 2, kGlyphBytes = 12;

void PutU32(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace g1n_font_writer

std::array<uint32_t, 16> G1NGreyPalette() {
    std::array<uint32_t, 16> palette{};
    for (uint32_t i = 0; i < 16; ++i) palette[i] = (17u * i) * 0x01010101u;
    return palette;
}

uint32_t G1NFontBlockOffset(const G1NFontSpec& spec, uint32_t index) {
    using namespace g1n_font_writer;
    uint32_t at = kHeaderBytes + 4 * static_cast<uint32_t>(spec.fonts.size()) + 64 * static_cast<uint32_t>(spec.palettes.size());
    for (uint32_t i = 0; i < index && i < spec.fonts.size(); ++i) {
        at += kMapBytes + kGlyphBytes * static_cast<uint32_t>(spec.fonts[i].glyphs.size());
    }
    return at;
}

std::vector<uint8_t> WriteG1NFont(const G1NFontSpec& spec) {
    using namespace g1n_font_writer;
    const auto fontCount = static_cast<uint32_t>(spec.fonts.size());
    const uint32_t poolOffset = G1NFontBlockOffset(spec, fontCount);
    const uint32_t size = poolOffset + static_cast<uint32_t>(spec.pool.size());
    std::vector<uint8_t> out(size, 0);
    std::memcpy(out.data(), "_N1G0000", 8);
    PutU32(out, 8, static_cast<uint32_t>(static_cast<int64_t>(size) + spec.sizeAdjust));
    PutU32(out, 20, poolOffset);
    PutU32(out, 24, static_cast<uint32_t>(spec.palettes.size()));
    PutU32(out, 28, fontCount);
    for (uint32_t f = 0; f < fontCount; ++f) PutU32(out, kHeaderBytes + 4 * f, G1NFontBlockOffset(spec, f));
    std::size_t at = kHeaderBytes + 4 * std::size_t{fontCount};
    for (const auto& palette : spec.palettes) {
        for (uint32_t entry : palette) {
            PutU32(out, at, entry);
            at += 4;
        }
    }
    for (uint32_t f = 0; f < fontCount; ++f) {
        const G1NFont& font = spec.fonts[f];
        const std::size_t block = G1NFontBlockOffset(spec, f);
        for (const auto& [code, glyph] : font.map) {
            out[block + 2 * std::size_t{code}] = static_cast<uint8_t>(glyph);
            out[block + 2 * std::size_t{code} + 1] = static_cast<uint8_t>(glyph >> 8);
        }
        std::size_t record = block + kMapBytes;
        for (const G1NGlyph& g : font.glyphs) {
            const int8_t metrics[6] = {g.x, g.rise, g.advance, g.verticalX, g.verticalY, g.verticalAdvance};
            out[record] = g.width;
            out[record + 1] = g.height;
            std::memcpy(&out[record + 2], metrics, 6);
            PutU32(out, record + 8, g.bitmapWord);
            record += kGlyphBytes;
        }
    }
    if (!spec.pool.empty()) std::memcpy(out.data() + poolOffset, spec.pool.data(), spec.pool.size());
    return out;
}

} // namespace tools
