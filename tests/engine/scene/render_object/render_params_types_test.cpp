// GBuffers, OffScreenRenderingParams, FullSpecForwardRenderingParams and FontParameter: the
// G-buffer entries, the Tsb sizes and buffers made at set-up (and the resolutions that
// cannot make them), off-screen lookups, and fonts loaded from their resource.

#include "engine/core/database/data_file_types.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/render_object/render_object_types.h"
#include "engine/scene/render_object/render_params_types.h"
#include "engine/scene/render_object/render_target_types.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/shader/shader.h"
#include "engine/render/vantor_renderer.h"
#include "engine/scl/font/bitmap_font.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tools/scl/g1n_font_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace render_params_types_test {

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

class CFontFileType final : public quon::IResourceTypeInfo {
public:
    std::uint32_t GetDescriptors(quon::PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override {
        *out = "G1NFile";
        return out;
    }
    std::uint32_t GetHash() override { return 0x61A7F11Eu; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? quon::kRootTypeHash : 0; }
    void* Load(quon::SResourceLoadRequest*, jxgl::IInputStream*) override { return nullptr; }
    void Release(quon::SResourceLoadRequest*, void*) override {}
};

constexpr uint32_t kFont = 0xF0, kNotFont = 0xF1;

class ParamObjects : public testing::Test {
protected:
    void SetUp() override {
        ij::SetCurrentRenderer(&renderer);
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &render, &fontType, &texture, &targets,
                          ij::GetPlaneRenderTargetObjectTypeInfo(), ij::GetSurfaceRenderTargetObjectTypeInfo(),
                          ij::GetGBuffersObjectTypeInfo(), ij::GetOffScreenRenderingParamsObjectTypeInfo(),
                          ij::GetFullSpecForwardRenderingParamsObjectTypeInfo(), ij::GetFontParameterObjectTypeInfo()});
        const quon::SResourceTableRecord records[] = {{kFont, fontType.GetHash(), 0}, {kNotFont, fontType.GetHash(), 0}};
        ASSERT_TRUE(system()->GetResourceManager().BuildTable(system(), records, 2));
        jxgl::DeviceCreateParams params = test::SmallDeviceParams();
        device = jxgl::CreateGraphicsDevice(&params, nullptr);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->Setup(jxgl::DisplayParams{}, nullptr));
    }
    void TearDown() override {
        for (CObjectRecord* r : made) r->Release(nullptr, system());
        for (auto& h : handles) quon::ReleaseObjectHandle(h.get(), nullptr, system());
        for (quon::CResourceHeader* entry : loaded) system()->GetResourceManager().FinishUnload(entry);
        renderer.GetDeferredReleaseList().ProcessStep(true);
        if (device != nullptr) {
            EXPECT_EQ(device->Release(), 0);
        }
        ij::SetCurrentRenderer(nullptr);
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    CObjectRecord* Create(quon::IObjectTypeInfo* type, std::vector<PropertyValue> values) {
        const quon::PropertyValueList list{static_cast<uint32_t>(values.size()), values.data()};
        CObjectRecord* record = system()->CreateObject(nullptr, type, &list, 0);
        if (record != nullptr) made.push_back(record);
        return record;
    }
    /// A plain object named `hash`.
    CObjectRecord* Named(uint32_t hash) { return Name(Create(&fixture.thing, {}), hash); }
    CObjectRecord* Name(CObjectRecord* record, uint32_t hash) {
        handles.push_back(std::make_unique<quon::CObjectHandle>());
        handles.back()->target = record;
        EXPECT_TRUE(quon::RegisterObjectName(system(), nullptr, hash, handles.back().get()));
        return record;
    }
    bool SetUp(CObjectRecord* record) { return record->ProceedSetup(nullptr, system()); }
    void FinishLoading(uint32_t hash, void* data) {
        quon::CResourceHeader* entry = system()->FindResourceByHash(hash);
        system()->GetResourceManager().BeginLoad(entry);
        system()->GetResourceManager().FinishLoad(entry, data, 1);
        loaded.push_back(entry);
    }
    static const jxgl::STextureSlot& SlotOf(jxgl::CGpuResource* texture) {
        return static_cast<jxgl::CTexture*>(texture)->slot;
    }

    ij::CVantorRenderer renderer;
    CFontFileType fontType;
    test::TestType render{"Render", ij::kRenderFolderHash, {quon::kObjectTypeHash}};
    test::TestType texture{"Texture", ij::kRenderTextureFolderHash, {ij::kRenderFolderHash}};
    test::TestType targets{"RenderTarget", ij::kRenderTargetFolderHash, {ij::kRenderTextureFolderHash}};
    test::QuonSystemFixture fixture;
    jxgl::CGraphicsDevice* device = nullptr;
    std::vector<CObjectRecord*> made;
    std::vector<std::unique_ptr<quon::CObjectHandle>> handles;
    std::vector<quon::CResourceHeader*> loaded;
};

