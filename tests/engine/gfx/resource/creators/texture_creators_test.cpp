// Texture creation on the null backend: every shape with its views and counters, render
// textures with targets per mip and per slice, depth textures with a readable copy and
// stencil views, cube targets, standalone targets, aliases, and failures that leave nothing
// behind.

#include "engine/gfx/resource/base/format_tables.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "tests/engine/gfx/device/device_fixture.h"

#include <gtest/gtest.h>

namespace texture_creators_test {

using jxgl::E_MemoryCounter;

class TextureTest : public test::DeviceTest {
protected:
    void SetUp() override {
        test::DeviceTest::SetUp();
        ASSERT_TRUE(Make(Params()));
        for (uint32_t i = 0; i < jxgl::kMemoryCounterCount; ++i) before[i] = device->MemoryCounter(E_MemoryCounter(i));
        liveBefore = test::LastNullGpu()->LiveObjects();
    }
    virtual jxgl::DeviceCreateParams Params() { return test::SmallDeviceParams(); }
    int64_t Added(E_MemoryCounter c) const { return device->MemoryCounter(c) - before[static_cast<uint32_t>(c)]; }
    void ExpectNothingLeft() const {
        for (uint32_t i = 0; i < jxgl::kMemoryCounterCount; ++i) EXPECT_EQ(Added(E_MemoryCounter(i)), 0) << i;
        EXPECT_EQ(test::LastNullGpu()->LiveObjects(), liveBefore);
    }
    int64_t before[jxgl::kMemoryCounterCount] = {};
    int32_t liveBefore = 0;
};

/// The same device with the sRGB-views option clear.
class TextureTestOneView : public TextureTest {
    jxgl::DeviceCreateParams Params() override {
        jxgl::DeviceCreateParams p = test::SmallDeviceParams();
        p.viewOptions = 0;
        return p;
    }
};

TEST_F(TextureTest, EveryShapeHasItsViewsKindAndCounter) {
    struct Case {
        const char* what;
        jxgl::CGpuResource* object;
        const jxgl::STextureSlot* slot;
        uint32_t kind, layers;
        E_MemoryCounter counter;
    };
    jxgl::CTexture* plain = device->CreateTexture(16, 8, 2, 0, 0);
    jxgl::CTexture* dynamic = device->CreateTexture(16, 8, 1, 0, 1);
    jxgl::CTexture* array = device->CreateTextureArray(16, 8, 3, 2, 0, 0);
    jxgl::CTexture* uav = device->CreateTextureUAV(16, 8, 3, 0, 0);
    jxgl::CCubeTexture* cube = device->CreateCubeTexture(8, 0, 2, 0, 0);
    jxgl::CCubeTexture* cubes = device->CreateCubeTexture(8, 2, 1, 0, 1);
    jxgl::CVolumeTexture* volume = device->CreateVolumeTexture(8, 8, 4, 2, 0, 0);
    jxgl::CVolumeTexture* volumeUav = device->CreateVolumeTextureUAV(8, 8, 4, 3, 0, 0);
    ASSERT_TRUE(plain && dynamic && array && uav && cube && cubes && volume && volumeUav);
    const Case cases[] = {
        {"plain", plain, &plain->slot, jxgl::Texture2D, 1, E_MemoryCounter::S_Texture},
        {"dynamic", dynamic, &dynamic->slot, jxgl::Texture2D, 1, E_MemoryCounter::D_Texture},
        {"array", array, &array->slot, jxgl::Texture2DArray, 3, E_MemoryCounter::S_Texture},
        {"uav", uav, &uav->slot, jxgl::Texture2D, 1, E_MemoryCounter::D_Texture},
        {"cube", cube, &cube->slot, jxgl::TextureCube, 1, E_MemoryCounter::S_Texture},
        {"cube array", cubes, &cubes->slot, jxgl::TextureCubeArray, 2, E_MemoryCounter::D_Texture},
        {"volume", volume, &volume->slot, jxgl::TextureVolume, 4, E_MemoryCounter::S_Texture},
        {"volume uav", volumeUav, &volumeUav->slot, jxgl::TextureVolume, 4, E_MemoryCounter::D_Texture},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.slot->Kind(), c.kind) << c.what;
        EXPECT_EQ(c.slot->depth, c.layers) << c.what;
        EXPECT_NE(c.slot->view, nullptr) << c.what;
        EXPECT_NE(c.slot->srgbView, nullptr) << c.what;  // the option is on and format 0 has an sRGB form
        EXPECT_FALSE(c.slot->SrgbSelected()) << c.what;
    }
    EXPECT_EQ(Added(E_MemoryCounter::S_Texture), static_cast<int64_t>(plain->ApproximateSize() + array->ApproximateSize() +
                                                                     cube->ApproximateSize() + volume->ApproximateSize()));
    EXPECT_EQ(Added(E_MemoryCounter::D_Texture),
              static_cast<int64_t>(dynamic->ApproximateSize() + uav->ApproximateSize() + cubes->ApproximateSize() +
                                   volumeUav->ApproximateSize()));
    EXPECT_EQ(dynamic->slot.resource->Desc().usage, platform::gpu::Usage::Dynamic);
    EXPECT_EQ(cubes->slot.resource->Desc().arraySize, 12u);
    // Access views per mip; the volume's depth slices halve per mip.
    for (uint32_t m = 0; m < 3; ++m) ASSERT_NE(uav->uavs[m], nullptr);
    EXPECT_EQ(uav->uavs[0], uav->slot.uav0);
    EXPECT_EQ(volumeUav->uavs[1]->Desc().elementCount, 2u);
    EXPECT_EQ(volumeUav->uavs[2]->Desc().elementCount, 1u);
    for (const Case& c : cases) c.object->Release();
    ExpectNothingLeft();
}

