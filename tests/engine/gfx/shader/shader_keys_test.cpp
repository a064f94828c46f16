// Selection keys, techniques and texture stages of a shader: key entries chosen only when
// they change, technique requests, the material-option and skinning requests, and the
// texture slots, sampler values and key-5 choice a texture-stage description leads to.

#include "engine/gfx/graphics_device.h"
#include "engine/gfx/shader/shader_texture_set.h"
#include "tests/engine/gfx/shader/shader_fixture.h"

#include <cstring>

namespace shader_keys_test {

using jxgl::CShader;
using jxgl::STextureStageDesc;
using platform::gpu::ShaderStage;
namespace state = jxgl::shader_state;
namespace row = jxgl::shader_context_row;

/// Counts the key setters and selections the base calls; techniques are compatible when the
/// candidate's first byte is at least the request's.
class CCountingShader : public CShader {
public:
    bool SetKey2Index(uint32_t p) override {
        ++key2Sets;
        return CShader::SetKey2Index(p);
    }
    bool SelectKey4(const jxgl::SShaderKey4& key) override {
        ++key4Selections;
        return CShader::SelectKey4(key);
    }
    bool IsTechniqueCompatible(const uint8_t* candidate, const uint8_t* requested) override {
        return candidate[0] >= requested[0];
    }
    void OnNoTechnique() override { ++refusedTechniques; }
    int key2Sets = 0;
    int key4Selections = 0;
    int refusedTechniques = 0;
};

std::vector<uint8_t> Entry(std::initializer_list<uint32_t> words, uint32_t size) {
    return tools::ShaderKeyEntry(words, size);
}

/// One vertex and two pixel programs; the caller fills the key tables and variants.
tools::ShaderPackageDesc KeyPackage() {
    tools::ShaderPackageDesc d;
    d.name = "PB_Keys";
    d.programs[0] = {tools::SampleProgramBlob(ShaderStage::Vertex)};
    d.programs[1] = {tools::SampleProgramBlob(ShaderStage::Pixel), tools::SampleProgramBlob(ShaderStage::Pixel)};
    d.bindingLists = {{.entries = {{1, -1, 3, 2, "gDiffuse"}}}};
    d.variants = {{.vertex = 0, .pixel = 0}};
    return d;
}

class ShaderKeysTest : public test::ShaderTest {};

TEST_F(ShaderKeysTest, AKeyMovesOnlyToANewEntryAndTheNextPassTakesItsVariant) {
    tools::ShaderPackageDesc d = KeyPackage();
    d.keyEntries[1] = {Entry({0x10}, 4), Entry({0x20}, 4)};
    d.variants = {{.vertex = 0, .pixel = 0}, {.vertex = 0, .pixel = 1}};
    jxgl::CShaderPackage* package = Load(d);
    ASSERT_NE(package, nullptr);
    auto* shader = MakeShader<CCountingShader>(package);
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->HasKeyChoice(2));
    shader->flags &= ~(state::kCreatePrograms | state::kLookupVariant);
    EXPECT_TRUE(shader->SelectKey2(0x10));
    EXPECT_EQ(shader->key2Sets, 0) << "the best entry is the current one";
    EXPECT_EQ(shader->flags & (state::kCreatePrograms | state::kLookupVariant), 0u);

    EXPECT_TRUE(shader->SelectKey2(0x20));
    EXPECT_EQ(shader->key2Sets, 1);
    EXPECT_EQ(shader->keyPositions[1], 1u);
    EXPECT_EQ(shader->key2, 0x20u);
    EXPECT_EQ(shader->flags & (state::kCreatePrograms | state::kLookupVariant),
              state::kCreatePrograms | state::kLookupVariant);
    ASSERT_TRUE(shader->Apply());
    EXPECT_EQ(shader->variantRecord, package->FindVariantRecord(0, 1, 0, 0, 0, 0, 0));
    EXPECT_EQ(shader->context->BoundBinding(1), shader->StageBinding(1, 1));

    CShader bare("no package");
    EXPECT_FALSE(bare.SelectKey2(0x20)) << "no key tables";
}

