// TGA image files (see tga_writer.h).

#include "tools/scene/tga_writer.h"

#include <algorithm>
#include <cstring>

namespace tools {

namespace tga_writer {

/// Pixel (x, y) of the top-first source as the file stores it.
std::vector<uint8_t> Encode(const TgaSpec& spec, uint32_t x, uint32_t y) {
    const uint8_t* p = spec.bgra.data() + (std::size_t{y} * spec.width + x) * 4;
    const uint32_t base = spec.imageType & 7u;
    if (base == 1) {
        const uint32_t entry = spec.mapEntryBits / 8;
        uint32_t index = 0;
        for (uint32_t i = 0; entry != 0 && i < spec.colourMap.size() / entry; ++i) {
            if (std::memcmp(spec.colourMap.data() + i * entry, p, entry) == 0) {
                index = i;
                break;
            }
        }
        if (spec.bitsPerPixel == 16) return {static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)};
        return {static_cast<uint8_t>(index)};
    }
    if (base == 3) {
        if (spec.bitsPerPixel == 16) return {p[0], p[3]};
        return {p[0]};
    }
    if (spec.bitsPerPixel == 24) return {p[0], p[1], p[2]};
    return {p[0], p[1], p[2], p[3]};
}

void PutU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

} // namespace tga_writer

std::vector<uint8_t> WriteTga(const TgaSpec& spec) {
    using namespace tga_writer;
    std::vector<uint8_t> out;
    const std::string id = spec.id.substr(0, 255);
    const bool mapped = (spec.imageType & 7u) == 1;
    const uint32_t entryBytes = spec.mapEntryBits / 8;
    const uint32_t mapCount = mapped && entryBytes != 0 ? static_cast<uint32_t>(spec.colourMap.size() / entryBytes) : 0;
    out.push_back(static_cast<uint8_t>(id.size()));
    out.push_back(mapped ? 1 : 0);
    out.push_back(spec.imageType);
    PutU16(out, 0);         // first map entry
    PutU16(out, mapCount);
    out.push_back(mapped ? spec.mapEntryBits : 0);
    PutU16(out, 0);         // x origin
    PutU16(out, 0);         // y origin
    PutU16(out, static_cast<uint32_t>(spec.headerWidth != 0 ? spec.headerWidth : spec.width));
    PutU16(out, static_cast<uint32_t>(spec.headerHeight != 0 ? spec.headerHeight : spec.height));
    out.push_back(spec.bitsPerPixel);
    out.push_back(spec.descriptor);
    out.insert(out.end(), id.begin(), id.end());
    if (mapped) out.insert(out.end(), spec.colourMap.begin(), spec.colourMap.begin() + mapCount * entryBytes);

    // The pixels in file order.
    std::vector<std::vector<uint8_t>> pixels;
    const bool topFirst = (spec.descriptor & 0x20u) != 0;
    const bool rightToLeft = (spec.descriptor & 0x10u) != 0;
    if (spec.bgra.size() >= std::size_t{spec.width} * spec.height * 4) {
        for (uint32_t row = 0; row < spec.height; ++row) {
            const uint32_t y = topFirst ? row : spec.height - 1 - row;
            for (uint32_t column = 0; column < spec.width; ++column) {
                pixels.push_back(Encode(spec, rightToLeft ? spec.width - 1 - column : column, y));
            }
        }
    }
    if ((spec.imageType & 8u) == 0) {
        for (const auto& p : pixels) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // Run-length packets: runs of equal pixels become repeat packets, the rest literal ones,
    // at most 128 pixels each.
    for (std::size_t at = 0; at < pixels.size();) {
        std::size_t run = 1;
        while (at + run < pixels.size() && run < 128 && pixels[at + run] == pixels[at]) ++run;
        if (run > 1) {
            out.push_back(static_cast<uint8_t>(0x80u | (run - 1)));
            out.insert(out.end(), pixels[at].begin(), pixels[at].end());
            at += run;
            continue;
        }
        std::size_t literal = 1;
        while (at + literal < pixels.size() && literal < 128 &&
               !(at + literal + 1 < pixels.size() && pixels[at + literal] == pixels[at + literal + 1])) {
            ++literal;
        }
        out.push_back(static_cast<uint8_t>(literal - 1));
        for (std::size_t i = 0; i < literal; ++i) out.insert(out.end(), pixels[at + i].begin(), pixels[at + i].end());
        at += literal;
    }
    return out;
}

} // namespace tools