TEST_F(TextureTest, RenderTexturesHaveATargetPerMipAndOnlyASingleMipTargetCarriesTheShaderView) {
    jxgl::CTexture* three = device->CreateRenderTexture(1024, 512, 3, 0, 0, 0);
    jxgl::CTexture* one = device->CreateRenderTexture(64, 32, 1, 0, 0, 1);
    ASSERT_TRUE(three && one);
    const uint32_t sizes[3][2] = {{1024, 512}, {512, 256}, {256, 128}};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(three->targets[i].width, sizes[i][0]);
        EXPECT_EQ(three->targets[i].height, sizes[i][1]);
        EXPECT_EQ(three->targets[i].subresource, i);
        EXPECT_EQ(three->targets[i].view->Desc().firstMip, i);
        EXPECT_EQ(three->targets[i].shaderView, nullptr);
        EXPECT_EQ(three->targets[i].scissors[0][2], static_cast<int32_t>(sizes[i][0]));
    }
    EXPECT_EQ(one->targets[0].shaderView, one->slot.srgbView);
    EXPECT_EQ(one->targets[0].srgb, 1);
    EXPECT_TRUE(one->slot.SrgbSelected());
    EXPECT_EQ(one->targets[0].view->Desc().format, platform::gpu::kFormatR8G8B8A8UnormSrgb);
    EXPECT_EQ(Added(E_MemoryCounter::D_Texture), static_cast<int64_t>(three->ApproximateSize() + one->ApproximateSize()));
    three->Release();
    one->Release();
    ExpectNothingLeft();
}

