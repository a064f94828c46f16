// The shader base over real packages on the null device: initialisation rules, pass
// operations and the compute-pass flag, list texts and names, and a whole draw's worth of
// apply, commit and end pass with the value read back where the program keeps it.

#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/shader/params/shader_stage_binding.h"
#include "tests/engine/gfx/shader/shader_fixture.h"

#include <bit>
#include <cstring>

namespace shader_base_test {

using jxgl::CShader;
using platform::gpu::ShaderStage;
namespace state = jxgl::shader_state;

const jxgl::ParameterDescriptorEntry kOwnEntries[] = {{"gScale", 1, jxgl::kShaderFloat, 0},
                                                      {"gTint", 2, jxgl::kShaderFloat4, 0}};
const jxgl::ParameterDescriptor kOwn{nullptr, 0, 2, kOwnEntries};

std::vector<uint8_t> VertexBlob() {
    return tools::ProgramBlob(ShaderStage::Vertex)
        .Input("POSITION", 0, 0)
        .ConstantBuffer("Object", 64, 1)
        .Variable("gScale", 0, 4)
        .Variable("mL2W", 16, 48, 3)
        .Write();
}
std::vector<uint8_t> PixelBlob() {
    return tools::ProgramBlob(ShaderStage::Pixel).ConstantBuffer("Material", 48, 2).Variable("gTint", 32, 16).Write();
}

/// A package of one vertex, one pixel and (when asked) one compute program, one pass.
tools::ShaderPackageDesc DrawPackage(bool withCompute) {
    tools::ShaderPackageDesc d;
    d.name = "PB_Draw";
    d.programs[0] = {VertexBlob()};
    d.programs[1] = {PixelBlob()};
    if (withCompute) d.programs[5] = {tools::SampleProgramBlob(ShaderStage::Compute)};
    d.bindingLists = {{.entries = {{1, -1, 3, 2, "gDiffuse"}}}};
    d.variants = {{.vertex = 0, .pixel = 0, .compute = static_cast<int16_t>(withCompute ? 0 : -1)}};
    return d;
}

class ShaderBaseTest : public test::ShaderTest {};

struct ProfileCase {
    const char* what;
    std::array<bool, 6> stages;  // vertex, pixel, hull, domain, geometry, compute
    std::array<uint32_t, 6> codes;
    bool initialises;
};

TEST_F(ShaderBaseTest, ProfileCodesMustGoTogether) {
    const ProfileCase cases[] = {
        {"compute only", {false, false, false, false, false, true}, {}, true},
        {"neither vertex nor compute", {false, true, false, false, false, false}, {}, false},
        {"hull with its pixel and hull codes", {true, true, true, false, false, false}, {0, 0x10041, 0x20041}, true},
        {"hull with a wrong hull code", {true, true, true, false, false, false}, {0, 0x10041, 0x2003A}, false},
        {"hull with a wrong pixel code", {true, true, true, false, false, false}, {0, 0x41, 0x20041}, false},
        {"any pixel code without hull", {true, true, false, false, false, false}, {0, 0x77}, true},
        {"bad vertex code", {true, true, false, false, false, false}, {0x40}, false},
        {"domain code", {true, true, true, true, false, false}, {0, 0, 0, 0x4003A}, false},
        {"older geometry code", {true, false, false, false, true, false}, {0, 0, 0, 0, 0x8003B}, true},
        {"bad compute code", {true, false, false, false, false, true}, {0, 0, 0, 0, 0, 0x100040}, false},
    };
    for (const ProfileCase& c : cases) {
        tools::ShaderPackageDesc d;
        d.name = c.what;
        d.profiles = c.codes;
        for (uint32_t s = 0; s < 6; ++s) {
            if (c.stages[s]) d.programs[s] = {{0}};
        }
        d.bindingLists = {{}};
        d.variants = {{}};
        jxgl::CShaderPackage* package = Load(d, false);
        ASSERT_NE(package, nullptr) << c.what;
        EXPECT_EQ(MakeShader(package) != nullptr, c.initialises) << c.what;
    }
}

TEST_F(ShaderBaseTest, InitialisesOverItsPackageAndRefusesAFifthExtraTable) {
    jxgl::CShaderPackage* package = Load(DrawPackage(false));
    ASSERT_NE(package, nullptr);
    CShader* shader = MakeShader(package, &kOwn);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->currentPass, -1);
    for (uint32_t i = 0; i < CShader::kTextureSlots; ++i) EXPECT_EQ(shader->textureSlots[i], CShader::kSlotNotSet);
    EXPECT_EQ(shader->flags & (state::kCreatePrograms | state::kLookupVariant | state::kBindSlotTable),
              state::kCreatePrograms | state::kLookupVariant | state::kBindSlotTable);
    EXPECT_STREQ(shader->slotNames[3], "gDiffuse") << "the pass binding list names its slots";
    EXPECT_EQ(shader->bindingTable.first[1].slot, 3);
    EXPECT_STREQ(shader->GetName(), "PB_Draw") << "the inline name when the name offset is 0";
    EXPECT_EQ(package->PeekRefCount(), 2);

    std::vector<jxgl::CShaderParameterTable*> extras;
    for (int i = 0; i < 5; ++i) extras.push_back(jxgl::CShaderParameterTable::Create(&heap, &kOwn, 0));
    EXPECT_EQ(MakeShader(package, nullptr, extras), nullptr);
    CShader* four = MakeShader(package, nullptr, {extras[0], extras[1], extras[2], extras[3]});
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(extras[3]->refCount, 2);
    EXPECT_EQ(extras[4]->refCount, 1) << "the refused shader took no reference";
    for (jxgl::CShaderParameterTable* t : extras) t->Release();
}

