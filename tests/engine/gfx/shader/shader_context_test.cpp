// The shared shader context: attaching a stage's program to a table (bound rows, dirty
// ranges over what the program holds), binding programs once, the shader's table slots and
// active shared rows, the main-light counts, the material colour options and the bone
// influence constants.

#include "engine/gfx/shader/params/shader_register_layout.h"
#include "engine/gfx/shader/params/shader_stage_binding.h"
#include "tests/engine/gfx/shader/shader_fixture.h"

#include <bit>
#include <cstring>

namespace shader_context_test {

using jxgl::CShaderParameterTable;
using jxgl::CShaderStageBinding;
using platform::gpu::ShaderStage;
namespace row = jxgl::shader_context_row;

const jxgl::ParameterDescriptorEntry kRows[] = {
    {"r0", 1, jxgl::kShaderFloat4, 0}, {"r1", 1, jxgl::kShaderFloat4, 0}, {"r2", 1, jxgl::kShaderFloat4, 0},
    {"r3", 1, jxgl::kShaderFloat4, 0}, {"r4", 1, jxgl::kShaderFloat4, 0}, {"r5", 1, jxgl::kShaderFloat4, 10},
};
const jxgl::ParameterDescriptor kTable{nullptr, 0, 6, kRows};

/// A binding with one entry per row; `locations` (row, location word) say which rows the
/// program holds.
CShaderStageBinding* BindingOf(jxgl::IMemoryAllocator* heap, std::initializer_list<std::pair<uint32_t, uint32_t>> used) {
    CShaderStageBinding* b = CShaderStageBinding::Create(6, nullptr, heap);
    for (const auto& [r, location] : used) {
        b->Entries()[r] = {location, jxgl::RegisterBaseOf(location), location >> 16 & 0xFFFu};
    }
    return b;
}

TEST(TableAttach, BoundRowsFollowWhatTheProgramHolds) {
    test::SystemHeap heap;
    CShaderParameterTable* table = CShaderParameterTable::Create(&heap, &kTable, 0);
    CShaderStageBinding* program = BindingOf(&heap, {{2, 0x00010010u}, {5, 0x00010020u}});
    table->AttachVertexProgram(program, 0, false);
    EXPECT_EQ(table->boundMask, (1u << 2) | (1u << 5));
    EXPECT_EQ(table->Rows()[2].Location(0), 0x00010010u);
    EXPECT_EQ(table->dirtyMask, 1u << 2) << "a changed place makes a row with a value dirty";
    table->AttachVertexProgram(nullptr, 0, false);
    EXPECT_EQ(table->boundMask, 0u) << "unbinding the only stage that used them";
    EXPECT_EQ(table->Rows()[5].RegisterBase(0), 0u);

    // A pixel location keeps a row bound when the vertex stage lets it go.
    table->Rows()[2].Location(1) = 0x10010u;
    table->AttachVertexProgram(program, 0, false);
    table->AttachVertexProgram(nullptr, 0, false);
    EXPECT_EQ(table->boundMask, 1u << 2);
    // A first entry past the binding's entries is the same as no program.
    table->AttachVertexProgram(program, 6, false);
    EXPECT_EQ(table->Rows()[5].Location(0), 0u);
    program->Destroy(&heap);
    table->Release();
    EXPECT_EQ(heap.liveBlocks, 0);
}

TEST(TableAttach, AProgramHoldingMoreElementsMarksOnlyTheNewOnes) {
    test::SystemHeap heap;
    CShaderParameterTable* table = CShaderParameterTable::Create(&heap, &kTable, 160);
    ASSERT_TRUE(table->AttachArray(5, table->ExtraBytes(), 160));
    const uint32_t six = 0x20060040u, ten = 0x200A0040u;  // slot 2, byte 64: 6 and 10 elements
    CShaderStageBinding* small = BindingOf(&heap, {{5, six}});
    CShaderStageBinding* large = BindingOf(&heap, {{5, ten}});
    table->AttachVertexProgram(small, 0, false);
    jxgl::SShaderParameterRow& r = table->Rows()[5];
    EXPECT_EQ(r.Uploaded(0), 6u);
    EXPECT_EQ(r.dirtyFirst, 0u);
    EXPECT_EQ(r.dirtyCount, 6u);
    r.dirtyCount = 0;  // uploaded
    table->dirtyMask = 0;
    table->AttachVertexProgram(large, 0, false);
    EXPECT_EQ(r.Uploaded(0), 10u);
    EXPECT_EQ(r.dirtyFirst, 6u);
    EXPECT_EQ(r.dirtyCount, 4u);
    EXPECT_TRUE(table->IsDirty(5));
    // Forced: the whole of what the program holds again.
    table->AttachVertexProgram(large, 0, true);
    EXPECT_EQ(r.dirtyFirst, 0u);
    EXPECT_EQ(r.dirtyCount, 10u);
    small->Destroy(&heap);
    large->Destroy(&heap);
    table->Release();
}

const jxgl::ParameterDescriptorEntry kOwnEntries[] = {{"gTint", 2, jxgl::kShaderFloat4, 0}};
const jxgl::ParameterDescriptor kOwn{nullptr, 0, 1, kOwnEntries};

class ShaderContextTest : public test::ShaderTest {
protected:
    /// One pass of a vertex and a pixel program; the package mask selects shared rows 3
    /// ("nBLoop") and 5 ("nStageNum").
    tools::ShaderPackageDesc Package() {
        tools::ShaderPackageDesc d;
        d.name = "PB_Context";
        d.mask = (1u << row::kBLoop) | (1u << row::kStageNum);
        d.programs[0] = {tools::ProgramBlob(ShaderStage::Vertex)
                             .Input("POSITION", 0, 0)
                             .ConstantBuffer("Object", 32, 1)
                             .Variable("nBLoop", 0, 4)
                             .Write()};
        d.programs[1] = {tools::ProgramBlob(ShaderStage::Pixel)
                             .ConstantBuffer("Material", 32, 2)
                             .Variable("gTint", 0, 16)
                             .Variable("nStageNum", 16, 4)
                             .Write()};
        d.bindingLists = {{}};
        d.variants = {{.vertex = 0, .pixel = 0}};
        return d;
    }
};

TEST_F(ShaderContextTest, ABindingBoundTwiceSelectsAndAttachesOnce) {
    jxgl::CShaderPackage* package = Load(Package());
    ASSERT_NE(package, nullptr);
    jxgl::CShader* shader = MakeShader(package, &kOwn);
    ASSERT_NE(shader, nullptr);
    jxgl::CShaderContext* context = shader->context;
    const uint32_t* start = device->WriteCursor();
    ASSERT_TRUE(shader->Apply());
    EXPECT_EQ(context->Table(jxgl::kContextShared)->SharedRows()->activeMask, shader->package->Word(64));
    EXPECT_EQ(context->Table(jxgl::kContextShared)->boundMask, (1u << row::kBLoop) | (1u << row::kStageNum));
    shader->CommitParameters();
    EXPECT_EQ(shader->ownTable->dirtyMask, 0u);
    ASSERT_TRUE(shader->Apply());
    EXPECT_EQ(Commands(start, jxgl::SetVertexShader).size(), 1u);
    EXPECT_EQ(Commands(start, jxgl::SetPixelShader).size(), 1u);
    EXPECT_EQ(shader->ownTable->dirtyMask, 0u) << "nothing attached again";

    // Parameter counts: the context's rows of the stage and the shader's own.
    EXPECT_EQ(shader->GetPixelParameterCount(), context->GetParameterCount(1, shader) + 1);
    EXPECT_EQ(context->GetParameterCount(0, shader) - context->GetParameterCount(0, nullptr), 2u)
        << "both masked shared rows are vertex rows";
    EXPECT_EQ(context->GetParameterCount(2, shader), 2u) << "\"mW2P\" and \"vEye\" are the hull rows";

    // The stage's change flag forces the attach: the program's rows become dirty again.
    context->stageChanged[1] = 1;
    const float tint[4] = {1, 2, 3, 4};
    jxgl::SetShaderParameterValue(shader->ownTable, 0, jxgl::kShaderFloat4, tint);
    shader->ownTable->dirtyMask = 0;
    ASSERT_TRUE(shader->Apply());
    EXPECT_TRUE(shader->ownTable->IsDirty(0));
    EXPECT_EQ(Commands(start, jxgl::SetPixelShader).size(), 1u) << "the same program: no new select";

    context->BindShader(nullptr);
    EXPECT_EQ(context->tableSlots[2], nullptr);
    EXPECT_EQ(context->Table(jxgl::kContextShared)->SharedRows()->activeCount, 0u);
}

TEST_F(ShaderContextTest, VertexFlushesDeriveTheMatricesAndDiscardsRecordNothing) {
    tools::ShaderPackageDesc d = Package();
    d.mask = 1u << row::kL2P;
    d.programs[0] = {tools::ProgramBlob(ShaderStage::Vertex)
                         .Input("POSITION", 0, 0)
                         .ConstantBuffer("Object", 64, 1)
                         .Variable("mL2P", 0, 64)
                         .Write()};
    jxgl::CShaderPackage* package = Load(d);
    ASSERT_NE(package, nullptr);
    jxgl::CShader* shader = MakeShader(package, &kOwn);
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->Apply());
    jxgl::CShaderContext* context = shader->context;
    context->CommitParameters();
    CShaderParameterTable* transform = context->Table(jxgl::kContextTransform);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float l2w[12] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7};
    jxgl::SetShaderParameterValue(transform, row::kW2P, jxgl::kShaderMatrix, identity);
    jxgl::SetShaderParameterArray(transform, row::kL2W, jxgl::kShaderFloat4, 3, l2w);
    const float tint[4] = {1, 1, 1, 1};
    jxgl::SetShaderParameterValue(shader->ownTable, 0, jxgl::kShaderFloat4, tint);

    const uint32_t* start = device->WriteCursor();
    context->FlushVertexParameters();
    const auto vertex = Commands(start, jxgl::WriteConstantsVS);
    ASSERT_EQ(vertex.size(), 1u) << "mL2P, derived because the transform changed";
    ASSERT_EQ(vertex[0].size(), 2u + 16u);
    EXPECT_EQ(std::bit_cast<float>(vertex[0][2 + 3]), 5.0f) << "the translation of the first row";
    EXPECT_EQ(std::bit_cast<float>(vertex[0][2 + 15]), 1.0f);
    EXPECT_TRUE(Commands(start, jxgl::WriteConstantsPS).empty()) << "a vertex flush records no pixel upload";
    EXPECT_EQ(shader->ownTable->dirtyMask, 0u) << "every table's mask is cleared";

    jxgl::SetShaderParameterValue(shader->ownTable, 0, jxgl::kShaderFloat4, identity);
    jxgl::SetShaderParameterArray(transform, row::kL2W, jxgl::kShaderFloat4, 3, identity);
    const uint32_t* beforeDiscard = device->WriteCursor();
    context->DiscardParameters();
    EXPECT_TRUE(Since(beforeDiscard).empty());
    EXPECT_EQ(shader->ownTable->Rows()[0].dirtyCount, 0u);
    EXPECT_EQ(transform->dirtyMask, 0u);
}

