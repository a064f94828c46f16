#pragma once
// The bitmap font as the render parameter objects need it: a G1N font file recognised by
// its header ("_N1G", version "0000", file size) and kept whole in one block with the
// object, shared by counted references.
//
//   jxgl::CResource* font = jxgl::scl::LoadBitmapFont(stream, allocator);   // null: not a font
//   ...
//   font->Release();                                                  // frees the block

#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl {
class IInputStream;
class IMemoryAllocator;
}

namespace jxgl::scl {

/// A loaded G1N font file (count 1 when made).
class CBitmapFont final : public jxgl::CResource {
public:
    /// The whole file, header included.
    const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(this + 1); }
    std::uint32_t Size() const { return m_size; }
    void OnFinalRelease() override;

private:
    friend jxgl::CResource* LoadBitmapFont(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator);
    CBitmapFont(jxgl::IMemoryAllocator* allocator, std::uint32_t size) : m_allocator(allocator), m_size(size) {}
    jxgl::IMemoryAllocator* m_allocator;
    std::uint32_t m_size;
};

/// The file's magic ("_N1G" in file order) and version ("0000").
inline constexpr std::uint32_t kG1NMagic = 0x47314E5Fu;
inline constexpr std::uint32_t kG1NVersion = 0x30303030u;

/// Reads a G1N font file from `stream`: null when the header is not a font's (magic,
/// version, a file size of at least the 32-byte header) or the stream ends before the
/// size the header gives. Memory from `allocator`, or FontAllocator when that is set.
jxgl::CResource* LoadBitmapFont(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator);

/// True when font 0 of `font` draws with 8-bit grey bitmaps (the glyph of "!" has encoding 2);
/// false for a file without fonts or whose font 0 lies outside the file.
bool IsFont8Bit(const CBitmapFont& font);

/// The allocator font loading prefers when set (null: the caller's).
extern jxgl::IMemoryAllocator* FontAllocator;

} // namespace jxgl::scl