/// Counts the calls of the hook BeginPass makes when the compute pass is already open.
class CContinuingShader : public CShader {
public:
    void OnComputePassContinued(int32_t) override { ++continued; }
    int continued = 0;
};

TEST_F(ShaderBaseTest, ComputePassFlagIsSetOnceAndClearedAtTheEnd) {
    jxgl::CShaderPackage* package = Load(DrawPackage(true));
    ASSERT_NE(package, nullptr);
    auto* shader = MakeShader<CContinuingShader>(package, &kOwn);
    ASSERT_NE(shader, nullptr);
    const uint32_t* start = device->WriteCursor();
    ASSERT_TRUE(shader->BeginPass(0));
    ASSERT_TRUE(shader->BeginPass(0));
    EXPECT_EQ(Commands(start, jxgl::BeginCommandGroup).size(), 1u);
    EXPECT_EQ(shader->continued, 1);
    EXPECT_EQ(Commands(start, jxgl::SetComputeShader).size(), 1u);
    shader->EndPass();
    EXPECT_EQ(Commands(start, jxgl::EndCommandGroup).size(), 1u);
    EXPECT_FALSE(shader->context->ComputePassFlag());

    const uint32_t* afterEnd = device->WriteCursor();
    shader->EndPass();
    EXPECT_TRUE(Since(afterEnd).empty()) << "no compute pass: the end records nothing";
}

TEST_F(ShaderBaseTest, ListTextsCountAndCopyTheirItems) {
    struct Record {
        uint32_t words[10];
        char text[16];
    };
    const auto with = [](const char* text) {
        Record r{};
        r.words[9] = offsetof(Record, text);
        std::strncpy(r.text, text, sizeof r.text - 1);
        return r;
    };
    CShader shader("lists");
    const struct {
        const char* text;
        uint32_t items;
    } counts[] = {{"a;bb;c", 3}, {"a;bb;", 2}, {"", 1}, {";", 1}};
    for (const auto& c : counts) {
        const Record r = with(c.text);
        EXPECT_EQ(shader.CountListItems(&r), c.items) << c.text;
    }
    Record none{};
    EXPECT_EQ(shader.CountListItems(&none), 0u) << "offset 0: no text";

    const Record r = with("a;bb;c");
    char buffer[8];
    EXPECT_EQ(shader.GetListItem(buffer, sizeof buffer, &r, 1), 2u);
    EXPECT_STREQ(buffer, "bb");
    EXPECT_EQ(shader.GetListItem(buffer, sizeof buffer, &r, 3), 0u) << "past the last item";
    EXPECT_STREQ(buffer, "");
    char small[2] = {'x', 'x'};
    EXPECT_EQ(shader.GetListItem(small, sizeof small, &r, 1), 2u) << "the length even when it does not fit";
    EXPECT_EQ(small[0], 0);
}

TEST_F(ShaderBaseTest, ADrawUploadsTheValueWhereTheProgramKeepsIt) {
    jxgl::CShaderPackage* package = Load(DrawPackage(false));
    ASSERT_NE(package, nullptr);
    CShader* shader = MakeShader(package, &kOwn);
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->CreateStagePrograms(false));
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ASSERT_TRUE(shader->SetParameterByName("gTint", jxgl::kShaderFloat4, 1, tint));

    const uint32_t* start = device->WriteCursor();
    ASSERT_TRUE(shader->Apply());
    EXPECT_EQ(shader->context->currentShader, shader);
    EXPECT_EQ(shader->context->tableSlots[2], shader->ownTable);
    EXPECT_TRUE(shader->CommitParameters());
    const auto pixelWrites = Commands(start, jxgl::WriteConstantsPS);
    ASSERT_EQ(pixelWrites.size(), 1u);
    EXPECT_EQ(pixelWrites[0][1], 0x20010020u) << "slot 2, one element, byte 32";
    EXPECT_EQ(std::bit_cast<float>(pixelWrites[0][3]), 0.5f);
    EXPECT_EQ(Commands(start, jxgl::SetVertexShader).size(), 1u);
    EXPECT_EQ(Commands(start, jxgl::SetPixelShader).size(), 1u);
    shader->EndPass();

    // A second commit with nothing changed records no upload.
    const uint32_t* second = device->WriteCursor();
    EXPECT_TRUE(shader->CommitParameters());
    EXPECT_TRUE(Commands(second, jxgl::WriteConstantsPS).empty());

    Drain();
    const uint8_t* shadow = device->ReplayContext()->ConstantShadow(jxgl::EShaderStage::Pixel, 2);
    ASSERT_NE(shadow, nullptr);
    float replayed[4];
    std::memcpy(replayed, shadow + 32, 16);
    EXPECT_EQ(std::memcmp(replayed, tint, 16), 0);

    shader->ReleaseBindings();
    EXPECT_EQ(shader->context->BoundBinding(5), nullptr);
}

TEST_F(ShaderBaseTest, DestructionGivesEveryReferenceBack) {
    jxgl::CShaderPackage* package = Load(DrawPackage(true));
    ASSERT_NE(package, nullptr);
    CShader* shader = MakeShader(package, &kOwn);
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->CreateStagePrograms(true));
    EXPECT_FALSE(package->HoldsPrograms()) << "the bindings hold the programs now";
    ASSERT_TRUE(shader->Apply());
    jxgl::CShaderContext* context = shader->context;
    context->IncrementRefCount();
    shaders.clear();
    shader->Release();
    EXPECT_EQ(context->currentShader, nullptr) << "the context forgets a destroyed shader";
    EXPECT_EQ(context->BoundBinding(0), nullptr);
    EXPECT_EQ(package->PeekRefCount(), 1);
    context->Release();
}

} // namespace shader_base_test
