#pragma once
// Value types of the GPU device interface: format codes, state codes, resource and view
// descriptions. Every numeric code keeps the value the engine's data and tables store
// (the Windows graphics API's), so engine tables translate into this layer one for one.
//
//   platform::gpu::BufferDesc desc;
//   desc.byteWidth = 256;
//   desc.usage = platform::gpu::Usage::Dynamic;
//   desc.bindFlags = platform::gpu::kBindConstantBuffer;
//   desc.cpuAccessFlags = platform::gpu::kCpuAccessWrite;

#include "platform/base/result.h"

#include <cstdint>

namespace platform::gpu {

using platform::HResult;

/// The call was refused: bad arguments or a state the call does not allow.
constexpr HResult kErrorInvalidCall = static_cast<HResult>(0x887A0001u);
/// The resource is still in use by the GPU (a map with the do-not-wait flag).
constexpr HResult kErrorWasStillDrawing = static_cast<HResult>(0x887A000Au);
/// The device was removed (answered by every call after an injected device loss).
constexpr HResult kErrorDeviceRemoved = static_cast<HResult>(0x887A0005u);
/// The display's mode list cannot be had now (no display, or another program owns it).
constexpr HResult kErrorNotCurrentlyAvailable = static_cast<HResult>(0x887A0022u);
/// A list was longer than the room given; the room is filled.
constexpr HResult kErrorMoreData = static_cast<HResult>(0x887A0003u);

/// Pixel and vertex data formats, by their stored numeric codes.
enum Format : uint32_t {
    kFormatUnknown = 0,
    kFormatR32G32B32A32Typeless = 1,
    kFormatR32G32B32A32Float = 2,
    kFormatR32G32B32A32Uint = 3,
    kFormatR32G32B32A32Sint = 4,
    kFormatR32G32B32Float = 6,
    kFormatR16G16B16A16Typeless = 9,
    kFormatR16G16B16A16Float = 10,
    kFormatR16G16B16A16Unorm = 11,
    kFormatR16G16B16A16Uint = 12,
    kFormatR16G16B16A16Snorm = 13,
    kFormatR16G16B16A16Sint = 14,
    kFormatR32G32Typeless = 15,
    kFormatR32G32Float = 16,
    kFormatR32G32Uint = 17,
    kFormatR32G32Sint = 18,
    kFormatR32G8X24Typeless = 19,
    kFormatD32FloatS8X24Uint = 20,
    kFormatR32FloatX8X24Typeless = 21,
    kFormatR10G10B10A2Typeless = 23,
    kFormatR10G10B10A2Unorm = 24,
    kFormatR10G10B10A2Uint = 25,
    kFormatR11G11B10Float = 26,
    kFormatR8G8B8A8Typeless = 27,
    kFormatR8G8B8A8Unorm = 28,
    kFormatR8G8B8A8UnormSrgb = 29,
    kFormatR8G8B8A8Uint = 30,
    kFormatR8G8B8A8Snorm = 31,
    kFormatR8G8B8A8Sint = 32,
    kFormatR16G16Typeless = 33,
    kFormatR16G16Float = 34,
    kFormatR16G16Unorm = 35,
    kFormatR16G16Uint = 36,
    kFormatR16G16Snorm = 37,
    kFormatR16G16Sint = 38,
    kFormatR32Typeless = 39,
    kFormatD32Float = 40,
    kFormatR32Float = 41,
    kFormatR32Uint = 42,
    kFormatR32Sint = 43,
    kFormatR24G8Typeless = 44,
    kFormatD24UnormS8Uint = 45,
    kFormatR24UnormX8Typeless = 46,
    kFormatR8G8Typeless = 48,
    kFormatR8G8Unorm = 49,
    kFormatR8G8Uint = 50,
    kFormatR8G8Snorm = 51,
    kFormatR16Typeless = 53,
    kFormatR16Float = 54,
    kFormatD16Unorm = 55,
    kFormatR16Unorm = 56,
    kFormatR16Uint = 57,
    kFormatR16Snorm = 58,
    kFormatR16Sint = 59,
    kFormatR8Typeless = 60,
    kFormatR8Unorm = 61,
    kFormatR8Uint = 62,
    kFormatR8Snorm = 63,
    kFormatR8Sint = 64,
    kFormatA8Unorm = 65,
    kFormatBC1Typeless = 70,
    kFormatBC1Unorm = 71,
    kFormatBC1UnormSrgb = 72,
    kFormatBC2Typeless = 73,
    kFormatBC2Unorm = 74,
    kFormatBC2UnormSrgb = 75,
    kFormatBC3Typeless = 76,
    kFormatBC3Unorm = 77,
    kFormatBC3UnormSrgb = 78,
    kFormatBC4Typeless = 79,
    kFormatBC4Unorm = 80,
    kFormatBC4Snorm = 81,
    kFormatBC5Typeless = 82,
    kFormatBC5Unorm = 83,
    kFormatBC5Snorm = 84,
    kFormatB5G6R5Unorm = 85,
    kFormatB5G5R5A1Unorm = 86,
    kFormatB8G8R8A8Unorm = 87,
    kFormatB8G8R8X8Unorm = 88,
    kFormatB8G8R8A8Typeless = 90,
    kFormatB8G8R8A8UnormSrgb = 91,
    kFormatB8G8R8X8Typeless = 92,
    kFormatB8G8R8X8UnormSrgb = 93,
    kFormatBC6HTypeless = 94,
    kFormatBC6HUf16 = 95,
    kFormatBC6HSf16 = 96,
    kFormatBC7Typeless = 97,
    kFormatBC7Unorm = 98,
    kFormatBC7UnormSrgb = 99,
    kFormatB4G4R4A4Unorm = 115,
};

/// Bits per element of a format (per pixel; per 4x4 block for the block-compressed ones);
/// 0 for an unknown code.
uint32_t FormatBitsPerElement(uint32_t format);
/// Whether the format is stored in 4x4 blocks.
bool IsBlockCompressed(uint32_t format);
/// Whether the format is a depth or depth-stencil format.
bool IsDepthFormat(uint32_t format);
/// Bytes of one row of `width` pixels (block rows for the compressed formats).
uint32_t FormatRowPitch(uint32_t format, uint32_t width);
/// Rows of a subresource `height` pixels high (block rows for the compressed formats).
uint32_t FormatRowCount(uint32_t format, uint32_t height);

/// Shader stages in the interface's order (the engine keeps its own order and converts).
enum class ShaderStage : uint8_t { Vertex = 0, Hull = 1, Domain = 2, Geometry = 3, Pixel = 4, Compute = 5 };
inline constexpr int kShaderStageCount = 6;

/// How a resource is used.
enum class Usage : uint32_t { Default = 0, Immutable = 1, Dynamic = 2, Staging = 3 };

/// Bind flags.
enum : uint32_t {
    kBindVertexBuffer = 0x1,
    kBindIndexBuffer = 0x2,
    kBindConstantBuffer = 0x4,
    kBindShaderResource = 0x8,
    kBindStreamOutput = 0x10,
    kBindRenderTarget = 0x20,
    kBindDepthStencil = 0x40,
    kBindUnorderedAccess = 0x80,
};
/// CPU access flags.
enum : uint32_t { kCpuAccessWrite = 0x10000, kCpuAccessRead = 0x20000 };
/// Miscellaneous resource flags.
enum : uint32_t {
    kMiscGenerateMips = 0x1,
    kMiscTextureCube = 0x4,
    kMiscDrawIndirectArgs = 0x10,
    kMiscBufferAllowRawViews = 0x20,
    kMiscBufferStructured = 0x40,
};
/// Format-support bits answered by CheckFormatSupport.
enum : uint32_t {
    kFormatSupportBuffer = 0x1,
    kFormatSupportTexture2D = 0x20,
    kFormatSupportTexture3D = 0x40,
    kFormatSupportTextureCube = 0x80,
    kFormatSupportRenderTarget = 0x4000,
    kFormatSupportDepthStencil = 0x10000,
};

/// Map types.
enum class MapType : uint32_t { Read = 1, Write = 2, ReadWrite = 3, WriteDiscard = 4, WriteNoOverwrite = 5 };
/// Map flag: answer kErrorWasStillDrawing instead of waiting.
inline constexpr uint32_t kMapFlagDoNotWait = 0x100000;

/// Query kinds.
enum class QueryType : uint32_t {
    Event = 0, Occlusion = 1, Timestamp = 2, TimestampDisjoint = 3, PipelineStatistics = 4,
};
/// GetData flag: do not flush the command stream while asking.
inline constexpr uint32_t kGetDataDoNotFlush = 0x1;

/// Primitive topologies (patch lists are 33..64: 32 + control points).
enum : uint32_t {
    kTopologyUndefined = 0,
    kTopologyPointList = 1,
    kTopologyLineList = 2,
    kTopologyLineStrip = 3,
    kTopologyTriangleList = 4,
    kTopologyTriangleStrip = 5,
    kTopologyPatchList1 = 33,
};

/// Comparison functions (1 never .. 8 always).
enum : uint32_t {
    kComparisonNever = 1, kComparisonLess = 2, kComparisonEqual = 3, kComparisonLessEqual = 4,
    kComparisonGreater = 5, kComparisonNotEqual = 6, kComparisonGreaterEqual = 7, kComparisonAlways = 8,
};

/// A buffer.
struct BufferDesc {
    uint32_t byteWidth = 0;
    Usage usage = Usage::Default;
    uint32_t bindFlags = 0;
    uint32_t cpuAccessFlags = 0;
    uint32_t miscFlags = 0;
    uint32_t structureByteStride = 0;
};

/// Dimensions of a texture resource.
enum class TextureDimension : uint32_t { Texture1D = 2, Texture2D = 3, Texture3D = 4 };

/// A texture (1D, 2D, array, cube or volume).
struct TextureDesc {
    TextureDimension dimension = TextureDimension::Texture2D;
    uint32_t width = 0;
    uint32_t height = 1;
    uint32_t depth = 1;       ///< volume depth; 1 for other kinds
    uint32_t mipLevels = 1;   ///< 0 asks for the full chain
    uint32_t arraySize = 1;
    uint32_t format = kFormatUnknown;
    uint32_t sampleCount = 1;
    uint32_t sampleQuality = 0;
    Usage usage = Usage::Default;
    uint32_t bindFlags = 0;
    uint32_t cpuAccessFlags = 0;
    uint32_t miscFlags = 0;
};

/// Initial data of one subresource.
struct SubresourceData {
    const void* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t slicePitch = 0;
};

/// What Map hands back.
struct MappedSubresource {
    void* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t depthPitch = 0;
};

/// Kinds of views.
enum class ViewKind : uint8_t { ShaderResource, RenderTarget, DepthStencil, UnorderedAccess };

/// A view of a resource. Zero counts mean "the whole resource"; an unknown format means the
/// resource's own.
struct ViewDesc {
    uint32_t format = kFormatUnknown;
    uint32_t firstMip = 0;
    uint32_t mipCount = 0;
    uint32_t firstSlice = 0;
    uint32_t sliceCount = 0;
    uint32_t firstElement = 0;  ///< buffers
    uint32_t elementCount = 0;  ///< buffers
    uint32_t flags = 0;         ///< buffers: 1 raw; depth views: 1 read-only depth
};

/// Rasterizer state.
struct RasterizerDesc {
    uint32_t fillMode = 3;  ///< 2 wireframe, 3 solid
    uint32_t cullMode = 3;  ///< 1 none, 2 front, 3 back
    bool frontCounterClockwise = false;
    int32_t depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    bool depthClipEnable = true;
    bool scissorEnable = false;
    bool multisampleEnable = false;
    bool antialiasedLineEnable = false;
};

/// Blend of one render target.
struct TargetBlendDesc {
    bool blendEnable = false;
    uint32_t srcBlend = 2, destBlend = 1, blendOp = 1;
    uint32_t srcBlendAlpha = 2, destBlendAlpha = 1, blendOpAlpha = 1;
    uint8_t writeMask = 0xF;
};

/// Blend state.
struct BlendDesc {
    bool alphaToCoverageEnable = false;
    bool independentBlendEnable = false;
    TargetBlendDesc targets[8];
};

/// Stencil operations of one face.
struct StencilFaceDesc {
    uint32_t failOp = 1, depthFailOp = 1, passOp = 1;  ///< 1 keep .. 8 decrement
    uint32_t func = kComparisonAlways;
};

/// Depth-stencil state.
struct DepthStencilDesc {
    bool depthEnable = true;
    uint32_t depthWriteMask = 1;  ///< 0 zero, 1 all
    uint32_t depthFunc = kComparisonLess;
    bool stencilEnable = false;
    uint8_t stencilReadMask = 0xFF;
    uint8_t stencilWriteMask = 0xFF;
    StencilFaceDesc frontFace;
    StencilFaceDesc backFace;
};

/// Sampler state.
struct SamplerDesc {
    uint32_t filter = 0x15;
    uint32_t addressU = 3, addressV = 3, addressW = 3;  ///< 1 wrap, 2 mirror, 3 clamp, 4 border, 5 mirror once
    float mipLodBias = 0.0f;
    uint32_t maxAnisotropy = 1;
    uint32_t comparisonFunc = kComparisonNever;
    float borderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float minLod = -3.402823466e+38f;
    float maxLod = 3.402823466e+38f;
};

/// One element of an input layout.
struct InputElementDesc {
    const char* semanticName = nullptr;
    uint32_t semanticIndex = 0;
    uint32_t format = kFormatUnknown;
    uint32_t inputSlot = 0;
    uint32_t alignedByteOffset = 0;
    uint32_t perInstance = 0;  ///< 0 per vertex, 1 per instance
    uint32_t instanceDataStepRate = 0;
};

/// One entry of a stream-output declaration.
struct StreamOutEntry {
    uint32_t stream = 0;
    const char* semanticName = nullptr;
    uint32_t semanticIndex = 0;
    uint8_t startComponent = 0;
    uint8_t componentCount = 0;
    uint8_t outputSlot = 0;
};
/// Entries of one stream-output declaration at most (four streams of 128 components).
inline constexpr uint32_t kMaxStreamOutEntries = 512;
/// No stream is rasterized.
inline constexpr uint32_t kNoRasterizedStream = 0xFFFFFFFFu;

/// One viewport.
struct Viewport {
    float x = 0, y = 0, width = 0, height = 0, minDepth = 0, maxDepth = 1;
};

/// One scissor rectangle (left, top, right, bottom).
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

/// A display mode of an output.
struct DisplayModeDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshNumerator = 0;
    uint32_t refreshDenominator = 0;
    uint32_t format = kFormatUnknown;
    uint32_t scanlineOrdering = 0;
    uint32_t scaling = 0;
    friend bool operator==(const DisplayModeDesc&, const DisplayModeDesc&) = default;
};

/// A swap chain.
struct SwapChainDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = kFormatB8G8R8A8Unorm;
    uint32_t bufferCount = 1;
    uint32_t sampleCount = 1;
    uint32_t refreshNumerator = 0;
    uint32_t refreshDenominator = 0;
    uint32_t scanlineOrdering = 0;
    uint32_t scaling = 0;
    uint64_t window = 0;  ///< the window it presents to (an opaque handle of the window layer)
    bool windowed = true;
    uint32_t flags = 0;
};

/// The eleven counters of a pipeline-statistics query.
struct PipelineStatistics {
    uint64_t iaVertices = 0, iaPrimitives = 0, vsInvocations = 0, gsInvocations = 0,
             gsPrimitives = 0, cInvocations = 0, cPrimitives = 0, psInvocations = 0,
             hsInvocations = 0, dsInvocations = 0, csInvocations = 0;
};
static_assert(sizeof(PipelineStatistics) == 88, "eleven 64-bit counters");

/// The answer of a timestamp-disjoint query.
struct TimestampDisjoint {
    uint64_t frequency = 0;
    int32_t disjoint = 0;
};

} // namespace platform::gpu