TEST_F(TextureTest, DepthRenderTexturesReadThroughACopyWithAStencilViewPerMipAndCountTwice) {
    jxgl::CTexture* depth = device->CreateRenderTexture(64, 64, 2, 5, 0, 0);
    ASSERT_NE(depth, nullptr);
    jxgl::CRenderTarget& t0 = depth->targets[0];
    EXPECT_NE(t0.readCopy, nullptr);
    EXPECT_EQ(depth->slot.resource, t0.readCopy);
    EXPECT_NE(t0.texture, t0.readCopy);
    EXPECT_EQ(t0.texture, depth->targets[1].texture);
    EXPECT_EQ(t0.view->GetViewKind(), platform::gpu::ViewKind::DepthStencil);
    for (uint32_t i = 0; i < 2; ++i) {
        ASSERT_NE(depth->targets[i].stencilView, nullptr);
        EXPECT_EQ(depth->targets[i].stencilView->Desc().format, 47u);
        EXPECT_EQ(depth->targets[i].stencilView->Desc().firstMip, i);
        EXPECT_EQ(depth->targets[i].stencilView->Resource(), t0.readCopy);
    }
    // 64x64 + 32x32 texels of 32 bits, twice for the readable copy.
    EXPECT_EQ(Added(E_MemoryCounter::D_Texture), 2 * (64 * 64 + 32 * 32) * 4);
    depth->Release();
    ExpectNothingLeft();
}

TEST_F(TextureTest, ArrayTargetsPerSliceFollowThePerMipTargets) {
    jxgl::CTexture* array = device->CreateRenderTextureArray(32, 32, 4, 2, 0, 0, 0, 1);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->TargetCount(), 10u);
    EXPECT_EQ(array->targets[0].sliceCount, 4u);
    const jxgl::CRenderTarget& last = array->targets[2 + 3 * 2 + 1];  // slice 3, mip 1
    EXPECT_EQ(last.subresource, 7u);
    EXPECT_EQ(last.firstSlice, 3u);
    EXPECT_EQ(last.sliceCount, 1u);
    EXPECT_EQ(last.width, 16u);
    EXPECT_EQ(last.view->Desc().firstSlice, 3u);
    array->Release();
    ExpectNothingLeft();
}

TEST_F(TextureTest, CubeRenderTexturesHaveSixFaceTargetsPerMipThenWholeCubes) {
    jxgl::CCubeTexture* cube = device->CreateCubeRenderTexture(16, 0, 2, 0, 0, 0);
    ASSERT_NE(cube, nullptr);
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(cube->targets[i].subresource, i);
        EXPECT_EQ(cube->targets[i].sliceCount, 1u);
        EXPECT_EQ(cube->targets[i].view->Desc().firstSlice, i / 2) << i;  // face-major, mips inside
        EXPECT_EQ(cube->targets[i].width, i % 2 == 0 ? 16u : 8u);
    }
    EXPECT_EQ(cube->targets[13].subresource, 1u);
    EXPECT_EQ(cube->targets[13].sliceCount, 6u);
    EXPECT_EQ(cube->targets[13].view->Desc().sliceCount, 6u);
    EXPECT_EQ(cube->targets[13].width, 8u);
    cube->Release();
    ExpectNothingLeft();
}

TEST_F(TextureTest, StandaloneTargetsAndAliases) {
    jxgl::CRenderTarget* target = device->CreateRenderTarget(40, 20, 0, 1, 0);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->embedded, 0);
    EXPECT_EQ(target->texture->Desc().sampleCount, 2u);
    EXPECT_EQ(Added(E_MemoryCounter::D_Texture), 32 * 2 * 20 * 40 / 8);
    target->Release();

    jxgl::CTexture* source = device->CreateRenderTexture(32, 32, 2, 0, 0, 0);
    ASSERT_NE(source, nullptr);
    const int64_t counted = Added(E_MemoryCounter::D_Texture);
    jxgl::CTexture* alias = device->CreateTextureAlias(source);
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(Added(E_MemoryCounter::D_Texture), counted);
    EXPECT_EQ(alias->slot.resource, source->slot.resource);
    EXPECT_EQ(alias->targets[1].view, source->targets[1].view);
    EXPECT_EQ(alias->targets[1].subresource, 1u);
    EXPECT_EQ(alias->isAlias, 1);
    platform::gpu::GpuTexture* resource = source->slot.resource;
    source->Release();
    EXPECT_GE(resource->RefCount(), 1u);  // the alias keeps it
    EXPECT_EQ(alias->slot.resource->Desc().width, 32u);
    alias->Release();

    jxgl::CCubeTexture* cube = device->CreateCubeRenderTexture(8, 0, 1, 0, 0, 0);
    jxgl::CCubeTexture* cubeAlias = device->CreateCubeRenderTextureAlias(cube);
    ASSERT_TRUE(cube && cubeAlias);
    EXPECT_EQ(cubeAlias->targets[6].view, cube->targets[6].view);
    cube->Release();
    cubeAlias->Release();
    ExpectNothingLeft();
}

