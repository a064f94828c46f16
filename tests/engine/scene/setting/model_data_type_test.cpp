// The model data resource type: a load through the type gives the render set of a
// builder-written model on the process-wide device and its release gives everything back; a
// damaged file loads nothing; "@" mesh names are hexadecimal hashes; the registration step
// puts the type (in the form the options ask for) into the catalogue's model data row.

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/graphics_device.h"
#include "engine/render/render_resource_cache.h"
#include "engine/scene/model/g1m/shape_set.h"
#include "engine/scene/resource/model_buffer_factory.h"
#include "engine/scene/setting/model_data_type.h"
#include "engine/scene/setting/model_render_set.h"
#include "tests/engine/scene/model/g1m/model_test_support.h"
#include "tests/engine/core/memory_object_files.h"
#include "tools/base/resource_package_writer.h"
#include "tools/model/shape_file_writer.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include <memory>

namespace model_data_type_test {

class ModelDataType : public model_test::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        quon::SQuonSystemSetup setup;
        setup.mainAllocator = &services.Allocator();
        setup.secondAllocator = &services.Allocator();
        setup.objectCapacity = 16;
        system = std::make_unique<quon::CQuonSystem>(setup);
        jxgl::SetGraphicsDevice(device);
    }
    void TearDown() override {
        jxgl::SetGraphicsDevice(nullptr);
        system->Shutdown();
        system.reset();
        ModelTest::TearDown();
    }
    void* LoadThrough(quon::CModelDataTypeInfo& type, const std::vector<std::uint8_t>& bytes,
                      const quon::PropertyValueList* properties = nullptr) {
        jxgl::CMemoryInputStream stream;
        if (!jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size())) return nullptr;
        quon::SResourceLoadRequest request;
        request.system = system.get();
        request.stream = &stream;
        request.unpackedSize = bytes.size();
        request.properties = properties;
        return type.Load(&request, &stream);
    }
    void ReleaseThrough(quon::CModelDataTypeInfo& type, void* set) {
        quon::SResourceLoadRequest request;
        request.system = system.get();
        type.Release(&request, set);
    }
    std::unique_ptr<quon::CQuonSystem> system;
};

TEST_F(ModelDataType, LoadsTheRenderSetAndReleasesEverything) {
    const quon::STypeCatalogueStep* row = quon::FindCatalogueStep(quon::kModelDataResourceTypeHash);
    ASSERT_NE(row, nullptr);
    quon::CModelDataTypeInfo type(0);
    const char* name = nullptr;
    EXPECT_STREQ(*type.GetName(&name), "ModelData");
    const Mark mark = Now();
    void* data = LoadThrough(type, tools::WriteG1M(model_test::FullModel()));
    ASSERT_NE(data, nullptr);
    auto* set = static_cast<quon::ModelRenderSet*>(data);
    EXPECT_NE(set->model, nullptr);
    EXPECT_GT(set->drawItemCount, 0u);
    EXPECT_GT(test::LastNullGpu()->LiveObjects(), mark.gpuObjects) << "buffers on the process-wide device";
    type.Release(nullptr, data);
    ExpectBackTo(mark, "released");

    std::vector<std::uint8_t> cut = tools::WriteG1M(model_test::FullModel());
    cut.resize(cut.size() / 2);
    EXPECT_EQ(LoadThrough(type, cut), nullptr);
    ExpectBackTo(mark, "a cut file leaves nothing");
}

