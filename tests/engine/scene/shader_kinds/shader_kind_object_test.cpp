// Kind objects over builder-made shader packages on the null device: creation with its
// dependencies and package reference (batches, refusals, creation mode 2), the two-step set-up
// (dependencies advanced one at a time, waiting for the package, cycles and failed
// dependencies), the binding configurations, the destroy giving everything back, and a kind's
// shader drawn with its bound value read where the program keeps it.

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_table.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/render_object/texture_object.h"
#include "engine/core/services/core_services.h"
#include "engine/gfx/shader/classes/shader_classes.h"
#include "engine/scene/shader_kinds/shader_kind_registry.h"
#include "engine/scene/shader_kinds/shader_kind_table.h"
#include "engine/scene/shader_kinds/shader_kind_type_info.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_package.h"
#include "engine/gfx/shader/shader_switches.h"
#include "engine/render/vantor_renderer.h"
#include "engine/scene/resource/engine_resource_types.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tests/engine/core/memory_object_files.h"
#include "tests/support/system_heap.h"
#include "engine/core/database/object_database.h"
#include "tools/gfx/program_blob_writer.h"
#include "tools/base/resource_package_writer.h"
#include "tools/gfx/shader_kind_database_writer.h"
#include "tools/gfx/shader_package_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <thread>
#include <memory>
#include <vector>

