// Texture sets and the texture container loaders: the header check, mip reduction, the
// describe and load steps of each entry kind, metadata chunk assignment, the set
// allocators, and the loader that merges single-entry containers into one 2D array.

#include "engine/gfx/resource/creators/texture_container.h"

#include "engine/file/stream/input_stream.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace jxgl {

namespace texture_container {

using platform::gpu::GpuTexture;
using platform::gpu::GpuView;
using platform::gpu::SafeRelease;
using platform::gpu::SubresourceData;

/// Reads exactly `size` bytes; false on a short read.
bool ReadExact(IInputStream* stream, void* out, uint64_t size) {
    return size == 0 || stream->ReadBytes(out, 0, size) == size;
}

bool SkipExact(IInputStream* stream, uint64_t size) { return size == 0 || stream->Skip(size) == size; }

/// Reads `size` bytes into `out`, growing it only as far as the stream delivers, so a
/// forged size never sizes an allocation beyond the bytes really there.
bool ReadGrowing(IInputStream* stream, std::vector<uint8_t>& out, uint64_t size) {
    constexpr uint64_t kStep = uint64_t{1} << 20;
    out.clear();
    uint64_t have = 0;
    while (have < size) {
        const uint64_t step = std::min(kStep, size - have);
        out.resize(have + step);
        if (stream->ReadBytes(out.data(), have, step) != step) return false;
        have += step;
    }
    return true;
}

uint32_t Bits(uint32_t word, uint32_t shift, uint32_t width) { return (word >> shift) & ((1u << width) - 1u); }
void SetBits(uint32_t* word, uint32_t shift, uint32_t width, uint32_t value) {
    const uint32_t mask = ((1u << width) - 1u) << shift;
    *word = (*word & ~mask) | ((value << shift) & mask);
}

uint32_t ContainerMax1(uint32_t v) { return v == 0 ? 1 : v; }

uint64_t ImageBytes(uint32_t format, uint32_t w, uint32_t h, uint64_t* rowPitch) {
    return StoredImageBytes(format, w, h, rowPitch);
}

/// Approximate bytes of a loaded slot (as the memory counters take them).
uint64_t SlotSize(const STextureSlot& slot) {
    const uint32_t bpp = PixelFormatInfo(slot.PixelFormat()).bitsPerPixel;
    uint64_t w = slot.width, h = slot.height, d = slot.depth, total = 0;
    for (uint32_t m = 0; m < slot.MipCount(); ++m) {
        switch (slot.Kind()) {
        case Texture2D:
        case Texture2DArray: total += bpp * d * h * w / 8; break;
        case TextureCube:
        case TextureCubeArray: total += d * w * w * 6 * bpp / 8; break;
        case TextureVolume:
            total += bpp * d * h * w / 8;
            d = std::max<uint64_t>(1, d / 2);
            break;
        default: return 0;
        }
        w = std::max<uint64_t>(1, w / 2);
        h = std::max<uint64_t>(1, h / 2);
    }
    return total;
}

/// One entry as read: its two header words and its extension.
struct SEntry {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    STextureEntryExtension ext;
    uint32_t headerBytes = 8;
};

/// Reads an entry header and its extension (when present and the version allows one).
/// `extensionLimit` caps the extension bytes kept (the rest is skipped).
bool ReadEntry(IInputStream* stream, uint32_t version, bool extensionAlways, SEntry* entry) {
    uint32_t words[2];
    if (!ReadExact(stream, words, 8)) return false;
    entry->word0 = words[0];
    entry->word1 = words[1];
    entry->ext = STextureEntryExtension{};
    entry->ext.width = 1u << Bits(words[0], 16, 4);
    entry->ext.height = 1u << Bits(words[0], 20, 4);
    entry->headerBytes = 8;
    if (Bits(words[1], 28, 4) != 0 && (extensionAlways || version >= kTextureContainerVersion0600)) {
        uint32_t head[3];
        if (!ReadExact(stream, head, 12)) return false;
        entry->ext.size = head[0];
        std::memcpy(&entry->ext.mipLodBias, &head[1], 4);
        entry->ext.flags = head[2];
        if (entry->ext.size < 12) return false;  // smaller than the fields it holds
        uint64_t rest = entry->ext.size - 12;
        if (entry->ext.size >= 20) {
            uint32_t size[2];
            if (!ReadExact(stream, size, 8)) return false;
            entry->ext.width = size[0];
            entry->ext.height = size[1];
            rest -= 8;
        }
        if (!SkipExact(stream, rest)) return false;
        entry->headerBytes += entry->ext.size;
    }
    return true;
}

/// Describes an entry into `slot` (mips dropped as asked); false for an entry no texture
/// can be made of (no mips, a size of 0 or past 65535).
bool DescribeEntry(SEntry& entry, uint32_t skipMips, uint32_t maxLog2Size, bool forceOneCube, STextureSlot* slot) {
    const uint32_t kind = Bits(entry.word0, 0, 4);
    const bool withExtension = kind == Texture2D || kind == Texture2DArray;
    if (Bits(entry.word0, 4, 4) == 0) return false;
    const uint32_t dropped = DropTopMips(&entry.word0, skipMips, maxLog2Size, withExtension ? &entry.ext : nullptr);
    const uint32_t w0 = entry.word0;
    const uint32_t mips = Bits(w0, 4, 4);
    *slot = STextureSlot{};
    uint32_t width = 0, height = 0, layers = 1;
    switch (kind) {
    case Texture2D:
    case Texture2DArray:
        width = entry.ext.width;
        height = entry.ext.height;
        layers = kind == Texture2D ? 1 : ContainerMax1(Bits(entry.ext.flags, 4, 12));
        break;
    case TextureCube:
    case TextureCubeArray:
        width = height = 1u << Bits(w0, 16, 4);
        layers = forceOneCube ? 1 : ContainerMax1(Bits(entry.ext.flags, 4, 12));
        break;
    case TextureVolume:
        width = 1u << Bits(w0, 16, 4);
        height = 1u << Bits(w0, 20, 4);
        layers = 1u << Bits(w0, 24, 4);
        break;
    default: return true;
    }
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || layers > 0xFFFF) return false;
    const bool srgb = (Bits(entry.ext.flags, 24, 8) & 1) != 0;
    slot->width = static_cast<uint16_t>(width);
    slot->height = static_cast<uint16_t>(height);
    slot->depth = static_cast<uint16_t>(layers);
    slot->formatWord = STextureSlot::MakeFormatWord(Bits(w0, 8, 8) & 0x7F, kind, mips, srgb);
    const uint32_t w1 = entry.word1;
    const bool readsW = kind == TextureVolume || kind == Texture2DArray;
    const uint32_t word = Bits(w1, 0, 2) | Bits(w1, 4, 2) << 2 | (readsW ? Bits(w1, 8, 2) : 1u) << 4 |
                          Bits(entry.ext.flags, 0, 4) << 6 | Bits(w1, 12, 2) << 10 | Bits(w1, 16, 2) << 12 |
                          (mips > 1 ? Bits(w1, 20, 2) : 0u) << 14;
    slot->sampler.word0 = static_cast<uint16_t>(word);
    slot->sampler.word1 = static_cast<uint16_t>(Bits(w1, 24, 3) | 3u << 4);
    slot->sampler.mipLodBias = entry.ext.mipLodBias;
    slot->droppedMips = static_cast<uint8_t>(dropped);
    slot->altFormat = kPixelFormatNone;
    return true;
}

