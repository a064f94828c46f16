// Every one of the 31 render object types created from a builder-written object database
// that the resource scheduler loads from a package: each entry makes its object, values of
// the descriptor's type are taken and values of another type keep the create's default; the
// resources the samples name (a TGA image, a CSV bind table) load through their own types.

#include "engine/core/base/bit_lock.h"
#include "engine/core/database/object_database.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/render_object/parameter_types.h"
#include "engine/scene/render_object/post_effect_types.h"
#include "engine/scene/render_object/render_object_types.h"
#include "engine/scene/render_object/render_params_types.h"
#include "engine/scene/render_object/render_state_types.h"
#include "engine/scene/render_object/render_target_types.h"
#include "engine/scene/render_object/resource_texture_types.h"
#include "engine/scene/render_object/texture_types.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/builtin_programs.h"
#include "engine/render/vantor_renderer.h"
#include "engine/scene/bind_table/texture_bind_table_types.h"
#include "engine/scene/image/tga_file.h"
#include "tests/engine/core/memory_object_files.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tests/engine/scene/render_object/fake_post_effect_loader.h"
#include "tools/gfx/render_object_database_writer.h"
#include "tools/base/resource_package_writer.h"
#include "tools/scene/texture_bind_table_writer.h"
#include "tools/scene/tga_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace render_object_types_test {

namespace ij = quon::impl_jxgl;
using quon::CObjectRecord;

constexpr uint32_t kDatabase = 0xDB, kContainer = 0xC0, kBindTable = 0xB1, kImage = 0x1A;

// A resource kind whose loads make nothing (the container Static names is never loaded here).
class CUnloadedFileType final : public quon::IResourceTypeInfo {
public:
    std::uint32_t GetDescriptors(quon::PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override {
        *out = "Unloaded";
        return out;
    }
    std::uint32_t GetHash() override { return 0x0DD5F11Eu; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? quon::kRootTypeHash : 0; }
    void* Load(quon::SResourceLoadRequest*, jxgl::IInputStream*) override { return nullptr; }
    void Release(quon::SResourceLoadRequest*, void*) override {}
};

class RenderObjectDatabase : public testing::Test {
protected:
    void SetUp() override {
        renderer.SetRenderSize(64, 32);
        ij::SetCurrentRenderer(&renderer);
        previous = ij::SetPostEffectLoaderInstance(&loader);
        jxgl::DeviceCreateParams params = test::SmallDeviceParams();
        device = jxgl::CreateGraphicsDevice(&params, nullptr);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->Setup(jxgl::DisplayParams{}, nullptr));

        std::vector<quon::ITypeInfo*> types = {&fixture.root, &fixture.object, &render, &state, &texture, &targets,
                                               &databaseType, &unloaded, quon::GetTgaFileTypeInfo(),
                                               quon::GetTextureBindTableCsvFileTypeInfo()};
        for (const ij::SRenderObjectType& row : ij::RenderObjectTypes()) types.push_back(Built(row.hash));
        ASSERT_TRUE(system()->BeginTypeRegistration(128));
        for (quon::ITypeInfo* type : types) ASSERT_TRUE(quon::RegisterTypeInfo(system(), type->GetHash(), type));
        ASSERT_TRUE(system()->CloseTypeRegistration());