TEST_F(ShaderContextTest, RegisterLayoutsMustFitTheCurrentShader) {
    jxgl::CShaderPackage* package = Load(Package());
    ASSERT_NE(package, nullptr);
    jxgl::CShader* shader = MakeShader(package, &kOwn);
    ASSERT_NE(shader, nullptr);
    jxgl::CShaderContext* context = shader->context;
    const uint32_t pixelCount = shader->GetPixelParameterCount();
    std::vector<jxgl::CShaderRegisterLayout::SEntry> entries(pixelCount, {0, 0, 0});
    entries.back() = {0x20010030u, 1, 0};  // the own table's "gTint": slot 2, byte 48
    const int16_t pixelOnly[6] = {-1, static_cast<int16_t>(pixelCount), -1, -1, -1, -1};
    const uint64_t mask = package->Word(64);
    jxgl::CShaderRegisterLayout* other = jxgl::CShaderRegisterLayout::Create(&heap, mask ^ 1u, pixelOnly, entries.data());
    jxgl::CShaderRegisterLayout* fits = jxgl::CShaderRegisterLayout::Create(&heap, mask, pixelOnly, entries.data());
    ASSERT_NE(fits, nullptr);
    EXPECT_FALSE(context->BindRegisterLayout(fits)) << "no current shader";
    ASSERT_TRUE(shader->Apply());
    EXPECT_FALSE(context->BindRegisterLayout(other)) << "built for another package mask";
    EXPECT_EQ(context->RegisterLayout(), nullptr);

    const float tint[4] = {1, 2, 3, 4};
    jxgl::SetShaderParameterValue(shader->ownTable, 0, jxgl::kShaderFloat4, tint);
    shader->CommitParameters();
    ASSERT_TRUE(context->BindRegisterLayout(fits));
    EXPECT_EQ(fits->PeekRefCount(), 2);
    jxgl::SShaderParameterRow& row = shader->ownTable->Rows()[0];
    EXPECT_EQ(row.Location(1), 0u) << "the register form";
    EXPECT_EQ(row.RegisterBase(1), 0x20010030u);
    EXPECT_TRUE(shader->ownTable->IsDirty(0)) << "a new register: the value goes up again";
    const uint32_t* start = device->WriteCursor();
    ASSERT_TRUE(shader->Apply());
    EXPECT_EQ(row.RegisterBase(1), 0x20010030u) << "a covered stage keeps the layout's registers";
    shader->CommitParameters();
    EXPECT_EQ(Commands(start, jxgl::WriteConstantsPS).size(), 1u);
    EXPECT_TRUE(context->BindRegisterLayout(nullptr));
    EXPECT_EQ(fits->PeekRefCount(), 1);
    other->Release();
    fits->Release();
}