/// Sizes of mip `m` of an entry as stored: width, height, depth slices (volumes).
void MipSize(uint32_t kind, const SEntry& original, uint32_t m, uint32_t* w, uint32_t* h, uint32_t* d) {
    const bool flat = kind == Texture2D || kind == Texture2DArray;
    const uint32_t w0 = flat ? original.ext.width : 1u << Bits(original.word0, 16, 4);
    const uint32_t h0 = flat ? original.ext.height : kind == TextureVolume ? 1u << Bits(original.word0, 20, 4) : w0;
    const uint32_t d0 = kind == TextureVolume ? 1u << Bits(original.word0, 24, 4) : 1;
    *w = std::max(1u, m < 32 ? w0 >> m : 0);
    *h = std::max(1u, m < 32 ? h0 >> m : 0);
    *d = std::max(1u, m < 32 ? d0 >> m : 0);
}

/// Reads the data of an entry described into `slot` and creates its texture and views.
/// `original` is the entry as stored (before the mip reduction).
bool LoadEntry(CGraphicsDevice* device, IInputStream* stream, const SEntry& original, STextureSlot* slot) {
    const uint32_t kind = slot->Kind();
    const uint32_t format = slot->PixelFormat();
    const uint32_t mips = slot->MipCount();
    const uint32_t dropped = slot->droppedMips;
    const bool cube = kind == TextureCube || kind == TextureCubeArray;
    const bool volume = kind == TextureVolume;
    const uint32_t layers = volume ? 1 : cube ? 6 * ContainerMax1(slot->depth) : ContainerMax1(slot->depth);
    const SPixelFormatInfo& info = PixelFormatInfo(format);
    if (info.resourceFormat == 0 || info.bitsPerPixel == 0) return false;

    // The dropped mips are passed over.
    for (uint32_t m = 0; m < dropped; ++m) {
        uint32_t w, h, d;
        MipSize(kind, original, m, &w, &h, &d);
        const uint64_t bytes = ImageBytes(format, w, h, nullptr) * (volume ? d : layers);
        if (!SkipExact(stream, bytes)) return false;
    }
    // The kept mips, file order (mip-major) into subresource order (layer-major).
    std::vector<std::vector<uint8_t>> buffers(static_cast<size_t>(mips) * layers);
    std::vector<SubresourceData> data(buffers.size());
    for (uint32_t m = 0; m < mips; ++m) {
        uint32_t w, h, d;
        MipSize(kind, original, m + dropped, &w, &h, &d);
        uint64_t row = 0;
        const uint64_t image = ImageBytes(format, w, h, &row);
        for (uint32_t layer = 0; layer < layers; ++layer) {
            const size_t sub = m + static_cast<size_t>(mips) * layer;
            if (!ReadGrowing(stream, buffers[sub], image * (volume ? d : 1))) return false;
            if (row > UINT32_MAX || image > UINT32_MAX) return false;
            data[sub].data = buffers[sub].data();
            data[sub].rowPitch = static_cast<uint32_t>(row);
            data[sub].slicePitch = static_cast<uint32_t>(image);
        }
    }
    using platform::gpu::Usage;
    GpuTexture* texture = nullptr;
    if (volume) {
        texture = device->AllocateTexture3D(slot->width, slot->height, slot->depth, mips, format, Usage::Immutable,
                                            data.data(), 0);
    } else {
        texture = device->AllocateTexture2D(slot->width, slot->height, mips, info.resourceFormat, format, 0,
                                            platform::gpu::kBindShaderResource, Usage::Immutable, 0, data.data(),
                                            layers, cube ? platform::gpu::kMiscTextureCube : 0u);
    }
    if (texture == nullptr) return false;
    const bool srgb = slot->SrgbSelected();
    const bool option = device->SrgbViewsOption();
    auto makeView = [&](uint32_t index) -> GpuView* {
        switch (kind) {
        case Texture2D: return device->CreateTexture2DViewForFormat(texture, format, index, mips, false);
        case Texture2DArray: return device->CreateTexture2DViewForFormat(texture, format, index, mips, true);
        case TextureVolume: return device->CreateVolumeView(texture, format, index, mips);
        default: return device->CreateCubeView(texture, format, index, mips, kind == TextureCubeArray);
        }
    };
    GpuView* view = nullptr;
    GpuView* srgbView = nullptr;
    if (option || !srgb) {
        view = makeView(0);
        if (view == nullptr) {
            texture->Release();
            return false;
        }
    }
    if (option || srgb) {
        srgbView = makeView(1);
        if (srgbView == nullptr && srgb) {
            SafeRelease(view);
            texture->Release();
            return false;
        }
    }
    slot->resource = texture;
    slot->view = view;
    slot->srgbView = srgbView;
    return true;
}

