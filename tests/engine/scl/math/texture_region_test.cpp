#include "engine/scl/math/texture_region.h"

#include "engine/gfx/resource/base/gpu_resource.h"

#include "tests/engine/scl/scl_test_heap.h"

#include <gtest/gtest.h>

namespace texture_region_test {

using namespace jxgl::scl;

TEST(TextureRegion, PixelSizeIsCachedAndPositive) {
    scl_test::SclTestHeap heap;
    jxgl::STextureSlot texture;
    texture.width = 256;
    texture.height = 128;
    CTextureRegion* whole = CreateTextureRegion(&heap.heap, "whole", {&texture, true}, nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_STREQ(whole->Name(), "whole");
    int32_t w = 0, h = 0;
    whole->GetPixelSize(&w, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 128);
    texture.width = 64;
    whole->GetPixelSize(&w, &h);
    EXPECT_EQ(w, 256) << "the first result is kept";

    texture.width = 512;
    // Right-top u below left-top u: still a positive width.
    const SLayoutPoint mirrored[4] = {{0.75f, 0}, {0.25f, 0}, {0.75f, 1}, {0.25f, 1}};
    CTextureRegion* flipped = CreateTextureRegion(&heap.heap, "flipped", {&texture, true}, mirrored);
    flipped->GetPixelSize(&w, &h);
    EXPECT_EQ(w, 256);
    flipped->Release();
    whole->Release();
    EXPECT_EQ(heap.heap.GetUsedBlockCount(), 1u) << "only the handle is left";
}

TEST(TextureRegion, MappingsAreInverseAndAZeroSpanKeepsThePoint) {
    scl_test::SclTestHeap heap;
    jxgl::STextureSlot texture;
    const SLayoutPoint corners[4] = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.25f, 1.0f}, {0.75f, 1.0f}};
    CTextureRegion* region = CreateTextureRegion(&heap.heap, "r", {&texture, true}, corners);
    const SLayoutPoint inside{0.25f, 0.75f};
    const SLayoutPoint uv = region->RegionToTexture(inside);
    EXPECT_FLOAT_EQ(uv.x, 0.375f);
    EXPECT_FLOAT_EQ(uv.y, 0.875f);
    const SLayoutPoint back = region->TextureToRegion(uv);
    EXPECT_FLOAT_EQ(back.x, inside.x);
    EXPECT_FLOAT_EQ(back.y, inside.y);
    region->Release();

    const SLayoutPoint flat[4] = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
    CTextureRegion* empty = CreateTextureRegion(&heap.heap, "empty", {&texture, true}, flat);
    const SLayoutPoint same = empty->TextureToRegion({0.3f, 0.9f});
    EXPECT_EQ(same.x, 0.3f);
    EXPECT_EQ(same.y, 0.9f);
    empty->Release();
}

TEST(TextureRegion, ATextureObjectIsHeldUntilTheLastRelease) {
    scl_test::SclTestHeap heap;
    auto* texture = jxgl::CGpuResource::Make<jxgl::CTexture>(nullptr, 0);
    texture->isAlias = 1;  // no memory counters to lower
    texture->slot.width = 32;
    texture->slot.height = 16;
    CTextureRegion* region = CreateTextureRegion(&heap.heap, "obj", {texture, false}, nullptr);
    EXPECT_EQ(texture->PeekRefCount(), 2);
    int32_t w = 0, h = 0;
    region->GetPixelSize(&w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    region->Release();
    EXPECT_EQ(texture->PeekRefCount(), 1);
    texture->Release();
}

} // namespace texture_region_test
