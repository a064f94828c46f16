// The Plane, Cube and Volume texture object types (their textures, sampling bits and view
// selection, mistyped and refused values, release through the renderer's list) and the
// image row copy with its size checks.

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/render_object/render_object_types.h"
#include "engine/scene/render_object/texture_types.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/render/vantor_renderer.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/gfx/device/device_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace texture_types_test {

namespace ij = quon::impl_jxgl;
using quon::CObjectRecord;
using quon::PropertyValue;

PropertyValue Value(uint32_t typeCode, const char* name, const void* data) {
    PropertyValue v;
    v.typeCode = typeCode;
    v.nameHash = quon::TypePathHash(name);
    v.name = name;
    v.data = data;
    return v;
}

class TextureObjects : public testing::Test {
protected:
    void SetUp() override {
        ij::SetCurrentRenderer(&renderer);
        fixture.Register({&fixture.root, &fixture.object, &render, &texture, ij::GetPlaneTextureObjectTypeInfo(),
                          ij::GetCubeTextureObjectTypeInfo(), ij::GetVolumeTextureObjectTypeInfo()});
        jxgl::DeviceCreateParams params = test::SmallDeviceParams();
        device = jxgl::CreateGraphicsDevice(&params, nullptr);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->Setup(jxgl::DisplayParams{}, nullptr));
        staticBefore = device->MemoryCounter(jxgl::E_MemoryCounter::S_Texture);
    }
    void TearDown() override {
        renderer.GetDeferredReleaseList().ProcessStep(true);
        if (device != nullptr) {
            EXPECT_EQ(device->MemoryCounter(jxgl::E_MemoryCounter::S_Texture), staticBefore);
            EXPECT_EQ(device->Release(), 0);
        }
        ij::SetCurrentRenderer(nullptr);
    }
    CObjectRecord* Create(quon::IObjectTypeInfo* type, std::vector<PropertyValue> values) {
        const quon::PropertyValueList list{static_cast<uint32_t>(values.size()), values.data()};
        return fixture.system->CreateObject(nullptr, type, &list, 0);
    }
    static jxgl::STextureSlot* Slot(CObjectRecord* record) {
        return static_cast<ij::ITextureObject*>(record->instance)->GetSlot();
    }
    ij::CVantorRenderer renderer;
    test::TestType render{"Render", ij::kRenderFolderHash, {quon::kObjectTypeHash}};
    test::TestType texture{"Texture", ij::kRenderTextureFolderHash, {ij::kRenderFolderHash}};
    test::QuonSystemFixture fixture;
    jxgl::CGraphicsDevice* device = nullptr;
    int64_t staticBefore = 0;
};

TEST_F(TextureObjects, APlaneWithoutPropertiesIsASixteenSquareLinearlySampledTexture) {
    CObjectRecord* plane = Create(ij::GetPlaneTextureObjectTypeInfo(), {});
    ASSERT_TRUE(plane && plane->instance);
    const jxgl::STextureSlot* slot = Slot(plane);
    EXPECT_EQ(slot->width, 16u);
    EXPECT_EQ(slot->height, 16u);
    EXPECT_EQ(slot->MipCount(), 1u);
    EXPECT_EQ(slot->PixelFormat(), 1u);
    EXPECT_EQ(slot->sampler.word0, 0x9415u);
    EXPECT_TRUE(slot->SrgbSelected());  // ColorSpace 1
    EXPECT_EQ(static_cast<ij::ITextureObject*>(plane->instance)->GetTargetCount(), 0u);
    plane->Release(nullptr, fixture.system.get());
    // The texture waits on the renderer's list until its steps have passed.
    EXPECT_EQ(renderer.GetDeferredReleaseList().PendingCount(), 1u);
}

