// State keys, their GPU descriptions and the state-object caches.

#include "engine/gfx/device/context/state_keys.h"

#include "engine/gfx/device/context/graphics_context.h"
#include "engine/gfx/resource/base/format_tables.h"
#include "platform/gpu/gpu_device.h"

#include <bit>
#include <cfloat>
#include <cstring>

namespace jxgl {

namespace state_keys_detail {

/// Engine cull code (1 none, 2 back, 3 front) to the GPU's (1 none, 2 front, 3 back).
uint32_t CullMode(uint32_t code) { return code == 2 ? 3u : code == 3 ? 2u : 1u; }
/// Engine address code (0 wrap, 1 clamp, 2 mirror, 3 border) to the GPU's.
uint32_t AddressMode(uint32_t code) {
    static constexpr uint32_t kTable[4] = {1, 3, 2, 4};
    return kTable[code & 3];
}

int32_t ScaledDepthBias(float constant, uint32_t depthFormat) {
    double scale = 0.0;
    if (depthFormat == 5 || depthFormat == 19) scale = 16777215.0;
    if (depthFormat == 20 || depthFormat == 21) scale = 65535.0;
    if (depthFormat == 78 || depthFormat == 79 || depthFormat == 108 || depthFormat == 109) scale = 16777216.0;
    const double scaled = static_cast<double>(constant) * scale;
    if (!(scaled > -33554432.0 && scaled < 33554431.0)) return scaled > 0 ? 33554431 : (scaled < 0 ? -33554432 : 0);
    return static_cast<int32_t>(scaled);  // truncation, into the signed 26-bit field
}

} // namespace state_keys_detail

uint64_t MakeRasterizerKey(const SRenderState& s, uint32_t depthFormat, bool multisampleTarget) {
    uint32_t word = (s.fillMode == 2 ? 1u : 0u) | (static_cast<uint32_t>(s.cullMode) & 3u) << 1 |
                    (s.scissorEnable != 0 ? 8u : 0u) | (s.multisampleEnable != 0 && multisampleTarget ? 16u : 0u) |
                    (s.antialiasedLineEnable != 0 ? 32u : 0u);
    float slope = 0.0f;
    if (s.depthBiasEnable != 0 && depthFormat != kPixelFormatNone) {
        const int32_t bias = state_keys_detail::ScaledDepthBias(s.constantDepthBias, depthFormat);
        word |= static_cast<uint32_t>(bias) << 6;
        slope = s.slopeScaledDepthBias;
    }
    return static_cast<uint64_t>(word) | static_cast<uint64_t>(std::bit_cast<uint32_t>(slope)) << 32;
}

uint64_t MakeDepthStencilKey(const SRenderState& s) {
    const uint32_t word = (s.depthEnable != 0 ? 1u : 0u) | (s.depthWriteEnable != 0 ? 2u : 0u) |
                          (static_cast<uint32_t>(s.depthFunc) & 7u) << 2 | (s.stencilEnable != 0 ? 32u : 0u) |
                          (static_cast<uint32_t>(s.stencilReadMask) & 0xFFu) << 6 |
                          (static_cast<uint32_t>(s.stencilWriteMask) & 0xFFu) << 14;
    const uint64_t face = (static_cast<uint64_t>(s.stencilFailOp) & 7u) | (static_cast<uint64_t>(s.stencilDepthFailOp) & 7u) << 3 |
                          (static_cast<uint64_t>(s.stencilPassOp) & 7u) << 6 | (static_cast<uint64_t>(s.stencilFunc) & 7u) << 9;
    return word | face << 32 | face << 48;
}

BlendStateKey MakeBlendKey(const SRenderState& s) {
    BlendStateKey key;
    key.writeMasks = 0;
    for (uint32_t t = 0; t < kMaxColorTargets; ++t) {
        const uint32_t mask = (s.colorWriteRGB[t] & 7u) | (s.colorWriteAlpha[t] != 0 ? 8u : 0u);
        key.writeMasks |= mask << (4 * t);
    }
    const uint32_t w = s.blendWord[0] & 0x7FFFFFFFu;
    uint32_t flags = 0;
    for (uint32_t target = 0; target < kMaxColorTargets; ++target) {
        if (s.blendEnable[target] != 0) flags |= 1u << target;
    }
    flags |= ((w >> 8) & 0xF) << 8 | ((w >> 16) & 0xF) << 12 | (w & 7) << 16 | ((w >> 12) & 0xF) << 19 |
             ((w >> 20) & 0xF) << 23 | ((w >> 4) & 7) << 27;
    bool independent = false;
    for (uint32_t t = 1; t < kMaxColorTargets; ++t) {
        key.words[t - 1] = s.blendWord[t];
        independent = independent || s.blendWord[t] != w;
    }
    if (independent) flags |= 1u << 30;
    if (s.alphaToCoverage != 0) flags |= 1u << 31;
    key.flags = flags;
    return key;
}

uint32_t EncodeSamplerFilter(uint32_t mag, uint32_t min, uint32_t mip, float* maxLod, bool comparison) {
    *maxLod = FLT_MAX;
    uint32_t filter = 0;
    const bool mipValid = mip <= 2;
    if ((min == 2 || mag == 2) && min <= 2 && mag <= 2 && mipValid) {
        filter = 0x55;
        if (mip == 0) *maxLod = 0.0f;
    } else if (min <= 1 && mag <= 1 && mipValid) {
        filter = (min == 1 ? 0x10u : 0u) | (mag == 1 ? 0x04u : 0u) | (mip == 2 ? 0x01u : 0u);
        if (mip == 0) *maxLod = 0.0f;
    }
    return comparison ? filter + 0x80 : filter;
}

platform::gpu::RasterizerDesc DescribeRasterizerKey(uint64_t key) {
    const uint32_t word = static_cast<uint32_t>(key);
    platform::gpu::RasterizerDesc d;
    d.fillMode = (word & 1) != 0 ? 2 : 3;
    d.cullMode = state_keys_detail::CullMode((word >> 1) & 3);
    d.frontCounterClockwise = true;
    d.depthBias = static_cast<int32_t>(word) >> 6;
    d.depthBiasClamp = 0.0f;
    d.slopeScaledDepthBias = std::bit_cast<float>(static_cast<uint32_t>(key >> 32));
    d.depthClipEnable = true;
    d.scissorEnable = (word & 8) != 0;
    d.multisampleEnable = (word & 16) != 0;
    d.antialiasedLineEnable = (word & 32) != 0;
    return d;
}

platform::gpu::BlendDesc DescribeBlendKey(const BlendStateKey& key) {
    platform::gpu::BlendDesc d;
    d.alphaToCoverageEnable = (key.flags >> 31) != 0;
    d.independentBlendEnable = true;
    const uint32_t f = key.flags;
    platform::gpu::TargetBlendDesc zero;
    zero.srcBlend = ColorBlendFactor((f >> 8) & 0xF);
    zero.destBlend = ColorBlendFactor((f >> 12) & 0xF);
    zero.blendOp = BlendOperation((f >> 16) & 7);
    zero.srcBlendAlpha = AlphaBlendFactor((f >> 19) & 0xF);
    zero.destBlendAlpha = AlphaBlendFactor((f >> 23) & 0xF);
    zero.blendOpAlpha = BlendOperation((f >> 27) & 7);
    for (uint32_t t = 0; t < kMaxColorTargets; ++t) {
        platform::gpu::TargetBlendDesc& target = d.targets[t];
        if (t == 0 || !key.Independent()) {
            target = zero;
        } else {
            const uint32_t w = key.words[t - 1];
            target.blendOp = BlendOperation(w & 0xF);
            target.blendOpAlpha = BlendOperation((w >> 4) & 0xF);
            target.srcBlend = ColorBlendFactor((w >> 8) & 0xF);
            target.srcBlendAlpha = AlphaBlendFactor((w >> 12) & 0xF);
            target.destBlend = ColorBlendFactor((w >> 16) & 0xF);
            target.destBlendAlpha = AlphaBlendFactor((w >> 20) & 0xF);
        }
        target.blendEnable = ((f >> t) & 1) != 0;
        target.writeMask = static_cast<uint8_t>((key.writeMasks >> (4 * t)) & 0xF);
    }
    return d;
}

platform::gpu::DepthStencilDesc DescribeDepthStencilKey(uint64_t key) {
    const uint32_t word = static_cast<uint32_t>(key);
    platform::gpu::DepthStencilDesc d;
    d.depthEnable = (word & 1) != 0;
    d.depthWriteMask = (word & 2) != 0 ? 1 : 0;
    d.depthFunc = ComparisonFunction((word >> 2) & 7);
    d.stencilEnable = (word & 32) != 0;
    d.stencilReadMask = static_cast<uint8_t>(word >> 6);
    d.stencilWriteMask = static_cast<uint8_t>(word >> 14);
    auto face = [](uint32_t f) {
        platform::gpu::StencilFaceDesc out;
        out.failOp = StencilOperation(f & 7);
        out.depthFailOp = StencilOperation((f >> 3) & 7);
        out.passOp = StencilOperation((f >> 6) & 7);
        out.func = ComparisonFunction((f >> 9) & 7);
        return out;
    };
    d.frontFace = face(static_cast<uint32_t>(key >> 32) & 0xFFFF);
    d.backFace = face(static_cast<uint32_t>(key >> 48) & 0xFFFF);
    return d;
}

platform::gpu::SamplerDesc DescribeSamplerKey(uint64_t key) {
    const uint32_t w0 = static_cast<uint32_t>(key) & 0xFFFF;
    const uint32_t w1 = static_cast<uint32_t>(key >> 16) & 0xFFFF;
    platform::gpu::SamplerDesc d;
    float maxLod = FLT_MAX;
    d.filter = EncodeSamplerFilter((w0 >> 10) & 3, (w0 >> 12) & 3, (w0 >> 14) & 3, &maxLod, (w1 & 8) != 0);
    d.addressU = state_keys_detail::AddressMode(w0);
    d.addressV = state_keys_detail::AddressMode(w0 >> 2);
    d.addressW = state_keys_detail::AddressMode(w0 >> 4);
    d.mipLodBias = std::bit_cast<float>(static_cast<uint32_t>(key >> 32));
    d.maxAnisotropy = AnisotropyOfCode(w1 & 7);
    d.comparisonFunc = ComparisonFunction((w1 >> 4) & 7);
    for (float& c : d.borderColor) c = 0.0f;
    const float minLod = static_cast<float>((w0 >> 6) & 0xF);
    d.maxLod = maxLod;
    d.minLod = minLod < maxLod ? minLod : maxLod;
    return d;
}

// --- caches ---------------------------------------------------------------------------------

bool StateObjectCache::BlendLess::operator()(const Entry& a, const Entry& b) const {
    if (a.key != b.key) return a.key < b.key;
    // Equal primary keys: the target words count only for independent blending.
    if (!cache->m_blend || ((a.key >> 32) & (1u << 30)) == 0 || a.words == nullptr || b.words == nullptr) return false;
    for (int i = 0; i < 7; ++i) {
        const int32_t x = static_cast<int32_t>(a.words[i]), y = static_cast<int32_t>(b.words[i]);
        if (x != y) return x < y;
    }
    return false;
}

bool StateObjectCache::Init(uint32_t capacity, bool blend) {
    ReleaseAll();
    m_capacity = capacity;
    m_blend = blend;
    m_words.assign(blend ? static_cast<size_t>(capacity) * 7 : 0, 0);
    return capacity == 0 || m_map.Init(capacity);
}

void StateObjectCache::ReleaseAll() {
    Entry entries[64];
    uint32_t count = 0;
    uint32_t start = 0;
    bool more = true;
    while (more) {
        more = m_map.Collect(entries, 64, &count, start);
        for (uint32_t i = 0; i < count; ++i) reinterpret_cast<platform::gpu::GpuStateObject*>(entries[i].value)->Release();
        start += count;
    }
    m_map.Clear();
    m_wordBlocksUsed = 0;
}

platform::gpu::GpuStateObject* StateObjectCache::Find(uint64_t key, const uint32_t* words, const Creator& create) {
    if (m_capacity == 0) return nullptr;
    Entry probe{key, 0, words};
    if (Entry* hit = m_map.Find(probe)) return reinterpret_cast<platform::gpu::GpuStateObject*>(hit->value);
    if (m_map.Size() >= m_capacity || (m_blend && m_wordBlocksUsed >= m_capacity)) ReleaseAll();
    platform::gpu::GpuStateObject* object = create(key, words);
    if (object == nullptr) return nullptr;  // nothing cached: the next use tries again
    if (m_blend && words != nullptr) {
        uint32_t* block = &m_words[static_cast<size_t>(m_wordBlocksUsed++) * 7];
        std::memcpy(block, words, sizeof(uint32_t) * 7);
        probe.words = block;
    }
    probe.value = reinterpret_cast<uint64_t>(object);
    if (!m_map.Insert(probe)) {
        object->Release();
        return nullptr;
    }
    return object;
}

} // namespace jxgl