namespace shader_kind_object_test {

namespace ij = quon::impl_jxgl;
using ij::C3DShaderRenderStateObject;
using quon::CObjectRecord;
using quon::PropertyValue;

// Kind indices (registration number - 1).
constexpr uint32_t kStandard = 0, kPbHighPrio = 13, kPbTrcpMetal = 32, kPb2Tree2 = 44, kPbGrassBoth = 49,
                   kStreamWater = 69, kPicturePane = 53, kShadowmap = 71, kTrlcShadowmapCube = 107, kWriteDepth = 126,
                   kWriteDepthSsss = 127;

/// A resource type whose data the tests hand over themselves.
class CFileType final : public quon::IResourceTypeInfo {
public:
    explicit CFileType(uint32_t hash) : m_hash(hash) {}
    std::uint32_t GetDescriptors(quon::PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override {
        *out = "G1SFile";
        return out;
    }
    std::uint32_t GetHash() override { return m_hash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? quon::kRootTypeHash : 0; }
    void* Load(quon::SResourceLoadRequest*, jxgl::IInputStream*) override { return nullptr; }
    void Release(quon::SResourceLoadRequest*, void*) override {}

private:
    uint32_t m_hash;
};

// Package resources: A, B and C are shader packages, kOther an entry of another type.
constexpr uint32_t kPackageA = 0xA1, kPackageB = 0xB1, kPackageC = 0xC1, kOther = 0x0F, kUnknown = 0x999;

std::vector<uint8_t> PixelBlob() {
    return tools::ProgramBlob(platform::gpu::ShaderStage::Pixel)
        .ConstantBuffer("Material", 48, 2)
        .Variable("fAllWndScl", 32, 4)
        .Write();
}

/// The curvature look-up texture: a static texture object ready after two set-up calls.
class CSkinTexture final : public ij::ITextureObject {
public:
    jxgl::STextureSlot* GetSlot() override { return &slot; }
    jxgl::CGpuResource* TakeGpuObject() override { return nullptr; }
    jxgl::STextureSlot slot;
};
class CSkinTextureType final : public test::TestType {
public:
    CSkinTextureType() : TestType("Static", 0xFF7DBFD4u, {quon::kObjectTypeHash}) { setupStepsPerCall = 4; }
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        record->instance = static_cast<ij::ITextureObject*>(&texture);
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record) override { record->instance = nullptr; }
    CSkinTexture texture;
};

/// One vertex and one pixel program, one pass, a technique block of 12 words all 7.
tools::ShaderPackageDesc KindPackage() {
    tools::ShaderPackageDesc d;
    d.name = "KindPackage";
    d.programs[0] = {tools::SampleProgramBlob(platform::gpu::ShaderStage::Vertex)};
    d.programs[1] = {PixelBlob()};
    d.bindingLists = {{}};
    d.variants = {{.vertex = 0, .pixel = 0}};
    d.techniqueBlockSize = 48;
    d.techniqueBlocks = {tools::ShaderKeyEntry({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, 48)};
    return d;
}

/// Applies, commits and ends a pass of `shader`, then answers the float the replayed pixel
/// constants hold at the reflected offset of "fAllWndScl" (NaN when nothing was uploaded).
float DrawAndReadScale(jxgl::CGraphicsDevice* device, jxgl::CShader* shader) {
    float scale = std::numeric_limits<float>::quiet_NaN();
    if (!shader->Apply() || !shader->CommitParameters()) return scale;
    shader->EndPass();
    device->WaitStreamMarker(device->InsertStreamMarker());
    if (const uint8_t* shadow = device->ReplayContext()->ConstantShadow(jxgl::EShaderStage::Pixel, 2)) {
        std::memcpy(&scale, shadow + 32, 4);
    }
    shader->ReleaseBindings();
    return scale;
}

C3DShaderRenderStateObject* Instance(CObjectRecord* record) {
    return static_cast<C3DShaderRenderStateObject*>(record->instance);
}

class ShaderKindObjects : public testing::Test {
protected:
    void SetUp() override {
        test::LastNullGpu() = nullptr;
        ij::SetCurrentRenderer(&renderer);
        const quon::SResourceTableRecord records[] = {{kPackageA, packageType.GetHash(), 0},
                                                      {kPackageB, packageType.GetHash(), 0},
                                                      {kPackageC, packageType.GetHash(), 0},
                                                      {kOther, otherType.GetHash(), 0}};
        ASSERT_TRUE(system()->BeginTypeRegistration(512));
        for (quon::ITypeInfo* type : {static_cast<quon::ITypeInfo*>(&fixture.root), static_cast<quon::ITypeInfo*>(&fixture.object),
                                      static_cast<quon::ITypeInfo*>(&fixture.thing), static_cast<quon::ITypeInfo*>(&packageType),
                                      static_cast<quon::ITypeInfo*>(&otherType), static_cast<quon::ITypeInfo*>(&skinType)}) {
            ASSERT_TRUE(quon::RegisterTypeInfo(system(), type->GetHash(), type));
        }
        ASSERT_TRUE(ij::Register3DShaderKinds(system()));
        ASSERT_TRUE(system()->CloseTypeRegistration());
        ASSERT_TRUE(system()->GetResourceManager().BuildTable(system(), records, 4));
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
        EXPECT_EQ(renderer.GetRenderResourceCache().EntryCount(), 0u) << "every render state given back";
        for (jxgl::CShaderPackage* p : packages) EXPECT_EQ(p->Release(), 0) << "only the test holds the package";
        EXPECT_EQ(device->Release(), 0);
        ij::SetCurrentRenderer(nullptr);
        EXPECT_EQ(heap.liveBlocks, 0);
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    quon::CResourceHeader* Entry(uint32_t hash) { return system()->FindResourceByHash(hash); }
    ij::C3DShaderKindTypeInfo* Kind(uint32_t index) { return ij::Get3DShaderKindTypeInfo(index); }

    /// Loads a builder-written package into the entry `hash`.
    void LoadPackage(uint32_t hash, const tools::ShaderPackageDesc& desc = KindPackage()) {
        const std::vector<uint8_t> file = tools::WriteShaderPackage(desc, tools::ShaderPackageLayout::V3000);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
        jxgl::CShaderPackage* package = jxgl::CShaderPackage::LoadAndCreatePrograms(device, stream, &heap, &heap);
        ASSERT_NE(package, nullptr);
        packages.push_back(package);
        holders.push_back(std::make_unique<quon::SObjectReferenceRecord>());
        holders.back()->object = static_cast<jxgl::CResource*>(package);
        FinishLoading(hash, holders.back().get());
    }
    void FinishLoading(uint32_t hash, void* data) {
        quon::CResourceHeader* entry = Entry(hash);
        system()->GetResourceManager().BeginLoad(entry);
        system()->GetResourceManager().FinishLoad(entry, data, 1);
        loaded.push_back(entry);
    }
    /// A kind object with that package and those dependency names (none: no dependency value).
    CObjectRecord* Create(uint32_t kind, uint32_t package, const std::vector<uint32_t>& dependencies = {},
                          bool withDependencies = true) {
        std::vector<PropertyValue> values;
        values.push_back({0x5000001, 0x193025DFu, "G1SFileResourceHash", 0, &package});
        if (withDependencies) {
            values.push_back({0x5000000u | static_cast<uint32_t>(dependencies.size()),
                              quon::TypePathHash("JXGL3DShaderRenderStateObjectHash"), "JXGL3DShaderRenderStateObjectHash",
                              0, dependencies.data()});
        }
        const quon::PropertyValueList list{static_cast<uint32_t>(values.size()), values.data()};
        CObjectRecord* record = system()->CreateObject(nullptr, Kind(kind), &list, 0);
        if (record != nullptr) made.push_back(record);
        return record;
    }
    /// Gives `record` the name `hash` for lookups.
    void Name(CObjectRecord* record, uint32_t hash) {
        handles.push_back(std::make_unique<quon::CObjectHandle>());
        handles.back()->target = record;
        ASSERT_TRUE(quon::RegisterObjectName(system(), nullptr, hash, handles.back().get()));
    }
    bool SetUp(CObjectRecord* record) { return record->ProceedSetup(nullptr, system()); }
    static std::vector<CObjectRecord*> Dependencies(CObjectRecord* record) {
        C3DShaderRenderStateObject* instance = Instance(record);
        return {instance->Dependencies(), instance->Dependencies() + instance->dependencyCount};
    }

    ij::CVantorRenderer renderer;
    CFileType packageType{ij::ShaderPackageResourceTypeHash()};
    CFileType otherType{0x07E4F11Eu};
    CSkinTextureType skinType;
    test::QuonSystemFixture fixture;
    test::SystemHeap heap;
    jxgl::CGraphicsDevice* device = nullptr;
    std::vector<CObjectRecord*> made;
    std::vector<std::unique_ptr<quon::CObjectHandle>> handles;
    std::vector<quon::CResourceHeader*> loaded;
    std::vector<jxgl::CShaderPackage*> packages;
    std::vector<std::unique_ptr<quon::SObjectReferenceRecord>> holders;
};

TEST_F(ShaderKindObjects, CreationReferencesDependenciesInValueOrderAcrossBatches) {
    // Objects to depend on: a kind object (an instance) and a named object without one.
    CObjectRecord* target = Create(kStandard, kPackageB);
    ASSERT_TRUE(target && target->instance);
    Name(target, 0x7A);
    // A kind object whose package is no shader package: its set-up fails, leaving no instance.
    CObjectRecord* empty = Create(kStandard, kOther);
    ASSERT_NE(empty, nullptr);
    FinishLoading(kOther, &holders);
    EXPECT_TRUE(SetUp(empty));
    ASSERT_EQ(empty->instance, nullptr);
    Name(empty, 0xE0);

    CObjectRecord* none = Create(kStandard, kPackageA, {}, false);
    ASSERT_TRUE(none && none->instance);
    EXPECT_EQ(Instance(none)->dependencyCount, 0u) << "no dependency value: no dependencies";

    // 40 hashes: batches of 32 and 8 (shadow-map kinds 16, 16, 8), the target at the edges.
    for (uint32_t kind : {kStandard, kShadowmap}) {
        std::vector<uint32_t> hashes(40, kUnknown);
        for (uint32_t at : {0u, 15u, 16u, 31u, 32u, 39u}) hashes[at] = 0x7A;
        hashes[1] = 0;
        hashes[2] = 0xE0;
        const uint32_t before = target->GetUserCount();
        CObjectRecord* record = Create(kind, kPackageA, hashes);
        ASSERT_TRUE(record && record->instance) << kind;
        const std::vector<CObjectRecord*> deps = Dependencies(record);
        ASSERT_EQ(deps.size(), 40u);
        for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(deps[i], hashes[i] == 0x7A ? target : nullptr) << kind << " entry " << i;
        EXPECT_EQ(target->GetUserCount(), before + 6) << "one count per entry naming it";
    }
    EXPECT_EQ(empty->GetUserCount(), 1u) << "an object without instance is not counted";

    // The package: the first object requested it, the others only raised its count.
    EXPECT_EQ(Entry(kPackageA)->GetRefCount(), 3u);
    EXPECT_EQ(quon::GetRecordResourceCount(none), 1u);
}

TEST_F(ShaderKindObjects, RefusedCreationsKeepNothing) {
    const uint32_t zero = 0;
    for (uint32_t package : {zero, kUnknown}) {
        CObjectRecord* record = Create(kStandard, package);
        EXPECT_TRUE(record == nullptr || record->instance == nullptr) << package;
    }
    // Creation mode 2: the kinds have no allocator for it, so the creation fails cleanly.
    CObjectRecord modeTwo;
    modeTwo.typeInfo = Kind(kStandard);
    modeTwo.memoryKind = 2;
    const uint32_t hash = kPackageA;
    const PropertyValue value{0x5000001, 0x193025DFu, "G1SFileResourceHash", 0, &hash};
    const quon::PropertyValueList list{1, &value};
    EXPECT_FALSE(Kind(kStandard)->Create(nullptr, system(), &modeTwo, &list));
    EXPECT_EQ(modeTwo.instance, nullptr);
    EXPECT_EQ(quon::GetRecordResourceCount(&modeTwo), 0u);
    EXPECT_EQ(Entry(kPackageA)->GetRefCount(), 0u) << "nothing stays referenced";
}

TEST_F(ShaderKindObjects, WithoutDependenciesOneCallMakesAndPublishesTheShader) {
    CObjectRecord* record = Create(kStandard, kPackageA);
    ASSERT_TRUE(record && record->instance);
    EXPECT_FALSE(SetUp(record)) << "the package is still loading";
    EXPECT_FALSE(SetUp(record));
    EXPECT_EQ(Instance(record)->handle, nullptr) << "no shader made while loading";
    LoadPackage(kPackageA);
    EXPECT_TRUE(SetUp(record));
    const quon::RenderValue* state = Instance(record)->handle;
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->Kind(), 16u);
    EXPECT_EQ(state->Count(), 1u);
    jxgl::CShader* shader = Instance(record)->Shader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->PeekRefCount(), 1) << "the render state holds the only reference";
    EXPECT_EQ(packages[0]->PeekRefCount(), 2) << "the test's and the shader's";
    made.clear();
    record->Release(nullptr, system());
    EXPECT_EQ(Entry(kPackageA)->GetRefCount(), 0u) << "the destroy gave the package back";
    EXPECT_EQ(renderer.GetRenderResourceCache().EntryCount(), 0u);
}

struct BindingCase {
    uint32_t kind;
    std::vector<std::pair<uint32_t, int32_t>> switches;  // switch, value
    bool block;
    uint32_t word0, word1;
    bool ambient;
    bool flagBytes;
};

TEST_F(ShaderKindObjects, BindingConfigurations) {
    LoadPackage(kPackageA);
    const BindingCase cases[] = {
        {kStandard, {{0, 7}, {1, 7}}, false, 0, 0, false, false},
        {kPbTrcpMetal, {{0, 3}, {1, 1}, {3, 7}}, false, 0, 0, true, false},
        {kTrlcShadowmapCube, {{0, 7}, {3, 2}}, false, 0, 0, false, false},
        {kPbHighPrio, {{1, 0}}, true, 1, 0x100, true, false},
        {kPbGrassBoth, {{9, 2}, {1, 7}}, false, 0, 0, true, true},
        {kStreamWater, {{0, 0}, {1, 0}}, false, 0, 0, false, false},
        {kPb2Tree2, {}, true, 0, 0, false, false},
        // The package's flag word (the class revision "0000" at byte 0 + 48) is set.
        {kWriteDepth, {}, true, 2, 0x100, false, false},
        {kWriteDepthSsss, {}, true, 2, 0x500, false, false},
    };
    jxgl::CResource* shared = renderer.GetSharedResource();
    const int32_t sharedCount = shared->PeekRefCount();
    for (const BindingCase& c : cases) {
        CObjectRecord* record = Create(c.kind, kPackageA);
        ASSERT_TRUE(record && record->instance && record->IsReady()) << c.kind;
        jxgl::CShader* shader = Instance(record)->Shader();
        ASSERT_NE(shader, nullptr) << c.kind;
        for (const auto& [index, value] : c.switches) {
            EXPECT_EQ(jxgl::GetStaticSwitch(shader, index), value) << c.kind << " switch " << index;
        }
        const bool changed = jxgl::GetStaticSwitch(shader, 0) != 7 || jxgl::GetStaticSwitch(shader, 1) != 7 ||
                             jxgl::GetStaticSwitch(shader, 3) != 7 || jxgl::GetStaticSwitch(shader, 9) != 7;
        EXPECT_EQ((shader->flags & jxgl::CShader::kVariantDirty) != 0, changed) << c.kind;
        ASSERT_EQ(shader->renderStateControlBlock != nullptr, c.block) << c.kind;
        if (c.block) {
            EXPECT_EQ(shader->renderStateControlBlockSize, 16u);
            EXPECT_EQ(shader->renderStateControlBlock[0], c.word0) << c.kind;
            EXPECT_EQ(shader->renderStateControlBlock[1], c.word1) << c.kind;
        }
        jxgl::CResource** ambient = shader->AmbientParameterSlot();
        EXPECT_EQ(ambient != nullptr && *ambient == shared, c.ambient) << c.kind;
        EXPECT_EQ(shader->flagBytes[0] == 1 && shader->flagBytes[2] == 1, c.flagBytes) << c.kind;
    }
    EXPECT_EQ(static_cast<jxgl::CWriteDepthShader*>(Instance(made[7])->Shader())->trackSwitch0, false);
    EXPECT_EQ(static_cast<jxgl::CWriteDepthShader*>(Instance(made[8])->Shader())->trackSwitch0, true);
    EXPECT_EQ(shared->PeekRefCount(), sharedCount + 3) << "one reference per physically based shader";
    for (CObjectRecord* r : made) r->Release(nullptr, system());
    made.clear();
    renderer.GetDeferredReleaseList().ProcessStep(true);
    EXPECT_EQ(shared->PeekRefCount(), sharedCount) << "the shaders gave theirs back";
    EXPECT_EQ(Entry(kPackageA)->GetRefCount(), 0u);
}

TEST_F(ShaderKindObjects, ShadowMapKindsMakeTheirShaderWithAnInitializerOfTheirForm) {
    LoadPackage(kPackageA);
    using F = jxgl::EShadowmapForm;
    // The five tree shadow-map forms in name order, then two lone kinds that take General.
    const std::pair<uint32_t, F> cases[] = {{79, F::Plain},     {80, F::LSP},   {81, F::General},
                                            {82, F::GeneralLSP}, {83, F::Cube}, {76, F::General},
                                            {77, F::General}};
    for (const auto& [kind, form] : cases) {
        CObjectRecord* record = Create(kind, kPackageA);
        ASSERT_TRUE(record && record->instance && record->IsReady()) << kind;
        auto* shader = dynamic_cast<jxgl::CShadowmapShader*>(Instance(record)->Shader());
        ASSERT_NE(shader, nullptr) << kind;
        jxgl::CShadowmapInitializer* init = shader->initializer;
        ASSERT_NE(init, nullptr) << kind;
        EXPECT_EQ(init->Form(), form) << kind;
        EXPECT_EQ(form == F::Cube, dynamic_cast<jxgl::CCubeShadowmapInitializer*>(init) != nullptr) << kind;
        EXPECT_EQ(init->PeekRefCount(), 1) << kind << ": the set-up dropped its own, the shader keeps one";
        const jxgl::ParameterDescriptor* rows = form == F::Cube ? jxgl::shader_metadata::CubeShadowmapInitializer()
                                                                : jxgl::shader_metadata::ShadowmapInitializer();
        EXPECT_EQ(init->Table()->rowCount, rows->inheritedCount + rows->ownCount) << kind;
        EXPECT_EQ(shader->extraTables[0], init->Table()) << kind << ": the initializer's table is shared";
    }
    // The destroys give the initializers back with their shaders (the sanitizer sees any use
    // of a freed table); the package count is back to the test's alone.
    for (CObjectRecord* r : made) r->Release(nullptr, system());
    made.clear();
    renderer.GetDeferredReleaseList().ProcessStep(true);
    EXPECT_EQ(packages[0]->PeekRefCount(), 1);
}

TEST_F(ShaderKindObjects, WithoutATypeAllocatorShadersComeFromTheEngineAllocator) {
    ASSERT_NE(Create(kStandard, kPackageA), nullptr);  // holds the package entry while it loads
    LoadPackage(kPackageA);
    jxgl::IMemoryAllocator* engine = jxgl::EngineServices() != nullptr ? jxgl::EngineServices()->GetAllocator() : nullptr;
    ASSERT_NE(engine, nullptr);
    // A record of creation mode 2, for which the kinds have no allocator of their own.
    CObjectRecord record;
    record.memoryKind = 2;
    quon::CResourceHeader* entry = Entry(kPackageA);
    ASSERT_TRUE(quon::BuildRecordResourceList(&record, system(), &entry, 1));
    jxgl::CShader* plain = Kind(kStandard)->CreateKindShader(system(), &record);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->allocator, engine);
    jxgl::CShadowmapInitializer* init = jxgl::CreateShadowmapInitializer(jxgl::EShadowmapForm::Cube, nullptr);
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->Allocator(), engine);
    jxgl::CShader* shadow = Kind(kTrlcShadowmapCube)->CreateKindShader(system(), &record, init);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->allocator, engine);
    EXPECT_EQ(Kind(kStandard)->CreateKindShader(system(), &record, init), nullptr) << "not a shadow-map kind";
    EXPECT_EQ(Kind(kTrlcShadowmapCube)->CreateKindShader(system(), &record), nullptr) << "needs its initializer";
    EXPECT_EQ(init->PeekRefCount(), 2);
    init->Release();
    EXPECT_EQ(plain->Release(), 0);
    EXPECT_EQ(shadow->Release(), 0);
    EXPECT_EQ(packages[0]->PeekRefCount(), 1) << "every maker path left the package count as it was";
    quon::FlushRecordResourceList(&record, system());
}

