// The table of GL formats by the interface's format code.

#include "platform/gpu/gl_formats.h"

#include "platform/gpu/gpu_types.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

namespace platform::gpu {

GlFormat GlFormatOf(uint32_t format, bool asDepth) {
    constexpr bool kC = true;  // compressed
    switch (format) {
    case kFormatR32G32B32A32Typeless:
    case kFormatR32G32B32A32Float: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case kFormatR32G32B32A32Uint: return {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT};
    case kFormatR32G32B32A32Sint: return {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT};
    case kFormatR32G32B32Float: return {GL_RGB32F, GL_RGB, GL_FLOAT};
    case kFormatR16G16B16A16Typeless:
    case kFormatR16G16B16A16Float: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case kFormatR16G16B16A16Unorm: return {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT};
    case kFormatR16G16B16A16Uint: return {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT};
    case kFormatR16G16B16A16Snorm: return {GL_RGBA16_SNORM, GL_RGBA, GL_SHORT};
    case kFormatR16G16B16A16Sint: return {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT};
    case kFormatR32G32Typeless:
    case kFormatR32G32Float: return {GL_RG32F, GL_RG, GL_FLOAT};
    case kFormatR32G32Uint: return {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT};
    case kFormatR32G32Sint: return {GL_RG32I, GL_RG_INTEGER, GL_INT};
    case kFormatR32G8X24Typeless:
    case kFormatD32FloatS8X24Uint:
    case kFormatR32FloatX8X24Typeless:
        return {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, false, true, true};
    case kFormatR10G10B10A2Typeless:
    case kFormatR10G10B10A2Unorm: return {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV};
    case kFormatR10G10B10A2Uint: return {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV};
    case kFormatR11G11B10Float: return {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV};
    case kFormatR8G8B8A8Typeless:
    case kFormatR8G8B8A8Unorm: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case kFormatR8G8B8A8UnormSrgb: return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case kFormatR8G8B8A8Uint: return {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE};
    case kFormatR8G8B8A8Snorm: return {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE};
    case kFormatR8G8B8A8Sint: return {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE};
    case kFormatR16G16Typeless:
    case kFormatR16G16Float: return {GL_RG16F, GL_RG, GL_HALF_FLOAT};
    case kFormatR16G16Unorm: return {GL_RG16, GL_RG, GL_UNSIGNED_SHORT};
    case kFormatR16G16Uint: return {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT};
    case kFormatR16G16Snorm: return {GL_RG16_SNORM, GL_RG, GL_SHORT};
    case kFormatR16G16Sint: return {GL_RG16I, GL_RG_INTEGER, GL_SHORT};
    case kFormatR32Typeless:
        if (asDepth) return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false, true};
        return {GL_R32F, GL_RED, GL_FLOAT};
    case kFormatD32Float: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false, true};
    case kFormatR32Float: return {GL_R32F, GL_RED, GL_FLOAT};
    case kFormatR32Uint: return {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT};
    case kFormatR32Sint: return {GL_R32I, GL_RED_INTEGER, GL_INT};
    case kFormatR24G8Typeless:
    case kFormatD24UnormS8Uint:
    case kFormatR24UnormX8Typeless:
        return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, true, true};
    case kFormatR8G8Typeless:
    case kFormatR8G8Unorm: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
    case kFormatR8G8Uint: return {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE};
    case kFormatR8G8Snorm: return {GL_RG8_SNORM, GL_RG, GL_BYTE};
    case kFormatR16Typeless:
        if (asDepth) return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false, true};
        return {GL_R16F, GL_RED, GL_HALF_FLOAT};
    case kFormatR16Float: return {GL_R16F, GL_RED, GL_HALF_FLOAT};
    case kFormatD16Unorm: return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false, true};
    case kFormatR16Unorm: return {GL_R16, GL_RED, GL_UNSIGNED_SHORT};
    case kFormatR16Uint: return {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT};
    case kFormatR16Snorm: return {GL_R16_SNORM, GL_RED, GL_SHORT};
    case kFormatR16Sint: return {GL_R16I, GL_RED_INTEGER, GL_SHORT};
    case kFormatR8Typeless:
    case kFormatR8Unorm: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case kFormatR8Uint: return {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE};
    case kFormatR8Snorm: return {GL_R8_SNORM, GL_RED, GL_BYTE};
    case kFormatR8Sint: return {GL_R8I, GL_RED_INTEGER, GL_BYTE};
    case kFormatA8Unorm: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, false, false, GlSwizzle::AlphaFromRed};
    case kFormatBC1Typeless:
    case kFormatBC1Unorm: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, kC};
    case kFormatBC1UnormSrgb: return {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 0, 0, kC};
    case kFormatBC2Typeless:
    case kFormatBC2Unorm: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, kC};
    case kFormatBC2UnormSrgb: return {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0, kC};
    case kFormatBC3Typeless:
    case kFormatBC3Unorm: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, kC};
    case kFormatBC3UnormSrgb: return {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, kC};
    case kFormatBC4Typeless:
    case kFormatBC4Unorm: return {GL_COMPRESSED_RED_RGTC1, 0, 0, kC};
    case kFormatBC4Snorm: return {GL_COMPRESSED_SIGNED_RED_RGTC1, 0, 0, kC};
    case kFormatBC5Typeless:
    case kFormatBC5Unorm: return {GL_COMPRESSED_RG_RGTC2, 0, 0, kC};
    case kFormatBC5Snorm: return {GL_COMPRESSED_SIGNED_RG_RGTC2, 0, 0, kC};
    case kFormatB5G6R5Unorm: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case kFormatB5G5R5A1Unorm: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case kFormatB8G8R8A8Typeless:
    case kFormatB8G8R8A8Unorm: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    case kFormatB8G8R8X8Typeless:
    case kFormatB8G8R8X8Unorm: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, false, GlSwizzle::OpaqueAlpha};
    case kFormatB8G8R8A8UnormSrgb: return {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE};
    case kFormatB8G8R8X8UnormSrgb:
        return {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, false, GlSwizzle::OpaqueAlpha};
    case kFormatBC6HTypeless:
    case kFormatBC6HUf16: return {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 0, 0, kC};
    case kFormatBC6HSf16: return {GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT, 0, 0, kC};
    case kFormatBC7Typeless:
    case kFormatBC7Unorm: return {GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0, kC};
    case kFormatBC7UnormSrgb: return {GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, 0, 0, kC};
    case kFormatB4G4R4A4Unorm: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    default: return {};
    }
}

void GlSwizzleValues(GlSwizzle swizzle, int32_t out[4]) {
    const int32_t identity[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    const int32_t alphaFromRed[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
    const int32_t opaqueAlpha[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
    const int32_t* values = swizzle == GlSwizzle::AlphaFromRed  ? alphaFromRed
                            : swizzle == GlSwizzle::OpaqueAlpha ? opaqueAlpha
                                                                : identity;
    for (int i = 0; i < 4; ++i) out[i] = values[i];
}

} // namespace platform::gpu