TEST_F(TextureObjects, PropertiesSetTheShapeAndSamplingAndMistypedOnesAreIgnored) {
    const int32_t eight = 8, four = 4;
    const uint8_t two = 2, three = 3, linear = 0, mips = 3, aniso = 5;
    const float bias = -0.25f;
    const float wrongWidth = 64.0f;
    CObjectRecord* cube = Create(ij::GetCubeTextureObjectTypeInfo(),
                                 {Value(0x4000001, "Width", &eight), Value(0x1000001, "LevelNum", &two),
                                  Value(0x1000001, "AddressU", &three), Value(0x1000001, "ColorSpace", &linear),
                                  Value(0x8000001, "MipLodBias", &bias), Value(0x1000001, "AnisoSampleNum", &aniso)});
    CObjectRecord* volume = Create(ij::GetVolumeTextureObjectTypeInfo(),
                                   {Value(0x4000001, "Width", &eight), Value(0x4000001, "Height", &four),
                                    Value(0x4000001, "Depth", &four), Value(0x1000001, "AddressW", &two),
                                    Value(0x1000001, "LevelNum", &mips), Value(0x1000001, "MinMipLevel", &two)});
    CObjectRecord* plane = Create(ij::GetPlaneTextureObjectTypeInfo(), {Value(0x8000001, "Width", &wrongWidth)});
    ASSERT_TRUE(cube && volume && plane && cube->instance && volume->instance && plane->instance);
    const jxgl::STextureSlot* c = Slot(cube);
    EXPECT_EQ(c->Kind(), jxgl::TextureCube);
    EXPECT_EQ(c->width, 8u);
    EXPECT_EQ(c->MipCount(), 2u);
    EXPECT_EQ(c->sampler.word0 & 3u, 3u);
    EXPECT_EQ(c->sampler.word1 & 7u, 5u);
    EXPECT_EQ(c->sampler.mipLodBias, -0.25f);
    EXPECT_FALSE(c->SrgbSelected());
    const jxgl::STextureSlot* v = Slot(volume);
    EXPECT_EQ(v->Kind(), jxgl::TextureVolume);
    EXPECT_EQ(v->depth, 4u);
    EXPECT_EQ((v->sampler.word0 >> 4) & 3u, 2u);
    EXPECT_EQ((v->sampler.word0 >> 6) & 15u, 2u);
    EXPECT_EQ(Slot(plane)->width, 16u);
    for (CObjectRecord* r : {cube, volume, plane}) r->Release(nullptr, fixture.system.get());
}

TEST_F(TextureObjects, TexturesTheDeviceCannotMakeMakeNoObject) {
    const uint8_t noResource = 14;
    const int32_t negative = -5;
    for (const PropertyValue& bad : {Value(0x1000001, "PixelFormat", &noResource), Value(0x4000001, "Width", &negative)}) {
        CObjectRecord* plane = Create(ij::GetPlaneTextureObjectTypeInfo(), {bad});
        EXPECT_TRUE(plane == nullptr || plane->instance == nullptr) << bad.name;
        if (plane != nullptr) plane->Release(nullptr, fixture.system.get());
    }
}

TEST(CopyImageRows, CopiesRowsOnlyWhenTheImageFits) {
    std::vector<uint8_t> pixels(4 * 3 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + 1);
    ij::SImageRecord image{};
    image.width = 4;
    image.height = 3;
    image.pixels = pixels.data();
    image.flags = 0xD;
    image.format = 0;
    std::vector<uint8_t> memory(32 * 3, 0);
    ASSERT_TRUE(ij::CopyImageRows(&image, memory.data(), memory.size(), 32, 0));
    EXPECT_EQ(memory[32], pixels[16]);  // row 1 starts a pitch further
    EXPECT_EQ(memory[16], 0);           // past row 0's 16 bytes nothing is written
    struct Case {
        const char* what;
        uint16_t width, height;
        uint32_t flags, format, requested, pitch;
        uint64_t size;
    };
    const Case refused[] = {
        {"flags without the pixels bit", 4, 3, 0x9, 0, 0, 32, 96},
        {"another format", 4, 3, 0xD, 1, 0, 32, 96},
        {"a format without four bytes", 4, 3, 0xD, 5, 5, 32, 96},
        {"wider than a row", 9, 3, 0xD, 0, 0, 32, 96},
        {"taller than the memory", 4, 4, 0xD, 0, 0, 32, 96},
        {"a size past 32 bits", 65535, 65535, 0xD, 0, 0, 262140, 96},
    };
    for (const Case& c : refused) {
        ij::SImageRecord r = image;
        r.width = c.width;
        r.height = c.height;
        r.flags = c.flags;
        r.format = c.format;
        EXPECT_FALSE(ij::CopyImageRows(&r, memory.data(), c.size, c.pitch, c.requested)) << c.what;
    }
}

} // namespace texture_types_test
