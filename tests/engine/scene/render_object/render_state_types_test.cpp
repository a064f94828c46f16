// The render object type frame and the render-state types: every path hash against its
// catalogue row, the packed keys (defaults, the quoted cases, saturated conversions),
// shared cache entries between equal states, mistyped values ignored, descriptors, and
// programs made from byte code and held by the cache.

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/render_object/render_object_types.h"
#include "engine/scene/render_object/render_state_types.h"
#include "engine/gfx/resource/program/builtin_programs.h"
#include "engine/render/vantor_renderer.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/gfx/device/device_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace render_state_types_test {

namespace ij = quon::impl_jxgl;
using quon::CObjectRecord;
using quon::PropertyValue;

TEST(RenderObjectTypes, EveryPathHashMatchesItsCatalogueRowAndFolder) {
    ASSERT_EQ(ij::RenderObjectTypes().size(), 31u);
    for (const ij::SRenderObjectType& row : ij::RenderObjectTypes()) {
        EXPECT_EQ(quon::TypePathHash(row.path), row.hash) << row.path;
        const quon::STypeCatalogueStep* step = quon::FindCatalogueStep(row.hash);
        ASSERT_NE(step, nullptr) << row.path;
        EXPECT_STREQ(step->path, row.path);
        EXPECT_EQ(step->parents[0], row.folder) << row.path;
        EXPECT_STREQ(step->Name(), row.name);
    }
    for (std::uint32_t folder : {ij::kRenderFolderHash, ij::kRenderStateFolderHash, ij::kRenderTextureFolderHash,
                                 ij::kRenderTargetFolderHash}) {
        EXPECT_NE(quon::FindCatalogueStep(folder), nullptr) << std::hex << folder;
    }
    const ij::SRenderObjectType* pym = &ij::RenderObjectTypes()[10];
    EXPECT_EQ(quon::FindCatalogueStep(pym->hash)->parents[1], ij::kStaticTextureTypeHash);
}

TEST(RenderObjectTypes, AncestorTestsSearchEveryParentButNotTheTypeItself) {
    test::TestType folder{"Folder", quon::kFolderTypeHash, {quon::kObjectTypeHash}};
    test::TestType code{"Code", ij::kScriptCodeTypeHash, {quon::kObjectTypeHash}};
    test::TestType both{"Both", 0xB07Bu, {quon::kObjectTypeHash, quon::kFolderTypeHash}};  // folder second
    test::TestType deep{"Deep", 0xDEE9u, {0xB07Bu}};
    test::TestType tool{"Tool", 0x7001u, {ij::kScriptCodeTypeHash}};
    test::QuonSystemFixture fixture;  // after the types: it detaches them when it goes
    fixture.Register({&fixture.root, &fixture.object, &folder, &code, &both, &deep, &tool});
    quon::CQuonSystem* system = fixture.system.get();
    EXPECT_TRUE(ij::IsDerivedFromFolder(&deep, system));
    EXPECT_FALSE(ij::IsDerivedFromFolder(&folder, system));
    EXPECT_FALSE(ij::IsDerivedFromFolder(&tool, system));
    EXPECT_TRUE(ij::IsDerivedFromScriptCode(&tool, system));
    EXPECT_FALSE(ij::IsDerivedFromScriptCode(&deep, system));
    EXPECT_FALSE(ij::IsDerivedFromScriptCode(nullptr, system));
}

