// State keys and state objects: default keys, key-to-description tables, sampler filters,
// blend word comparison, and the caches (the 101st key empties a cache; a failed creation
// is not cached).

#include "engine/gfx/device/context/graphics_context.h"
#include "engine/gfx/device/context/state_keys.h"
#include "platform/gpu/null_gpu_device.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace state_keys_test {

namespace {

TEST(StateKeys, DefaultsMatchTheDefaultState) {
    const jxgl::SRenderState state;
    EXPECT_EQ(jxgl::MakeRasterizerKey(state, 125, false), jxgl::kDefaultRasterizerKey);
    EXPECT_EQ(jxgl::MakeDepthStencilKey(state), jxgl::kDefaultDepthStencilKey);
    const jxgl::BlendStateKey blend = jxgl::MakeBlendKey(state);
    EXPECT_EQ(blend.writeMasks, 0xFFFFFFFFu);
    EXPECT_EQ(blend.flags, 0x80100u);
}

TEST(StateKeys, DescriptionsFollowTheCodeTables) {
    platform::gpu::RasterizerDesc r = jxgl::DescribeRasterizerKey(4);
    EXPECT_EQ(r.fillMode, 3u);
    EXPECT_EQ(r.cullMode, 3u);  // engine 2 (back faces)
    EXPECT_EQ(r.depthBias, 0);
    EXPECT_TRUE(r.frontCounterClockwise);
    r = jxgl::DescribeRasterizerKey(0xFFFFFFC4ull);
    EXPECT_EQ(r.depthBias, -1);

    jxgl::SRenderState biased;
    biased.depthBiasEnable = 1;
    biased.constantDepthBias = 0.5f;
    biased.slopeScaledDepthBias = 2.0f;
    const uint64_t key = jxgl::MakeRasterizerKey(biased, 20, false);  // 16-bit depth
    EXPECT_EQ(jxgl::DescribeRasterizerKey(key).depthBias, 32767);
    EXPECT_EQ(jxgl::DescribeRasterizerKey(key).slopeScaledDepthBias, 2.0f);
    EXPECT_EQ(jxgl::MakeRasterizerKey(biased, 125, false), jxgl::kDefaultRasterizerKey);  // no depth target

    const platform::gpu::DepthStencilDesc ds = jxgl::DescribeDepthStencilKey(jxgl::kDefaultDepthStencilKey);
    EXPECT_TRUE(ds.depthEnable);
    EXPECT_EQ(ds.depthFunc, platform::gpu::kComparisonLess);
    EXPECT_EQ(ds.frontFace.func, platform::gpu::kComparisonAlways);
    EXPECT_EQ(ds.backFace.passOp, 1u);

    struct SamplerCase {
        uint64_t key;
        uint32_t filter;
        float minLod, maxLod;
        uint32_t address;
    };
    const SamplerCase samplers[] = {
        {0x00301415ull, 0x14, 0.0f, 0.0f, 3},
        {0x00309415ull, 0x15, 0.0f, FLT_MAX, 3},
        {0x00301415ull | 5u << 6, 0x14, 0.0f, 0.0f, 3},     // minimum LOD clamped to the maximum 0
        {0x00302800ull, 0x55, 0.0f, 0.0f, 1},               // anisotropic minification, point magnification
        {0x00301C00ull, 0x00, 0.0f, FLT_MAX, 1},            // magnification code 3: point
    };
    for (const SamplerCase& c : samplers) {
        const platform::gpu::SamplerDesc s = jxgl::DescribeSamplerKey(c.key);
        EXPECT_EQ(s.filter, c.filter) << std::hex << c.key;
        EXPECT_EQ(s.minLod, c.minLod) << std::hex << c.key;
        EXPECT_EQ(s.maxLod, c.maxLod) << std::hex << c.key;
        EXPECT_EQ(s.addressU, c.address) << std::hex << c.key;
        EXPECT_EQ(s.comparisonFunc, platform::gpu::kComparisonLessEqual);
        EXPECT_EQ(s.maxAnisotropy, 1u);
    }

    jxgl::BlendStateKey blend;
    blend.words[2] = 0x554400;
    const platform::gpu::BlendDesc shared = jxgl::DescribeBlendKey(blend);
    EXPECT_EQ(shared.targets[3].srcBlend, shared.targets[0].srcBlend);  // bit 30 clear: words ignored
    blend.flags |= 1u << 30;
    EXPECT_EQ(jxgl::DescribeBlendKey(blend).targets[3].srcBlend, 5u);  // source alpha
}

struct CacheFixture : testing::Test {
    void SetUp() override { device = platform::gpu::NullGpuDevice::Create(); }
    void TearDown() override {
        cache.ReleaseAll();
        EXPECT_EQ(device->LiveObjects(), 0);
        device->Release();
    }
    jxgl::StateObjectCache::Creator Creator() {
        return [this](uint64_t key, const uint32_t*) -> platform::gpu::GpuStateObject* {
            ++created;
            platform::gpu::GpuStateObject* out = nullptr;
            device->CreateRasterizerState(jxgl::DescribeRasterizerKey(key), &out);
            return out;
        };
    }
    platform::gpu::NullGpuDevice* device = nullptr;
    jxgl::StateObjectCache cache;
    int created = 0;
};

TEST_F(CacheFixture, TheKeyPastCapacityEmptiesTheCacheFirst) {
    ASSERT_TRUE(cache.Init(100, false));
    for (uint64_t k = 0; k < 100; ++k) ASSERT_NE(cache.Find(4 + (k << 6), nullptr, Creator()), nullptr);
    EXPECT_EQ(cache.Count(), 100u);
    EXPECT_EQ(device->LiveObjects(), 100);
    EXPECT_NE(cache.Find(4, nullptr, Creator()), nullptr);  // a hit creates nothing
    EXPECT_EQ(created, 100);
    ASSERT_NE(cache.Find(4 + (100ull << 6), nullptr, Creator()), nullptr);
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(device->LiveObjects(), 1);
    cache.Find(4, nullptr, Creator());  // an old key is made again
    EXPECT_EQ(created, 102);
}

TEST_F(CacheFixture, AFailedCreationIsNotCached) {
    ASSERT_TRUE(cache.Init(10, false));
    device->FailCreationAt(1);
    EXPECT_EQ(cache.Find(4, nullptr, Creator()), nullptr);
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_NE(cache.Find(4, nullptr, Creator()), nullptr);
}

TEST_F(CacheFixture, BlendWordsCountOnlyForIndependentKeys) {
    ASSERT_TRUE(cache.Init(10, true));
    uint32_t a[7] = {0x1100, 0x1100, 0x1100, 0x1100, 0x1100, 0x1100, 0x1100};
    uint32_t b[7] = {0x1100, 0x1100, 0x554400, 0x1100, 0x1100, 0x1100, 0x1100};
    const uint64_t shared = 0x80100ull << 32 | 0xFFFFFFFFull;
    const uint64_t independent = (0x80100ull | 1u << 30) << 32 | 0xFFFFFFFFull;
    cache.Find(shared, a, Creator());
    cache.Find(shared, b, Creator());
    EXPECT_EQ(created, 1);
    cache.Find(independent, a, Creator());
    cache.Find(independent, b, Creator());
    EXPECT_EQ(created, 3);
    a[0] = 7;  // the cache keeps its own copy of the words
    cache.Find(independent, b, Creator());
    EXPECT_EQ(created, 3);
}

} // namespace

}  // namespace state_keys_test
