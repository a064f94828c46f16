#pragma once
// The packed state keys of a context (rasterizer, blend, depth-stencil, sampler), the GPU
// descriptions each key stands for, and the caches that map a key to its created state
// object.
//
//   const uint64_t key = jxgl::MakeRasterizerKey(state, depthFormat, msaaTarget);
//   platform::gpu::RasterizerDesc desc = jxgl::DescribeRasterizerKey(key);

#include "engine/core/base/ordered_map.h"
#include "platform/gpu/gpu_types.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace platform::gpu {
class GpuStateObject;
}

namespace jxgl {

struct SRenderState;

/// Default keys.
inline constexpr uint64_t kDefaultRasterizerKey = 4;
inline constexpr uint64_t kDefaultDepthStencilKey = 0x0E000E00003FFFC7ull;
inline constexpr uint64_t kNoSampler = ~uint64_t{0};

/// The blend key: 64-bit primary key plus the seven words of targets 1..7.
struct BlendStateKey {
    uint32_t writeMasks = 0xFFFFFFFFu;
    uint32_t flags = 0x80100u;
    uint32_t words[7] = {0x1100, 0x1100, 0x1100, 0x1100, 0x1100, 0x1100, 0x1100};
    uint64_t Primary() const { return static_cast<uint64_t>(writeMasks) | static_cast<uint64_t>(flags) << 32; }
    bool Independent() const { return (flags & (1u << 30)) != 0; }
};

/// Rasterizer key of a state; `depthFormat` is the pixel format of the current set's depth
/// target (125 when none) and `multisampleTarget` whether its reference target is multisampled.
uint64_t MakeRasterizerKey(const SRenderState& state, uint32_t depthFormat, bool multisampleTarget);
/// Depth-stencil key of a state.
uint64_t MakeDepthStencilKey(const SRenderState& state);
/// Blend key of a state.
BlendStateKey MakeBlendKey(const SRenderState& state);

/// The filter and maximum level of detail of sampler codes (magnification, minification,
/// mip filter); mip 0 sets the maximum to 0.
uint32_t EncodeSamplerFilter(uint32_t mag, uint32_t min, uint32_t mip, float* maxLod, bool comparison);

platform::gpu::RasterizerDesc DescribeRasterizerKey(uint64_t key);
platform::gpu::BlendDesc DescribeBlendKey(const BlendStateKey& key);
platform::gpu::DepthStencilDesc DescribeDepthStencilKey(uint64_t key);
platform::gpu::SamplerDesc DescribeSamplerKey(uint64_t key);

/// A cache from key to created state object, of bounded capacity. The cache owns one
/// reference on each object; when full, a miss releases everything before creating.
class StateObjectCache {
public:
    /// Creates the object of a key (null on failure, reported by the creator).
    using Creator = std::function<platform::gpu::GpuStateObject*(uint64_t key, const uint32_t* words)>;

    StateObjectCache() : m_map(BlendLess{this}) {}
    ~StateObjectCache() { ReleaseAll(); }
    StateObjectCache(const StateObjectCache&) = delete;
    StateObjectCache& operator=(const StateObjectCache&) = delete;

    /// Sizes the cache; `blend` keys also compare their seven target words.
    bool Init(uint32_t capacity, bool blend);
    /// The cached object of a key, or a new one from `create` (null: nothing cached).
    platform::gpu::GpuStateObject* Find(uint64_t key, const uint32_t* words, const Creator& create);
    /// Releases every object and empties the cache.
    void ReleaseAll();
    uint32_t Count() const { return m_map.Size(); }

private:
    struct Entry {
        uint64_t key = 0;
        uint64_t value = 0;  ///< the object
        const uint32_t* words = nullptr;
    };
    struct BlendLess {
        const StateObjectCache* cache;
        bool operator()(const Entry& a, const Entry& b) const;
    };
    COrderedMap<Entry, BlendLess> m_map;
    uint32_t m_capacity = 0;
    bool m_blend = false;
    std::vector<uint32_t> m_words;  ///< capacity blocks of seven words (blend caches)
    uint32_t m_wordBlocksUsed = 0;
};

} // namespace jxgl