TEST_F(ShaderKeysTest, TechniqueRequestsKeepAnAcceptingCurrentTechnique) {
    tools::ShaderPackageDesc d = KeyPackage();
    d.techniqueBlockSize = 4;
    d.techniqueBlocks = {{1}, {2}, {3}};
    d.variants = {{.vertex = 0, .pixel = 0}, {.vertex = 0, .pixel = 1}, {.vertex = 0, .pixel = 0}};
    jxgl::CShaderPackage* package = Load(d);
    ASSERT_NE(package, nullptr);
    auto* shader = MakeShader<CCountingShader>(package);
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->techniqueBlock, nullptr);
    EXPECT_EQ(shader->techniqueBlock[0], 1u) << "technique 0 at first";
    ASSERT_TRUE(shader->SelectTechnique(2));
    EXPECT_EQ(shader->requestedTechniqueBlock[0], 3u);

    shader->requestedTechniqueBlock[0] = 2;  // techniques 1 and 2 both accept it
    shader->flags |= state::kTechniquePending;
    EXPECT_EQ(shader->GetPackageValue(), 1u) << "resolves the request, answers the pass count";
    EXPECT_EQ(shader->keyPositions[6], 2u) << "the current technique accepts: it stays";
    EXPECT_EQ(shader->flags & state::kTechniquePending, 0u);

    shader->SelectTechnique(0);
    shader->requestedTechniqueBlock[0] = 2;
    EXPECT_TRUE(shader->ResolveVariant());
    EXPECT_EQ(shader->keyPositions[6], 1u) << "the first technique that accepts";

    shader->requestedTechniqueBlock[0] = 9;
    EXPECT_FALSE(shader->ResolveVariant());
    EXPECT_EQ(shader->refusedTechniques, 1);
    EXPECT_EQ(shader->requestedTechniqueBlock[0], 2u) << "the request is dropped";
    EXPECT_TRUE(shader->SelectTechnique(7));
    EXPECT_EQ(shader->keyPositions[6], 1u) << "no such technique: the current one stays";
}

TEST_F(ShaderKeysTest, MaterialOptionsReselectKeyFourOnlyWhenTheEntryCannotServe) {
    struct Case {
        uint32_t tolerance, current, requested;
        bool selects;
    };
    const Case cases[] = {
        {0, 0x13, 0x03, false},  // fewer bits, bit 1 of every nibble equal
        {0, 0x03, 0x22, true},   // 0x20 is not in the entry
        {0, 0x13, 0x11, true},   // bit 1 differs
        {1, 0x13, 0x11, false},  // ... but nibble 0 is tolerated
    };
    for (const Case& c : cases) {
        tools::ShaderPackageDesc d = KeyPackage();
        d.keyEntries[3] = {Entry({c.tolerance, c.current}, 8), Entry({0, 0x3333}, 8)};
        d.variants = {{.vertex = 0, .pixel = 0}, {.vertex = 0, .pixel = 1}};
        jxgl::CShaderPackage* package = Load(d);
        ASSERT_NE(package, nullptr);
        auto* shader = MakeShader<CCountingShader>(package);
        ASSERT_NE(shader, nullptr);
        shader->CheckVariantOptions(c.requested, nullptr);
        EXPECT_EQ(shader->key4Selections != 0, c.selects) << std::hex << c.current << " for " << c.requested;
        EXPECT_EQ(shader->context->lastOptionBits, c.requested) << "the context takes the options in every case";
    }
}

TEST_F(ShaderKeysTest, SkinningSizesTheMatrixRowsByBonesOrInfluences) {
    tools::ShaderPackageDesc d = KeyPackage();
    d.keyEntries[2] = {Entry({0x85, 2, 1000, 0}, 16), Entry({0x05, 3, 0, 0}, 16)};
    d.variants = {{.vertex = 0, .pixel = 0}, {.vertex = 0, .pixel = 1}};
    jxgl::CShaderPackage* package = Load(d);
    ASSERT_NE(package, nullptr);
    CShader* shader = MakeShader(package);
    ASSERT_NE(shader, nullptr);
    jxgl::CShaderParameterTable* transform = shader->context->Table(jxgl::kContextTransform);
    jxgl::CShaderParameterTable* shared = shader->context->Table(jxgl::kContextShared);

    EXPECT_TRUE(shader->SelectSkinningVariant(2, 40, 0x80, 0));
    EXPECT_EQ(shader->keyPositions[2], 0u);
    EXPECT_EQ(transform->Rows()[row::kL2W].elementCount, 240u) << "3 rows x 40 bones, twice for 0x80";
    EXPECT_EQ(shared->Rows()[row::kMatIdx].value.floats[0], 1.0f);

    shader->SelectSkinningVariant(3, 0, 0, 0);
    EXPECT_EQ(shader->keyPositions[2], 1u) << "the 0x80 entry cannot serve a request without it";
    EXPECT_EQ(transform->Rows()[row::kL2W].elementCount, 12u) << "3 rows x (3 influences + 1)";
    EXPECT_EQ(shared->Rows()[row::kMatIdx].value.floats[0], 0.0f);

    // Never more rows than the storage attached to "mL2W" holds.
    shader->SelectSkinningVariant(2, 2000, 0x80, 0);
    EXPECT_EQ(transform->Rows()[row::kL2W].elementCount, 1536u);
}

