// The shader makers and the classes' parameter metadata: plain or decorated by the
// package's registered features, one block laid out region by region and given back on
// every failure, the package reference handed over dropped on every path, shared tables
// counted, and the rows each class adds.

#include "engine/gfx/shader/classes/shader_classes.h"
#include "engine/gfx/shader/classes/shader_instance.h"
#include "engine/gfx/shader/shader_feature_factory.h"
#include "tests/engine/gfx/shader/shader_fixture.h"

#include <cstring>
#include <functional>
#include <new>

namespace shader_instance_test {

using jxgl::CShaderDecorator;
using jxgl::CStandardShader;
using jxgl::CTreeShader;

const jxgl::ParameterDescriptorEntry kFeatureRows[] = {{"fFeature", 2, jxgl::kShaderFloat, 0}};

/// A feature adding one row "fFeature" behind the running description and, when asked,
/// giving the shader a parameter table of its own.
class CRowFeature : public jxgl::ShaderFeature {
public:
    explicit CRowFeature(jxgl::IMemoryAllocator* tableHeap) : m_tableHeap(tableHeap) {}
    const jxgl::ParameterDescriptor* Attach(const jxgl::ParameterDescriptor* running) override {
        m_own = {running, running != nullptr ? running->inheritedCount + running->ownCount : 0, 1, kFeatureRows};
        return &m_own;
    }
    jxgl::CShaderParameterTable* ParameterBlock(jxgl::IMemoryAllocator*) override {
        return m_tableHeap != nullptr ? jxgl::CShaderParameterTable::Create(m_tableHeap, &m_own, 0) : nullptr;
    }

private:
    jxgl::IMemoryAllocator* m_tableHeap;
    jxgl::ParameterDescriptor m_own{};
};

jxgl::IMemoryAllocator*& TableHeap() {
    static jxgl::IMemoryAllocator* heap = nullptr;
    return heap;
}

class CRowFactory final : public jxgl::ShaderFeatureFactory {
public:
    CRowFactory(const char* name, bool givesTable, uint32_t declaredRows = 1)
        : ShaderFeatureFactory(name), m_givesTable(givesTable), m_declaredRows(declaredRows) {}
    uint32_t GetParameterCount(const jxgl::SShaderFeatureRecord*) const override { return m_declaredRows; }
    uint32_t GetInstanceSize(const jxgl::SShaderFeatureRecord*) const override { return sizeof(CRowFeature); }
    jxgl::ShaderFeature* Construct(void* at, const jxgl::SShaderFeatureRecord*, const jxgl::CShaderPackage*) const override {
        return at != nullptr ? new (at) CRowFeature(m_givesTable ? TableHeap() : nullptr) : nullptr;
    }

private:
    bool m_givesTable;
    uint32_t m_declaredRows;
};

const CRowFactory kRow{"Row", false};
/// Declares no row but attaches one: its table would not fit the block.
const CRowFactory kUndeclared{"Undeclared", false, 0};
const CRowFactory kTabled{"Tabled", true};

class ShaderInstanceTest : public test::ShaderTest {
protected:
    void SetUp() override {
        test::ShaderTest::SetUp();
        TableHeap() = &heap;
    }
    /// A one-pass package with a vertex and a pixel program and these feature records.
    jxgl::CShaderPackage* WithFeatures(std::vector<tools::ShaderFeatureDesc> features) {
        tools::ShaderPackageDesc d;
        d.name = "PB_Made";
        d.programs[0] = {tools::SampleProgramBlob(platform::gpu::ShaderStage::Vertex)};
        d.programs[1] = {tools::SampleProgramBlob(platform::gpu::ShaderStage::Pixel)};
        d.bindingLists = {{}};
        d.variants = {{.vertex = 0, .pixel = 0}};
        d.features = std::move(features);
        return Load(d);
    }
    /// The maker with the reference it consumes added first.
    template <class T>
    T* Make(jxgl::CShaderPackage* package, std::vector<jxgl::CShaderParameterTable*> tables = {}) {
        package->IncrementRefCount();
        T* shader = jxgl::CreateShaderInstance<T>(device, package, static_cast<uint32_t>(tables.size()), tables.data(),
                                                  &heap, true, false, nullptr);
        if (shader != nullptr) shaders.push_back(shader);
        return shader;
    }
};

TEST_F(ShaderInstanceTest, RegisteredFeaturesDecorateAndTheChainFollowsTheObject) {
    jxgl::CShaderPackage* plainPackage = WithFeatures({{.name = "NotRegistered", .flags = 0, .options = {}}});
    ASSERT_NE(plainPackage, nullptr);
    CTreeShader* plain = Make<CTreeShader>(plainPackage);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<CShaderDecorator<CTreeShader>*>(plain), nullptr) << "no empty decorator";
    EXPECT_EQ(plain->featureChain, nullptr);
    EXPECT_EQ(plain->ownTable->rowCount, 10u) << "the tree rows";
    EXPECT_NE(plain->StageBinding(0, 0), nullptr) << "the programs were made";
    EXPECT_EQ(plainPackage->PeekRefCount(), 2) << "the maker dropped the handed reference; the shader holds one";