/// A shared object whose last release only marks it gone.
class CCountedObject final : public jxgl::CResource {
public:
    CCountedObject() { m_refCount = 1; }
    void OnFinalRelease() override { gone = true; }
    bool gone = false;
};

TEST_F(ShaderKindObjects, APicturePaneGivesBackItsSixSharedObjects) {
    LoadPackage(kPackageA);
    CObjectRecord* record = Create(kPicturePane, kPackageA);
    ASSERT_TRUE(record && record->instance && record->IsReady());
    jxgl::SPaneShaderShared& pane = jxgl::PaneShaderShared();
    for (jxgl::CTexture* texture : pane.workTextures) ASSERT_NE(texture, nullptr) << "the set-up made the work textures";
    CCountedObject objects[3];
    for (uint32_t i = 0; i < 3; ++i) pane.pictureObjects[i] = &objects[i];  // the pane hands its references over
    made.clear();
    record->Release(nullptr, system());
    for (jxgl::CTexture* texture : pane.workTextures) EXPECT_EQ(texture, nullptr);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pane.pictureObjects[i], nullptr) << i;
        EXPECT_TRUE(objects[i].gone) << i << ": released once, by the destroy";
    }
    jxgl::ReleasePictureResources();  // again with nothing held: nothing happens
}

TEST_F(ShaderKindObjects, CurvatureSkinPollsItsTextureCallByCall) {
    constexpr uint32_t kCurvatureSkin = 8;
    const quon::PropertyValueList none{};
    CObjectRecord* texture = system()->CreateObject(nullptr, &skinType, &none, 0);
    ASSERT_NE(texture, nullptr);
    made.push_back(texture);
    Name(texture, ij::kCurvatureSkinTextureName);
    LoadPackage(kPackageA);

    CObjectRecord* record = Create(kCurvatureSkin, kPackageA);
    ASSERT_TRUE(record && record->instance);
    EXPECT_FALSE(record->IsReady()) << "the texture is not ready: the set-up returns instead of waiting";
    EXPECT_EQ(Instance(record)->handle, nullptr);
    EXPECT_TRUE(SetUp(record));
    auto* skin = static_cast<jxgl::CCurvatureSkinShader*>(Instance(record)->Shader());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->skinTexture.slot, &skinType.texture.slot) << "bound as usage 128";
    EXPECT_EQ(skin->curvatureTexture, texture);
    EXPECT_EQ(texture->GetUserCount(), 2u) << "the test's and the shader's";
    made.pop_back();  // the kind object
    record->Release(nullptr, system());
    EXPECT_EQ(texture->GetUserCount(), 1u) << "the destroy gave it back";
}