class TextureStageTest : public test::ShaderTest {
protected:
    /// A shader whose key 5 has the given entries (40-byte words).
    CShader* WithKey5(std::vector<std::vector<uint8_t>> entries, uint32_t pixelProfile = 0) {
        tools::ShaderPackageDesc d = KeyPackage();
        d.profiles[1] = pixelProfile;
        d.keyEntries[4] = std::move(entries);
        for (size_t i = 1; i < d.keyEntries[4].size(); ++i) d.variants.push_back({.vertex = 0, .pixel = 1});
        jxgl::CShaderPackage* package = Load(d);
        return package != nullptr ? MakeShader(package) : nullptr;
    }
    static STextureStageDesc Stages(std::initializer_list<uint16_t> values, uint16_t kind = 0) {
        STextureStageDesc d{};
        d.specialEntry = -1;
        for (uint16_t v : values) {
            d.entries[d.entryCount] = {d.entryCount, v, 0, kind, 0, 0};
            ++d.entryCount;
        }
        d.stageCount = d.entryCount;
        return d;
    }
    jxgl::STextureSlot textures[3];
};

TEST_F(TextureStageTest, StagesInOrderServeTheCurrentEntryAndOutOfOrderAsksForFlagEight) {
    CShader* shader = WithKey5({Entry({0, 3}, 40), Entry({8, 3}, 40)});
    ASSERT_NE(shader, nullptr);
    jxgl::CShaderTextureSet* set = jxgl::CShaderTextureSet::Create({&textures[0], &textures[1], &textures[2]});
    const STextureStageDesc inOrder = Stages({0, 1, 2});
    shader->BindParamsAndResource(&inOrder, set, 0);
    EXPECT_EQ(shader->keyPositions[4], 0u);
    const STextureStageDesc swapped = Stages({0, 2, 1});
    shader->BindParamsAndResource(&swapped, set, 0);
    EXPECT_EQ(shader->keyPositions[4], 1u) << "the request carried flag 8";
    EXPECT_EQ(set->PeekRefCount(), 2);
    set->Release();
}

TEST_F(TextureStageTest, BindingMovesTheTextureIndicesAndKeepsAPendingChange) {
    CShader* shader = WithKey5({Entry({0, 2}, 40), Entry({8, 2}, 40)});
    ASSERT_NE(shader, nullptr);
    STextureStageDesc d = Stages({0, 1});
    d.entries[2].textureIndex = 7;  // past the entry count: left alone
    shader->flags &= ~state::kStagesChanged;
    shader->flags |= state::kTextureSetForm;  // no key-5 choice here: the flag stays as set
    EXPECT_TRUE(shader->BindParamsAndResource(&d, nullptr, 3));
    EXPECT_EQ(shader->stageDesc.entries[0].textureIndex, 3u);
    EXPECT_EQ(shader->stageDesc.entries[1].textureIndex, 4u);
    EXPECT_EQ(shader->stageDesc.entries[2].textureIndex, 7u);
    EXPECT_NE(shader->flags & state::kStagesChanged, 0u) << "the description differs from the held one";
    EXPECT_TRUE(shader->BindParamsAndResource(&d, nullptr, 3));
    EXPECT_NE(shader->flags & state::kStagesChanged, 0u) << "an equal description does not clear a pending change";
    EXPECT_EQ(shader->flags & (state::kStageTextures | state::kBindSlotTable),
              state::kStageTextures | state::kBindSlotTable);
    d.entries[0].textureIndex = 0xFFFF;
    shader->BindParamsAndResource(&d, nullptr, 3);
    EXPECT_EQ(shader->stageDesc.entries[0].textureIndex, 2u) << "16-bit wrap";
}