TEST(RenderStateKeys, PackingFollowsTheQuotedCases) {
    ij::SRasterizerProperties r;
    const uint64_t rasterizer = ij::PackRasterizerKey(r);
    EXPECT_EQ(rasterizer & 0xFF, 0x33u);
    EXPECT_EQ((rasterizer >> 8) & 0xFFFFFFFFull, 0u);
    EXPECT_EQ(rasterizer >> 40, 0x100000u);
    struct Bias {
        float value;
        uint32_t field;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Bias biases[] = {{-1.0f, 0xF00000}, {0.5f, 0x080000}, {100.0f, 0x7FFFFF}, {-100.0f, 0x800000},
                           {nan, 0}, {std::numeric_limits<float>::infinity(), 0x7FFFFF}};
    for (const Bias& b : biases) {
        r.depthBias = b.value;
        EXPECT_EQ((ij::PackRasterizerKey(r) >> 16) & 0xFFFFFF, b.field) << b.value;
        EXPECT_EQ(ij::DepthBiasField(b.value), b.field);
    }

    ij::SDepthStencilProperties d;
    const uint64_t defaults = ij::PackDepthStencilKey(d);
    EXPECT_EQ(defaults, 0x18u | 7ull << 44 | 7ull << 60);
    d.flag = 1;
    d.depthFunc = 6;  // ignored without the depth test
    d.readMask = 0xFF;  // ignored without the stencil test
    EXPECT_EQ(ij::PackDepthStencilKey(d), 0x1Au | 7ull << 44 | 7ull << 60);
    d.flag = 7;
    d.frontFunc = 2;
    d.backPass = 5;
    const uint64_t full = ij::PackDepthStencilKey(d);
    EXPECT_EQ(full & 0xFF, 0x03u | 6u << 3 | 0x80u);
    EXPECT_EQ((full >> 8) & 0xFF, 0xFFu);
    EXPECT_EQ((full >> 44) & 0xF, 2u);
    EXPECT_EQ((full >> 56) & 0xF, 5u);

    ij::SBlendProperties off;
    off.writeMask = 0xF;
    off.srcBlend = 4;
    ij::SBlendProperties offToo = off;
    offToo.srcBlend = 7;
    EXPECT_EQ(ij::PackBlendKey(off), ij::PackBlendKey(offToo));
    EXPECT_EQ(ij::PackBlendKey(off), 0xFull << 56);
    ij::SBlendProperties on = off;
    on.enable = 1;
    on.destBlend = 5;
    on.blendOpAlpha = 2;
    EXPECT_EQ(ij::PackBlendKey(on), 1ull << 8 | 4ull << 16 | 5ull << 24 | 2ull << 52 | 0xFull << 56);

    const uint8_t types[3] = {1, 2, 3};
    EXPECT_EQ(ij::PackTargetLayout(types), 0x030201u);

    struct Alpha {
        float value;
        uint8_t code;
    };
    for (const Alpha& a : {Alpha{1.5f, 255}, Alpha{-0.2f, 0}, Alpha{0.5f, 127}, Alpha{nan, 0}, Alpha{1e30f, 255}}) {
        EXPECT_EQ(ij::AlphaCode(a.value), a.code) << a.value;
    }
}

TEST(RenderStateKeys, MaterialBlocksCarryTheirRowsAndTheHashOfTheirLeadingText) {
    ij::SMaterialProperties m;
    m.diffuse[0] = 0.0f;
    m.alphaThreshold = 1.0f;
    uint8_t block[80];
    ij::BuildMaterialBlock(m, block);
    uint32_t hash = 1;
    std::memcpy(&hash, block + 68, 4);
    EXPECT_EQ(hash, 0u);  // the first byte is zero: an empty text
    EXPECT_EQ(block[62], 255);
    EXPECT_EQ(block[64], 255);
    m.diffuse[0] = 1.5e-45f * 3;  // a denormal whose bytes are 03 00 00 00
    ij::BuildMaterialBlock(m, block);
    std::memcpy(&hash, block + 68, 4);
    EXPECT_EQ(hash, quon::TypePathHash(std::string_view("\x03", 1)));
}

PropertyValue Value(uint32_t typeCode, const char* name, const void* data) {
    PropertyValue v;
    v.typeCode = typeCode;
    v.nameHash = quon::TypePathHash(name);
    v.name = name;
    v.data = data;
    return v;
}

class StateObjects : public testing::Test {
protected:
    void SetUp() override {
        ij::SetCurrentRenderer(&renderer);
        fixture.Register({&fixture.root, &fixture.object, &render, &state, ij::GetRasterizerObjectTypeInfo(),
                          ij::GetDepthStencilObjectTypeInfo(), ij::GetBlendObjectTypeInfo(), ij::GetMRTObjectTypeInfo(),
                          ij::GetMaterialObjectTypeInfo(), ij::GetHLVertexShaderObjectTypeInfo(),
                          ij::GetHLPixelShaderObjectTypeInfo()});
    }
    void TearDown() override { ij::SetCurrentRenderer(nullptr); }
    CObjectRecord* Create(quon::IObjectTypeInfo* type, std::vector<PropertyValue> values) {
        const quon::PropertyValueList list{static_cast<uint32_t>(values.size()), values.data()};
        return fixture.system->CreateObject(nullptr, type, &list, 0);
    }
    static quon::RenderValue* Handle(CObjectRecord* record) {
        return static_cast<ij::CRenderStateHolder*>(record->instance)->handle;
    }
    ij::CVantorRenderer renderer;
    test::TestType render{"Render", ij::kRenderFolderHash, {quon::kObjectTypeHash}};
    test::TestType state{"State", ij::kRenderStateFolderHash, {ij::kRenderFolderHash}};
    test::QuonSystemFixture fixture;
};

TEST_F(StateObjects, EqualStatesShareOneCacheEntryAndMistypedValuesKeepTheDefaults) {
    const uint8_t zero = 0, mask = 0xF, one = 4, other = 7;
    CObjectRecord* a = Create(ij::GetBlendObjectTypeInfo(),
                              {Value(0x1000001, "BlendEnable", &zero), Value(0x1000001, "RenderTargetWriteMask", &mask),
                               Value(0x1000001, "SrcBlend", &one)});
    CObjectRecord* b = Create(ij::GetBlendObjectTypeInfo(),
                              {Value(0x1000001, "RenderTargetWriteMask", &mask), Value(0x1000001, "SrcBlend", &other)});
    ASSERT_TRUE(a && b && a->instance && b->instance);
    EXPECT_EQ(Handle(a), Handle(b));
    EXPECT_EQ(Handle(a)->refCount, 2u);
    EXPECT_EQ(Handle(a)->Kind(), quon::RenderValueBlendKey);
    EXPECT_EQ(*static_cast<const uint64_t*>(Handle(a)->data), 0xFull << 56);

    // "FillMode" given as an s32 and "DepthBias" as two floats are not taken.
    const int32_t wrongFill = 2;
    const float twoFloats[2] = {-1.0f, -1.0f};
    CObjectRecord* r = Create(ij::GetRasterizerObjectTypeInfo(),
                              {Value(0x4000001, "FillMode", &wrongFill), Value(0x8000002, "DepthBias", twoFloats)});
    ASSERT_TRUE(r && r->instance);
    EXPECT_EQ(*static_cast<const uint64_t*>(Handle(r)->data), ij::PackRasterizerKey({}));

    const uint8_t mrt[3] = {1, 0, 2};
    const float diffuse[3] = {0.25f, 0.5f, 1.0f};
    CObjectRecord* layout = Create(ij::GetMRTObjectTypeInfo(), {Value(0x1000003, "MRTType", mrt)});
    CObjectRecord* material = Create(ij::GetMaterialObjectTypeInfo(), {Value(0x8000003, "Diffuse", diffuse)});
    CObjectRecord* depth = Create(ij::GetDepthStencilObjectTypeInfo(), {});
    ASSERT_TRUE(layout && material && depth && layout->instance && material->instance && depth->instance);
    EXPECT_EQ(*static_cast<const uint32_t*>(Handle(layout)->data), 0x020001u);
    EXPECT_EQ(Handle(material)->Count(), 1u);
    EXPECT_EQ(std::memcmp(Handle(material)->data, diffuse, 12), 0);
    EXPECT_EQ(renderer.GetRenderResourceCache().EntryCount(), 5u);
    for (CObjectRecord* record : {a, b, r, layout, material, depth}) record->Release(nullptr, fixture.system.get());
}

TEST_F(StateObjects, DescriptorsAndParents) {
    quon::IObjectTypeInfo* depth = ij::GetDepthStencilObjectTypeInfo();
    quon::PropertyDescriptor out[16];
    EXPECT_EQ(depth->GetDescriptors(out, 16, 0), 13u);
    EXPECT_EQ(out[0].nameHash, quon::TypePathHash("Flag"));
    EXPECT_EQ(out[12].typeCode & 0x0FFFFFFF, 0x1000001u);
    EXPECT_EQ(depth->GetDescriptors(out, 16, 11), 2u);
    EXPECT_EQ(depth->GetDescriptors(out, 16, 13), 0u);
    quon::IObjectTypeInfo* blend = ij::GetBlendObjectTypeInfo();
    blend->GetDescriptors(out, 1, 0);
    EXPECT_EQ(out[0].nameHash, 0x214E83ECu);  // "BlendEnable"
    EXPECT_EQ(blend->GetParentHash(0), ij::kRenderStateFolderHash);
    EXPECT_EQ(blend->GetParentHash(1), 0u);
    const char* name = nullptr;
    EXPECT_STREQ(*ij::GetHLPixelShaderObjectTypeInfo()->GetName(&name), "HLPixelShader");
}

TEST_F(StateObjects, ProgramsFromByteCodeAreHeldByTheCacheAndRetiredThroughTheReleaseList) {
    jxgl::DeviceCreateParams params = test::SmallDeviceParams();
    jxgl::CGraphicsDevice* device = jxgl::CreateGraphicsDevice(&params, nullptr);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Setup(jxgl::DisplayParams{}, nullptr));
    const std::vector<uint8_t> code = jxgl::BuiltinVertexProgramBlob();
    PropertyValue byteCode = Value(0x1000000 | static_cast<uint32_t>(code.size()), "ByteCode", code.data());
    CObjectRecord* vertex = Create(ij::GetHLVertexShaderObjectTypeInfo(), {byteCode});
    ASSERT_TRUE(vertex && vertex->instance);
    quon::RenderValue* value = Handle(vertex);
    EXPECT_EQ(value->Kind(), quon::RenderValueVertexProgram);
    auto* program = value->PointerAt<jxgl::CResource>(0);
    EXPECT_EQ(program->PeekRefCount(), 1);  // the cache's own
    // No byte code, or code of another stage, makes no object.
    CObjectRecord* none = Create(ij::GetHLPixelShaderObjectTypeInfo(), {});
    EXPECT_TRUE(none == nullptr || none->instance == nullptr);
    if (none != nullptr) none->Release(nullptr, fixture.system.get());
    vertex->Release(nullptr, fixture.system.get());
    EXPECT_EQ(renderer.GetRenderResourceCache().EntryCount(), 0u);
    EXPECT_EQ(renderer.GetDeferredReleaseList().PendingCount(), 1u);
    renderer.GetDeferredReleaseList().ProcessStep(true);
    EXPECT_EQ(renderer.GetDeferredReleaseList().PendingCount(), 0u);
    EXPECT_EQ(device->Release(), 0);
}

} // namespace render_state_types_test
