// TGA file resources: header, decode (plain and run-length, colour-mapped, true-colour and
// grey) and the resource type.

#include "engine/scene/image/tga_file.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/type_registry.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quon {

namespace tga_file {

constexpr jxgl::SAllocTag kPixelTag{40, 0, nullptr};
constexpr jxgl::SAllocTag kRecordTag{40, 1, nullptr};
constexpr jxgl::SAllocTag kWorkTag{40, 2, nullptr};
constexpr std::uint32_t kChunkBytes = 65536;

/// What the decode reads from the header.
struct SLayout {
    std::uint32_t idBytes, mapType, imageType, mapCount, mapEntryBits, width, height, bits, descriptor;
};

SLayout Layout(const STgaImage* image) {
    const std::uint8_t* h = image->header;
    auto u16 = [h](int at) { return static_cast<std::uint32_t>(h[at] | h[at + 1] << 8); };
    return {h[0], h[1], h[2], u16(5), h[7], u16(12), u16(14), h[16], h[17]};
}

/// Frees with the record's allocator.
void FreeBlock(STgaImage* image, void* block) {
    if (block != nullptr && image->allocator != nullptr) image->allocator->Free(block);
}

/// Reads exactly `bytes` bytes.
bool ReadExact(jxgl::IInputStream* stream, void* out, std::uint64_t bytes) {
    return bytes == 0 || stream->ReadBytes(out, 0, bytes) == bytes;
}

/// Writes one (B, G, R, A) pixel in the output order.
void Store(std::uint8_t* at, const std::uint8_t (&bgra)[4], std::uint32_t order) {
    switch (order) {
    case 1: at[0] = bgra[2], at[1] = bgra[1], at[2] = bgra[0], at[3] = bgra[3]; break;
    case 2: at[0] = bgra[3], at[1] = bgra[2], at[2] = bgra[1], at[3] = bgra[0]; break;
    default: std::memcpy(at, bgra, 4); break;
    }
}

/// How a row's source pixels turn into output pixels.
struct SRowFormat {
    std::uint32_t base;          ///< 1 colour-mapped, 2 true colour, 3 grey
    std::uint32_t bytes;         ///< per source pixel
    std::uint32_t entryBytes;    ///< per colour-map entry
    std::uint32_t mapCount;
    const std::uint8_t* map;
    bool rightToLeft;
    std::uint32_t order;
};

/// Converts one row of `width` source pixels into `out` (width x 4 bytes); false when a
/// colour-map index lies past the map (the image is refused).
bool ConvertRow(const SRowFormat& f, const std::uint8_t* source, std::uint64_t width, std::uint8_t* out) {
    // The common files: true colour, left to right, B, G, R, A out.
    if (f.base == 2 && !f.rightToLeft && f.order == 0) {
        if (f.bytes == 4) {
            std::memcpy(out, source, width * 4);
            return true;
        }
        for (std::uint64_t c = 0; c < width; ++c, source += 3, out += 4) {
            out[0] = source[0];
            out[1] = source[1];
            out[2] = source[2];
            out[3] = 255;
        }
        return true;
    }
    for (std::uint64_t column = 0; column < width; ++column) {
        const std::uint8_t* p = source + column * f.bytes;
        std::uint8_t bgra[4] = {0, 0, 0, 0};
        if (f.base == 1) {
            const std::uint32_t index = f.bytes == 1 ? p[0] : static_cast<std::uint32_t>(p[0] | p[1] << 8);
            // An index past the colour map names no colour.
            if (index >= f.mapCount) return false;
            const std::uint8_t* e = f.map + std::uint64_t{index} * f.entryBytes;
            bgra[0] = e[0], bgra[1] = e[1], bgra[2] = e[2], bgra[3] = f.entryBytes == 4 ? e[3] : 255;
        } else if (f.base == 2) {
            bgra[0] = p[0], bgra[1] = p[1], bgra[2] = p[2], bgra[3] = f.bytes == 4 ? p[3] : 255;
        } else {
            bgra[0] = bgra[1] = bgra[2] = p[0];
            bgra[3] = f.bytes == 2 ? p[1] : 255;
        }
        const std::uint64_t outColumn = f.rightToLeft ? width - 1 - column : column;
        Store(out + outColumn * 4, bgra, f.order);
    }
    return true;
}

/// Expands run-length packets from `input` into `out` (pixelCount pixels of `bytes` bytes);
/// never writes past the pixel count; false when the input ends first.
bool ExpandRuns(const std::uint8_t* input, std::uint64_t inputBytes, std::uint8_t* out, std::uint64_t pixelCount,
                std::uint32_t bytes) {
    std::uint64_t at = 0, done = 0;
    while (done < pixelCount) {
        if (at >= inputBytes) return false;
        const std::uint8_t packet = input[at++];
        const std::uint64_t run = std::min<std::uint64_t>((packet & 0x7Fu) + 1u, pixelCount - done);
        if ((packet & 0x80u) != 0) {
            if (inputBytes - at < bytes) return false;
            for (std::uint64_t i = 0; i < run; ++i) std::memcpy(out + (done + i) * bytes, input + at, bytes);
            at += bytes;
        } else {
            if ((inputBytes - at) / bytes < run) return false;
            std::memcpy(out + done * bytes, input + at, run * bytes);
            at += run * bytes;
            // Literal pixels past the count belong to no output pixel: skip them.
            at += (((packet & 0x7Fu) + 1u) - run) * bytes;
        }
        done += run;
    }
    return true;
}

} // namespace tga_file