TEST_F(ShaderKindObjects, DependenciesAdvanceOneAtATimeAndJoinTheRenderState) {
    LoadPackage(kPackageC);
    CObjectRecord* b = Create(kStandard, kPackageB);  // waits for its package
    CObjectRecord* c = Create(kStandard, kPackageC);  // ready at once
    ASSERT_TRUE(b && b->instance && c && c->instance);
    EXPECT_TRUE(c->IsReady());
    CObjectRecord* d = Create(kStandard, kPackageB);
    ASSERT_TRUE(d && d->instance);
    Name(b, 0xB);
    Name(d, 0xD);
    // An object of another type: advanced like any dependency, but it has no shader to give.
    const quon::PropertyValueList none{};
    CObjectRecord* thing = system()->CreateObject(nullptr, &fixture.thing, &none, 0);
    ASSERT_NE(thing, nullptr);
    made.push_back(thing);
    Name(thing, 0x7);
    CObjectRecord* a = Create(kStandard, kPackageA, {0xB, kUnknown, 0xD, 0x7});
    LoadPackage(kPackageA);
    ASSERT_TRUE(a && a->instance);
    EXPECT_FALSE(SetUp(a));
    EXPECT_FALSE(d->IsReady()) << "not advanced while B is not ready";
    EXPECT_EQ(Instance(a)->handle, nullptr);

    LoadPackage(kPackageB);
    EXPECT_TRUE(SetUp(a));
    EXPECT_TRUE(b->IsReady() && d->IsReady());
    const quon::RenderValue* state = Instance(a)->handle;
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->Count(), 5u);
    EXPECT_EQ(state->PointerAt<jxgl::CShader>(1), Instance(b)->Shader());
    EXPECT_EQ(state->PointerAt<jxgl::CShader>(2), nullptr) << "an unresolved name contributes nothing";
    EXPECT_EQ(state->PointerAt<jxgl::CShader>(3), Instance(d)->Shader());
    EXPECT_EQ(state->PointerAt<jxgl::CShader>(4), nullptr) << "not a kind object: not read as one";
    EXPECT_EQ(Instance(b)->Shader()->PeekRefCount(), 2) << "B's state and A's state";
}

