// G1N font files kept whole behind their object (bitmap_font.h).

#include "engine/scl/bitmap_font.h"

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

} // namespace jxgl::scl