    jxgl::CShaderPackage* featured = WithFeatures({{.name = "Row", .flags = 0, .options = {}}});
    ASSERT_NE(featured, nullptr);
    CTreeShader* decorated = Make<CTreeShader>(featured);
    ASSERT_NE(decorated, nullptr);
    EXPECT_NE(dynamic_cast<CShaderDecorator<CTreeShader>*>(decorated), nullptr);
    const auto objectBytes = (sizeof(CShaderDecorator<CTreeShader>) + 15) & ~size_t{15};
    EXPECT_EQ(reinterpret_cast<uint8_t*>(decorated->featureChain), reinterpret_cast<uint8_t*>(decorated) + objectBytes);
    EXPECT_EQ(decorated->ownTable->rowCount, 11u) << "the class's ten rows, then the feature's";
    int32_t row = -1;
    EXPECT_EQ(decorated->FindParameter("fFeature", &row), decorated->ownTable);
    EXPECT_EQ(row, 10);
}

TEST_F(ShaderInstanceTest, EveryPathDropsTheHandedReference) {
    jxgl::CShaderPackage* required =
        WithFeatures({{.name = "NotRegistered", .flags = jxgl::SShaderFeatureRecord::kRequired, .options = {}}});
    jxgl::CShaderPackage* tabled = WithFeatures({{.name = "Tabled", .flags = 0, .options = {}},
                                                 {.name = "Tabled", .flags = 0, .options = {}},
                                                 {.name = "Tabled", .flags = 0, .options = {}}});
    ASSERT_NE(required, nullptr);
    ASSERT_NE(tabled, nullptr);
    static const jxgl::ParameterDescriptor kNoRows{nullptr, 0, 0, nullptr};
    jxgl::CShaderParameterTable* caller[2] = {jxgl::CShaderParameterTable::Create(&heap, &kNoRows, 0),
                                              jxgl::CShaderParameterTable::Create(&heap, &kNoRows, 0)};

    EXPECT_EQ(Make<CStandardShader>(required), nullptr) << "a required feature is missing";
    EXPECT_EQ(required->PeekRefCount(), 1);
    EXPECT_EQ(Make<CStandardShader>(tabled, {caller[0], caller[1]}), nullptr) << "three tables and two are five";
    EXPECT_EQ(tabled->PeekRefCount(), 1);
    CStandardShader* withOne = Make<CStandardShader>(tabled, {caller[0]});
    ASSERT_NE(withOne, nullptr) << "three and one fit";
    EXPECT_EQ(withOne->extraTables[3], caller[0]) << "the caller's tables follow the features'";
    EXPECT_EQ(tabled->PeekRefCount(), 2);
    EXPECT_EQ(jxgl::CreateShaderInstance<CStandardShader>(device, nullptr, 0, nullptr, &heap, true, false, nullptr),
              nullptr);
    const tools::ShaderFeatureDesc tabledFeature{.name = "Tabled", .flags = 0, .options = {}};
    jxgl::CShaderPackage* five = WithFeatures(std::vector<tools::ShaderFeatureDesc>(5, tabledFeature));
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(Make<CStandardShader>(five), nullptr) << "five feature tables are one too many";
    EXPECT_EQ(five->PeekRefCount(), 1);
    caller[0]->Release();
    caller[1]->Release();
}

