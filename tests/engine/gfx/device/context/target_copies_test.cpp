// Clears and target copies: whole-target clears and equal copies go straight to the GPU
// and are checked texel for texel; region clears and stretching or converting copies are
// drawn as quads, checked by their calls and by the cached state being as before.

#include "engine/gfx/device/context/state_keys.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "tests/engine/gfx/device/context_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace target_copies_test {

namespace {

using platform::gpu::NullGpuDevice;

constexpr uint64_t kPointKey = 0x15u | (0x30ull << 16);
constexpr uint64_t kLinearKey = 0x1415u | (0x30ull << 16);

class CopyTest : public test::ContextTest {
protected:
    void SetUp() override {
        test::ContextTest::SetUp();
        MakeContext(64);
    }
    void TearDown() override {
        if (context != nullptr) {
            while (context->StackIndex() >= 0) context->DropRenderTargetSet();
            // The null GPU context holds the bound views, which hold the device.
            context->GpuContext()->SetRenderTargets(0, nullptr, nullptr, 0, 0, nullptr);
        }
        for (jxgl::CTexture* t : textures) t->Release();
        test::ContextTest::TearDown();
    }
    /// Target 0 of a new single-mip render texture.
    jxgl::CRenderTarget* Target(uint32_t w, uint32_t h, uint32_t format) {
        jxgl::CTexture* texture = device->CreateRenderTexture(w, h, 1, format, 0, 0);
        EXPECT_NE(texture, nullptr);
        textures.push_back(texture);
        return &texture->targets[0];
    }
    static std::vector<uint8_t>& Bytes(platform::gpu::GpuObject* resource) {
        return *NullGpuDevice::Bytes(resource, 0);
    }
    /// Fills a resource's subresource 0 with a byte pattern.
    static void Pattern(platform::gpu::GpuObject* resource, uint8_t seed) {
        std::vector<uint8_t>& bytes = Bytes(resource);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    }
    void Push(std::vector<jxgl::CRenderTarget*> colours, jxgl::CRenderTarget* depth) {
        context->PushTargets(colours.data(), depth, static_cast<int32_t>(colours.size()), true, nullptr, nullptr, 0, 0,
                             0.0f, 0);
        Sent();
    }
    void SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
        const int32_t rect[1][4] = {{x, y, w, h}};
        const float depths[1][2] = {{0.0f, 1.0f}};
        ASSERT_TRUE(context->SetViewports(1, rect, depths));
        Sent();
    }
    /// Everything a quad path must put back.
    struct Snapshot {
        jxgl::SRenderState state;
        jxgl::CShaderProgram* vertex;
        jxgl::CShaderProgram* pixel;
        int32_t stackIndex;
        int32_t viewport[4];
        bool screenPass;
        bool operator==(const Snapshot& o) const {
            return state == o.state && vertex == o.vertex && pixel == o.pixel && stackIndex == o.stackIndex &&
                   std::memcmp(viewport, o.viewport, sizeof viewport) == 0 && screenPass == o.screenPass;
        }
    };
    Snapshot Take() const {
        Snapshot s{context->RenderState(), context->Shader(jxgl::EShaderStage::Vertex),
                   context->Shader(jxgl::EShaderStage::Pixel), context->StackIndex(), {}, context->ScreenPassActive()};
        std::memcpy(s.viewport, context->CurrentSet()->viewports[0], sizeof s.viewport);
        return s;
    }
    /// Whether the sampler of `key` was made before this call (the cache count stays).
    bool SamplerAlreadyMade(uint64_t key) {
        const uint32_t before = context->CachedStateCount(0);
        context->FindSamplerState(key);
        return context->CachedStateCount(0) == before;
    }
    std::vector<jxgl::CTexture*> textures;
};

TEST_F(CopyTest, WholeTargetClearsGoDirectAndWriteTheirTexels) {
    jxgl::CRenderTarget* a = Target(8, 4, 0);
    jxgl::CRenderTarget* b = Target(8, 4, 1);
    jxgl::CRenderTarget* depth = Target(8, 4, 5);
    Push({a, b}, depth);
    context->Clear(0x1F, 0x80FF0010u, 0.5f, 7);
    const auto log = Sent();
    EXPECT_EQ(Lines(log, "ClearRenderTargetView").size(), 2u);
    ASSERT_EQ(Lines(log, "ClearDepthStencilView").size(), 1u);
    EXPECT_EQ(Lines(log, "ClearDepthStencilView")[0].substr(0, 26), "ClearDepthStencilView obj ");
    EXPECT_NE(Lines(log, "ClearDepthStencilView")[0].find(" 1 0.5"), std::string::npos);  // depth only
    EXPECT_TRUE(Lines(log, "DrawIndexed").empty());
    const std::vector<uint8_t> rgba = {0x10, 0x00, 0xFF, 0x80}, bgra = {0xFF, 0x00, 0x10, 0x80};
    EXPECT_EQ(std::vector<uint8_t>(Bytes(a->texture).begin(), Bytes(a->texture).begin() + 4), rgba);
    EXPECT_EQ(std::vector<uint8_t>(Bytes(b->texture).end() - 4, Bytes(b->texture).end()), bgra);
    uint32_t word = 0;
    std::memcpy(&word, Bytes(depth->texture).data(), 4);
    EXPECT_EQ(word, 0x00800000u);  // depth 0.5 in 24 bits, stencil untouched
}