TEST_F(TextureTest, RefusedShapesAndEveryInjectedFailureLeaveNothingBehind) {
    EXPECT_EQ(device->CreateRenderTexture(64, 64, 2, 0, 1, 0), nullptr);  // multisampled with mips
    EXPECT_EQ(device->CreateTexture(16, 16, 0, 0, 0), nullptr);
    EXPECT_EQ(device->CreateTexture(16, 16, 1, 14, 0), nullptr);  // no resource format
    ExpectNothingLeft();
    struct Make {
        const char* what;
        jxgl::CGpuResource* (*make)(jxgl::CGraphicsDevice*);
    };
    const Make makes[] = {
        {"uav texture", [](jxgl::CGraphicsDevice* d) -> jxgl::CGpuResource* { return d->CreateTextureUAV(16, 16, 3, 0, 0); }},
        {"depth array", [](jxgl::CGraphicsDevice* d) -> jxgl::CGpuResource* {
             return d->CreateRenderTextureArrayUAV(16, 16, 2, 2, 5, 0, 0, 1);
         }},
        {"cube target", [](jxgl::CGraphicsDevice* d) -> jxgl::CGpuResource* {
             return d->CreateCubeRenderTexture(16, 1, 2, 0, 0, 1);
         }},
        {"volume uav", [](jxgl::CGraphicsDevice* d) -> jxgl::CGpuResource* {
             return d->CreateVolumeTextureUAV(8, 8, 8, 3, 0, 0);
         }},
    };
    for (const Make& m : makes) {
        // Count the creation calls of a clean run, then fail each of them in turn: the
        // object is either refused or made (an sRGB view may be missing), never half-made.
        const uint32_t start = test::LastNullGpu()->CreationCalls();
        jxgl::CGpuResource* clean = m.make(device);
        ASSERT_NE(clean, nullptr) << m.what;
        clean->Release();
        const uint32_t calls = test::LastNullGpu()->CreationCalls() - start;
        for (uint32_t nth = 1; nth <= calls; ++nth) {
            test::LastNullGpu()->FailCreationAt(nth);
            jxgl::CGpuResource* object = m.make(device);
            test::LastNullGpu()->FailCreationAt(0);
            if (object != nullptr) object->Release();
            ExpectNothingLeft();
            if (HasFailure()) {
                ADD_FAILURE() << m.what << " failing at creation " << nth;
                return;
            }
        }
    }
}

TEST_F(TextureTestOneView, WithoutTheOptionOnlyTheViewTheModeAsksForIsMade) {
    jxgl::CTexture* plain = device->CreateTexture(16, 16, 1, 0, 0);
    jxgl::CTexture* srgb = device->CreateRenderTexture(16, 16, 1, 0, 0, 1);
    ASSERT_TRUE(plain && srgb);
    EXPECT_NE(plain->slot.view, nullptr);
    EXPECT_EQ(plain->slot.srgbView, nullptr);
    EXPECT_EQ(srgb->slot.view, nullptr);
    EXPECT_NE(srgb->slot.srgbView, nullptr);
    plain->Release();
    srgb->Release();
    ExpectNothingLeft();
}

} // namespace texture_creators_test