TEST_F(ShaderInstanceTest, AShadowMapShaderOutlivesItsMakersReferenceOnTheInitializer) {
    jxgl::CShaderPackage* package = WithFeatures({});
    ASSERT_NE(package, nullptr);
    jxgl::CCubeShadowmapInitializer* cube =
        jxgl::CreateCubeShadowmapInitializer(&heap, jxgl::shader_metadata::CubeShadowmapInitializer());
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->Table()->rowCount, 4u) << "the shadow-map base row and the Cube's three";
    EXPECT_EQ(cube->Table()->descriptor, jxgl::shader_metadata::CubeShadowmapInitializer());
    auto* shader = jxgl::CreateShadowmapShaderInstance<jxgl::CTreeShadowmapShader>(device, package, cube, 0, nullptr,
                                                                                   &heap, true, nullptr);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(package->PeekRefCount(), 2) << "the caller keeps its reference; the shader holds its own";
    EXPECT_EQ(shader->initializer, cube);
    EXPECT_EQ(shader->extraTables[0], cube->Table());
    EXPECT_EQ(cube->Release(), 1) << "the shader's reference keeps the initializer";
    // The shader gives its shared tables back before the initializer whose block holds one:
    // the other order would write into freed memory.
    EXPECT_EQ(shader->Release(), 0);

    // An initializer table past 64 rows is refused; with more than three caller tables no shader.
    static const jxgl::ParameterDescriptor kTooMany{nullptr, 60, 5, nullptr};
    EXPECT_EQ(jxgl::CreateCubeShadowmapInitializer(&heap, &kTooMany), nullptr);
    jxgl::CShadowmapInitializer* plain = jxgl::CreateShadowmapInitializer(jxgl::EShadowmapForm::Plain, &heap);
    ASSERT_NE(plain, nullptr);
    jxgl::CShaderParameterTable* four[4] = {};
    EXPECT_EQ(jxgl::CreateShadowmapShaderInstance<jxgl::CTreeShadowmapShader>(device, package, plain, 4, four, &heap,
                                                                              true, nullptr),
              nullptr);
    EXPECT_EQ(package->PeekRefCount(), 1);
    EXPECT_EQ(plain->Release(), 0);
}