TEST_F(ShaderKindObjects, AFailedDependencyOrACycleFailsTheSetUp) {
    LoadPackage(kPackageA);
    // B's package entry holds no shader package: its set-up fails and drops its instance.
    CObjectRecord* b = Create(kStandard, kOther);
    ASSERT_TRUE(b && b->instance);
    Name(b, 0xB);
    CObjectRecord* a = Create(kStandard, kPackageA, {0xB});
    ASSERT_NE(a, nullptr);
    FinishLoading(kOther, &holders);  // loaded, but not a package: never cast
    EXPECT_TRUE(SetUp(b));
    EXPECT_EQ(b->instance, nullptr);
    EXPECT_TRUE(SetUp(a)) << "a failed set-up reports ready";
    EXPECT_EQ(a->instance, nullptr);

    // Two kind objects that depend on each other would wait on themselves.
    CObjectRecord* x = Create(kStandard, kPackageB);
    Name(x, 0x1);
    CObjectRecord* y = Create(kStandard, kPackageB, {0x1});
    ASSERT_TRUE(x && x->instance && y && y->instance);
    // Close the loop by hand, as a database naming both before creating them could.
    auto* xi = static_cast<C3DShaderRenderStateObject*>(x->instance);
    ASSERT_EQ(xi->dependencyCount, 0u);
    auto* grown = static_cast<C3DShaderRenderStateObject*>(
        Kind(kStandard)->GetInstanceAllocator(system())->Allocate(sizeof(C3DShaderRenderStateObject) + sizeof(CObjectRecord*),
                                                                  jxgl::SAllocTag{1}));
    ASSERT_NE(grown, nullptr);
    new (grown) C3DShaderRenderStateObject(1);
    grown->Dependencies()[0] = y;
    y->AddRef();
    xi->~C3DShaderRenderStateObject();
    Kind(kStandard)->GetInstanceAllocator(system())->Free(xi);
    x->instance = grown;
    quon::SetPendingSetupSteps(x->state, 0, 2);  // X waits on Y again from its first step
    EXPECT_TRUE(SetUp(y)) << "the cycle is refused, not waited on";
    EXPECT_EQ(y->instance, nullptr);
    EXPECT_TRUE(SetUp(x));
    EXPECT_EQ(x->instance, nullptr);
}