TEST_F(ModelDataType, ALeadingG1HBlockGivesTheSetItsShapesAndADamagedOneFailsTheLoad) {
    quon::CModelDataTypeInfo type(0);
    const std::vector<std::uint8_t> model = tools::WriteG1M(model_test::FullModel());
    const std::vector<std::uint8_t> shapes = tools::WriteShapeFile(2, {{0, {model}}}, {1});
    std::vector<std::uint8_t> file = shapes;
    file.insert(file.end(), model.begin(), model.end());
    const Mark mark = Now();
    auto* set = static_cast<quon::ModelRenderSet*>(LoadThrough(type, file));
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->shapes, nullptr);
    EXPECT_EQ(set->shapes->entryCount, 1u);
    // Every draw of group 0 (all on layout 0) links to the entry's one shape.
    ASSERT_NE(set->shapeLinks, nullptr);
    EXPECT_EQ(set->shapeLinks->linkCount, 5u);
    const quon::SShapeLinkBlock* first = set->shapeLinks->first;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->links[2].position, 2u) << "the third draw of class 0";
    EXPECT_EQ(first->links[2].draw, 0u) << "the first draw of its mesh";
    EXPECT_EQ(first->links[2].element, 0u) << "positions in the first buffer";
    EXPECT_EQ(first->next->links[1].position, 0u) << "the tail opens class 1";
    EXPECT_EQ(first->next->links[2].entry, 0xFFFFFFFFu) << "unused links stay -1";
    EXPECT_EQ(first->next->next, nullptr);
    type.Release(nullptr, set);
    ExpectBackTo(mark, "the shapes are released with the set");

    auto* plain = static_cast<quon::ModelRenderSet*>(LoadThrough(type, model));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->shapes, nullptr) << "no G1H block: no shapes";
    type.Release(nullptr, plain);

    std::vector<std::uint8_t> damaged = file;
    const std::uint8_t entryMagic[] = {'P', 'H', '1', 'G'};
    auto at = std::search(damaged.begin(), damaged.begin() + static_cast<std::ptrdiff_t>(shapes.size()), entryMagic, entryMagic + 4);
    ASSERT_NE(at, damaged.begin() + static_cast<std::ptrdiff_t>(shapes.size()));
    *at = 'X';
    EXPECT_EQ(LoadThrough(type, damaged), nullptr) << "a damaged G1H block fails the load";
    std::vector<std::uint8_t> oversized = file;
    const std::uint32_t huge = static_cast<std::uint32_t>(file.size() + 1);
    std::memcpy(oversized.data() + 8, &huge, 4);
    EXPECT_EQ(LoadThrough(type, oversized), nullptr) << "a block past the stream";
    for (std::size_t cut : {std::size_t{0}, std::size_t{11}, shapes.size() - 1, shapes.size() + 40}) {
        EXPECT_EQ(LoadThrough(type, std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut))), nullptr) << cut;
    }
    ExpectBackTo(mark, "failed loads leave nothing");
}

TEST_F(ModelDataType, PropertiesReachTheSetAndTheFlagTurnsTheGroupBufferOff) {
    const auto u32 = quon::MakeTypeCode(quon::E_PropertyUInt32, 1);
    const auto s32 = quon::MakeTypeCode(quon::E_PropertyInt32, 1);
    const std::uint32_t oid = 0x1234u, enable = 1;
    const std::int32_t threshold = 300;
    const quon::PropertyValue values[] = {{u32, quon::TypePathHash("OIDResourceNameHash"), nullptr, 1, &oid},
                                          {u32, quon::TypePathHash("EnableModelGroupBuffer"), nullptr, 1, &enable},
                                          {s32, quon::TypePathHash("ShadowCasterAlphaThreshold"), nullptr, 1, &threshold}};
    const quon::PropertyValueList list{3, values};
    const std::vector<std::uint8_t> model = tools::WriteG1M(model_test::FullModel());
    for (std::uint32_t off : {0u, 1u}) {
        quon::CModelDataTypeInfo type(off);
        auto* set = static_cast<quon::ModelRenderSet*>(LoadThrough(type, model, &list));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->oidBindTableHash, oid);
        EXPECT_EQ(set->groupBufferRequested, off != 0 ? 0u : 1u);
        EXPECT_EQ(set->shadowCasterAlphaThreshold, 300);
        type.Release(nullptr, set);
    }
    quon::CModelDataTypeInfo type(0);
    auto* plain = static_cast<quon::ModelRenderSet*>(LoadThrough(type, model));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->shadowCasterAlphaThreshold, -1) << "the default";
    EXPECT_EQ(plain->oidBindTableHash, 0u);
    type.Release(nullptr, plain);
}

TEST_F(ModelDataType, TheOidBindTableLoadsWithTheModel) {
    constexpr std::uint32_t kOid = 0x51D0001u;
    testing_support::CMemoryObjectFiles files;
    tools::PackageSpec package;
    tools::ResourceSpec& resource = package.resources.emplace_back();
    resource.nameHash = kOid;
    resource.typeHash = quon::TypePathHash("TypeInfo::Resource::JXGL::OIDBindTableBinaryFile");
    resource.data = {0, 0, 0, 0};
    files.files["oid.rdb"] = tools::BuildPackage(package);
    system->GetResourceManager().SetObjectFiles(&files);
    ASSERT_TRUE(system->OpenPackages(1, nullptr, nullptr, nullptr));
    ASSERT_TRUE(system->AddPackage("oid.rdb", 0, 2));
    ASSERT_TRUE(system->BuildResourceIndex(16384));
    quon::CResourceHeader* entry = system->FindResourceByHash(kOid);
    ASSERT_NE(entry, nullptr);
    const auto u32 = quon::MakeTypeCode(quon::E_PropertyUInt32, 1);
    const std::vector<std::uint8_t> model = tools::WriteG1M(model_test::FullModel());
    std::vector<std::uint8_t> damaged = model;
    damaged.resize(model.size() / 2);
    quon::CModelDataTypeInfo type(0);
    for (std::uint32_t oid : {kOid, 0u}) {
        const quon::PropertyValue values[] = {{u32, quon::TypePathHash("OIDResourceNameHash"), nullptr, 1, &oid}};
        const quon::PropertyValueList list{1, values};
        void* set = LoadThrough(type, model, &list);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(entry->GetRefCount(), oid != 0 ? 1u : 0u) << "the set holds the table (hash 0: none)";
        ReleaseThrough(type, set);
        EXPECT_EQ(entry->GetRefCount(), 0u);
        EXPECT_EQ(LoadThrough(type, damaged, &list), nullptr);
        EXPECT_EQ(entry->GetRefCount(), 0u) << "a failed load gives the reference back";
    }
    system->Shutdown();  // before the files go
}