TEST_F(ShaderInstanceTest, AmbientTexturesGoToTheirResourceRowsAtCommit) {
    tools::ShaderPackageDesc d;
    d.name = "PB_Rows";
    d.programs[0] = {tools::SampleProgramBlob(platform::gpu::ShaderStage::Vertex)};
    d.programs[1] = {tools::SampleProgramBlob(platform::gpu::ShaderStage::Pixel)};
    d.bindingLists = {{.entries = {{-1, -1, 3, 0, "sAmbTex"}, {-1, -1, 6, 0, "sAmbSpcMap"}, {-1, -1, 9, 0, "sAmbTex2"}}}};
    d.variants = {{.vertex = 0, .pixel = 0}};
    jxgl::CShaderPackage* package = Load(d);
    ASSERT_NE(package, nullptr);
    jxgl::STextureSlot textures[3];
    for (uintptr_t i = 0; i < 3; ++i) textures[i].resource = reinterpret_cast<platform::gpu::GpuTexture*>(0x1000 * (i + 1));
    const uint32_t pixel = static_cast<uint32_t>(jxgl::EShaderStage::Pixel);

    auto* first = Make<jxgl::CPhysicallyBasedStandardShader>(package);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ambientRows[0], 3);
    EXPECT_EQ(first->ambientRows[1], 6);
    EXPECT_EQ(first->ambientRows[2], 9);
    first->SetTextureForUsage(26, nullptr, &textures[0]);
    first->SetTextureForUsage(27, nullptr, &textures[1]);
    first->SetAmbientSpecularMap(1, nullptr, &textures[2], 0.5f);  // past the map count of 1
    ASSERT_TRUE(first->CommitParameters());
    EXPECT_EQ(device->BoundTexture(pixel, 3), textures[0].resource) << "the ambient texture";
    EXPECT_EQ(device->BoundTexture(pixel, 6), textures[1].resource) << "map 0 at the second row";
    EXPECT_EQ(first->textureSlots[7], jxgl::CShader::kSlotNotSet) << "map 1 is past the maps in use";
    first->ReleaseBindings();

    auto* second = Make<jxgl::CPhysicallyBased2ShaderBase<jxgl::CShader>>(package);
    ASSERT_NE(second, nullptr);
    for (uint32_t i = 0; i < 3; ++i) second->SetTextureForUsage(i < 2 ? 26 + i : 54, nullptr, &textures[i]);
    ASSERT_TRUE(second->CommitParameters());
    EXPECT_EQ(second->textureSlots[3], &textures[0]);
    EXPECT_EQ(second->textureSlots[6], &textures[1]);
    EXPECT_EQ(second->textureSlots[9], &textures[2]);
    second->ReleaseBindings();

    auto* reflective = Make<jxgl::CPhysicallyBasedReflectiveShadowmapShader>(package);
    ASSERT_NE(reflective, nullptr);
    reflective->SetTextureForUsage(26, nullptr, &textures[0]);
    reflective->SetTextureForUsage(27, nullptr, &textures[1]);
    ASSERT_TRUE(reflective->CommitParameters());
    EXPECT_EQ(reflective->textureSlots[3], &textures[0]);
    EXPECT_EQ(reflective->textureSlots[6], jxgl::CShader::kSlotNotSet) << "a reflective shadow map binds no maps";
    reflective->ReleaseBindings();

    // Maps that would run past the slot table (eight from the last slot) stop at its end.
    d.name = "PB_LastRow";
    d.bindingLists = {{.entries = {{-1, -1, 15, 0, "sAmbSpcMap"}}}};
    d.features = {{.name = "MultiAmbientSpecularMap", .flags = 0, .options = {{"Count", 8}}}};
    jxgl::CShaderPackage* last = Load(d);
    ASSERT_NE(last, nullptr);
    auto* edge = Make<jxgl::CPhysicallyBasedStandardShader>(last);
    ASSERT_NE(edge, nullptr);
    ASSERT_EQ(edge->mapCount, 8);
    for (uint32_t k = 0; k < 8; ++k) edge->SetAmbientSpecularMap(k, nullptr, &textures[1], 1.0f);
    ASSERT_TRUE(edge->CommitParameters());
    EXPECT_EQ(edge->textureSlots[15], &textures[1]);
    for (uint32_t slot = 0; slot < 15; ++slot) EXPECT_EQ(edge->slotNames[slot], nullptr) << "the names after the table";
    EXPECT_STREQ(edge->slotNames[15], "sAmbSpcMap");
    edge->ReleaseBindings();

    // A package that names none of the rows: nothing is written.
    auto* plain = Make<jxgl::CPhysicallyBasedStandardShader>(WithFeatures({}));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->ambientRows[0], -1);
    plain->SetTextureForUsage(26, nullptr, &textures[0]);
    ASSERT_TRUE(plain->CommitParameters());
    for (uint32_t slot = 0; slot < jxgl::CShader::kTextureSlots; ++slot) EXPECT_NE(plain->textureSlots[slot], &textures[0]);
    plain->ReleaseBindings();
}

TEST_F(ShaderInstanceTest, AFeatureAttachingMoreRowsThanItDeclaredIsRefused) {
    jxgl::CShaderPackage* package = WithFeatures({{.name = "Undeclared", .flags = 0, .options = {}}});
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(Make<CTreeShader>(package), nullptr) << "eleven rows in room for ten";
    EXPECT_EQ(package->PeekRefCount(), 1);
}

TEST_F(ShaderInstanceTest, AClassWithoutRowsReservesNoTable) {
    jxgl::CShaderPackage* package = WithFeatures({});
    ASSERT_NE(package, nullptr);
    CStandardShader* standard = Make<CStandardShader>(package);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->ownTable, nullptr);
    const jxgl::shader_instance::SInstanceLayout l =
        jxgl::shader_instance::LayoutInstance(package, sizeof(CStandardShader), 0, 0);
    EXPECT_EQ(l.table, l.slots) << "no table region";
    EXPECT_EQ(l.total, l.slots + 16) << "two program slots, rounded up to 16";
}