TEST_F(ShaderContextTest, PassProgramsAreMadeOnlyForWhatEachPassNames) {
    tools::ShaderPackageDesc d = Package();
    d.passCount = 2;
    d.programs[5] = {tools::SampleProgramBlob(ShaderStage::Compute), tools::SampleProgramBlob(ShaderStage::Compute)};
    d.variants = {{.vertex = 0, .pixel = 0, .compute = 0}, {.vertex = 0, .pixel = 0, .compute = -1}};
    jxgl::CShaderPackage* package = Load(d);
    ASSERT_NE(package, nullptr);
    jxgl::CShader* shader = MakeShader(package, &kOwn);
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->CreatePassPrograms());
    EXPECT_NE(shader->StageBinding(5, 0), nullptr);
    EXPECT_EQ(shader->StageBinding(5, 1), nullptr) << "no pass names compute program 1";
    EXPECT_EQ(shader->flags & jxgl::shader_state::kCreatePrograms, 0u);
    const uint32_t* start = device->WriteCursor();
    ASSERT_TRUE(shader->BeginPass(1));
    EXPECT_EQ(shader->currentPass, 1);
    EXPECT_EQ(shader->context->BoundBinding(5), nullptr);
    EXPECT_FALSE(shader->BeginPass(2)) << "past the package's passes";
    EXPECT_TRUE(Commands(start, jxgl::BeginCommandGroup).empty());
}