TEST_F(CopyTest, RegionClearsDrawAQuadPerTargetAndPutEveryStateBack) {
    jxgl::CRenderTarget* colours[3] = {Target(16, 16, 0), Target(16, 16, 0), Target(16, 16, 0)};
    jxgl::CRenderTarget* depth = Target(16, 16, 5);
    Push({colours[0], colours[1], colours[2]}, depth);
    SetViewport(0, 0, 8, 16);  // the left half
    context->SetBlendEnable(0, true);
    context->SetStencilFunc(3, 9, 15);
    Sent();
    const Snapshot before = Take();
    context->Clear(0x31, 0xFF0000FFu, 1.0f, 4);
    const auto log = Sent();
    EXPECT_TRUE(Lines(log, "ClearRenderTargetView").empty());
    EXPECT_EQ(Lines(log, "DrawIndexed").size(), 3u);
    EXPECT_EQ(Lines(log, "SetRenderTargets 1 ").size(), 2u);  // targets 1 and 2 alone
    EXPECT_FALSE(Lines(log, "SetRenderTargets 3 ").empty());  // then the whole set again
    EXPECT_EQ(Take(), before);
    EXPECT_TRUE(test::LastNullGpu()->Errors().empty());
}

TEST_F(CopyTest, AScissorNarrowerThanTheTargetTakesTheQuadPath) {
    Push({Target(16, 16, 0)}, nullptr);
    context->SetScissorEnable(true);
    const int32_t scissor[1][4] = {{0, 0, 4, 4}};
    ASSERT_TRUE(context->SetScissorRects(1, scissor));
    Sent();
    context->Clear(0x01, 0, 0.0f, 0);
    const auto log = Sent();
    EXPECT_TRUE(Lines(log, "ClearRenderTargetView").empty());
    EXPECT_EQ(Lines(log, "DrawIndexed").size(), 1u);
}

TEST_F(CopyTest, ADepthOnlyRegionClearDrawsWithColourWritesOff) {
    jxgl::CRenderTarget* colour = Target(16, 16, 0);
    Push({colour, Target(16, 16, 0)}, Target(16, 16, 5));
    SetViewport(4, 4, 8, 8);
    const Snapshot before = Take();
    context->Clear(0x10, 0xFFFFFFFFu, 0.25f, 0);
    EXPECT_EQ(Lines(Sent(), "DrawIndexed").size(), 2u);
    EXPECT_EQ(Take(), before);
    // The quads were drawn through a blend state that writes no colour to either target.
    jxgl::SRenderState masked = context->RenderState();
    for (int i = 0; i < 2; ++i) masked.colorWriteRGB[i] = masked.colorWriteAlpha[i] = 0;
    const uint32_t count = context->CachedStateCount(2);
    context->FindBlendState(jxgl::MakeBlendKey(masked));
    EXPECT_EQ(context->CachedStateCount(2), count);
}

TEST_F(CopyTest, AnEqualRegionCopyIsOneBoxedRegionCopy) {
    jxgl::CRenderTarget* source = Target(512, 512, 0);
    jxgl::CRenderTarget* destination = Target(256, 256, 0);
    Pattern(source->texture, 3);
    Push({source}, nullptr);
    const int32_t region[4] = {128, 64, 384, 320};
    context->CopyColorTarget(0, region, destination, nullptr);
    const auto log = Sent();
    EXPECT_EQ(Lines(log, "CopySubresourceRegion").size(), 1u);
    EXPECT_TRUE(Lines(log, "DrawIndexed").empty());
    const std::vector<uint8_t>& from = Bytes(source->texture);
    const std::vector<uint8_t>& to = Bytes(destination->texture);
    for (uint32_t y : {0u, 17u, 255u}) {
        for (uint32_t x : {0u, 100u, 255u}) {
            const size_t s = ((64 + y) * 512 + 128 + x) * 4, d = (y * 256 + x) * 4;
            EXPECT_EQ(std::memcmp(&from[s], &to[d], 4), 0) << x << "," << y;
        }
    }
}