TEST(TsbSize, TheLargerSideIsRaisedTo64KeepingTheAspect) {
    struct Case {
        int32_t x, y, width, height;
    };
    for (const Case c : {Case{100, 40, 100, 40}, Case{50, 20, 64, 25}, Case{20, 50, 25, 64}, Case{30, 30, 64, 64},
                         Case{64, 10, 64, 10}, Case{0, 5, 0, 0}, Case{5, -1, 0, 0}}) {
        const ij::STsbSize s = ij::TsbSize(c.x, c.y);
        EXPECT_EQ(s.width, c.width) << c.x << "x" << c.y;
        EXPECT_EQ(s.height, c.height) << c.x << "x" << c.y;
    }
}

TEST_F(ParamObjects, AForwardSetOf100By40MakesItsTsbChainsAndAliases) {
    for (uint32_t name : {ij::kForwardSsssObject, ij::kForwardObject1, ij::kForwardObject2, ij::kForwardTsbObject0,
                          ij::kForwardTsbObject1}) {
        Named(name);
    }
    const int32_t resolution[2] = {100, 40};
    CObjectRecord* forward =
        Create(ij::GetFullSpecForwardRenderingParamsObjectTypeInfo(), {Value(0x4000002, "RenderTargetResolution", resolution)});
    ASSERT_TRUE(forward && forward->instance);
    EXPECT_TRUE(SetUp(forward));
    auto* object = static_cast<ij::CFullSpecForwardRenderingParamsObject*>(forward->instance);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->flags & 0x1CF, 0x4Fu);  // complete, SSSS, low-res, Tsb, refraction
    const ij::SForwardBuffers& b = object->buffers;
    ASSERT_TRUE(b.tsbChain && b.tsbHalfChain);
    EXPECT_EQ(SlotOf(b.tsbChain).width, 100u);
    EXPECT_EQ(SlotOf(b.tsbChain).height, 40u);
    EXPECT_EQ(SlotOf(b.tsbHalfChain).width, 64u);
    EXPECT_EQ(SlotOf(b.tsbHalfChain).height, 25u);
    for (int i = 0; i < 6; ++i) EXPECT_NE(b.tsbChainMips[i], nullptr) << i;
    EXPECT_EQ(SlotOf(b.lowResColor).width, 50u);
    EXPECT_EQ(b.pointShadows, nullptr);  // no local light shadows by default
    ij::SForwardRenderingSet set;
    ij::CopyForwardRenderingSet(object, &set);
    EXPECT_EQ(set.pointers[0], b.colorA);
    EXPECT_EQ(set.pointers[1], b.colorB);
    EXPECT_EQ(set.pointers[std::size(set.pointers) - 1], b.extraObject1);
}

TEST_F(ParamObjects, ForwardSetsFailTheirSetUpWhenTheyCannotBeComplete) {
    for (uint32_t name : {ij::kForwardSsssObject, ij::kForwardObject1, ij::kForwardObject2}) Named(name);
    const int32_t resolution[2] = {100, 40}, none[2] = {0, 40}, minusOne = -1;
    struct Case {
        const char* what;
        std::vector<PropertyValue> values;
    };
    const Case cases[] = {
        // Tsb -1 is a set switch, but only a positive one looks the Tsb objects up.
        {"Tsb -1", {Value(0x4000002, "RenderTargetResolution", resolution), Value(0x4000001, "IsEnabledTsb", &minusOne)}},
        {"resolution 0", {Value(0x4000002, "RenderTargetResolution", none)}},
    };
    for (const Case& c : cases) {
        CObjectRecord* forward = Create(ij::GetFullSpecForwardRenderingParamsObjectTypeInfo(), c.values);
        ASSERT_TRUE(forward && forward->instance) << c.what;
        if (c.what[0] == 'T') {
            EXPECT_NE(static_cast<ij::CFullSpecForwardRenderingParamsObject*>(forward->instance)->flags & 0x8, 0u);
        }
        EXPECT_TRUE(SetUp(forward));
        EXPECT_EQ(forward->instance, nullptr) << c.what;
    }
}