TEST_F(ShaderKindObjects, AKindShaderDrawsItsBoundValue) {
    LoadPackage(kPackageA);
    CObjectRecord* record = Create(kPb2Tree2, kPackageA);
    ASSERT_TRUE(record && record->IsReady());
    jxgl::CShader* shader = Instance(record)->Shader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(DrawAndReadScale(device, shader), 1.0f) << "the wind defaults' overall scale, at its reflected offset";
}

// Kind objects from a builder-made object database, their package loaded by the engine's
// shader package resource type through the resource scheduler.
class ShaderKindDatabase : public testing::Test {
protected:
    static constexpr uint32_t kDatabase = 0xDB, kPackage = 0x5A, kStandardObject = 0x10, kTreeObject = 0x11;

    void SetUp() override {
        test::LastNullGpu() = nullptr;
        ij::SetCurrentRenderer(&renderer);
        jxgl::DeviceCreateParams params = test::SmallDeviceParams();
        device = jxgl::CreateGraphicsDevice(&params, nullptr);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->Setup(jxgl::DisplayParams{}, nullptr));
        quon::ITypeInfo* packageType = quon::GetEngineResourceTypeInfo(ij::ShaderPackageResourceTypeHash());
        ASSERT_NE(packageType, nullptr);
        ASSERT_TRUE(system()->BeginTypeRegistration(256));
        for (quon::ITypeInfo* type : std::initializer_list<quon::ITypeInfo*>{
                 &fixture.root, &fixture.object, &render, &state, &threeD, &shaders, &databaseType, packageType}) {
            ASSERT_TRUE(quon::RegisterTypeInfo(system(), type->GetHash(), type));
        }
        ASSERT_TRUE(ij::Register3DShaderKinds(system()));
        ASSERT_TRUE(system()->CloseTypeRegistration());

