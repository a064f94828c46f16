// The render-target object types: relative sizes resolved and re-created for a scale,
// automatic mip counts, stencil blocks, the Array, Cube and CubeArray target lists, aliases
// (followed, broken, and refused when they would loop), Surface and the device targets.

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/render_object/render_object_types.h"
#include "engine/scene/render_object/parameter_types.h"
#include "engine/scene/render_object/render_state_types.h"
#include "engine/scene/render_object/render_target_types.h"
#include "engine/gfx/shader/shader_switches.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/render/vantor_renderer.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/gfx/device/device_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace render_target_types_test {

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

// A shader object: its instance is a holder of a shader render state (kind 16) over one
// shader that records what the noise fills do to it.
class CShaderStateType final : public test::TestType {
public:
    CShaderStateType() : test::TestType("ShaderState", 0x5ADE5ADEu, {quon::kObjectTypeHash}) {
        value.typeWord = quon::RenderValueCode(quon::RenderValueShaderState, 1);
        value.data = &shaderPointer;
        holder.handle = &value;
        shader.switchCount = 20;
    }
    ~CShaderStateType() override { holder.handle = nullptr; }
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        record->instance = &holder;
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record) override { record->instance = nullptr; }
    jxgl::CShader shader{"Noise"};
    jxgl::CShader* shaderPointer = &shader;
    quon::RenderValue value;
    ij::CRenderStateHolder holder;
};

class TargetObjects : public testing::Test {
protected:
    void SetUp() override {
        renderer.SetRenderSize(1920, 1080);
        ij::SetCurrentRenderer(&renderer);
        fixture.Register({&fixture.root, &fixture.object, &render, &texture, &targets,
                          ij::GetPlaneRenderTargetObjectTypeInfo(), ij::GetCubeRenderTargetObjectTypeInfo(),
                          ij::GetArrayRenderTargetObjectTypeInfo(), ij::GetCubeArrayRenderTargetObjectTypeInfo(),
                          ij::GetSurfaceRenderTargetObjectTypeInfo(), ij::GetDefaultColorRenderTargetObjectTypeInfo(),
                          ij::GetCurrentColorRenderTargetObjectTypeInfo(), ij::GetDefaultDepthRenderTargetObjectTypeInfo(),
                          ij::GetCurrentDepthRenderTargetObjectTypeInfo(), &shaderState,
                          ij::GetNoiseParameterObjectTypeInfo()});
        jxgl::DeviceCreateParams params = test::SmallDeviceParams();
        device = jxgl::CreateGraphicsDevice(&params, nullptr);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->Setup(jxgl::DisplayParams{}, nullptr));
        dynamicBefore = device->MemoryCounter(jxgl::E_MemoryCounter::D_Texture);
    }
    void TearDown() override {
        for (CObjectRecord* r : made) r->Release(nullptr, fixture.system.get());
        renderer.GetDeferredReleaseList().ProcessStep(true);
        if (device != nullptr) {
            EXPECT_EQ(device->MemoryCounter(jxgl::E_MemoryCounter::D_Texture), dynamicBefore);
            EXPECT_EQ(device->Release(), 0);
        }
        ij::SetCurrentRenderer(nullptr);
    }
    ij::CRenderTargetObject* Make(quon::IObjectTypeInfo* type, std::vector<PropertyValue> values) {
        const quon::PropertyValueList list{static_cast<uint32_t>(values.size()), values.data()};
        CObjectRecord* record = fixture.system->CreateObject(nullptr, type, &list, 0);
        if (record == nullptr) return nullptr;
        made.push_back(record);
        return record->instance != nullptr ? static_cast<ij::CRenderTargetObject*>(static_cast<ij::ITextureObject*>(record->instance))
                                           : nullptr;
    }
    ij::CVantorRenderer renderer;
    CShaderStateType shaderState;
    test::TestType render{"Render", ij::kRenderFolderHash, {quon::kObjectTypeHash}};
    test::TestType texture{"Texture", ij::kRenderTextureFolderHash, {ij::kRenderFolderHash}};
    test::TestType targets{"RenderTarget", ij::kRenderTargetFolderHash, {ij::kRenderTextureFolderHash}};
    test::QuonSystemFixture fixture{quon::kConfigPropertyTables};
    jxgl::CGraphicsDevice* device = nullptr;
    std::vector<CObjectRecord*> made;
    int64_t dynamicBefore = 0;
};

