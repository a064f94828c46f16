// The engine's code tables (see format_tables.h). The pixel-format table is built once
// from rows of codes that behave alike.

#include "engine/gfx/resource/base/format_tables.h"

#include "platform/gpu/gpu_types.h"

#include <array>
#include <cstring>
#include <initializer_list>

namespace jxgl {

namespace format_tables_detail {

using namespace platform::gpu;

struct Row {
    std::initializer_list<uint32_t> codes;
    SPixelFormatInfo info;
};

std::array<SPixelFormatInfo, kPixelFormatCount + 1> BuildTable() {
    // Codes that share a row behave alike; codes in no row have no formats and 0 bits.
    const Row rows[] = {
        {{0, 9}, {kFormatR8G8B8A8Typeless, kFormatR8G8B8A8Unorm, kFormatR8G8B8A8UnormSrgb, kFormatR8G8B8A8Unorm, kFormatR8G8B8A8UnormSrgb, 32, false, false}},
        {{1, 10}, {kFormatB8G8R8A8Typeless, kFormatB8G8R8A8Unorm, kFormatB8G8R8A8UnormSrgb, kFormatB8G8R8A8Unorm, kFormatB8G8R8A8UnormSrgb, 32, false, false}},
        {{2, 11}, {kFormatR32Typeless, kFormatR32Float, 0, kFormatR32Float, 0, 32, false, false}},
        {{3, 12}, {kFormatR16G16B16A16Typeless, kFormatR16G16B16A16Float, 0, kFormatR16G16B16A16Float, 0, 64, false, false}},
        {{4, 13}, {kFormatR32G32B32A32Typeless, kFormatR32G32B32A32Float, 0, kFormatR32G32B32A32Float, 0, 128, false, false}},
        {{5, 19}, {kFormatR24G8Typeless, kFormatR24UnormX8Typeless, 0, kFormatD24UnormS8Uint, 0, 32, false, true}},
        {{6, 16, 89, 96}, {kFormatBC1Typeless, kFormatBC1Unorm, kFormatBC1UnormSrgb, kFormatBC1Unorm, kFormatBC1UnormSrgb, 4, true, false}},
        {{7, 17, 90, 97}, {kFormatBC2Typeless, kFormatBC2Unorm, kFormatBC2UnormSrgb, kFormatBC2Unorm, kFormatBC2UnormSrgb, 8, true, false}},
        {{8, 18, 91, 98}, {kFormatBC3Typeless, kFormatBC3Unorm, kFormatBC3UnormSrgb, kFormatBC3Unorm, kFormatBC3UnormSrgb, 8, true, false}},
        {{15, 24}, {kFormatA8Unorm, kFormatA8Unorm, 0, kFormatA8Unorm, 0, 8, false, false}},
        {{20, 21}, {kFormatR16Typeless, kFormatR16Unorm, 0, kFormatD16Unorm, 0, 16, false, true}},
        {{22, 23}, {kFormatR16Typeless, kFormatR16Unorm, 0, kFormatR16Unorm, 0, 16, false, false}},
        {{25, 28}, {kFormatB5G6R5Unorm, kFormatB5G6R5Unorm, 0, kFormatB5G6R5Unorm, 0, 16, false, false}},
        {{26, 29}, {kFormatB5G5R5A1Unorm, kFormatB5G5R5A1Unorm, 0, kFormatB5G5R5A1Unorm, 0, 16, false, false}},
        {{27, 30}, {0, 0, 0, 0, 0, 16, false, false}},
        {{31, 32}, {0, 0, 0, 0, 0, 32, false, true}},
        {{33, 34}, {kFormatB8G8R8X8Typeless, kFormatB8G8R8X8Unorm, kFormatB8G8R8X8UnormSrgb, kFormatB8G8R8X8Unorm, kFormatB8G8R8X8UnormSrgb, 32, false, false}},
        {{35}, {kFormatR16G16Typeless, kFormatR16G16Unorm, 0, kFormatR16G16Unorm, 0, 32, false, false}},
        {{36}, {kFormatR16G16Typeless, kFormatR16G16Unorm, 0, kFormatR16G16Unorm, 0, 0, false, false}},
        {{42, 114}, {kFormatR8Unorm, kFormatR8Unorm, 0, kFormatR8Unorm, 0, 8, false, false}},
        {{47, 48, 74, 75, 109, 110, 121}, {0, 0, 0, 0, 0, 0, false, true}},
        {{64, 66}, {kFormatR10G10B10A2Unorm, kFormatR10G10B10A2Unorm, 0, kFormatR10G10B10A2Unorm, 0, 32, false, false}},
        {{65, 67}, {kFormatR16G16B16A16Typeless, kFormatR16G16B16A16Unorm, 0, kFormatR16G16B16A16Unorm, 0, 64, false, false}},
        {{70, 115}, {kFormatR8G8Unorm, kFormatR8G8Unorm, 0, kFormatR8G8Unorm, 0, 16, false, false}},
        {{71, 72, 80, 81, 82, 83, 84, 85, 86, 87, 88, 112, 113, 122, 123, 124}, {0, 0, 0, 0, 0, 0, true, false}},
        {{76, 77}, {kFormatR32G32Typeless, kFormatR32G32Float, 0, kFormatR32G32Float, 0, 64, false, false}},
        {{78, 79}, {kFormatR32Typeless, kFormatR32Float, 0, kFormatD32Float, 0, 32, false, true}},
        {{92, 99}, {kFormatBC4Typeless, kFormatBC4Unorm, 0, kFormatBC4Unorm, 0, 4, true, false}},
        {{93, 100}, {kFormatBC5Typeless, kFormatBC5Unorm, 0, kFormatBC5Unorm, 0, 8, true, false}},
        {{94, 101}, {kFormatBC6HTypeless, kFormatBC6HUf16, 0, kFormatBC6HUf16, 0, 8, true, false}},
        {{95, 102}, {kFormatBC7Typeless, kFormatBC7Unorm, kFormatBC7UnormSrgb, kFormatBC7Unorm, kFormatBC7UnormSrgb, 8, true, false}},
        {{103, 116}, {kFormatR8G8B8A8Typeless, kFormatR8G8B8A8Uint, 0, kFormatR8G8B8A8Uint, 0, 32, false, false}},
        {{104, 117}, {kFormatR8G8Typeless, kFormatR8G8Uint, 0, kFormatR8G8Uint, 0, 16, false, false}},
        {{105, 118}, {kFormatR16G16Typeless, kFormatR16G16Float, 0, kFormatR16G16Float, 0, 32, false, false}},
        {{106, 119}, {kFormatR16Typeless, kFormatR16Float, 0, kFormatR16Float, 0, 16, false, false}},
        {{107, 120}, {kFormatR11G11B10Float, kFormatR11G11B10Float, 0, kFormatR11G11B10Float, 0, 32, false, false}},
        {{108}, {kFormatR32G8X24Typeless, kFormatR32FloatX8X24Typeless, 0, kFormatD32FloatS8X24Uint, 0, 64, false, true}},
    };
    std::array<SPixelFormatInfo, kPixelFormatCount + 1> table{};
    for (const Row& row : rows) {
        for (uint32_t code : row.codes) table[code] = row.info;
    }
    return table;
}

const std::array<SPixelFormatInfo, kPixelFormatCount + 1>& Table() {
    static const auto table = BuildTable();
    return table;
}

struct BufferFormat {
    uint32_t format;
    uint32_t bytes;
};

constexpr BufferFormat kBufferFormats[kBufferFormatCount] = {
    {kFormatR32G32B32A32Float, 16}, {kFormatR32G32B32A32Uint, 16}, {kFormatR32G32B32A32Sint, 16},
    {kFormatR32G32B32Float, 12}, {7, 12}, {8, 12},
    {kFormatR16G16B16A16Float, 8}, {kFormatR16G16B16A16Unorm, 8}, {kFormatR16G16B16A16Uint, 8},
    {kFormatR16G16B16A16Snorm, 8}, {kFormatR16G16B16A16Sint, 8},
    {kFormatR32G32Float, 8}, {kFormatR32G32Uint, 8}, {18, 8},
    {kFormatR8G8B8A8Unorm, 4}, {kFormatR8G8B8A8Uint, 4}, {kFormatR8G8B8A8Snorm, 4}, {kFormatR8G8B8A8Sint, 4},
    {kFormatR16G16Float, 4}, {kFormatR16G16Unorm, 4}, {kFormatR16G16Uint, 4}, {kFormatR16G16Snorm, 4},
    {kFormatR16G16Sint, 4},
    {kFormatR32Float, 4}, {kFormatR32Uint, 4}, {kFormatR32Sint, 4},
    {kFormatR8G8Unorm, 2}, {kFormatR8G8Uint, 2}, {kFormatR8G8Snorm, 2}, {52, 2},
    {kFormatR16Float, 2}, {kFormatR16Unorm, 2}, {kFormatR16Uint, 2}, {kFormatR16Snorm, 2}, {kFormatR16Sint, 2},
    {kFormatR8Unorm, 1}, {kFormatR8Uint, 1}, {kFormatR8Snorm, 1}, {kFormatR8Sint, 1},
};

constexpr const char* kSemantics[kVertexUsageCount] = {
    "POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE", "TEXCOORD", "TANGENT",
    "BINORMAL", "TESSFACTOR", "POSITIONT", "COLOR", "FOG", "DEPTH", "SAMPLE",
};

} // namespace format_tables_detail

const SPixelFormatInfo& PixelFormatInfo(uint32_t code) {
    const auto& table = format_tables_detail::Table();
    return table[code < kPixelFormatCount ? code : kPixelFormatCount];
}

uint32_t DescribeFormatFromTable(SFormatDesc* out, const uint32_t* code, void*) {
    const SPixelFormatInfo& info = PixelFormatInfo(*code);
    *out = SFormatDesc{info.resourceFormat, info.viewFormat, info.srgbViewFormat,
                       info.targetFormat, info.srgbTargetFormat, info.viewFormat};
    return 0;
}

uint32_t StencilViewFormat(uint32_t code) {
    if (code == 5 || code == 19) return 47;    // X24_TYPELESS_G8_UINT
    if (code == 108 || code == 109) return 22;  // X32_TYPELESS_G8X24_UINT
    return 0;
}

uint32_t PixelFormatOfGpuFormat(uint32_t gpuFormat) {
    using namespace platform::gpu;
    switch (gpuFormat) {
    case kFormatR8G8B8A8Unorm:
    case kFormatR8G8B8A8UnormSrgb: return 0;
    case kFormatB8G8R8A8Unorm:
    case kFormatB8G8R8A8UnormSrgb: return 1;
    case kFormatD32FloatS8X24Uint: return 108;
    case kFormatD32Float: return 78;
    case kFormatD24UnormS8Uint: return 5;
    case kFormatD16Unorm: return 20;
    default: return IsDepthFormat(gpuFormat) ? 78 : kPixelFormatNone;
    }
}

uint32_t BufferFormatGpuFormat(uint32_t code) {
    return code < kBufferFormatCount ? format_tables_detail::kBufferFormats[code].format : 0;
}

uint32_t BufferFormatBytes(uint32_t code) {
    return code < kBufferFormatCount ? format_tables_detail::kBufferFormats[code].bytes : 0;
}

uint32_t IndexTypeGpuFormat(uint32_t type) {
    if (type == IndexType16) return platform::gpu::kFormatR16Uint;
    if (type == IndexType32) return platform::gpu::kFormatR32Uint;
    return 0;
}

uint32_t IndexTypeBytes(uint32_t type) { return type == IndexType16 ? 2 : type == IndexType32 ? 4 : 0; }

const char* VertexUsageSemantic(uint32_t usage) {
    return usage < kVertexUsageCount ? format_tables_detail::kSemantics[usage] : nullptr;
}

const char* VertexUsageStreamOutSemantic(uint32_t usage) {
    if (usage == 0) return "SV_Position";
    if (usage == 12) return "SV_Depth";
    return VertexUsageSemantic(usage);
}

int32_t VertexUsageOfSemantic(const char* name, uint32_t length) {
    for (uint32_t u = 0; u < kVertexUsageCount; ++u) {
        const char* s = format_tables_detail::kSemantics[u];
        if (std::strlen(s) != length) continue;
        bool same = true;
        for (uint32_t i = 0; i < length && same; ++i) {
            const char a = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 32) : name[i];
            same = a == s[i];
        }
        if (same) return static_cast<int32_t>(u);
    }
    return -1;
}