TEST(PhysicallyBasedTextures, AmbientTexturesAndMapsByUsage) {
    jxgl::CPhysicallyBasedStandardShader pb;
    jxgl::STextureSlot slot;
    slot.width = 256;
    slot.formatWord = jxgl::STextureSlot::MakeFormatWord(0, 0, 5, false);
    auto* view = reinterpret_cast<platform::gpu::GpuView*>(uintptr_t{0x100});
    auto* other = reinterpret_cast<platform::gpu::GpuView*>(uintptr_t{0x200});

    pb.SetTextureForUsage(26, view, &slot);
    EXPECT_EQ(pb.ambient.view, view);
    EXPECT_EQ(pb.ambientParameter[0], 1.0f);
    pb.SetTextureForUsage(26, nullptr, nullptr);
    EXPECT_EQ(pb.ambientParameter[0], 0.0f);

    pb.SetTextureForUsage(6, view, &slot);
    EXPECT_EQ(pb.maps[0].view, view);
    EXPECT_EQ(pb.weights[0], 1.0f);
    EXPECT_EQ(pb.ambientParameter[2], 4.0f) << "five mip levels";
    EXPECT_EQ(pb.ambientParameter[3], 0.00390625f);
    pb.ambientParameter[2] = 99.0f;
    pb.SetAmbientSpecularMap(0, view, &slot, 1.0f);
    EXPECT_EQ(pb.ambientParameter[2], 99.0f) << "the same view: z and w stay";
    pb.StoreTextureForUsage(6, other, &slot);
    EXPECT_EQ(pb.maps[0].view, view) << "usage 6 is not the handler's";

    pb.weightsChanged = false;
    pb.SetAmbientSpecularMap(3, other, &slot, 0.0f);
    EXPECT_FALSE(pb.weightsChanged) << "an unchanged weight";
    pb.SetAmbientSpecularMap(3, other, &slot, 0.5f);
    EXPECT_TRUE(pb.weightsChanged);
    pb.SetAmbientSpecularMap(8, other, &slot, 0.5f);  // past the maps: nothing

    jxgl::CPhysicallyBased2TreeShader pb2;
    pb2.SetTextureForUsage(54, view, &slot);
    EXPECT_EQ(pb2.ambient[2].view, view);
    EXPECT_EQ(pb2.ambient[0].view, nullptr);
}

/// Reads every object as x scale 2, y scale 3, occlusion ratios 0.25 and 0.75.
bool ReadTestAmbient(const jxgl::CResource*, jxgl::SAmbientParameterValues* out) {
    *out = {2.0f, 3.0f, 0.25f, 0.75f, {0.5f, 0.5f, 0.5f, 1.0f}, {4.0f, 4.0f, 4.0f, 1.0f}};
    return true;
}

class CAmbientObject final : public jxgl::CResource {
public:
    void OnFinalRelease() override {}
};