        tools::ObjectDatabaseSpec database;
        database.entries = {tools::ShaderKindEntry(kStandardObject, "Standard", kPackage, {}, false),
                            tools::ShaderKindEntry(kTreeObject, "PhysicallyBased2Tree2", kPackage, {kStandardObject})};
        tools::PackageSpec package;
        auto add = [&](uint32_t hash, uint32_t type, std::vector<uint8_t> data) {
            tools::ResourceSpec& r = package.resources.emplace_back();
            r.nameHash = hash;
            r.typeHash = type;
            r.data = std::move(data);
        };
        add(kDatabase, quon::CObjectDatabaseFileTypeInfo::kHash, tools::BuildObjectDatabase(database));
        add(kPackage, packageType->GetHash(), tools::WriteShaderPackage(KindPackage(), tools::ShaderPackageLayout::V2000));
        files.files["kinds.rdb"] = tools::BuildPackage(package);
        system()->GetResourceManager().SetObjectFiles(&files);
        ASSERT_TRUE(system()->OpenPackages(1, nullptr, nullptr, nullptr));
        ASSERT_TRUE(system()->AddPackage("kinds.rdb", 0, 2));
        ASSERT_TRUE(system()->BuildResourceIndex(16384));
    }
    void TearDown() override {
        for (auto r = made.rbegin(); r != made.rend(); ++r) (*r)->Release(nullptr, system());
        for (auto& h : handles) quon::ReleaseObjectHandle(h.get(), nullptr, system());
        system()->Shutdown();
        renderer.GetDeferredReleaseList().ProcessStep(true);
        renderer.GetDeferredReleaseList().ProcessStep(true);
        EXPECT_EQ(renderer.GetRenderResourceCache().EntryCount(), 0u);
        if (device != nullptr) {
            EXPECT_EQ(device->Release(), 0);
        }
        ij::SetCurrentRenderer(nullptr);
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    CObjectRecord* CreateNamed(quon::CResourceHeader* database, uint32_t name) {
        CObjectRecord* record = system()->CreateObjectFromResource(nullptr, database, name);
        if (record == nullptr) return nullptr;
        made.push_back(record);
        handles.push_back(std::make_unique<quon::CObjectHandle>());
        handles.back()->target = record;
        EXPECT_TRUE(quon::RegisterObjectName(system(), nullptr, name, handles.back().get()));
        return record;
    }
    /// Polls the set-up while the scheduler loads the package (bounded).
    bool SetUpWithin(CObjectRecord* record, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!record->ProceedSetup(nullptr, system())) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    ij::CVantorRenderer renderer;
    testing_support::CMemoryObjectFiles files;
    quon::CObjectDatabaseFileTypeInfo databaseType;
    // The folders above the kinds: object creation wants types under TypeInfo::Object.
    test::TestType render{"Render", 0xCDAA4E3Du, {quon::kObjectTypeHash}};
    test::TestType state{"State", 0x772ED4ECu, {0xCDAA4E3Du}};
    test::TestType threeD{"3D", 0x313B08DBu, {0x772ED4ECu}};
    test::TestType shaders{"Shader", ij::C3DShaderKindTypeInfo::kParentHash, {0x313B08DBu}};
    test::QuonSystemFixture fixture;
    jxgl::CGraphicsDevice* device = nullptr;
    std::vector<CObjectRecord*> made;
    std::vector<std::unique_ptr<quon::CObjectHandle>> handles;
};