TEST_F(ShaderContextTest, TheMainLightKindLendsOneLightOfItsCount) {
    jxgl::CShaderContext* context = jxgl::GetShaderContext(device, &heap);
    ASSERT_NE(context, nullptr);
    CShaderParameterTable* shared = context->Table(jxgl::kContextShared);
    const auto count = [&](uint32_t kind) { return static_cast<int32_t>(shared->Rows()[row::kDirLitCount + kind - 1].value.words[0]); };
    const int32_t two = 2, zero = 0;
    jxgl::SetShaderParameterValue(shared, row::kDirLitCount, jxgl::kShaderInt, &two);
    jxgl::SetShaderParameterValue(shared, row::kDirLitCount + 1, jxgl::kShaderInt, &zero);
    context->SetMainLightKind(1);
    EXPECT_EQ(count(1), 1);
    context->SetMainLightKind(2);
    EXPECT_EQ(count(1), 2) << "the directional count comes back";
    EXPECT_EQ(count(2), 0) << "not below 0";
    context->SetMainLightKind(4);
    EXPECT_EQ(count(2), 0);
    EXPECT_EQ(context->mainLightKind, 0u) << "4 counts as 0";
    context->Release();
}

TEST_F(ShaderContextTest, MaterialOptionsSetTheirRowsOnlyOnChange) {
    jxgl::CShaderContext* context = jxgl::GetShaderContext(device, &heap);
    ASSERT_NE(context, nullptr);
    CShaderParameterTable* material = context->Table(jxgl::kContextMaterial);
    const float colours[4][4] = {{0.5f, 0.5f, 0.5f, 1}, {0.25f, 0.25f, 0.25f, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    context->colourScale[0] = 2.0f;
    material->dirtyMask = 0;
    context->ApplyVariantOptions(0x1313u, colours);
    const jxgl::SShaderParameterRow* rows = material->Rows();
    EXPECT_EQ(rows[row::kDiffSrc].value.floats[0], 1.0f);
    EXPECT_EQ(rows[row::kDiffSrc].value.floats[1], 0.0f) << "bit 0x20 clear";
    EXPECT_EQ(rows[row::kDiffSrc].value.floats[2], 1.0f);
    EXPECT_EQ(rows[row::kDiff].value.floats[0], 1.0f) << "the diffuse colour times the scale";
    EXPECT_EQ(rows[row::kDiff].value.floats[1], 0.5f);
    EXPECT_EQ(rows[row::kBSpec].value.words[0], 3u);
    EXPECT_EQ(rows[row::kSpec].value.floats[0], 1.0f);
    material->dirtyMask = 0;
    context->ApplyVariantOptions(0x1313u, colours);
    EXPECT_EQ(material->dirtyMask, 0u) << "the same bits and colours: nothing";
    const float brighter[4][4] = {{0.75f, 0.5f, 0.5f, 1}, {0.25f, 0.25f, 0.25f, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    context->ApplyVariantOptions(0x1313u, brighter);
    EXPECT_EQ(material->dirtyMask, 1u << row::kDiff) << "only the diffuse colour changed";
    context->Release();
}

TEST_F(ShaderContextTest, InfluenceCountsSetTheSkinWordsAndConstants) {
    jxgl::CShaderContext* context = jxgl::GetShaderContext(device, &heap);
    ASSERT_NE(context, nullptr);
    CShaderParameterTable* shared = context->Table(jxgl::kContextShared);
    context->SetBoneInfluenceCount(3);
    const uint32_t* skin = shared->Rows()[row::kBSkin].value.words;
    EXPECT_EQ(skin[0], 1u);
    EXPECT_EQ(skin[1], 1u);
    EXPECT_EQ(skin[2], 0u);
    const float expected[8] = {1, 1, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(context->influence, expected, sizeof expected), 0);
    EXPECT_EQ(shared->Rows()[row::kBLoop].value.words[0], 3u);
    EXPECT_TRUE(shared->IsDirty(row::kScat));
    shared->dirtyMask = 0;
    context->SetBoneInfluenceCount(3);
    EXPECT_EQ(shared->dirtyMask & ((1u << row::kBLoop) | (1u << row::kBSkin)), 0u);
    context->SetBoneInfluenceCount(40);
    EXPECT_EQ(shared->Rows()[row::kBLoop].value.words[0], 7u) << "counts past the tables clamp to 7";
    context->Release();
}

} // namespace shader_context_test