        tools::RenderObjectSampleRefs refs;
        refs.textureContainer = kContainer;
        refs.image = kImage;
        refs.bindTable = kBindTable;
        refs.noiseShader = tools::RenderObjectSampleName(0);  // the Rasterizer sample
        refs.vertexCode = jxgl::BuiltinVertexProgramBlob();
        refs.pixelCode = jxgl::BuiltinPixelProgramBlob(0);
        refs.postEffect = {'E'};
        tools::ObjectDatabaseSpec database;
        database.entries = tools::RenderObjectSampleEntries(refs);
        tools::TgaSpec image;
        image.width = 8;
        image.height = 4;
        image.bgra.assign(8 * 4 * 4, 0x7F);
        tools::PackageSpec package;
        auto add = [&](uint32_t hash, uint32_t type, std::vector<uint8_t> data) {
            tools::ResourceSpec& r = package.resources.emplace_back();
            r.nameHash = hash;
            r.typeHash = type;
            r.data = std::move(data);
        };
        add(kDatabase, quon::CObjectDatabaseFileTypeInfo::kHash, tools::BuildObjectDatabase(database));
        add(kContainer, unloaded.GetHash(), {1, 2, 3, 4});
        const std::string csv = tools::BuildTextureBindTableCsv({{1, "One"}});
        add(kBindTable, quon::GetTextureBindTableCsvFileTypeInfo()->GetHash(), {csv.begin(), csv.end()});
        add(kImage, quon::GetTgaFileTypeInfo()->GetHash(), tools::WriteTga(image));
        files.files["render.rdb"] = tools::BuildPackage(package);
        system()->GetResourceManager().SetObjectFiles(&files);
        ASSERT_TRUE(system()->OpenPackages(1, nullptr, nullptr, nullptr));
        ASSERT_TRUE(system()->AddPackage("render.rdb", 0, 2));
        ASSERT_TRUE(system()->BuildResourceIndex(16384));
    }
    void TearDown() override {
        for (auto r = made.rbegin(); r != made.rend(); ++r) (*r)->Release(nullptr, system());
        for (auto& h : handles) quon::ReleaseObjectHandle(h.get(), nullptr, system());
        system()->Shutdown();
        renderer.GetDeferredReleaseList().ProcessStep(true);
        renderer.GetDeferredReleaseList().ProcessStep(true);
        if (device != nullptr) {
            EXPECT_EQ(device->Release(), 0);
        }
        ij::SetPostEffectLoaderInstance(previous);
        ij::SetCurrentRenderer(nullptr);
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    static quon::IObjectTypeInfo* Built(uint32_t hash);
    /// Gives `record` the name `hash` for lookups.
    void Name(CObjectRecord* record, uint32_t hash) {
        handles.push_back(std::make_unique<quon::CObjectHandle>());
        handles.back()->target = record;
        ASSERT_TRUE(quon::RegisterObjectName(system(), nullptr, hash, handles.back().get()));
    }
    template <class T>
    static T* As(CObjectRecord* record) {
        return static_cast<T*>(record->instance);
    }
    template <class T>
    static T* AsTexture(CObjectRecord* record) {
        return static_cast<T*>(static_cast<ij::ITextureObject*>(record->instance));
    }

    fake_post_effect_loader::CFakeLoader loader;
    ij::IPostEffectLoader* previous = nullptr;
    ij::CVantorRenderer renderer;
    testing_support::CMemoryObjectFiles files;
    quon::CObjectDatabaseFileTypeInfo databaseType;
    CUnloadedFileType unloaded;
    test::TestType render{"Render", ij::kRenderFolderHash, {quon::kObjectTypeHash}};
    test::TestType state{"State", ij::kRenderStateFolderHash, {ij::kRenderFolderHash}};
    test::TestType texture{"Texture", ij::kRenderTextureFolderHash, {ij::kRenderFolderHash}};
    test::TestType targets{"RenderTarget", ij::kRenderTargetFolderHash, {ij::kRenderTextureFolderHash}};
    test::QuonSystemFixture fixture;
    jxgl::CGraphicsDevice* device = nullptr;
    std::vector<CObjectRecord*> made;
    std::vector<std::unique_ptr<quon::CObjectHandle>> handles;
};

quon::IObjectTypeInfo* RenderObjectDatabase::Built(uint32_t hash) {
    using Getter = quon::IObjectTypeInfo* (*)();
    const Getter getters[] = {
        ij::GetRasterizerObjectTypeInfo,         ij::GetDepthStencilObjectTypeInfo,      ij::GetBlendObjectTypeInfo,
        ij::GetMRTObjectTypeInfo,                ij::GetMaterialObjectTypeInfo,          ij::GetHLVertexShaderObjectTypeInfo,
        ij::GetHLPixelShaderObjectTypeInfo,      ij::GetPostEffectShaderObjectTypeInfo,  ij::GetPostEffect3ShaderObjectTypeInfo,
        ij::GetStaticTextureObjectTypeInfo,      ij::GetStaticForPymTextureObjectTypeInfo, ij::GetVideoTextureObjectTypeInfo,
        ij::GetPlaneTextureObjectTypeInfo,       ij::GetCubeTextureObjectTypeInfo,       ij::GetVolumeTextureObjectTypeInfo,
        ij::GetCombinedArrayTextureObjectTypeInfo, ij::GetSurfaceRenderTargetObjectTypeInfo,
        ij::GetPlaneRenderTargetObjectTypeInfo,  ij::GetCubeRenderTargetObjectTypeInfo,  ij::GetArrayRenderTargetObjectTypeInfo,
        ij::GetCubeArrayRenderTargetObjectTypeInfo, ij::GetDefaultColorRenderTargetObjectTypeInfo,
        ij::GetCurrentColorRenderTargetObjectTypeInfo, ij::GetDefaultDepthRenderTargetObjectTypeInfo,
        ij::GetCurrentDepthRenderTargetObjectTypeInfo, ij::GetNoiseParameterObjectTypeInfo,
        ij::GetFontParameterObjectTypeInfo,      ij::GetFontsetWriterParameterObjectTypeInfo,
        ij::GetFullSpecForwardRenderingParamsObjectTypeInfo, ij::GetOffScreenRenderingParamsObjectTypeInfo,
        ij::GetGBuffersObjectTypeInfo};
    for (Getter get : getters) {
        if (get()->GetHash() == hash) return get();
    }
    return nullptr;
}

TEST_F(RenderObjectDatabase, EveryTypeIsMadeFromItsEntryAndMistypedValuesKeepTheirDefaults) {
    ASSERT_EQ(tools::RenderObjectTypeHashes().size(), ij::RenderObjectTypes().size());
    for (size_t i = 0; i < ij::RenderObjectTypes().size(); ++i) {
        EXPECT_EQ(tools::RenderObjectTypeHashes()[i], ij::RenderObjectTypes()[i].hash) << i;  // the builder's table
    }
    quon::CResourceHeader* database = system()->FindResourceByHash(kDatabase);
    quon::AddResourceRef(database, system());
    database->WaitLoaded(nullptr, system());
    std::vector<CObjectRecord*> byIndex(31, nullptr);
    // The Rasterizer names the noise shader and the Plane texture is the video's source:
    // both exist before the types that look them up.
    std::vector<uint32_t> order = {0, 12};
    for (uint32_t i = 1; i < 31; ++i) {
        if (i != 12) order.push_back(i);
    }
    for (uint32_t i : order) {
        CObjectRecord* record = system()->CreateObjectFromResource(nullptr, database, tools::RenderObjectSampleName(i));
        ASSERT_NE(record, nullptr) << ij::RenderObjectTypes()[i].path;
        made.push_back(record);
        ASSERT_NE(record->instance, nullptr) << ij::RenderObjectTypes()[i].path;
        EXPECT_EQ(record->typeInfo->GetHash(), ij::RenderObjectTypes()[i].hash);
        byIndex[i] = record;
        if (i == 0) Name(record, tools::RenderObjectSampleName(0));
        if (i == 12) Name(record, ij::kVideoTextureObjectName);
    }

    // Textures and targets: their own values, the mistyped LevelNum of the Plane texture and
    // the mistyped PixelFormat of the Surface ignored.
    const jxgl::STextureSlot* plane = AsTexture<ij::ITextureObject>(byIndex[12])->GetSlot();
    EXPECT_EQ(plane->width, 32u);
    EXPECT_EQ(plane->height, 8u);
    EXPECT_EQ(plane->MipCount(), 1u);
    EXPECT_EQ(plane->sampler.word0 & 3u, 0u);
    EXPECT_EQ(AsTexture<ij::ITextureObject>(byIndex[10])->GetSlot()->width, 8u);  // StaticForPym
    EXPECT_EQ(AsTexture<ij::ITextureObject>(byIndex[13])->GetSlot()->MipCount(), 2u);
    EXPECT_EQ(AsTexture<ij::ITextureObject>(byIndex[14])->GetSlot()->depth, 2u);
    EXPECT_EQ(AsTexture<ij::CCombinedArrayTextureObject>(byIndex[15])->count, 0u);  // a u32 index array is not taken
    auto* surface = AsTexture<ij::ITextureObject>(byIndex[16])->GetTarget(0);
    EXPECT_EQ(surface->width, 24u);
    auto* relative = AsTexture<ij::CRenderTargetObject>(byIndex[17]);
    EXPECT_EQ(relative->GetSlot()->width, 32u);  // half the render width
    EXPECT_EQ(relative->GetSlot()->height, 32u);
    EXPECT_EQ(relative->GetSlot()->sampler.mipLodBias, 0.0f);
    EXPECT_EQ(AsTexture<ij::CRenderTargetObject>(byIndex[18])->GetTargetCount(), 12u);
    EXPECT_EQ(AsTexture<ij::CRenderTargetObject>(byIndex[19])->GetTargetCount(), 3u);
    EXPECT_EQ(AsTexture<ij::CRenderTargetObject>(byIndex[20])->GetTargetCount(), 12u);
    EXPECT_EQ(AsTexture<ij::ITextureObject>(byIndex[21])->GetTarget(0), device->ColorTarget());

    // Parameter blocks.
    EXPECT_EQ(As<ij::CNoiseParameterObject>(byIndex[25])->block.octave, 3u);
    EXPECT_EQ(As<ij::CNoiseParameterObject>(byIndex[25])->block.noiseScale, 1.5f);
    EXPECT_EQ(As<ij::CNoiseParameterObject>(byIndex[25])->shader, byIndex[0]);
    EXPECT_EQ(As<ij::CFontParameterObject>(byIndex[26])->maxPrintCharNum, 64u);
    EXPECT_EQ(As<ij::CFontsetWriterParameterObject>(byIndex[27])->maxPrintCharNum, 32u);
    auto* forward = As<ij::CFullSpecForwardRenderingParamsObject>(byIndex[28]);
    EXPECT_EQ(forward->width, 64);
    EXPECT_EQ(forward->height, 32);
    EXPECT_EQ(forward->numPointLights, 8u);
    EXPECT_EQ(forward->flags & 8u, 0u);  // no Tsb
    auto* offScreen = As<ij::COffScreenRenderingParamsObject>(byIndex[29]);
    EXPECT_EQ(offScreen->viewId, 3);
    EXPECT_EQ(offScreen->colorHash, 0u);
    auto* gbuffers = As<ij::CGBuffersObject>(byIndex[30]);
    EXPECT_EQ(gbuffers->count, 3u);
    EXPECT_EQ(gbuffers->velocityIndex, 1u);
    EXPECT_EQ(gbuffers->normalIndex, 2u);

    // The resources the samples name load through their own types: StaticForPym becomes
    // ready with its image, CombinedArray with its bind table.
    while (!byIndex[10]->ProceedSetup(nullptr, system())) quon::YieldThread();
    EXPECT_NE(byIndex[10]->instance, nullptr);
    while (!byIndex[15]->ProceedSetup(nullptr, system())) quon::YieldThread();
    EXPECT_NE(byIndex[15]->instance, nullptr);
    quon::ReleaseResourceRef(database, system());
}

} // namespace render_object_types_test