TEST_F(TargetObjects, RelativeSizesFollowTheRenderSizeAndAreRecreatedForAScale) {
    const int32_t minusOne = -1, zero = 0;
    ij::CRenderTargetObject* plane = Make(ij::GetPlaneRenderTargetObjectTypeInfo(),
                                          {Value(0x4000001, "Width", &minusOne), Value(0x4000001, "Height", &zero)});
    ASSERT_NE(plane, nullptr);
    jxgl::STextureSlot* slot = plane->GetSlot();
    EXPECT_EQ(slot->width, 960u);
    EXPECT_EQ(slot->height, 1080u);
    jxgl::CRenderTarget* before = plane->GetTarget(0);
    jxgl::CRenderTarget* scaled = plane->GetTargetForScale(nullptr, &renderer, 0, 0.5f);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->width, 480u);
    EXPECT_EQ(scaled->height, 540u);
    EXPECT_NE(scaled, before);
    EXPECT_EQ(plane->GetSlot(), slot);  // the slot copy stays where it was, with the new size
    EXPECT_EQ(slot->width, 480u);
    EXPECT_EQ(renderer.GetDeferredReleaseList().PendingCount(), 1u);  // the old texture
    EXPECT_EQ(plane->GetTargetForScale(nullptr, &renderer, 0, 0.5f), scaled);  // same size: kept
}

TEST_F(TargetObjects, AutomaticMipsStencilBlocksAndListLayouts) {
    const int32_t w300 = 300, h200 = 200, four = 4, eight = 8, twoCubes = 2;
    const uint8_t zero = 0, one = 1, two = 2, depthFormat = 5, blockFormat = 78;
    ij::CRenderTargetObject* mipped = Make(ij::GetPlaneRenderTargetObjectTypeInfo(),
                                           {Value(0x4000001, "Width", &w300), Value(0x4000001, "Height", &h200),
                                            Value(0x1000001, "LevelNum", &zero)});
    ASSERT_NE(mipped, nullptr);
    EXPECT_EQ(mipped->GetTargetCount(), 9u);
    EXPECT_EQ(mipped->GetTarget(8)->width, 1u);
    ij::CRenderTargetObject* depth = Make(ij::GetPlaneRenderTargetObjectTypeInfo(), {Value(0x1000001, "PixelFormat", &depthFormat)});
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(ij::GetStencilSlot(depth, 0), nullptr);
    EXPECT_EQ(ij::GetStencilSlot(depth, 0)->view, depth->GetTarget(0)->stencilView);
    EXPECT_EQ(ij::GetStencilSlot(depth, 1), nullptr);  // past the one-entry block
    const uint32_t unknownNoise = 0x1234u;
    ij::CRenderTargetObject* noNoise = Make(ij::GetPlaneRenderTargetObjectTypeInfo(),
                                            {Value(0x5000001, "NoiseParameterObjectNameHash", &unknownNoise)});
    ASSERT_NE(noNoise, nullptr);
    EXPECT_EQ(noNoise->noise, nullptr);  // a name that names no object: plain target
    EXPECT_NE(noNoise->GetTarget(0), nullptr);
    EXPECT_TRUE(made.back()->IsReady());
    ij::CRenderTargetObject* block = Make(ij::GetPlaneRenderTargetObjectTypeInfo(), {Value(0x1000001, "PixelFormat", &blockFormat)});
    if (block != nullptr) {
        EXPECT_EQ(block->stencilBlock, nullptr);
    }

    ij::CRenderTargetObject* array = Make(ij::GetArrayRenderTargetObjectTypeInfo(),
                                          {Value(0x4000001, "Depth", &four), Value(0x1000001, "LevelNum", &two),
                                           Value(0x1000001, "NeedAllTargets", &one), Value(0x1000001, "NeedSliceTargets", &one)});
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->GetTargetCount(), 10u);
    EXPECT_EQ(array->GetTarget(0)->sliceCount, 4u);
    EXPECT_EQ(array->GetTarget(1)->width, 8u);
    EXPECT_EQ(array->GetTarget(2 + 3 * 2 + 1)->firstSlice, 3u);  // slice 3, mip 1
    EXPECT_EQ(array->GetTarget(2 + 3 * 2 + 1)->subresource, 7u);
    EXPECT_EQ(Make(ij::GetArrayRenderTargetObjectTypeInfo(), {Value(0x4000001, "Depth", &four)}), nullptr);

    // Cube lists are level-major: the six faces of mip 0, then of mip 1.
    ij::CRenderTargetObject* cube = Make(ij::GetCubeRenderTargetObjectTypeInfo(),
                                         {Value(0x4000001, "Width", &eight), Value(0x1000001, "LevelNum", &two)});
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->GetTargetCount(), 12u);
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(cube->GetTarget(i)->width, i < 6 ? 8u : 4u) << i;
        EXPECT_EQ(cube->GetTarget(i)->view->Desc().firstSlice, i % 6) << i;
    }
    ij::CRenderTargetObject* cubes = Make(ij::GetCubeArrayRenderTargetObjectTypeInfo(),
                                          {Value(0x4000001, "Width", &eight), Value(0x4000001, "Depth", &twoCubes)});
    ASSERT_NE(cubes, nullptr);
    ASSERT_EQ(cubes->GetTargetCount(), 12u);
    EXPECT_EQ(cubes->GetTarget(7)->view->Desc().firstSlice, 7u);  // cube 1, face 1
}