using namespace tga_file;

std::uint64_t GetTgaDataSize(const STgaImage* image) {
    if (image == nullptr || (image->state & kTgaHeaderRead) == 0) return 0;
    const SLayout l = Layout(image);
    const std::uint64_t pixels = std::uint64_t{l.width} * l.height * (l.bits / 8);
    switch (l.imageType) {
    case 1:
    case 9: return std::uint64_t{l.mapCount} * (l.mapEntryBits / 8) + pixels;
    case 2:
    case 3:
    case 10:
    case 11: return pixels;
    default: return 0;
    }
}

void ResetTgaImage(STgaImage* image) {
    if (image == nullptr) return;
    if ((image->state & kTgaOwnsPixels) != 0) FreeBlock(image, image->pixels);
    if ((image->state & kTgaOwnsStream) != 0 && image->stream != nullptr) image->stream->Close();
    std::memset(image->header, 0, sizeof image->header);
    image->stream = nullptr;
    image->pixels = nullptr;
    image->state = 0;
}

bool ReadTgaHeader(STgaImage* image, jxgl::IInputStream* stream, bool ownsStream, jxgl::IMemoryAllocator* allocator) {
    if (image == nullptr || stream == nullptr) return false;
    ResetTgaImage(image);
    if (!ReadExact(stream, image->header, sizeof image->header)) return false;
    if (image->Width() <= 0 || image->Height() <= 0) return false;
    image->allocator = allocator;
    image->stream = stream;
    image->state = kTgaHeaderRead | (ownsStream ? kTgaOwnsStream : 0u);
    return true;
}

bool DecodeTgaImage(STgaImage* image, std::uint32_t outputOrder) {
    if (image == nullptr || (image->state & kTgaHeaderRead) == 0 || (image->state & kTgaDecodeStarted) != 0) return false;
    image->state |= kTgaDecodeStarted;
    if (image->pixels != nullptr || image->allocator == nullptr || image->stream == nullptr) return false;
    const SLayout l = Layout(image);
    const std::uint32_t base = l.imageType & ~8u;
    const bool runLength = (l.imageType & 8u) != 0;
    const std::uint32_t bytes = l.bits / 8;
    const std::uint32_t entryBytes = l.mapEntryBits / 8;
    // The decoded subset: indices of 1 or 2 bytes into 3- or 4-byte entries, true colour of
    // 3 or 4 bytes, grey of 1 or 2 bytes.
    const bool decodable = (base == 1 && (bytes == 1 || bytes == 2) && l.mapType == 1 && (entryBytes == 3 || entryBytes == 4)) ||
                           (base == 2 && (bytes == 3 || bytes == 4)) || (base == 3 && (bytes == 1 || bytes == 2));
    if (!decodable) return false;
    const std::uint64_t pixelCount = std::uint64_t{l.width} * l.height;
    image->pixels = static_cast<std::uint8_t*>(image->allocator->Allocate(pixelCount * 4, kPixelTag));
    if (image->pixels == nullptr) return false;
    image->state |= kTgaOwnsPixels;
    image->outputOrder = outputOrder;
    jxgl::IInputStream* stream = image->stream;
    if (stream->Skip(l.idBytes) != l.idBytes) return false;
    // A colour map this image does not use is skipped.
    if (l.mapType == 1 && base != 1) {
        const std::uint64_t mapBytes = std::uint64_t{l.mapCount} * ((l.mapEntryBits + 7) / 8);
        if (stream->Skip(mapBytes) != mapBytes) return false;
    }

    std::uint8_t* map = nullptr;
    std::uint8_t* decoded = nullptr;
    bool ok = true;
    const std::uint64_t mapBytes = base == 1 ? std::uint64_t{l.mapCount} * entryBytes : 0;
    if (mapBytes != 0) {
        map = static_cast<std::uint8_t*>(image->allocator->Allocate(mapBytes, kWorkTag));
        ok = map != nullptr && ReadExact(stream, map, mapBytes);
    }
    if (ok && runLength) {
        // The packets, read to the end: at most 1.3 times the data the header promises, or
        // what coding every pixel in a packet of its own takes when that is more (small and
        // noisy images), so a valid file always fits.
        const std::uint64_t scaled = static_cast<std::uint64_t>(static_cast<float>(GetTgaDataSize(image)) * 1.3f);
        const std::uint64_t limit = std::max(scaled, mapBytes + pixelCount * (bytes + 1));
        const std::uint64_t room = limit > mapBytes ? limit - mapBytes : 0;
        auto* input = static_cast<std::uint8_t*>(image->allocator->Allocate(room + 1, kWorkTag));
        std::uint64_t got = 0;
        ok = input != nullptr;
        while (ok) {
            const std::uint64_t want = std::min<std::uint64_t>(kChunkBytes, room + 1 - got);
            if (want == 0) {
                ok = false;  // more data than the block allows
                break;
            }
            const std::uint64_t read = stream->ReadBytes(input, got, want);
            got += read;
            if (read < want) break;  // the stream ended
        }
        if (ok && got > room) ok = false;
        if (ok) {
            decoded = static_cast<std::uint8_t*>(image->allocator->Allocate(pixelCount * bytes + 1, kWorkTag));
            ok = decoded != nullptr && ExpandRuns(input, got, decoded, pixelCount, bytes);
        }
        FreeBlock(image, input);
    }
    if (ok) {
        // Row by row: the row's source bytes (from the decoded runs, else read in one piece),
        // then its pixels. Bit 4 of the descriptor: right to left; bit 5: top row first; the
        // output is top-first, left to right.
        const bool rightToLeft = (l.descriptor & 0x10u) != 0;
        const bool topFirst = (l.descriptor & 0x20u) != 0;
        const std::uint64_t rowBytes = std::uint64_t{l.width} * bytes;
        std::uint8_t* rowBuffer = nullptr;
        if (decoded == nullptr) {
            rowBuffer = static_cast<std::uint8_t*>(image->allocator->Allocate(rowBytes, kWorkTag));
            ok = rowBuffer != nullptr;
        }
        const SRowFormat format{base, bytes, entryBytes, l.mapCount, map, rightToLeft, outputOrder};
        for (std::uint64_t row = 0; ok && row < l.height; ++row) {
            const std::uint8_t* source = decoded != nullptr ? decoded + row * rowBytes : rowBuffer;
            if (decoded == nullptr && !ReadExact(stream, rowBuffer, rowBytes)) {
                ok = false;
                break;
            }
            const std::uint64_t outRow = topFirst ? row : l.height - 1 - row;
            ok = ConvertRow(format, source, l.width, image->pixels + outRow * l.width * 4);
        }
        FreeBlock(image, rowBuffer);
    }
    FreeBlock(image, decoded);
    FreeBlock(image, map);
    if ((image->state & kTgaOwnsStream) != 0) {
        stream->Close();
        image->stream = nullptr;
    }
    return ok;
}

