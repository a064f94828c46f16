#pragma once
// The GL side of the interface's format codes: the sized internal format a texture or view
// of a code is stored as, and the pixel format and type its bytes are uploaded and read
// back with. Typeless codes take the storage of their family (depth storage when the
// texture is bound as depth); B8G8R8A8 codes are stored as RGBA and swizzled by the
// transfer format, so shaders see the same channels as on the Windows API.

#include <cstdint>

namespace platform::gpu {

/// How the channels a shader samples are taken from the stored ones, so a format reads as
/// the interface defines it: alpha-only formats as (0, 0, 0, a), the X8 formats with alpha 1.
enum class GlSwizzle : uint8_t { Identity, AlphaFromRed, OpaqueAlpha };

/// How a format code lives in GL (internalFormat 0: not available).
struct GlFormat {
    uint32_t internalFormat = 0;
    uint32_t pixelFormat = 0;
    uint32_t pixelType = 0;
    bool compressed = false;
    bool depth = false;
    bool stencil = false;
    GlSwizzle swizzle = GlSwizzle::Identity;
};

/// The GL format of a typed (or typeless) code; `asDepth` picks the depth storage of the
/// typeless families that have one.
GlFormat GlFormatOf(uint32_t format, bool asDepth = false);

/// The four GL_TEXTURE_SWIZZLE_RGBA values of a swizzle.
void GlSwizzleValues(GlSwizzle swizzle, int32_t out[4]);

} // namespace platform::gpu