TEST_F(TargetObjects, AliasesAreFollowedAndLoopsRefused) {
    ij::CRenderTargetObject* a = Make(ij::GetPlaneRenderTargetObjectTypeInfo(), {});
    ij::CRenderTargetObject* b = Make(ij::GetPlaneRenderTargetObjectTypeInfo(), {});
    ASSERT_TRUE(a && b);
    CObjectRecord* recordA = made[0];
    CObjectRecord* recordB = made[1];
    ASSERT_TRUE(b->SetTargetAlias(fixture.system.get(), recordA));
    EXPECT_EQ(b->GetTarget(0), a->GetTarget(0));
    EXPECT_EQ(b->GetSlot(), a->GetSlot());
    EXPECT_FALSE(a->SetTargetAlias(fixture.system.get(), recordB));  // b already stands for a
    EXPECT_FALSE(a->SetTargetAlias(fixture.system.get(), recordA));
    EXPECT_EQ(a->alias, nullptr);
    // A record without an instance breaks the chain: every operation answers nothing.
    void* instance = recordA->instance;
    recordA->instance = nullptr;
    EXPECT_EQ(b->GetTarget(0), nullptr);
    EXPECT_EQ(b->GetSlot(), nullptr);
    EXPECT_EQ(b->GetTargetCount(), 0u);
    recordA->instance = instance;
    ASSERT_TRUE(b->SetTargetAlias(fixture.system.get(), nullptr));
    EXPECT_NE(b->GetTarget(0), a->GetTarget(0));
}