/// Hands the next `n` chunks of the metadata area (from `*cursor`) to `slot`, marking the
/// n-th as the last; false when a chunk runs past the area.
bool AssignChunks(uint8_t* begin, uint8_t* end, uint8_t** cursor, uint32_t n, STextureSlot* slot, bool assign) {
    uint8_t* first = *cursor;
    uint8_t* chunk = *cursor;
    for (uint32_t i = 0; i < n; ++i) {
        if (chunk > end || end - chunk < 4 || static_cast<uint64_t>(end - chunk) - 4 < 4u * chunk[2]) return false;
        chunk[3] = i + 1 == n ? 1 : 0;
        chunk += 4 + 4u * chunk[2];
    }
    *cursor = chunk;
    if (assign) {
        slot->metadata = first;
        slot->metadataEnd = end;
    }
    (void)begin;
    return true;
}

} // namespace texture_container

using namespace texture_container;

// --- header and mip reduction ------------------------------------------------------------------

bool IsTextureContainerVersion(uint32_t version) {
    return version == 0x30303230 || version == 0x30303330 || version == 0x30303430 || version == 0x30303530 ||
           (version >= 0x30303630 && version <= 0x30303634);
}

bool ReadTextureContainerHeader(IInputStream* stream, STextureContainerHeader* header) {
    uint32_t words[5];
    if (stream == nullptr || !ReadExact(stream, words, 20)) return false;
    *header = STextureContainerHeader{};
    header->magic = words[0];
    header->version = words[1];
    header->unused = words[2];
    header->headerSize = words[3];
    header->entryCount = words[4];
    if (header->magic != kTextureContainerMagic || !IsTextureContainerVersion(header->version)) return false;
    if (header->version >= kTextureContainerVersion0500) {
        uint32_t more[2];
        if (!ReadExact(stream, more, 8)) return false;
        header->platform = more[0];
        header->metadataSize = more[1];
        if (header->platform != 0 && header->platform != 10) return false;
        if (header->headerSize < 28) return false;
        return SkipExact(stream, header->headerSize - 28);
    }
    if (header->headerSize < 20) return false;
    return SkipExact(stream, header->headerSize - 20);
}

