// GPU resource objects: the code tables, approximate sizes, and every class's release
// returning the memory counters to where they were.

#include "engine/gfx/resource/base/format_tables.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "platform/gpu/gpu_types.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gpu_resource_test {

namespace {

using jxgl::CGpuResource;
using jxgl::E_MemoryCounter;

TEST(FormatTables, PixelFormatRows) {
    using namespace platform::gpu;
    struct Case {
        uint32_t code, resource, view, srgbView, target, bpp;
        bool block, depth;
    };
    const Case cases[] = {
        {0, kFormatR8G8B8A8Typeless, kFormatR8G8B8A8Unorm, kFormatR8G8B8A8UnormSrgb, kFormatR8G8B8A8Unorm, 32, false, false},
        {10, kFormatB8G8R8A8Typeless, kFormatB8G8R8A8Unorm, kFormatB8G8R8A8UnormSrgb, kFormatB8G8R8A8Unorm, 32, false, false},
        {19, kFormatR24G8Typeless, kFormatR24UnormX8Typeless, 0, kFormatD24UnormS8Uint, 32, false, true},
        {96, kFormatBC1Typeless, kFormatBC1Unorm, kFormatBC1UnormSrgb, kFormatBC1Unorm, 4, true, false},
        {14, 0, 0, 0, 0, 0, false, false},
        {36, kFormatR16G16Typeless, kFormatR16G16Unorm, 0, kFormatR16G16Unorm, 0, false, false},
        {31, 0, 0, 0, 0, 32, false, true},
        {88, 0, 0, 0, 0, 0, true, false},
        {108, kFormatR32G8X24Typeless, kFormatR32FloatX8X24Typeless, 0, kFormatD32FloatS8X24Uint, 64, false, true},
        {124, 0, 0, 0, 0, 0, true, false},
        {125, 0, 0, 0, 0, 0, false, false},
        {4000, 0, 0, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        const jxgl::SPixelFormatInfo& info = jxgl::PixelFormatInfo(c.code);
        EXPECT_EQ(info.resourceFormat, c.resource) << c.code;
        EXPECT_EQ(info.viewFormat, c.view) << c.code;
        EXPECT_EQ(info.srgbViewFormat, c.srgbView) << c.code;
        EXPECT_EQ(info.targetFormat, c.target) << c.code;
        EXPECT_EQ(info.bitsPerPixel, c.bpp) << c.code;
        EXPECT_EQ(info.block, c.block) << c.code;
        EXPECT_EQ(info.depth, c.depth) << c.code;
    }
    EXPECT_EQ(jxgl::StencilViewFormat(5), 47u);
    EXPECT_EQ(jxgl::StencilViewFormat(109), 22u);
    EXPECT_EQ(jxgl::PixelFormatOfGpuFormat(kFormatB8G8R8A8UnormSrgb), 1u);
    EXPECT_EQ(jxgl::PixelFormatOfGpuFormat(kFormatD16Unorm), 20u);
}

TEST(FormatTables, BufferIndexUsageAndStateCodes) {
    EXPECT_EQ(jxgl::BufferFormatGpuFormat(0), platform::gpu::kFormatR32G32B32A32Float);
    EXPECT_EQ(jxgl::BufferFormatBytes(3), 12u);
    EXPECT_EQ(jxgl::BufferFormatGpuFormat(38), platform::gpu::kFormatR8Sint);
    EXPECT_EQ(jxgl::BufferFormatBytes(39), 0u);
    EXPECT_EQ(jxgl::IndexTypeGpuFormat(1), platform::gpu::kFormatR16Uint);
    EXPECT_EQ(jxgl::IndexTypeBytes(2), 4u);
    EXPECT_EQ(jxgl::IndexTypeGpuFormat(3), 0u);
    EXPECT_STREQ(jxgl::VertexUsageSemantic(10), "COLOR");
    EXPECT_STREQ(jxgl::VertexUsageStreamOutSemantic(0), "SV_Position");
    EXPECT_EQ(jxgl::VertexUsageOfSemantic("texcoord", 8), 5);
    EXPECT_EQ(jxgl::VertexUsageOfSemantic("TEXCOORDS", 9), -1);
    const uint32_t colour[11] = {1, 2, 3, 4, 5, 6, 9, 10, 7, 8, 11};
    const uint32_t alpha[11] = {1, 2, 5, 6, 5, 6, 7, 8, 7, 8, 11};
    for (uint32_t i = 0; i < 11; ++i) {
        EXPECT_EQ(jxgl::ColorBlendFactor(i), colour[i]);
        EXPECT_EQ(jxgl::AlphaBlendFactor(i), alpha[i]);
    }
    EXPECT_EQ(jxgl::ComparisonFunction(3), 4u);
    EXPECT_EQ(jxgl::AnisotropyOfCode(7), 16u);
}

TEST(GpuResource, ApproximateSizes) {
    auto* bc1 = CGpuResource::Make<jxgl::CTexture>(nullptr, 0);
    bc1->slot.width = bc1->slot.height = 4;
    bc1->slot.formatWord = jxgl::STextureSlot::MakeFormatWord(6, jxgl::Texture2D, 1, false);
    EXPECT_EQ(bc1->ApproximateSize(), 8u);
    auto* rgba = CGpuResource::Make<jxgl::CTexture>(nullptr, 0);
    rgba->slot.width = rgba->slot.height = 256;
    rgba->slot.formatWord = jxgl::STextureSlot::MakeFormatWord(0, jxgl::Texture2D, 9, false);
    uint64_t expected = 0;
    for (uint64_t w = 256; w >= 1; w /= 2) expected += 4 * w * w;
    EXPECT_EQ(rgba->ApproximateSize(), expected);
    auto* none = CGpuResource::Make<jxgl::CTexture>(nullptr, 0);
    none->slot.width = none->slot.height = 64;
    none->slot.formatWord = jxgl::STextureSlot::MakeFormatWord(36, jxgl::Texture2D, 1, false);
    EXPECT_EQ(none->ApproximateSize(), 0u);
    for (jxgl::CTexture* t : {bc1, rgba, none}) t->DestroyThroughDevice();
}

class CounterTest : public testing::Test {
protected:
    void SetUp() override {
        services = jxgl::GetResourceServices();
        for (uint32_t i = 0; i < jxgl::kMemoryCounterCount; ++i) before[i] = services->Get(static_cast<E_MemoryCounter>(i));
    }
    void ExpectUnchanged() {
        for (uint32_t i = 0; i < jxgl::kMemoryCounterCount; ++i) {
            EXPECT_EQ(services->Get(static_cast<E_MemoryCounter>(i)), before[i]) << "counter " << i;
        }
    }
    jxgl::SResourceServices* services = nullptr;
    int64_t before[jxgl::kMemoryCounterCount] = {};
};

TEST_F(CounterTest, EveryClassLowersWhatItsCreatorAdded) {
    // A 2D texture, static and dynamic; an alias changes nothing.
    for (uint8_t dynamic : {0, 1}) {
        auto* t = CGpuResource::Make<jxgl::CTexture>(nullptr, 0);
        t->slot.width = t->slot.height = 16;
        t->slot.formatWord = jxgl::STextureSlot::MakeFormatWord(0, jxgl::Texture2D, 1, false);
        t->creatorByte = dynamic;
        services->Add(dynamic ? E_MemoryCounter::D_Texture : E_MemoryCounter::S_Texture, 1024);
        EXPECT_EQ(t->PeekRefCount(), 1);
        t->Release();
    }
    auto* alias = CGpuResource::Make<jxgl::CTexture>(nullptr, 0);
    alias->slot.width = alias->slot.height = 16;
    alias->slot.formatWord = jxgl::STextureSlot::MakeFormatWord(0, jxgl::Texture2D, 1, false);
    alias->isAlias = 1;
    alias->Release();

    auto* cube = CGpuResource::Make<jxgl::CCubeTexture>(nullptr, 0);
    cube->slot.width = cube->slot.height = 8;
    cube->slot.formatWord = jxgl::STextureSlot::MakeFormatWord(0, jxgl::TextureCube, 1, false);
    services->Add(E_MemoryCounter::S_Texture, 8 * 8 * 6 * 4);
    cube->Release();

    auto* volume = CGpuResource::Make<jxgl::CVolumeTexture>(nullptr, 0);
    volume->slot.width = volume->slot.height = 4;
    volume->slot.depth = 4;
    volume->slot.formatWord = jxgl::STextureSlot::MakeFormatWord(0, jxgl::TextureVolume, 2, false);
    services->Add(E_MemoryCounter::S_Texture, 4 * 4 * 4 * 4 + 2 * 2 * 2 * 4);
    volume->Release();

    auto* vb = CGpuResource::Make<jxgl::CVertexBuffer>(nullptr, 0);
    vb->byteSize = 96;
    vb->dynamic = 1;
    services->Add(E_MemoryCounter::D_Buffer, 96);
    vb->Release();

    auto* ib = CGpuResource::Make<jxgl::CIndexBuffer>(nullptr, 0);
    ib->indexFormat = platform::gpu::kFormatR16Uint;
    ib->indexCount = 30;
    services->Add(E_MemoryCounter::S_Buffer, 60);
    ib->Release();

    // A GPU buffer releases its vertex view, which is uncounted.
    auto* gb = CGpuResource::Make<jxgl::CGpuBuffer>(nullptr, 0);
    gb->byteSize = 256;
    gb->usage = jxgl::UsageImmutable;
    gb->vertexView = CGpuResource::Make<jxgl::CVertexBuffer>(nullptr, 0);
    gb->vertexView->byteSize = 256;
    gb->vertexView->uncounted = 1;
    services->Add(E_MemoryCounter::S_Buffer, 256);
    gb->Release();

    auto* cb = CGpuResource::Make<jxgl::CConstantBuffer>(nullptr, 20);
    cb->byteSize = 20;
    cb->shadow = static_cast<uint8_t*>(cb->Extra());
    std::memset(cb->shadow, 1, 20);  // the shadow lives in the object's own block
    services->Add(E_MemoryCounter::D_Buffer, 20);
    cb->Release();

    auto* storage = CGpuResource::Make<jxgl::CTextureSetStorage>(nullptr, sizeof(jxgl::STextureSlot) * 2);
    storage->count = 2;
    storage->slots = static_cast<jxgl::STextureSlot*>(storage->Extra());
    for (int i = 0; i < 2; ++i) new (&storage->slots[i]) jxgl::STextureSlot();
    auto* table = CGpuResource::Make<jxgl::CBindingTable>(nullptr, 0);
    table->storage = storage;
    table->countedBytes = 4096;
    services->Add(E_MemoryCounter::S_Texture, 4096);
    table->Release();

    ExpectUnchanged();
}

TEST_F(CounterTest, EmbeddedTargetsLiveUntilTheirTextureAndStandaloneTargetsCountTheirSize) {
    auto* target = CGpuResource::Make<jxgl::CRenderTarget>(nullptr, 0);
    target->format = 0;
    target->width = 1920;
    target->height = 1080;
    EXPECT_EQ(target->CountedBytes(), 1920u * 1080u * 4u);
    services->Add(E_MemoryCounter::D_Texture, static_cast<int64_t>(target->CountedBytes()));
    target->Release();
    ExpectUnchanged();

    // A render texture with one embedded target per mip.
    auto* texture = CGpuResource::Make<jxgl::CTexture>(nullptr, sizeof(jxgl::CRenderTarget) * 2);
    texture->slot.width = texture->slot.height = 32;
    texture->slot.formatWord = jxgl::STextureSlot::MakeFormatWord(0, jxgl::Texture2D, 2, false);
    texture->targets = static_cast<jxgl::CRenderTarget*>(texture->Extra());
    for (int i = 0; i < 2; ++i) {
        new (&texture->targets[i]) jxgl::CRenderTarget();
        texture->targets[i].embedded = 1;
        texture->targets[i].IncrementRefCount();
    }
    EXPECT_EQ(texture->targets[0].Release(), 0);
    EXPECT_EQ(texture->targets[0].PeekRefCount(), 1);  // bottoms out; still allocated
    services->Add(E_MemoryCounter::D_Texture, static_cast<int64_t>(texture->ApproximateSize()));
    texture->Release();  // destroys both targets in place (ASan checks the memory)
    ExpectUnchanged();
}

} // namespace

}  // namespace gpu_resource_test