STgaImage* LoadTgaImage(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator) {
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->Allocate(sizeof(STgaImage), kRecordTag);
    if (memory == nullptr) return nullptr;
    auto* image = new (memory) STgaImage{};
    if (!ReadTgaHeader(image, &stream, false, allocator) || !DecodeTgaImage(image, 0)) {
        ResetTgaImage(image);
        allocator->Free(image);
        return nullptr;
    }
    image->stream = nullptr;
    // The handle word: the resource's first member is the image record itself.
    STgaImage* self = image;
    std::memcpy(image->header, &self, sizeof self);
    return image;
}

void ReleaseTgaImage(STgaImage* image, jxgl::IMemoryAllocator* allocator) {
    if (image == nullptr) return;
    ResetTgaImage(image);
    if (allocator != nullptr) allocator->Free(image);
}

// --- the resource type ---------------------------------------------------------------------

bool CTgaFileTypeInfo::Attach(CQuonSystem* system) {
    m_system = system;
    return true;
}

void CTgaFileTypeInfo::Detach(CQuonSystem* system) {
    if (m_system == system) m_system = nullptr;
}

const char** CTgaFileTypeInfo::GetName(const char** out) {
    *out = "TGAFile";
    return out;
}

std::uint32_t CTgaFileTypeInfo::GetHash() {
    static const std::uint32_t hash = TypePathHash("TypeInfo::Resource::JXGL::TGAFile");
    return hash;
}

std::uint32_t CTgaFileTypeInfo::GetParentHash(std::uint32_t index) {
    static const std::uint32_t parent = TypePathHash("TypeInfo::Resource::JXGL");
    return index == 0 ? parent : 0;
}

void* CTgaFileTypeInfo::Load(SResourceLoadRequest*, jxgl::IInputStream* stream) {
    if (stream == nullptr || m_system == nullptr) return nullptr;
    return LoadTgaImage(*stream, GetInstanceAllocator(m_system));
}

void CTgaFileTypeInfo::Release(SResourceLoadRequest*, void* data) {
    if (m_system != nullptr) ReleaseTgaImage(static_cast<STgaImage*>(data), GetInstanceAllocator(m_system));
}

CTgaFileTypeInfo* GetTgaFileTypeInfo() {
    static CTgaFileTypeInfo type;
    return &type;
}

namespace tga_file {

bool RegisterStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments&) {
    return RegisterTypeInfo(system, step.hash, GetTgaFileTypeInfo());
}

} // namespace tga_file

bool InstallTgaFileTypeRegistrationStep() {
    return SetTypeRegistrationStep(GetTgaFileTypeInfo()->GetHash(), &tga_file::RegisterStep);
}

} // namespace quon