uint32_t DropTopMips(uint32_t* word0, uint32_t skipMips, uint32_t maxLog2Size, STextureEntryExtension* ext) {
    uint32_t dropped = 0;
    auto dropOne = [&] {
        for (uint32_t shift : {16u, 20u, 24u}) {
            const uint32_t v = Bits(*word0, shift, 4);
            if (v != 0) SetBits(word0, shift, 4, v - 1);
        }
        if (ext != nullptr) {
            ext->width = std::max(1u, ext->width / 2);
            ext->height = std::max(1u, ext->height / 2);
        }
        SetBits(word0, 4, 4, Bits(*word0, 4, 4) - 1);
        ++dropped;
    };
    for (uint32_t i = 0; i < skipMips && Bits(*word0, 4, 4) >= 2; ++i) dropOne();
    if (maxLog2Size >= 0x7FFFFFFF) return dropped;
    uint32_t n;
    if (ext != nullptr) {
        const uint32_t larger = std::max(ext->width, ext->height);
        if (larger < 2) return dropped;
        n = 0;
        while (n < 32 && (uint64_t{1} << n) < larger) ++n;
    } else {
        n = std::max(Bits(*word0, 16, 4), Bits(*word0, 20, 4));
    }
    if (n > maxLog2Size && Bits(*word0, 4, 4) >= 1) {
        const uint32_t k = std::min(Bits(*word0, 4, 4) - 1, n - maxLog2Size);
        for (uint32_t i = 0; i < k; ++i) dropOne();
    }
    return dropped;
}

// --- the entry loop ------------------------------------------------------------------------------