TEST_F(TargetObjects, PassOperationsFollowTheAliasChainAndRefuseOtherRecords) {
    const int32_t minusOne = -1, zero = 0;
    const uint8_t depthFormat = 5;
    ij::CRenderTargetObject* relative = Make(ij::GetPlaneRenderTargetObjectTypeInfo(),
                                             {Value(0x4000001, "Width", &minusOne), Value(0x4000001, "Height", &zero),
                                              Value(0x1000001, "PixelFormat", &depthFormat)});
    ij::CRenderTargetObject* standIn = Make(ij::GetPlaneRenderTargetObjectTypeInfo(), {});
    ASSERT_TRUE(relative && standIn);
    CObjectRecord* relativeRecord = made[0];
    CObjectRecord* standInRecord = made[1];
    ASSERT_TRUE(standIn->SetTargetAlias(fixture.system.get(), relativeRecord));
    quon::CQuonSystem* system = fixture.system.get();

    // Scale 0 answers the root texture as it is; a scale resizes it.
    jxgl::CGpuResource* out = nullptr;
    jxgl::CGpuResource* root = ij::GetRenderTargetTextureForScale(&out, standInRecord, system, 0.0f);
    EXPECT_EQ(root, relative->texture);
    EXPECT_EQ(out, root);
    EXPECT_EQ(static_cast<jxgl::CTexture*>(root)->slot.width, 960u);
    jxgl::CGpuResource* half = ij::GetRenderTargetTextureForScale(&out, standInRecord, system, 0.5f);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(static_cast<jxgl::CTexture*>(half)->slot.width, 480u);
    EXPECT_EQ(relative->texture, half);

    // Stencil blocks live on the root; the own block was refreshed for the new texture.
    EXPECT_EQ(ij::GetStencilSlot(standIn, 0)->view, relative->GetTarget(0)->stencilView);
    EXPECT_EQ(ij::GetStencilSlot(standIn, 0)->width, 480u);
    jxgl::STextureSlot first, second;
    jxgl::STextureSlot* const entries[2] = {&first, &second};
    const ij::SStencilBlock block{2, entries};
    const ij::SStencilBlock* own = ij::SetStencilBlock(standIn, &block, false);
    EXPECT_EQ(relative->stencilBlock, &block);
    EXPECT_FALSE(relative->hasStencil);
    EXPECT_EQ(ij::GetStencilSlot(relative, 1), &second);
    EXPECT_EQ(ij::GetStencilSlot(relative, 2), nullptr);
    EXPECT_EQ(ij::SetStencilBlock(relative, own, true), &block);
    EXPECT_TRUE(relative->hasStencil);

    // Slots of texture objects; a record of another type answers nothing.
    jxgl::STextureSlot* slot = nullptr;
    EXPECT_EQ(ij::GetObjectSlot(&slot, standInRecord, system, 0), relative->GetSlot());
    EXPECT_EQ(slot, relative->GetSlot());
    CObjectRecord* shaderObject = fixture.system->CreateObject(nullptr, &shaderState, nullptr, 0);
    ASSERT_NE(shaderObject, nullptr);
    made.push_back(shaderObject);
    EXPECT_EQ(ij::GetObjectSlot(&slot, shaderObject, system, 0), nullptr);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(ij::GetRenderTargetTextureForScale(&out, shaderObject, system, 0.0f), nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST_F(TargetObjects, ACubeCopyReadsItsValuesBackAndKeepsTheRecordsOwnValues) {
    const int32_t edge = 32;
    const uint8_t two = 2, srgb = 1, format = 0;  // RGBA8 (the default is BGRA8)
    const uint32_t tag = 0xC0FFEEu;
    std::vector<PropertyValue> values = {Value(0x4000001, "Width", &edge), Value(0x1000001, "LevelNum", &two),
                                         Value(0x1000001, "PixelFormat", &format),
                                         Value(0x1000001, "OutputColorSpace", &srgb)};
    PropertyValue extra = Value(0x5000001, "Tag", &tag);  // kept in the record (no annotation)
    values.push_back(extra);
    ij::CRenderTargetObject* cube = Make(ij::GetCubeRenderTargetObjectTypeInfo(), values);
    ASSERT_NE(cube, nullptr);
    CObjectRecord* original = made.back();
    quon::IObjectTypeInfo* type = ij::GetCubeRenderTargetObjectTypeInfo();

    CObjectRecord* copy = type->CloneObject(nullptr, fixture.system.get(), original);
    ASSERT_TRUE(copy && copy->instance);
    made.push_back(copy);
    auto* made2 = static_cast<ij::CRenderTargetObject*>(static_cast<ij::ITextureObject*>(copy->instance));
    EXPECT_NE(made2->texture, cube->texture);
    ASSERT_EQ(made2->GetTargetCount(), 12u);
    EXPECT_EQ(made2->GetTarget(0)->width, 32u);
    EXPECT_EQ(made2->GetTarget(6)->width, 16u);
    EXPECT_EQ(made2->GetTarget(0)->srgbMode, cube->GetTarget(0)->srgbMode);
    EXPECT_EQ(made2->GetSlot()->PixelFormat(), cube->GetSlot()->PixelFormat());
    EXPECT_EQ(made2->GetSlot()->MipCount(), 2u);
    const quon::PropertyDescriptor* kept = copy->FindPropertyByHash(quon::TypePathHash("Tag"));
    ASSERT_NE(kept, nullptr);
    uint32_t keptValue = 0;
    std::memcpy(&keptValue, copy->GetPropertyAddress(*kept), 4);
    EXPECT_EQ(keptValue, tag);

    // Only Cube copies; a record of another type is not copied.
    EXPECT_EQ(ij::GetPlaneRenderTargetObjectTypeInfo()->CloneObject(nullptr, fixture.system.get(), original), nullptr);
    ij::CRenderTargetObject* plane = Make(ij::GetPlaneRenderTargetObjectTypeInfo(), {});
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(type->CloneObject(nullptr, fixture.system.get(), made.back()), nullptr);
}

TEST_F(TargetObjects, SurfacesAndTheDeviceTargets) {
    const int32_t zero = 0;
    const quon::PropertyValueList none{0, nullptr};
    CObjectRecord* surface = fixture.system->CreateObject(nullptr, ij::GetSurfaceRenderTargetObjectTypeInfo(),
                                                          &none, 0);
    ASSERT_TRUE(surface && surface->instance);
    made.push_back(surface);
    auto* s = static_cast<ij::ITextureObject*>(surface->instance);
    EXPECT_EQ(s->GetTargetCount(), 1u);
    EXPECT_EQ(s->GetSlot(), nullptr);
    EXPECT_EQ(s->GetTarget(0)->width, 16u);
    EXPECT_EQ(s->GetTarget(1), nullptr);
    PropertyValue whole = Value(0x4000001, "Width", &zero);
    const quon::PropertyValueList renderWide{1, &whole};
    CObjectRecord* wide = fixture.system->CreateObject(nullptr, ij::GetSurfaceRenderTargetObjectTypeInfo(), &renderWide, 0);
    ASSERT_TRUE(wide && wide->instance);
    made.push_back(wide);
    EXPECT_EQ(static_cast<ij::ITextureObject*>(wide->instance)->GetTarget(0)->width, 1920u);

    CObjectRecord* color = fixture.system->CreateObject(nullptr, ij::GetDefaultColorRenderTargetObjectTypeInfo(), &none, 0);
    CObjectRecord* depth = fixture.system->CreateObject(nullptr, ij::GetDefaultDepthRenderTargetObjectTypeInfo(), &none, 0);
    ASSERT_TRUE(color && depth && color->instance && depth->instance);
    made.push_back(color);
    made.push_back(depth);
    EXPECT_EQ(static_cast<ij::ITextureObject*>(color->instance)->GetTarget(0), device->ColorTarget());
    EXPECT_EQ(static_cast<ij::ITextureObject*>(depth->instance)->GetTarget(0), device->DepthTarget());
    EXPECT_EQ(static_cast<ij::ITextureObject*>(color->instance)->GetTarget(1), nullptr);
    EXPECT_EQ(static_cast<ij::ITextureObject*>(color->instance)->TakeGpuObject(), nullptr);
    quon::PropertyDescriptor out[2];
    EXPECT_EQ(ij::GetCurrentDepthRenderTargetObjectTypeInfo()->GetDescriptors(out, 2, 0), 0u);
}

TEST_F(TargetObjects, NoiseFillsDrawOnceForTheSameParametersAndAgainForNewOnes) {
    CObjectRecord* shaderObject = fixture.system->CreateObject(nullptr, &shaderState, nullptr, 0);
    ASSERT_NE(shaderObject, nullptr);
    made.push_back(shaderObject);
    quon::CObjectHandle shaderName;
    shaderName.target = shaderObject;
    ASSERT_TRUE(quon::RegisterObjectName(fixture.system.get(), nullptr, 0x5EED, &shaderName));
    const uint32_t shaderHash = 0x5EED, noiseHash = 0x4015E;
    const uint32_t octave = 3;
    const quon::PropertyValue noiseValues[] = {Value(0x5000001, "NoiseShaderObjectNameHash", &shaderHash),
                                               Value(0x5000001, "Octave", &octave)};
    const quon::PropertyValueList noiseList{2, noiseValues};
    CObjectRecord* noise = fixture.system->CreateObject(nullptr, ij::GetNoiseParameterObjectTypeInfo(), &noiseList, 0);
    ASSERT_TRUE(noise && noise->instance);
    quon::CObjectHandle noiseName;
    noiseName.target = noise;
    ASSERT_TRUE(quon::RegisterObjectName(fixture.system.get(), nullptr, noiseHash, &noiseName));
    const int32_t size = 32;
    ij::CRenderTargetObject* plane = Make(ij::GetPlaneRenderTargetObjectTypeInfo(),
                                          {Value(0x4000001, "Width", &size), Value(0x4000001, "Height", &size),
                                           Value(0x5000001, "NoiseParameterObjectNameHash", &noiseHash)});
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->GetTarget(0), nullptr);  // reached only through the generated slot
    jxgl::CShader& shader = shaderState.shader;
    // Each fill is replayed before the next one is recorded.
    auto replayed = [&](jxgl::STextureSlot* slot) {
        device->FlushCommands(true);
        device->WaitStreamMarker(device->InsertStreamMarker());
        return slot;
    };

    // The object's own block, once; a second request without parameters is cached.
    EXPECT_EQ(replayed(plane->GetGeneratedSlot(nullptr, nullptr, true, 7)), plane->GetSlot());
    EXPECT_EQ(shader.passesFinished, 1u);
    uint32_t drawnOctave;
    std::memcpy(&drawnOctave, &shader.noise2D[0][0], 4);
    EXPECT_EQ(drawnOctave, 3u);
    EXPECT_EQ(shader.switches[1], 1);   // the flag
    EXPECT_EQ(shader.switches[19], 7);  // the value
    replayed(plane->GetGeneratedSlot(nullptr, nullptr, true, 7));
    EXPECT_EQ(shader.passesFinished, 1u);
    // Given parameters: drawn when they differ from the last fill, cached when equal.
    float rows[3][4] = {{0, 0.5f, 2, 2}, {1.25f, 9, 9, 9}, {1, 2, 3, 4}};
    replayed(plane->GetGeneratedSlot(nullptr, rows, false, 0));
    EXPECT_EQ(shader.passesFinished, 2u);
    rows[1][3] = 5;  // a lane that is not compared
    replayed(plane->GetGeneratedSlot(nullptr, rows, false, 0));
    EXPECT_EQ(shader.passesFinished, 2u);
    rows[2][0] = 8;
    replayed(plane->GetGeneratedSlot(nullptr, rows, false, 0));
    EXPECT_EQ(shader.passesFinished, 3u);

    // Layered: only the layer filled last is cached.
    float layered[6][4] = {{1, 2, 3, 4}, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}};
    replayed(plane->GetGeneratedLayerSlot(nullptr, layered, 2, false, 0));
    EXPECT_EQ(shader.passesFinished, 4u);
    EXPECT_EQ(shader.switches[0], 2);
    EXPECT_EQ(shader.switches[15], 1);
    EXPECT_EQ(plane->noiseParamsLayered[0][2], -1.0f);
    replayed(plane->GetGeneratedLayerSlot(nullptr, layered, 2, false, 0));
    EXPECT_EQ(shader.passesFinished, 4u);
    replayed(plane->GetGeneratedLayerSlot(nullptr, layered, 1, false, 0));
    EXPECT_EQ(shader.passesFinished, 5u);

    device->FlushCommands(true);
    noise->Release(nullptr, fixture.system.get());
    for (auto r = made.rbegin(); r != made.rend(); ++r) (*r)->Release(nullptr, fixture.system.get());
    made.clear();
    quon::ReleaseObjectHandle(&noiseName, nullptr, fixture.system.get());
    quon::ReleaseObjectHandle(&shaderName, nullptr, fixture.system.get());
}

} // namespace render_target_types_test
