#pragma once
// The texture extent query the renderer's volume features use: a texture's three extents and
// the four words of its metadata block 15, packed into seven 32-bit words.
//
//   uint32_t info[jxgl::kTextureExtentWords];
//   if (jxgl::TextureExtentInfo(info, texture, device)) { /* words 3..6 hold block 15 */ }

#include <cstdint>

namespace jxgl {

class CGraphicsDevice;
struct STextureSlot;

/// Words TextureExtentInfo writes.
inline constexpr int kTextureExtentWords = 7;
/// The metadata block whose words follow the extents.
inline constexpr uint16_t kTextureExtentBlockTag = 15;

/// Words 0..2 = width, height and depth; words 3..6 = words 3, 0, 1, 2 of the texture's
/// metadata block 15. False, with words 3..6 zero, when the texture has no such block or it
/// holds fewer than four words (nothing is read past the block).
bool TextureExtentInfo(uint32_t* out, const STextureSlot& texture, CGraphicsDevice* device);

} // namespace jxgl