TEST_F(CopyTest, StretchingCopiesSampleLinearAndConvertingCopiesSamplePoint) {
    jxgl::CRenderTarget* source = Target(64, 64, 0);
    Push({source}, nullptr);
    struct Case {
        jxgl::CRenderTarget* destination;
        uint64_t key;
    };
    const Case cases[] = {{Target(32, 16, 0), kLinearKey}, {Target(64, 64, 1), kPointKey}};
    for (const Case& c : cases) {
        const Snapshot before = Take();
        context->CopyColorTarget(0, nullptr, c.destination, nullptr);
        const auto log = Sent();
        EXPECT_EQ(Lines(log, "DrawIndexed").size(), 1u);
        EXPECT_TRUE(Lines(log, "CopySubresourceRegion").empty());
        EXPECT_TRUE(SamplerAlreadyMade(c.key)) << c.key;
        EXPECT_EQ(Take(), before);
    }
    EXPECT_NE(source->shaderView, nullptr);  // made on demand for the quad
    EXPECT_TRUE(test::LastNullGpu()->Errors().empty());
}

TEST_F(CopyTest, EqualDepthCopiesAlsoRefreshTheReadableCopy) {
    jxgl::CRenderTarget* source = Target(8, 8, 5);
    jxgl::CRenderTarget* destination = Target(8, 8, 5);
    ASSERT_NE(destination->readCopy, nullptr);
    Pattern(source->texture, 11);
    Push({}, source);
    context->CopyDepthTarget(nullptr, destination, nullptr);
    EXPECT_EQ(Lines(Sent(), "CopySubresourceRegion").size(), 2u);
    EXPECT_EQ(Bytes(destination->texture), Bytes(source->texture));
    EXPECT_EQ(Bytes(destination->readCopy), Bytes(source->texture));

    // Into a smaller target: a quad through the depth-copy program, state put back.
    const Snapshot before = Take();
    context->CopyDepthTarget(nullptr, Target(4, 4, 5), nullptr);
    EXPECT_EQ(Lines(Sent(), "DrawIndexed").size(), 1u);
    EXPECT_EQ(Take(), before);
    EXPECT_TRUE(test::LastNullGpu()->Errors().empty());
}

TEST_F(CopyTest, RectanglesOutsideTheirTargetsAreRefused) {
    jxgl::CRenderTarget* source = Target(16, 16, 0);
    jxgl::CRenderTarget* destination = Target(16, 16, 0);
    Push({source}, nullptr);
    const int32_t bad[][4] = {{0, 0, 17, 16}, {-1, 0, 8, 8}, {8, 8, 8, 12}, {0, 0, 0x7FFFFFFF, 4}};
    for (const auto& rect : bad) {
        context->CopyColorTarget(0, rect, destination, nullptr);
        context->CopyColorTarget(0, nullptr, destination, rect);
    }
    const auto log = Sent();
    EXPECT_TRUE(Lines(log, "CopySubresourceRegion").empty());
    EXPECT_TRUE(Lines(log, "DrawIndexed").empty());
}

TEST_F(CopyTest, RecordedWholeResourceCopiesReachTheReplayContext) {
    const uint32_t words[4] = {1, 2, 3, 4};
    jxgl::CGpuBuffer* from = device->CreateByteAddressBuffer(words, 16, 0, 0, false);
    jxgl::CGpuBuffer* to = device->CreateByteAddressBuffer(nullptr, 16, 0, 0, false);
    ASSERT_TRUE(from != nullptr && to != nullptr);
    jxgl::CTexture* a = device->CreateTexture(4, 4, 1, 0, 0);
    jxgl::CTexture* b = device->CreateTexture(4, 4, 1, 0, 0);
    Pattern(a->slot.resource, 5);
    EXPECT_TRUE(device->RecordCopyBuffer(to, from));
    EXPECT_TRUE(device->RecordCopyTexture(&b->slot, &a->slot));
    EXPECT_FALSE(device->RecordCopyTexture(nullptr, &a->slot));
    device->FlushCommands(true);
    Drain();
    EXPECT_EQ(std::memcmp(NullGpuDevice::Bytes(to->buffer, 0)->data(), words, 16), 0);
    EXPECT_EQ(Bytes(b->slot.resource), Bytes(a->slot.resource));
    for (jxgl::CResource* r : std::initializer_list<jxgl::CResource*>{from, to, a, b}) r->Release();
}

} // namespace

} // namespace target_copies_test