TEST_F(ModelDataType, EveryTruncationFailsAndGivesEverythingBack) {
    tools::G1MModel model = model_test::FullModel();
    model.chunks.clear();
    model.geometry->meshGroups[0].meshes[0].b8 = 1;  // a raster state too
    const std::vector<std::uint8_t> bytes = tools::WriteG1M(model);
    quon::CRenderResourceCache cache(&services.Allocator());
    quon::CModelDataTypeInfo type(0);
    type.SetRenderCache(&cache);
    const auto u32 = quon::MakeTypeCode(quon::E_PropertyUInt32, 1);
    const std::uint32_t enable = 1;
    const quon::PropertyValue values[] = {{u32, quon::TypePathHash("EnableModelGroupBuffer"), nullptr, 1, &enable}};
    const quon::PropertyValueList list{1, values};
    const Mark mark = Now();
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_EQ(LoadThrough(type, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)), &list),
                  nullptr) << cut;
        ASSERT_EQ(cache.EntryCount(), 0u) << cut;
    }
    ExpectBackTo(mark, "failed loads");
    void* set = LoadThrough(type, bytes, &list);
    ASSERT_NE(set, nullptr);
    EXPECT_GT(cache.EntryCount(), 0u);
    EXPECT_NE(static_cast<quon::ModelRenderSet*>(set)->groupBuffer.vertices, nullptr);
    ReleaseThrough(type, set);
    EXPECT_EQ(cache.EntryCount(), 0u);
    ExpectBackTo(mark, "a release");
}

TEST_F(ModelDataType, AtNamesAreHexadecimalHashes) {
    quon::CModelBufferFactory callbacks(&services.Allocator());
    const struct {
        const char* text;
        std::uint32_t maxLength;
        std::uint32_t hash;
    } cases[] = {{"@1a2B3c4D", 16, 0x1A2B3C4Du}, {"@ff", 16, 0xFFu}, {"@123456789", 16, 0x12345678u},
                 {"@12345678", 4, 0x123u}};
    for (const auto& c : cases) EXPECT_EQ(callbacks.HashName(c.text, c.maxLength), c.hash) << c.text;
    for (const char* plain : {"@", "@xyz", "body", ""})
        EXPECT_EQ(callbacks.HashName(plain, 16), jxgl::HashModelName(plain, 16)) << plain;
}

TEST_F(ModelDataType, TheRegistrationStepFollowsTheOptions) {
    ASSERT_TRUE(quon::InstallModelDataTypeRegistrationStep());
    const quon::STypeCatalogueStep* row = quon::FindCatalogueStep(quon::kModelDataResourceTypeHash);
    ASSERT_NE(row, nullptr);
    for (std::uint32_t flags : {0u, quon::kDisableModelGroupBuffer}) {
        quon::SQuonSystemSetup setup;
        setup.mainAllocator = &services.Allocator();
        setup.secondAllocator = &services.Allocator();
        setup.objectCapacity = 16;
        quon::CQuonSystem registry(setup);
        ASSERT_TRUE(registry.BeginTypeRegistration(8));
        quon::TypeRegistrationOptions options;
        options.flags = flags;
        quon::STypeStepArguments arguments;
        arguments.options = &options;
        EXPECT_TRUE(quon::RunTypeCatalogueStep(&registry, *row, arguments));
        ASSERT_TRUE(registry.CloseTypeRegistration());
        auto* type = dynamic_cast<quon::CModelDataTypeInfo*>(registry.FindTypeInfo(quon::kModelDataResourceTypeHash));
        ASSERT_NE(type, nullptr) << flags;
        EXPECT_EQ(type->GetModelGroupBufferOff(), flags);
        registry.Shutdown();
    }
    quon::RemoveModelDataTypeRegistrationStep();
    EXPECT_EQ(quon::GetInstalledTypeRegistrationStep(quon::kModelDataResourceTypeHash), nullptr);
}

} // namespace model_data_type_test