TEST_F(ParamObjects, GBufferEntriesMayBeEmptyButMustNameObjects) {
    CObjectRecord* a = Named(0xA0);
    CObjectRecord* c = Named(0xC0);
    CObjectRecord* d = Named(0xD0);
    const uint32_t hashes[4] = {0xA0, 0, 0xC0, 0xD0}, unknown[2] = {0xA0, 0x99};
    const uint32_t velocity = 3;
    CObjectRecord* gbuffers = Create(ij::GetGBuffersObjectTypeInfo(),
                                     {Value(0x5000004, "GBufferTextureObjectNameHashArray", hashes),
                                      Value(0x5000001, "GBufferVelocityUsageIndex", &velocity)});
    ASSERT_TRUE(gbuffers && gbuffers->instance);
    auto* object = static_cast<ij::CGBuffersObject*>(gbuffers->instance);
    ASSERT_EQ(object->count, 4u);
    EXPECT_EQ(object->members[0], a);
    EXPECT_EQ(object->members[1], nullptr);
    EXPECT_EQ(object->members[2], c);
    EXPECT_EQ(object->members[3], d);
    EXPECT_EQ(object->velocityIndex, 3u);
    EXPECT_EQ(object->normalIndex, 2u);
    EXPECT_TRUE(SetUp(gbuffers));
    for (const PropertyValue& bad : {Value(0x5000000, "GBufferTextureObjectNameHashArray", hashes),
                                     Value(0x5000002, "GBufferTextureObjectNameHashArray", unknown)}) {
        CObjectRecord* refused = Create(ij::GetGBuffersObjectTypeInfo(), {bad});
        EXPECT_TRUE(refused == nullptr || refused->instance == nullptr);
    }
}

// A shader that records the texture handed to it by usage.
class CUsageShader final : public jxgl::CShader {
public:
    void StoreTextureForUsage(uint32_t usage, platform::gpu::GpuView* view, jxgl::STextureSlot* owner,
                              jxgl::CResource* = nullptr) override {
        stored.push_back({usage, view, owner});
    }
    struct SStored {
        uint32_t usage;
        platform::gpu::GpuView* view;
        jxgl::STextureSlot* owner;
    };
    std::vector<SStored> stored;
};

TEST_F(ParamObjects, GBufferTargetsAndTexturesComeFromTheTextureEntriesOnly) {
    const uint8_t three = 3, depthFormat = 5;
    const int32_t size = 32;
    CObjectRecord* plane = Name(Create(ij::GetPlaneRenderTargetObjectTypeInfo(),
                                       {Value(0x4000001, "Width", &size), Value(0x4000001, "Height", &size),
                                        Value(0x1000001, "LevelNum", &three)}),
                                0xA0);
    Named(0xC0);  // not a texture object
    CObjectRecord* surface = Name(Create(ij::GetSurfaceRenderTargetObjectTypeInfo(), {}), 0xD0);
    CObjectRecord* depth = Name(Create(ij::GetPlaneRenderTargetObjectTypeInfo(), {Value(0x1000001, "PixelFormat", &depthFormat)}), 0xE0);
    const uint32_t hashes[4] = {0xA0, 0, 0xC0, 0xD0}, depthHash = 0xE0;
    CObjectRecord* gbuffers = Create(ij::GetGBuffersObjectTypeInfo(),
                                     {Value(0x5000004, "GBufferTextureObjectNameHashArray", hashes),
                                      Value(0x5000001, "GBufferDepthTextureObjectNameHash", &depthHash)});
    ASSERT_TRUE(gbuffers && gbuffers->instance && plane && surface && depth);
    ASSERT_TRUE(SetUp(gbuffers));
    auto* object = static_cast<ij::CGBuffersObject*>(gbuffers->instance);
    auto* planeTexture = static_cast<ij::ITextureObject*>(plane->instance);
    auto* surfaceTarget = static_cast<ij::ITextureObject*>(surface->instance);

    // A step of 1 picks the last mip; the count bounds what is written.
    jxgl::CRenderTarget* out[5] = {};
    const uint32_t bases[4] = {0, 0, 0, 0}, steps[4] = {1, 1, 1, 1};
    EXPECT_EQ(ij::CollectGBufferTargets(object, out, bases, steps, 3), 3u);
    EXPECT_EQ(out[0], planeTexture->GetTarget(2));
    EXPECT_EQ(out[0]->width, 8u);
    EXPECT_EQ(out[1], nullptr);
    EXPECT_EQ(out[2], nullptr);
    EXPECT_EQ(out[3], nullptr);
    EXPECT_EQ(ij::CollectGBufferTargets(object, out, nullptr, nullptr, 5), 4u);
    EXPECT_EQ(out[0], planeTexture->GetTarget(0));
    EXPECT_EQ(out[3], surfaceTarget->GetTarget(0));

    CUsageShader shader;
    EXPECT_TRUE(ij::BindGBufferTextures(object, system(), 0x31, &shader));
    ASSERT_EQ(shader.gbufferSlots.size(), 4u);
    EXPECT_EQ(shader.gbufferSlots[0], planeTexture->GetSlot());
    EXPECT_EQ(shader.gbufferSlots[1], nullptr);
    EXPECT_EQ(shader.gbufferSlots[2], nullptr);
    EXPECT_EQ(shader.gbufferSlots[3], nullptr);  // a surface has no shader view
    ASSERT_EQ(shader.stored.size(), 1u);
    EXPECT_EQ(shader.stored[0].usage, 0x31u);
    EXPECT_EQ(shader.stored[0].view, nullptr);
    EXPECT_EQ(shader.stored[0].owner, static_cast<ij::ITextureObject*>(depth->instance)->GetSlot());
}

