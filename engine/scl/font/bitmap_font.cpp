// G1N font files kept whole behind their object (bitmap_font.h).

#include "engine/scl/font/bitmap_font.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream.h"

#include <cstring>
#include <new>

namespace jxgl::scl {

jxgl::IMemoryAllocator* FontAllocator = nullptr;

namespace bitmap_font_detail {
constexpr jxgl::SAllocTag kFontTag{12393, 0, nullptr};
constexpr std::uint32_t kHeaderBytes = 32;
} // namespace bitmap_font_detail

void CBitmapFont::OnFinalRelease() {
    jxgl::IMemoryAllocator* allocator = m_allocator;
    this->~CBitmapFont();
    allocator->Free(this);
}

jxgl::CResource* LoadBitmapFont(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator) {
    using namespace bitmap_font_detail;
    if (FontAllocator != nullptr) allocator = FontAllocator;
    if (allocator == nullptr) return nullptr;
    std::uint8_t header[kHeaderBytes];
    if (stream.ReadBytes(header, 0, kHeaderBytes) != kHeaderBytes) return nullptr;
    std::uint32_t magic, version, size;
    std::memcpy(&magic, header, 4);
    std::memcpy(&version, header + 4, 4);
    std::memcpy(&size, header + 8, 4);
    if (magic != kG1NMagic || version != kG1NVersion || size < kHeaderBytes) return nullptr;
    void* memory = allocator->Allocate(sizeof(CBitmapFont) + size, kFontTag);
    if (memory == nullptr) return nullptr;
    auto* font = new (memory) CBitmapFont(allocator, size);
    auto* bytes = reinterpret_cast<std::uint8_t*>(font + 1);
    std::memcpy(bytes, header, kHeaderBytes);
    // The block was sized from the header: a stream that ends sooner is not a whole font.
    if (stream.ReadBytes(bytes + kHeaderBytes, 0, size - kHeaderBytes) != size - kHeaderBytes) {
        font->~CBitmapFont();
        allocator->Free(memory);
        return nullptr;
    }
    font->IncrementRefCount();
    return font;
}

bool IsFont8Bit(const CBitmapFont& font) {
    const std::uint8_t* bytes = font.Bytes();
    const std::uint64_t size = font.Size();
    const auto word = [&](std::uint64_t at, std::uint32_t& out) {
        if (at + 4 > size) return false;
        std::memcpy(&out, bytes + at, 4);
        return true;
    };
    std::uint32_t fontCount = 0, block = 0;
    if (!word(28, fontCount) || fontCount == 0 || !word(32, block)) return false;
    // The map entry of "!", then its glyph record's bitmap word.
    const std::uint64_t entryAt = std::uint64_t{block} + 2 * 0x21;
    if (entryAt + 2 > size) return false;
    std::uint16_t glyph = 0;
    std::memcpy(&glyph, bytes + entryAt, 2);
    std::uint32_t bitmapWord = 0;
    if (!word(std::uint64_t{block} + 131072 + 12 * std::uint64_t{glyph} + 8, bitmapWord)) return false;
    return (bitmapWord >> 28) == 2;
}

} // namespace jxgl::scl