TEST_F(ShaderInstanceTest, PhysicallyBasedApplyPushesTheAmbientConstants) {
    // A map count past the eight maps is clamped; "Branch" counts the maps in use.
    jxgl::CShaderPackage* package = WithFeatures(
        {{.name = "MultiAmbientSpecularMap", .flags = 0, .options = {{"Count", 12}, {"Branch", 1}}}});
    ASSERT_NE(package, nullptr);
    auto* pb = Make<jxgl::CPhysicallyBasedTreeShader>(package);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->firstRow, 10u) << "after the ten tree rows";
    EXPECT_EQ(pb->mapCount, 8);
    EXPECT_EQ(pb->weightRows, 2);
    EXPECT_TRUE(pb->branch);
    jxgl::CShaderParameterTable* table = pb->ownTable;
    auto row = [&](uint32_t k) { return table->Row(pb->firstRow + k); };
    EXPECT_EQ(row(2)->value.attached.data, static_cast<void*>(pb->weights)) << "the weights are the row's data";

    jxgl::STextureSlot slot;
    slot.width = 64;
    auto* view = reinterpret_cast<platform::gpu::GpuView*>(uintptr_t{0x100});
    pb->SetAmbientSpecularMap(2, view, &slot, 0.5f);
    table->dirtyMask = 0;
    ASSERT_TRUE(pb->Apply());
    const float param[4] = {0.0f, 1.0f, 0.0f, 0.0f}, occlusion[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    EXPECT_EQ(std::memcmp(row(0)->value.floats, param, 16), 0) << "no object: the value as it stands";
    EXPECT_EQ(std::memcmp(row(1)->value.floats, occlusion, 16), 0);
    EXPECT_EQ(row(4)->value.floats[0], 1.0f);
    EXPECT_TRUE(table->IsDirty(pb->firstRow + 2)) << "the changed weight";
    EXPECT_EQ(row(2)->dirtyFirst, 0u);
    EXPECT_EQ(row(2)->dirtyCount, 2u);
    EXPECT_FALSE(pb->weightsChanged);
    EXPECT_EQ(row(3)->value.words[0], 3u) << "maps 0..2 in use";

    // With the shared object and its reader: scaled and with its occlusion ratios.
    CAmbientObject shared;
    shared.IncrementRefCount();
    jxgl::CResource** slotOfObject = pb->AmbientParameterSlot();
    ASSERT_NE(slotOfObject, nullptr);
    shared.IncrementRefCount();
    *slotOfObject = &shared;
    jxgl::SetAmbientParameterReader(&ReadTestAmbient);
    pb->SetTextureForUsage(26, view, &slot);
    table->dirtyMask = 0;
    ASSERT_TRUE(pb->Apply());
    EXPECT_EQ(row(0)->value.floats[0], 2.0f) << "x = 1 (an ambient texture) times the x scale";
    EXPECT_EQ(row(0)->value.floats[1], 3.0f);
    EXPECT_EQ(row(1)->value.floats[1], 0.75f) << "1 - r";
    EXPECT_EQ(row(5)->value.floats[0], 4.0f);
    EXPECT_FALSE(table->IsDirty(pb->firstRow + 2)) << "weights unchanged";
    table->dirtyMask = 0;
    ASSERT_TRUE(pb->Apply());
    EXPECT_EQ(table->dirtyMask, 0u) << "nothing changed: nothing dirty";
    jxgl::SetAmbientParameterReader(nullptr);
    pb->ReleaseBindings();
    (*slotOfObject)->Release();  // the object outlives the test's shader no longer
    *slotOfObject = nullptr;
}

TEST_F(ShaderInstanceTest, SecondGenerationScalesStartAtOne) {
    jxgl::CShaderPackage* package = WithFeatures({});
    ASSERT_NE(package, nullptr);
    auto* pb2 = Make<jxgl::CPhysicallyBased2FurShader>(package);
    ASSERT_NE(pb2, nullptr);
    EXPECT_EQ(pb2->firstRow, 14u) << "after the fourteen fur rows";
    for (uint32_t k = 0; k < 2; ++k) EXPECT_EQ(pb2->ownTable->Row(pb2->firstRow + k)->value.floats[2], 1.0f) << k;
}

/// A texture owner that counts its references and records when the last one goes.
class CCountedTexture final : public jxgl::CResource {
public:
    CCountedTexture() { IncrementRefCount(); }  // the test's own reference
    void OnFinalRelease() override { released = true; }
    bool released = false;
};