TEST_F(TextureStageTest, DecodeVectorsFollowTheFirstEntryAndThePixelProfile) {
    const struct {
        uint32_t profile;
        float scale;
    } profiles[] = {{0x10041, 1.0f}, {0xF, 0.5f}};
    for (const auto& p : profiles) {
        CShader* shader = WithKey5({Entry({0x100, 1}, 40)}, p.profile);
        ASSERT_NE(shader, nullptr);
        jxgl::CShaderTextureSet* set = jxgl::CShaderTextureSet::Create({&textures[0]});
        const STextureStageDesc packed = Stages({0}, 4);
        shader->BindParamsAndResource(&packed, set, 0);
        const float* v = shader->context->Table(jxgl::kContextShared)->Rows()[row::kSAMap].value.floats;
        const float expected[4] = {-128.0f / 127.0f, 255.0f / 128.0f, 0.0f, 255.0f / 127.0f};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], expected[i] * p.scale) << std::hex << p.profile << " lane " << i;
        set->Release();
    }
}

TEST_F(TextureStageTest, BoundEntriesFillTheSlotsTheirBindingsName) {
    CShader* shader = WithKey5({Entry({0, 0}, 40)});
    ASSERT_NE(shader, nullptr);
    jxgl::CShaderTextureSet* set = jxgl::CShaderTextureSet::Create({&textures[0]});
    STextureStageDesc bound{};
    bound.specialEntry = -1;
    bound.entryCount = 2;
    bound.entries[0] = {0, 5, 1, 0xFFFF, 0, 0};  // binding id 1: slot 3, sampler slot 2
    bound.entries[1] = {1, 6, 1, 0xFFFF, 0, 0};  // texture index 1 is past the set
    textures[0].resource = reinterpret_cast<platform::gpu::GpuTexture*>(uintptr_t{0x1000});
    device->RecordBindTextureCommand(static_cast<uint32_t>(jxgl::EShaderStage::Pixel), 9, &textures[0]);

    shader->BindParamsAndResource(&bound, set, 0);
    bound.entryCount = 1;
    shader->CommitResources();
    EXPECT_EQ(shader->textureSlots[3], nullptr) << "the later entry of the same binding: past the set, no texture";
    EXPECT_EQ(shader->samplerValues[2], 6.0f);
    EXPECT_STREQ(shader->slotNames[3], "gDiffuse");

    shader->BindParamsAndResource(&bound, set, 0);
    shader->CommitResources();
    EXPECT_EQ(shader->textureSlots[3], &textures[0]);
    EXPECT_EQ(shader->samplerValues[2], 5.0f);
    const uint32_t pixel = static_cast<uint32_t>(jxgl::EShaderStage::Pixel);
    EXPECT_EQ(device->BoundTexture(pixel, 3), textures[0].resource);
    EXPECT_EQ(device->BoundTexture(pixel, 9), textures[0].resource) << "a slot that holds 1 binds nothing";
    set->Release();
}

TEST_F(TextureStageTest, WithoutATextureSetTheFreeSlotsAreNumbered) {
    CShader* shader = WithKey5({Entry({0, 3}, 40)});
    ASSERT_NE(shader, nullptr);
    float values[16];
    void* slots[17];
    std::fill(values, values + 16, -1.0f);
    std::fill(slots, slots + 17, CShader::kSlotNotSet);
    const STextureStageDesc three = Stages({4, 5, 6});
    EXPECT_EQ(shader->ComputeStageTexturesSimple(three, nullptr, values, slots), shader->stageSlotCount);
    EXPECT_EQ(shader->stageSlotCount, 3u);
    for (uint32_t j = 0; j < 3; ++j) {
        EXPECT_EQ(values[j], static_cast<float>(j));
        EXPECT_EQ(slots[j], nullptr);
    }
    EXPECT_EQ(slots[3], CShader::kSlotNotSet);
    EXPECT_STREQ(shader->slotNames[2], "sStage2");
}

} // namespace shader_keys_test