TEST_F(ParamObjects, OffScreenParamsFindWhatExistsAndBecomeReady) {
    CObjectRecord* colour = Named(0xC0);
    const uint32_t colourHash = 0xC0, missing = 0x77;
    const int32_t view = 5;
    CObjectRecord* offscreen = Create(ij::GetOffScreenRenderingParamsObjectTypeInfo(),
                                      {Value(0x4000001, "ViewID", &view), Value(0x5000001, "ColorRenderTargetObjectNameHash", &colourHash),
                                       Value(0x5000001, "DepthRenderTargetObjectNameHash", &missing)});
    ASSERT_TRUE(offscreen && offscreen->instance);
    EXPECT_TRUE(SetUp(offscreen));
    auto* object = static_cast<ij::COffScreenRenderingParamsObject*>(offscreen->instance);
    EXPECT_EQ(object->viewId, 5);
    EXPECT_EQ(object->colorTarget, colour);
    EXPECT_EQ(object->depthTarget, nullptr);
    EXPECT_EQ(object->ready, 1u);
    ij::SetForwardRenderingParams(object, system(), colour);
    EXPECT_EQ(object->forwardParams, colour);
}

TEST_F(ParamObjects, FontsLoadFromTheirResourceAndOtherFilesFail) {
    // A builder-written font with one glyph for U+3042 and its bitmap in the pool.
    tools::G1NFontSpec spec;
    spec.palettes.push_back(tools::G1NGreyPalette());
    tools::G1NFont& face = spec.fonts.emplace_back();
    face.glyphs.push_back({2, 2, 0, 2, 3, -1, 0, 3, 0});
    face.map.push_back({0x3042, 1});
    spec.pool = {0x42, 0x24};
    const std::vector<uint8_t> font = tools::WriteG1NFont(spec);
    std::vector<uint8_t> truncated(font.begin(), font.end() - 1);
    quon::SBinaryFileData fontFile{font.data(), font.size()}, badFile{truncated.data(), truncated.size()};
    const uint32_t fontHash = kFont, badHash = kNotFont, nothing = 0x1234, maxChars = 90;
    CObjectRecord* good = Create(ij::GetFontParameterObjectTypeInfo(),
                                 {Value(0x5000001, "G1NResourceHash", &fontHash), Value(0x5000001, "MaxPrintCharNum", &maxChars)});
    CObjectRecord* bad = Create(ij::GetFontParameterObjectTypeInfo(), {Value(0x5000001, "G1NResourceHash", &badHash)});
    CObjectRecord* none = Create(ij::GetFontParameterObjectTypeInfo(), {Value(0x5000001, "G1NResourceHash", &nothing)});
    ASSERT_TRUE(good && bad && none && good->instance && bad->instance && none->instance);
    EXPECT_TRUE(SetUp(none));
    EXPECT_EQ(static_cast<ij::CFontParameterObject*>(none->instance)->font, nullptr);
    EXPECT_FALSE(SetUp(good));
    FinishLoading(kFont, &fontFile);
    FinishLoading(kNotFont, &badFile);
    EXPECT_TRUE(SetUp(good));
    auto* object = static_cast<ij::CFontParameterObject*>(good->instance);
    ASSERT_NE(object->font, nullptr);
    const auto* loaded = static_cast<jxgl::scl::CBitmapFont*>(object->font);
    ASSERT_EQ(loaded->Size(), font.size());
    EXPECT_TRUE(std::equal(font.begin(), font.end(), loaded->Bytes()));  // the whole file, as written
    const uint32_t block = tools::G1NFontBlockOffset(spec, 0);
    EXPECT_EQ(loaded->Bytes()[block + 2 * 0x3042], 1u);  // U+3042 names glyph 1
    EXPECT_EQ(object->maxPrintCharNum, 90u);
    EXPECT_EQ(system()->FindResourceByHash(kFont)->GetRefCount(), 0u);  // given back once loaded
    EXPECT_TRUE(SetUp(bad));
    EXPECT_EQ(bad->instance, nullptr);  // shorter than its header says
}

} // namespace render_params_types_test