TEST_F(ShaderInstanceTest, StoredTexturesHoldTheirOwnerUntilReplacedOrDestroyed) {
    jxgl::CShaderPackage* package = WithFeatures({});
    ASSERT_NE(package, nullptr);
    jxgl::STextureSlot slot;
    auto* view = reinterpret_cast<platform::gpu::GpuView*>(uintptr_t{0x100});
    // Each way a class keeps a texture, on a first and a second shader sharing one owner.
    struct Case {
        const char* what;
        std::function<jxgl::CShader*()> make;
        uint32_t usage;
    };
    const Case cases[] = {
        {"ambient texture", [&] { return Make<jxgl::CPhysicallyBasedStandardShader>(package); }, 26},
        {"ambient map 0 through usage 6", [&] { return Make<jxgl::CPhysicallyBasedTreeShader>(package); }, 6},
        {"second generation, third texture", [&] { return Make<jxgl::CPhysicallyBased2GrassShader>(package); }, 54},
        {"grass fallback", [&] { return Make<jxgl::CPhysicallyBasedGrassShader>(package); }, 0x81},
        {"outline", [&] { return Make<jxgl::COutlineShader>(package); }, 65},
        {"hair", [&] { return Make<jxgl::CTessellatedHairShader>(package); }, 0x80},
        {"curvature skin", [&] { return Make<jxgl::CCurvatureSkinShader>(package); }, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCountedTexture shared, replaced;
        jxgl::CShader* first = c.make();
        jxgl::CShader* second = c.make();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        shaders.resize(shaders.size() - 2);  // released here, not by the fixture

        first->SetTextureForUsage(c.usage, view, &slot, &replaced);
        first->SetTextureForUsage(c.usage, view, &slot, &shared);
        EXPECT_EQ(replaced.PeekRefCount(), 1) << "replacing a texture gives the old owner back";
        first->SetTextureForUsage(c.usage, view, &slot, &shared);
        second->SetTextureForUsage(c.usage, view, &slot, &shared);
        EXPECT_EQ(shared.PeekRefCount(), 3) << "storing the same owner again keeps one reference";

        first->Release();
        EXPECT_EQ(shared.PeekRefCount(), 2) << "the second shader still keeps it";
        EXPECT_FALSE(shared.released);
        second->Release();
        EXPECT_EQ(shared.PeekRefCount(), 1) << "each shader gave its reference back once";
        EXPECT_FALSE(replaced.released);
    }
    // The last reference going with a cleared texture gives the texture back.
    CCountedTexture texture;
    auto* pb2 = Make<jxgl::CPhysicallyBased2FurShader>(package);
    ASSERT_NE(pb2, nullptr);
    pb2->SetTextureForUsage(26, view, &slot, &texture);
    texture.Release();  // the test's own reference
    EXPECT_FALSE(texture.released) << "the shader keeps it";
    pb2->SetTextureForUsage(26, nullptr, nullptr);
    EXPECT_TRUE(texture.released);
    EXPECT_EQ(package->PeekRefCount(), 2) << "the test's and the fixture's shader's";
}

TEST(ShaderClassTextures, ClassHandlersKeepTheirUsages) {
    jxgl::STextureSlot slot;
    auto* view = reinterpret_cast<platform::gpu::GpuView*>(uintptr_t{0x100});
    jxgl::CCurvatureSkinShader skin;
    skin.SetTextureForUsage(0x80, view, nullptr);
    EXPECT_EQ(skin.skinTexture.view, nullptr) << "no slot: no view either";
    skin.SetTextureForUsage(0x80, view, &slot);
    EXPECT_EQ(skin.skinTexture.view, view);
    jxgl::COutlineShader outline;
    outline.SetTextureForUsage(65, view, &slot);
    outline.SetTextureForUsage(0x81, view, &slot);
    EXPECT_EQ(outline.outlineTextures[0].view, view);
    EXPECT_EQ(outline.outlineTextures[1].view, nullptr);
    jxgl::CTessellatedHairShader hair;
    hair.SetTextureForUsage(0x80, view, &slot);
    hair.SetTextureForUsage(26, view, &slot);
    EXPECT_EQ(hair.hairTexture.view, view);
    EXPECT_EQ(hair.ambient.view, view) << "other usages: the physically based handler";
    jxgl::CPhysicallyBasedGrassShader grass;
    grass.SetTextureForUsage(0x81, view, &slot);
    EXPECT_EQ(grass.grassTextures[1].view, view) << "the grass fallback";
}

TEST(ShaderClassMetadata, RowsFollowTheChainFromTheRoot) {
    struct Case {
        const char* what;
        const jxgl::ParameterDescriptor* metadata;
        uint32_t total;
    };
    const Case cases[] = {
        {"AnisotropicStandard", jxgl::CAnisotropicStandardShader::GetParameterMetadata(), 1},
        {"BlurPane", jxgl::CBlurPaneShader::GetParameterMetadata(), 16},
        {"CalmWater2", jxgl::CCalmWater2Shader::GetParameterMetadata(), 17},
        {"Fur", jxgl::CFurShader::GetParameterMetadata(), 14},
        {"Landscape", jxgl::CLandscapeShader::GetParameterMetadata(), 33},
        {"PB2Fur", jxgl::CPhysicallyBased2FurShader::GetParameterMetadata(), 17},
        {"PB2Grass", jxgl::CPhysicallyBased2GrassShader::GetParameterMetadata(), 25},
        {"PB2StreamWater", jxgl::CPhysicallyBased2StreamWaterShader::GetParameterMetadata(), 20},
        {"PBAnisotropic", jxgl::CPhysicallyBasedAnisotropicShader::GetParameterMetadata(), 7},
        {"PBLandscape", jxgl::CPhysicallyBasedLandscapeShader::GetParameterMetadata(), 39},
        {"PBReflectiveShadowmap", jxgl::CPhysicallyBasedReflectiveShadowmapShader::GetParameterMetadata(), 6},
        {"PBTree", jxgl::CPhysicallyBasedTreeShader::GetParameterMetadata(), 16},
        {"EffDistPane", jxgl::CEffDistPaneShader::GetParameterMetadata(), 34},
        {"PicturePane", jxgl::CPicturePaneShader::GetParameterMetadata(), 34},
        {"RadialBlurPane", jxgl::CRadialBlurPaneShader::GetParameterMetadata(), 24},
        {"TessellatedHair", jxgl::CTessellatedHairShader::GetParameterMetadata(), 23},
        {"TessellatedHairShadowmap", jxgl::CTessellatedHairShadowmapShader::GetParameterMetadata(), 23},
        {"Tree2Shadowmap", jxgl::CTree2ShadowmapShader::GetParameterMetadata(), 17},
        {"WriteDepth", jxgl::CWriteDepthShader::GetParameterMetadata(), 1},
        {"CubeShadowmapInitializer", jxgl::shader_metadata::CubeShadowmapInitializer(), 4},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.metadata, nullptr) << c.what;
        EXPECT_EQ(c.metadata->inheritedCount + c.metadata->ownCount, c.total) << c.what;
    }
    EXPECT_EQ(CStandardShader::GetParameterMetadata(), nullptr);
    EXPECT_EQ(jxgl::CReflectiveShadowmapShader::GetParameterMetadata(), nullptr);

    const jxgl::ParameterDescriptor* pbLandscape = jxgl::CPhysicallyBasedLandscapeShader::GetParameterMetadata();
    EXPECT_EQ(jxgl::FindShaderParameterIndex(pbLandscape, "vW2ASNormalMap"), 32);
    EXPECT_EQ(jxgl::FindShaderParameterIndex(pbLandscape, "vAmbParam"), 33);
    EXPECT_EQ(jxgl::FindShaderParameterIndex(jxgl::CPhysicallyBasedFurShader::GetParameterMetadata(), "vASp"), 2);
    EXPECT_EQ(jxgl::FindShaderParameterIndex(jxgl::CTessellatedHairShader::GetParameterMetadata(), "vASp"), 6);
    EXPECT_EQ(jxgl::FindShaderParameterIndex(jxgl::CLandscapeShader::GetParameterMetadata(), "vDtlTssBis"), 9)
        << "an array of 255 takes one row";

    jxgl::CReflectiveShadowmapShader reflective;
    EXPECT_EQ(reflective.flags & jxgl::shader_state::kTextureSetForm, 0u);
    jxgl::CTreeShadowmapShader treeShadow;
    EXPECT_NE(treeShadow.flags & jxgl::shader_state::kTextureSetForm, 0u);
    EXPECT_TRUE(jxgl::CPhysicallyBased2StreamWaterShader().IsPhysicallyBased());
    EXPECT_FALSE(jxgl::CStreamWaterShader().IsPhysicallyBased());
}

} // namespace shader_instance_test