TEST_F(ShaderKindDatabase, ABuilderMadeKindObjectIsSetUpAndDrawn) {
    quon::CResourceHeader* database = system()->FindResourceByHash(kDatabase);
    ASSERT_NE(database, nullptr);
    quon::AddResourceRef(database, system());
    database->WaitLoaded(nullptr, system());
    CObjectRecord* standard = CreateNamed(database, kStandardObject);
    CObjectRecord* tree = CreateNamed(database, kTreeObject);
    quon::ReleaseResourceRef(database, system());
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(standard->instance, nullptr);
    ASSERT_NE(tree->instance, nullptr);
    ASSERT_TRUE(SetUpWithin(tree, std::chrono::seconds(20)));
    ASSERT_NE(tree->instance, nullptr) << "the set-up succeeded";
    EXPECT_TRUE(standard->IsReady()) << "advanced by the tree's set-up";

    const quon::RenderValue* state = Instance(tree)->handle;
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->Count(), 2u);
    EXPECT_EQ(state->PointerAt<jxgl::CShader>(1), Instance(standard)->Shader());
    jxgl::CShader* shader = Instance(tree)->Shader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(DrawAndReadScale(device, shader), 1.0f) << "the wind defaults' overall scale, at its reflected offset";
}

TEST(ShaderPackageFlagWord, ReadsInsideTheImageOnly) {
    test::SystemHeap heap;
    for (const auto& [code, expected] : {std::pair<uint32_t, uint32_t>{0, 0x30303030u}, {0x7FFFFFF0u, 0u}, {0xFFFFFFF0u, 0u}}) {
        tools::ShaderPackageDesc d;
        d.name = "Flags";
        d.profiles = {0, 0, 0, 0, code, 0};
        d.bindingLists = {{}};
        d.variants = {{}};
        const std::vector<uint8_t> file = tools::WriteShaderPackage(d, tools::ShaderPackageLayout::V3000);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
        jxgl::CShaderPackage* package = jxgl::CShaderPackage::Load(stream, &heap);
        ASSERT_NE(package, nullptr) << code;
        EXPECT_EQ(package->FlagWord(), expected) << code;
        package->Release();
    }
    EXPECT_EQ(heap.liveBlocks, 0);
}

} // namespace shader_kind_object_test