bool LoadTextureSetEntries(CGraphicsDevice* device, CBindingTable* table, const uint32_t* offsets, IInputStream* stream,
                           uint32_t skipMips, uint32_t maxLog2Size, const STextureContainerHeader& header,
                           uint32_t flags, uint32_t* processed) {
    if (processed != nullptr) *processed = 0;
    if (device == nullptr || table == nullptr || stream == nullptr) return false;
    const bool describe = (flags & 1u) != 0;
    const bool load = (flags & 2u) != 0;
    CTextureSetStorage* storage = table->storage;
    uint8_t* metadata = storage != nullptr ? storage->metadata : nullptr;
    uint8_t* metadataEnd = metadata;
    if (load) {
        if (storage == nullptr || storage->metadataBytes < header.metadataSize) return false;
        if (!ReadExact(stream, metadata, header.metadataSize)) return false;
        metadataEnd = metadata + header.metadataSize;
    } else if (!SkipExact(stream, header.metadataSize)) {
        return false;
    }
    if (table->count < header.entryCount) return false;
    uint8_t* cursor = metadata;
    uint64_t loadedBytes = 0;
    for (uint32_t i = 0; i < header.entryCount; ++i) {
        SEntry entry;
        if (!ReadEntry(stream, header.version, false, &entry)) return false;
        if (offsets != nullptr && i + 1 < header.entryCount) {
            const uint64_t span = static_cast<uint64_t>(offsets[i + 1]) - offsets[i];
            if (offsets[i + 1] < offsets[i] || span < entry.headerBytes) return false;
            if (!SkipExact(stream, span - entry.headerBytes)) return false;
        }
        STextureSlot* slot = table->slots[i];
        if (slot == nullptr) return false;
        const uint32_t kind = Bits(entry.word0, 0, 4);
        const SEntry original = entry;
        if (kind <= TextureCubeArray) {
            if (load) slot->Release();  // a table loaded again lets go of its old textures
            if (describe && !DescribeEntry(entry, skipMips, maxLog2Size, kind == TextureCube, slot)) return false;
            if (load) {
                if (!LoadEntry(device, stream, original, slot)) return false;
                loadedBytes += SlotSize(*slot);
            }
        }
        const uint32_t chunks = Bits(original.word0, 28, 4);
        if (load && chunks != 0 && !AssignChunks(metadata, metadataEnd, &cursor, chunks, slot, kind <= TextureCubeArray)) {
            return false;
        }
        if (processed != nullptr) *processed = i + 1;
    }
    if (load) {
        SResourceServices* services = GetResourceServices();
        if (table->countedBytes != 0) services->Subtract(E_MemoryCounter::S_Texture, static_cast<int64_t>(table->countedBytes));
        table->countedBytes = loadedBytes;
        services->Add(E_MemoryCounter::S_Texture, static_cast<int64_t>(loadedBytes));
    }
    return true;
}

// --- sets ----------------------------------------------------------------------------------------

CBindingTable* CGraphicsDevice::CreateBindingTable(uint32_t slotCount) {
    auto* table = CGpuResource::Make<CBindingTable>(m_allocator, sizeof(STextureSlot*) * slotCount);
    if (table == nullptr) return nullptr;
    table->count = slotCount;
    table->slots = static_cast<STextureSlot**>(table->Extra());
    for (uint32_t i = 0; i < slotCount; ++i) table->slots[i] = nullptr;
    return table;
}

CBindingTable* CGraphicsDevice::CopyBindingTable(const CBindingTable* source) {
    if (source == nullptr) return nullptr;
    CBindingTable* table = CreateBindingTable(source->count);
    if (table == nullptr) return nullptr;
    table->storage = source->storage;
    if (table->storage != nullptr) table->storage->IncrementRefCount();
    return table;
}

CTextureSetStorage* CGraphicsDevice::CreateTextureSetStorage(uint32_t slotCount, uint32_t metadataBytes) {
    const size_t slotBytes = sizeof(STextureSlot) * slotCount;
    auto* storage = CGpuResource::Make<CTextureSetStorage>(m_allocator, slotBytes + metadataBytes);
    if (storage == nullptr) return nullptr;
    storage->slots = static_cast<STextureSlot*>(storage->Extra());
    for (uint32_t i = 0; i < slotCount; ++i) new (&storage->slots[i]) STextureSlot();
    storage->count = slotCount;
    storage->metadata = reinterpret_cast<uint8_t*>(storage->slots + slotCount);
    storage->metadataBytes = metadataBytes;
    std::memset(storage->metadata, 0, metadataBytes);
    return storage;
}

CBindingTable* CGraphicsDevice::CreateTextureSet(uint32_t slotCount, uint32_t storageSlots, uint32_t metadataBytes) {
    storageSlots = std::min(storageSlots, slotCount);
    CTextureSetStorage* storage = CreateTextureSetStorage(storageSlots, metadataBytes);
    if (storage == nullptr) return nullptr;
    CBindingTable* table = CreateBindingTable(slotCount);
    if (table == nullptr) {
        storage->Release();
        return nullptr;
    }
    table->storage = storage;  // the creator's reference
    table->PointAtStorage();
    return table;
}

