#pragma once
// The engine's code tables and their GPU values: pixel formats (E_PixelFormat, 125 codes),
// buffer element formats (E_BufferFormat, 39 codes), usages, index types, vertex usages and
// the state codes of the packed keys. Every GPU value is the stored Windows one.
//
//   const jxgl::SPixelFormatInfo& info = jxgl::PixelFormatInfo(code);
//   if (info.resourceFormat == 0) ... // no texture of this code can be made

#include <cstdint>

namespace jxgl {

/// Number of pixel-format codes in use (0..124); 125 stands for "none".
inline constexpr uint32_t kPixelFormatCount = 125;
inline constexpr uint32_t kPixelFormatNone = 125;

/// What one pixel-format code is.
struct SPixelFormatInfo {
    uint32_t resourceFormat = 0;    ///< the texture's own format (typeless where a family exists)
    uint32_t viewFormat = 0;        ///< linear shader view
    uint32_t srgbViewFormat = 0;    ///< sRGB shader view; 0 = none
    uint32_t targetFormat = 0;      ///< render-target or depth-stencil view
    uint32_t srgbTargetFormat = 0;  ///< sRGB target view; 0 = none
    uint32_t bitsPerPixel = 0;
    bool block = false;             ///< four-by-four blocks
    bool depth = false;             ///< bound as a depth-stencil target
};

/// The table entry of a code; the "none" entry (all zero) for codes past 124.
const SPixelFormatInfo& PixelFormatInfo(uint32_t code);

/// The six formats a format-description hook fills (all GPU format values).
struct SFormatDesc {
    uint32_t resourceFormat = 0;
    uint32_t viewFormat = 0;
    uint32_t srgbViewFormat = 0;
    uint32_t targetFormat = 0;
    uint32_t srgbTargetFormat = 0;
    uint32_t uavFormat = 0;
};

/// The default format-description hook: the table's formats, the unordered-access format
/// equal to the shader view format; answers 0.
uint32_t DescribeFormatFromTable(SFormatDesc* out, const uint32_t* code, void* userData);

/// Bytes of one w x h image of a pixel-format code as texture containers store it (block
/// formats in whole 4 x 4 blocks), and its row pitch when `rowPitch` is given.
uint64_t StoredImageBytes(uint32_t code, uint32_t w, uint32_t h, uint64_t* rowPitch);

/// Stencil-plane view format of a depth code (0 = none).
uint32_t StencilViewFormat(uint32_t code);
/// The pixel-format code of an adopted target's GPU format.
uint32_t PixelFormatOfGpuFormat(uint32_t gpuFormat);

/// Number of buffer element formats (0..38).
inline constexpr uint32_t kBufferFormatCount = 39;
/// GPU format of a buffer element format; 0 for codes past 38.
uint32_t BufferFormatGpuFormat(uint32_t code);
/// Bytes per element of a buffer element format; 0 for codes past 38.
uint32_t BufferFormatBytes(uint32_t code);

/// Usage codes.
enum E_Usage : uint32_t { UsageDefault = 0, UsageImmutable = 1, UsageDynamic = 2, UsageStaging = 3 };
/// Index types: 1 16-bit, 2 32-bit.
enum E_IndexType : uint32_t { IndexType16 = 1, IndexType32 = 2 };
/// GPU format of an index type (0 for other codes) and its bytes per index.
uint32_t IndexTypeGpuFormat(uint32_t type);
uint32_t IndexTypeBytes(uint32_t type);

/// Vertex usages (0..13).
inline constexpr uint32_t kVertexUsageCount = 14;
/// Semantic name of a vertex usage for input layouts (null past 13).
const char* VertexUsageSemantic(uint32_t usage);
/// Semantic name of a vertex usage for stream-output declarations.
const char* VertexUsageStreamOutSemantic(uint32_t usage);
/// The vertex usage of a semantic name (compared without case); -1 for none.
int32_t VertexUsageOfSemantic(const char* name, uint32_t length);

/// GPU blend factor of a colour-factor code (0..10); 0 past the table.
uint32_t ColorBlendFactor(uint32_t code);
/// GPU blend factor of an alpha-factor code (colour factors become their alpha forms).
uint32_t AlphaBlendFactor(uint32_t code);
/// GPU blend operation of a code 0..4.
uint32_t BlendOperation(uint32_t code);
/// GPU stencil operation of a code 0..5.
uint32_t StencilOperation(uint32_t code);
/// GPU comparison of an engine comparison code 0..7 (code + 1).
uint32_t ComparisonFunction(uint32_t code);
/// Anisotropy of a 3-bit code.
uint32_t AnisotropyOfCode(uint32_t code);

} // namespace jxgl
