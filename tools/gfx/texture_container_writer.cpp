// The data builder's texture container writer.

#include "tools/gfx/texture_container_writer.h"

#include "engine/gfx/resource/base/format_tables.h"
#include "tools/base/binary_writer.h"

#include <algorithm>

namespace tools {

TextureMetadataChunk TextureListChunk(uint32_t tag, const std::vector<uint32_t>& items) {
    TextureMetadataChunk chunk;
    chunk.id = 8;
    chunk.words = {8, tag, static_cast<uint32_t>(items.size())};
    chunk.words.insert(chunk.words.end(), items.begin(), items.end());
    return chunk;
}

uint32_t TextureEntryLayers(const TextureEntrySpec& entry) {
    const uint32_t count = std::max(1u, entry.layers);
    switch (entry.kind) {
    case 1: return 6;
    case 4: return 6 * count;
    case 3: return count;
    default: return 1;
    }
}

void TextureEntryMipSize(const TextureEntrySpec& entry, uint32_t m, uint32_t* w, uint32_t* h, uint32_t* d) {
    const bool flat = entry.kind == 0 || entry.kind == 3;
    uint32_t w0 = 1u << entry.log2Width, h0 = 1u << entry.log2Height;
    if (flat && entry.extended && entry.extSize >= 20) {
        w0 = entry.width != 0 ? entry.width : w0;
        h0 = entry.height != 0 ? entry.height : h0;
    }
    if (entry.kind == 1 || entry.kind == 4) h0 = w0;
    const uint32_t d0 = entry.kind == 2 ? 1u << entry.log2Depth : 1;
    *w = std::max(1u, w0 >> m);
    *h = std::max(1u, h0 >> m);
    *d = std::max(1u, d0 >> m);
}

uint64_t TextureEntryImageBytes(const TextureEntrySpec& entry, uint32_t m, uint64_t* rowPitch) {
    uint32_t w, h, d;
    TextureEntryMipSize(entry, m, &w, &h, &d);
    return jxgl::StoredImageBytes(entry.format, w, h, rowPitch);
}

uint64_t TextureEntryImageOffset(const TextureEntrySpec& entry, uint32_t m, uint32_t layer) {
    uint64_t offset = 0;
    for (uint32_t k = 0; k < m; ++k) {
        uint32_t w, h, d;
        TextureEntryMipSize(entry, k, &w, &h, &d);
        offset += TextureEntryImageBytes(entry, k, nullptr) * (entry.kind == 2 ? d : TextureEntryLayers(entry));
    }
    return offset + TextureEntryImageBytes(entry, m, nullptr) * layer;
}

std::vector<uint8_t> TextureEntryData(const TextureEntrySpec& entry) {
    if (!entry.data.empty() || entry.kind > 4) return entry.data;
    const uint64_t size = TextureEntryImageOffset(entry, entry.mips, 0);
    std::vector<uint8_t> data(size);
    for (uint64_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + entry.seed + (i >> 8));
    return data;
}

std::vector<uint8_t> WriteTextureContainer(const TextureContainerSpec& spec) {
    const bool newer = spec.version >= 0x30303530;
    const uint32_t headerSize = spec.headerSizeOverride != 0 ? spec.headerSizeOverride : newer ? 28u : 20u;
    BinaryWriter chunks;
    for (const TextureEntrySpec& e : spec.entries) {
        for (const TextureMetadataChunk& c : e.chunks) {
            chunks.U16(c.id);
            chunks.U8(static_cast<uint8_t>(c.lengthOverride != 0 ? c.lengthOverride : c.words.size()));
            chunks.U8(0);
            for (uint32_t w : c.words) chunks.U32(w);
        }
    }
    BinaryWriter w;
    w.FourCC("GT1G");
    w.U32(spec.version);
    w.U32(0);
    w.U32(headerSize);
    w.U32(static_cast<uint32_t>(spec.entries.size()));
    if (newer) {
        w.U32(spec.platform);
        w.U32(static_cast<uint32_t>(chunks.Size()));
    }
    while (w.Size() < headerSize) w.U8(0);
    std::vector<size_t> offsetAt;
    for (size_t i = 0; i < spec.entries.size(); ++i) offsetAt.push_back(w.U32(0));
    if (newer) w.Bytes(chunks.Data());
    for (size_t i = 0; i < spec.entries.size(); ++i) {
        const TextureEntrySpec& e = spec.entries[i];
        w.PatchU32(offsetAt[i], static_cast<uint32_t>(w.Size()));
        w.U32((e.kind & 15) | (e.mips & 15) << 4 | (e.format & 0xFF) << 8 | (e.log2Width & 15) << 16 |
              (e.log2Height & 15) << 20 | (e.log2Depth & 15) << 24 |
              static_cast<uint32_t>(std::min<size_t>(e.chunks.size(), 15)) << 28);
        w.U32((e.samplerWord & 0x0FFFFFFF) | (e.extended ? 1u << 28 : 0u));
        if (e.extended) {
            w.U32(e.extSize);
            w.F32(e.mipLodBias);
            w.U32((e.minLod & 15) | (e.layers & 0xFFF) << 4 | (e.srgb ? 1u << 24 : 0u));
            if (e.extSize >= 20) {
                w.U32(e.width != 0 ? e.width : 1u << e.log2Width);
                w.U32(e.height != 0 ? e.height : 1u << e.log2Height);
                for (uint32_t k = 20; k < e.extSize; ++k) w.U8(0);
            } else {
                for (uint32_t k = 12; k < e.extSize; ++k) w.U8(0);
            }
        }
        w.Bytes(TextureEntryData(e));
    }
    return w.Data();
}

} // namespace tools