CBindingTable* CGraphicsDevice::CreateTextureSetFromStream(IInputStream* stream, uint32_t skipMips,
                                                           uint32_t maxLog2Size) {
    STextureContainerHeader header;
    if (!ReadTextureContainerHeader(stream, &header)) return nullptr;
    // The offset table proves the stream holds 4 bytes per entry before any slot is made;
    // the metadata is read into a growing buffer for the same reason.
    if (!SkipExact(stream, static_cast<uint64_t>(header.entryCount) * 4)) return nullptr;
    std::vector<uint8_t> metadata;
    if (!ReadGrowing(stream, metadata, header.metadataSize)) return nullptr;
    CBindingTable* table = CreateTextureSet(header.entryCount, header.entryCount, header.metadataSize);
    if (table == nullptr) return nullptr;
    // The entry loop reads the metadata itself: hand it the bytes already read.
    class CPrefixedStream final : public IInputStream {
    public:
        CPrefixedStream(const std::vector<uint8_t>& prefix, IInputStream* rest) : m_prefix(prefix), m_rest(rest) {}
        bool ReadByte(uint8_t& out) override {
            if (m_at < m_prefix.size()) {
                out = m_prefix[m_at++];
                return true;
            }
            return m_rest->ReadByte(out);
        }
        uint64_t ReadBytes(void* buffer, uint64_t offset, uint64_t length) override {
            const uint64_t fromPrefix = std::min<uint64_t>(length, m_prefix.size() - m_at);
            if (fromPrefix != 0) std::memcpy(static_cast<uint8_t*>(buffer) + offset, m_prefix.data() + m_at, fromPrefix);
            m_at += fromPrefix;
            if (fromPrefix == length) return length;
            return fromPrefix + m_rest->ReadBytes(buffer, offset + fromPrefix, length - fromPrefix);
        }
        uint64_t Skip(uint64_t count) override {
            const uint64_t fromPrefix = std::min<uint64_t>(count, m_prefix.size() - m_at);
            m_at += fromPrefix;
            if (fromPrefix == count) return count;
            return fromPrefix + m_rest->Skip(count - fromPrefix);
        }

    private:
        const std::vector<uint8_t>& m_prefix;
        IInputStream* m_rest;
        size_t m_at = 0;
    } prefixed(metadata, stream);
    if (!LoadTextureSetEntries(this, table, nullptr, &prefixed, skipMips, maxLog2Size, header, 3, nullptr)) {
        table->Release();
        return nullptr;
    }
    return table;
}

// --- combined arrays -----------------------------------------------------------------------------