uint32_t ColorBlendFactor(uint32_t code) {
    static constexpr uint32_t kTable[11] = {1, 2, 3, 4, 5, 6, 9, 10, 7, 8, 11};
    return code < 11 ? kTable[code] : 0;
}

uint32_t AlphaBlendFactor(uint32_t code) {
    static constexpr uint32_t kTable[11] = {1, 2, 5, 6, 5, 6, 7, 8, 7, 8, 11};
    return code < 11 ? kTable[code] : 0;
}

uint32_t BlendOperation(uint32_t code) { return code < 5 ? code + 1 : 1; }
uint32_t StencilOperation(uint32_t code) { return code < 6 ? code + 1 : 1; }
uint32_t ComparisonFunction(uint32_t code) { return (code & 7) + 1; }

uint32_t AnisotropyOfCode(uint32_t code) {
    static constexpr uint32_t kTable[8] = {1, 2, 4, 6, 8, 10, 12, 16};
    return kTable[code & 7];
}

uint64_t StoredImageBytes(uint32_t code, uint32_t w, uint32_t h, uint64_t* rowPitch) {
    const SPixelFormatInfo& info = PixelFormatInfo(code);
    uint64_t row, rows;
    if (info.block) {
        row = static_cast<uint64_t>((w + 3) & ~3u) * info.bitsPerPixel / 2;
        rows = ((h + 3) & ~3u) / 4;
    } else {
        row = static_cast<uint64_t>(w) * info.bitsPerPixel / 8;
        rows = h;
    }
    if (rowPitch != nullptr) *rowPitch = row;
    return row * rows;
}

} // namespace jxgl