CBindingTable* CGraphicsDevice::CreateCombinedTextureArray(IInputStream* const* streams, uint32_t count) {
    if (streams == nullptr || count == 0) return nullptr;
    std::vector<STextureContainerHeader> headers(count);
    std::vector<std::vector<uint8_t>> metadata(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadTextureContainerHeader(streams[i], &headers[i]) || headers[i].entryCount != 1) return nullptr;
        if (!SkipExact(streams[i], 4)) return nullptr;
        if (!ReadGrowing(streams[i], metadata[i], headers[i].metadataSize)) return nullptr;
    }
    // Entry headers; each container's chunks are marked and its first list chunk found.
    std::vector<SEntry> entries(count);
    std::vector<const uint8_t*> lists(count, nullptr);
    uint64_t listItems = 0, listPayload = 0;
    uint32_t listWord1 = 0;
    bool anyList = false;
    uint32_t totalLayers = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadEntry(streams[i], headers[i].version, true, &entries[i])) return nullptr;
        const SEntry& e = entries[i];
        if (Bits(e.word0, 0, 4) != Texture2DArray || Bits(e.word0, 4, 4) == 0) return nullptr;
        uint8_t* begin = metadata[i].data();
        uint8_t* end = begin + metadata[i].size();
        uint8_t* cursor = begin;
        const uint32_t chunks = Bits(e.word0, 28, 4);
        STextureSlot unused;
        if (chunks != 0 && !AssignChunks(begin, end, &cursor, chunks, &unused, false)) return nullptr;
        for (uint8_t* c = begin; c < cursor; c += 4 + 4u * c[2]) {
            uint16_t id;
            std::memcpy(&id, c, 2);
            uint32_t first = 0;
            if (c[2] >= 3) std::memcpy(&first, c + 4, 4);
            if (id == 8 && first == 8 && lists[i] == nullptr) {
                uint32_t items = 0;
                std::memcpy(&items, c + 12, 4);
                if (!anyList) std::memcpy(&listWord1, c + 8, 4);
                anyList = true;
                lists[i] = c;
                listItems += items;
                listPayload += 4u * c[2] - 12;
            }
        }
        const SEntry& f = entries[0];
        if (i > 0 && (Bits(e.word0, 0, 24) != Bits(f.word0, 0, 24) || Bits(e.word0, 24, 4) != Bits(f.word0, 24, 4) ||
                      Bits(e.ext.flags, 24, 8) != Bits(f.ext.flags, 24, 8) ||
                      Bits(e.ext.flags, 0, 4) != Bits(f.ext.flags, 0, 4) || e.ext.mipLodBias != f.ext.mipLodBias)) {
            return nullptr;
        }
        totalLayers += ContainerMax1(Bits(e.ext.flags, 4, 12));
        if (totalLayers > 2048) return nullptr;
    }
    const uint64_t mergedBytes = anyList ? 16 + listPayload : 0;
    if (mergedBytes > 1024) return nullptr;  // a chunk's length byte holds at most 255 words
    CBindingTable* table = CreateTextureSet(1, 1, static_cast<uint32_t>(mergedBytes));
    if (table == nullptr) return nullptr;
    STextureSlot* slot = table->slots[0];
    SEntry first = entries[0];
    SetBits(&first.ext.flags, 4, 12, totalLayers);
    if (!DescribeEntry(first, 0, 0x7FFFFFFF, false, slot)) {
        table->Release();
        return nullptr;
    }
    const uint32_t mips = slot->MipCount();
    const uint32_t format = slot->PixelFormat();
    std::vector<std::vector<uint8_t>> buffers(static_cast<size_t>(mips) * totalLayers);
    std::vector<SubresourceData> data(buffers.size());
    uint32_t firstLayer = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t layers = ContainerMax1(Bits(entries[i].ext.flags, 4, 12));
        for (uint32_t m = 0; m < mips; ++m) {
            uint32_t w, h, d;
            MipSize(Texture2DArray, entries[0], m, &w, &h, &d);
            uint64_t row = 0;
            const uint64_t image = ImageBytes(format, w, h, &row);
            for (uint32_t layer = 0; layer < layers; ++layer) {
                const size_t sub = m + static_cast<size_t>(mips) * (firstLayer + layer);
                if (!ReadGrowing(streams[i], buffers[sub], image) || row > UINT32_MAX) {
                    table->Release();
                    return nullptr;
                }
                data[sub] = {buffers[sub].data(), static_cast<uint32_t>(row), static_cast<uint32_t>(image)};
            }
        }
        firstLayer += layers;
    }
    const SPixelFormatInfo& info = PixelFormatInfo(format);
    GpuTexture* texture = AllocateTexture2D(slot->width, slot->height, mips, info.resourceFormat, format, 0,
                                            platform::gpu::kBindShaderResource, platform::gpu::Usage::Immutable, 0,
                                            data.data(), totalLayers, 0);
    GpuView* view = nullptr;
    if (texture != nullptr && (SrgbViewsOption() || !slot->SrgbSelected())) {
        view = CreateTexture2DViewForFormat(texture, format, 0, mips, true);
    }
    GpuView* srgbView = nullptr;
    if (texture != nullptr && (SrgbViewsOption() || slot->SrgbSelected())) {
        srgbView = CreateTexture2DViewForFormat(texture, format, 1, mips, true);
    }
    if (texture == nullptr || (view == nullptr && !slot->SrgbSelected()) || (srgbView == nullptr && slot->SrgbSelected())) {
        // A set whose texture cannot be made is no set.
        SafeRelease(view);
        SafeRelease(srgbView);
        SafeRelease(texture);
        table->Release();
        return nullptr;
    }
    slot->resource = texture;
    slot->view = view;
    slot->srgbView = srgbView;
    table->countedBytes = SlotSize(*slot);
    m_resources.Add(E_MemoryCounter::S_Texture, static_cast<int64_t>(table->countedBytes));
    if (anyList) {
        uint8_t* out = table->storage->metadata;
        const uint16_t id = 8;
        std::memcpy(out, &id, 2);
        out[2] = static_cast<uint8_t>(mergedBytes / 4 - 1);
        out[3] = 1;
        const uint32_t head[3] = {8, listWord1, static_cast<uint32_t>(listItems)};
        std::memcpy(out + 4, head, 12);
        uint8_t* at = out + 16;
        for (uint32_t i = 0; i < count; ++i) {
            if (lists[i] == nullptr) continue;
            const uint32_t payload = 4u * lists[i][2] - 12;
            std::memcpy(at, lists[i] + 16, payload);
            at += payload;
        }
        slot->metadata = out;
        slot->metadataEnd = out + mergedBytes;
    }
    return table;
}

} // namespace jxgl
