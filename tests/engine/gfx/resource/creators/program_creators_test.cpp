// Program creation and lookups on the null backend: constant buffers sized from the
// reflection (texture buffers skipped), slots grown in steps of 1024, the reserved
// constants each stage keeps and hides, shared input signatures, the limits a handle or a
// context cannot hold, stream-output declarations, injected failures leaving nothing
// behind, and the built-in screen programs made at set-up.

#include "engine/gfx/resource/program/builtin_programs.h"
#include "engine/gfx/resource/program/input_signature.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tools/gfx/program_blob_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace program_creators_test {

using jxgl::CShaderProgram;
using jxgl::E_MemoryCounter;
using platform::gpu::ShaderStage;
using tools::ProgramBlob;

class ProgramTest : public test::DeviceTest {
protected:
    void SetUp() override {
        test::DeviceTest::SetUp();
        ASSERT_TRUE(Make());
        shaderBefore = device->MemoryCounter(E_MemoryCounter::Shader);
    }
    CShaderProgram* Create(ShaderStage stage, const std::vector<uint8_t>& blob) {
        const auto* code = blob.data();
        const auto length = static_cast<uint32_t>(blob.size());
        switch (stage) {
        case ShaderStage::Vertex: return device->CreateVertexShader(code, length);
        case ShaderStage::Hull: return device->CreateHullShader(code, length);
        case ShaderStage::Domain: return device->CreateDomainShader(code, length);
        case ShaderStage::Geometry: return device->CreateGeometryShader(code, length);
        case ShaderStage::Pixel: return device->CreatePixelShader(code, length);
        case ShaderStage::Compute: return device->CreateComputeShader(code, length);
        }
        return nullptr;
    }
    int64_t shaderBefore = 0;
};

/// Signatures in the device list.
int SignatureCount() {
    int n = 0;
    for (jxgl::CInputSignature* s = jxgl::GetResourceServices()->signatures; s != nullptr; s = s->next) ++n;
    return n;
}

/// A program of `stage` that declares every reserved name and one ordinary constant.
std::vector<uint8_t> ReservedNames(ShaderStage stage) {
    return ProgramBlob(stage)
        .ConstantBuffer("Engine", 256, 1)
        .Variable("vATest", 0, 4)
        .Variable("jxglPointSize", 4, 4)
        .Variable("jxglPointScale", 8, 4)
        .Variable("jxglPointSpriteEnable", 12, 4)
        .Variable("jsgClipPlane", 16, 16, 12)
        .Variable("gOrdinary", 208, 16)
        .Write();
}

TEST_F(ProgramTest, EachStageHidesItsReservedConstantsAndStoresTheirHandles) {
    struct Case {
        ShaderStage stage;
        bool hidesAlpha, hidesClip, hidesPoint;
    };
    const Case cases[] = {
        {ShaderStage::Vertex, false, true, false}, {ShaderStage::Hull, false, false, false},
        {ShaderStage::Domain, false, true, false}, {ShaderStage::Geometry, false, true, true},
        {ShaderStage::Pixel, true, false, false},  {ShaderStage::Compute, false, false, false},
    };
    const uint32_t clip = jxgl::MakeConstantHandle(1, 16, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stage));
        CShaderProgram* p = Create(c.stage, ReservedNames(c.stage));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->FindConstant("vATest"), c.hidesAlpha ? 0u : jxgl::MakeConstantHandle(1, 0, 1));
        EXPECT_EQ(p->FindConstant("jsgClipPlane"), c.hidesClip ? 0u : clip);
        EXPECT_EQ(p->FindConstant("jxglPointSpriteEnable"), c.hidesPoint ? 0u : jxgl::MakeConstantHandle(1, 12, 1));
        EXPECT_EQ(p->FindConstant("gOrdinary"), jxgl::MakeConstantHandle(1, 208, 1));
        EXPECT_EQ(p->FindConstant("gMissing"), 0u);
        // What the creator stored: only the stages that keep a constant have its handle.
        EXPECT_EQ(p->alphaHandle, c.stage == ShaderStage::Pixel ? jxgl::MakeConstantHandle(1, 0, 1) : 0u);
        EXPECT_EQ(p->clipPlaneHandle, c.hidesClip ? clip : 0u);
        EXPECT_EQ(p->clipPlaneCount, c.hidesClip ? 8u : 0u);  // 12 declared, 8 used
        EXPECT_EQ(p->pointSizeHandle, c.hidesPoint ? jxgl::MakeConstantHandle(1, 4, 1) : 0u);
        EXPECT_EQ(p->pointScaleHandle, c.hidesPoint ? jxgl::MakeConstantHandle(1, 8, 1) : 0u);
        p->Release();
    }
    EXPECT_EQ(device->MemoryCounter(E_MemoryCounter::Shader), shaderBefore);
}

TEST_F(ProgramTest, HandlesPackSlotCountAndOffset) {
    CShaderProgram* p = Create(ShaderStage::Pixel, ProgramBlob(ShaderStage::Pixel)
                                                       .ConstantBuffer("A", 16, 0)
                                                       .Variable("gScalar", 0, 4)
                                                       .ConstantBuffer("B", 160, 2)
                                                       .Variable("gArray", 32, 128, 8)
                                                       .Texture("tex", 0)
                                                       .Sampler("smp", 3)
                                                       .Write());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FindConstant("gArray"), 0x20080020u);
    EXPECT_EQ(jxgl::MakeConstantHandle(2, 32, 8), 0x20080020u);
    EXPECT_EQ(p->FindConstant("gScalar"), 0x00010000u);
    uint32_t slot = 99;
    EXPECT_TRUE(p->FindSamplerSlot("smp", &slot));
    EXPECT_EQ(slot, 3u);
    slot = 99;
    EXPECT_FALSE(p->FindSamplerSlot("tex", &slot));  // a texture, not a sampler
    EXPECT_FALSE(p->FindSamplerSlot("none", &slot));
    EXPECT_EQ(slot, 99u);
    p->Release();
}

TEST_F(ProgramTest, ConstantBuffersAreSizedFromReflectionAndSlotsGrowInSteps) {
    // Set-up already grew vertex and pixel slot 0 for the built-in programs.
    const uint32_t before = device->ConstantSlotSize(5, 3);
    EXPECT_EQ(before, 0u);
    CShaderProgram* p = Create(ShaderStage::Compute, ProgramBlob(ShaderStage::Compute)
                                                         .ConstantBuffer("First", 100, 3)
                                                         .TextureBuffer("Lookup", 64, 0)
                                                         .ConstantBuffer("Second", 1500, 4)
                                                         .Write());
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->constantBuffers.size(), 2u);  // the texture buffer has no record
    EXPECT_EQ(p->constantBuffers[0].size, 112u);
    EXPECT_EQ(p->constantBuffers[0].buffer->Desc().byteWidth, 112u);
    EXPECT_EQ(p->constantBuffers[0].slot, 3u);
    EXPECT_EQ(p->constantBuffers[1].slot, 4u);
    EXPECT_EQ(device->ConstantSlotSize(5, 3), 1024u);
    EXPECT_EQ(device->ConstantSlotSize(5, 4), 2048u);
    EXPECT_EQ(device->ReplayContext()->ConstantShadowSize(jxgl::EShaderStage::Compute, 4), 2048u);
    EXPECT_EQ(device->MemoryCounter(E_MemoryCounter::Shader) - shaderBefore,
              static_cast<int64_t>(p->byteCodeSize));

    CShaderProgram* empty = Create(ShaderStage::Compute, ProgramBlob(ShaderStage::Compute).Write());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->constantBuffers.empty());
    empty->Release();
    p->Release();
    EXPECT_EQ(device->MemoryCounter(E_MemoryCounter::Shader), shaderBefore);
}

TEST_F(ProgramTest, ReflectionPastWhatHandlesAndContextsHoldIsRefused) {
    const std::vector<uint8_t> cases[] = {
        ProgramBlob(ShaderStage::Pixel).ConstantBuffer("Slot", 16, 14).Write(),
        ProgramBlob(ShaderStage::Pixel).ConstantBuffer("Big", 65600, 0).Variable("gHuge", 0, 65536, 4096).Write(),
        ProgramBlob(ShaderStage::Pixel).ConstantBuffer("Far", 65600, 0).Variable("gFar", 65536, 4).Write(),
        ProgramBlob(ShaderStage::Pixel).StreamOutElements(513).Write(),
    };
    const int32_t live = test::LastNullGpu()->LiveObjects();
    for (const std::vector<uint8_t>& blob : cases) {
        EXPECT_EQ(Create(ShaderStage::Pixel, blob), nullptr);
        EXPECT_EQ(test::LastNullGpu()->LiveObjects(), live);
        EXPECT_EQ(device->MemoryCounter(E_MemoryCounter::Shader), shaderBefore);
    }
    EXPECT_EQ(device->ConstantSlotSize(4, 13), 0u);
    // Right at the limits the program is made.
    CShaderProgram* p = Create(ShaderStage::Pixel, ProgramBlob(ShaderStage::Pixel)
                                                       .ConstantBuffer("Edge", 65536, 13)
                                                       .Variable("gEdge", 65535, 1, 4095)
                                                       .StreamOutElements(512)
                                                       .Write());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FindConstant("gEdge"), jxgl::MakeConstantHandle(13, 65535, 4095));
    p->Release();
}

TEST_F(ProgramTest, InjectedFailuresLeaveNothingBehind) {
    const std::vector<uint8_t> blob = ProgramBlob(ShaderStage::Vertex)
                                          .ConstantBuffer("A", 64, 0)
                                          .ConstantBuffer("B", 64, 5)
                                          .Input("POSITION", 0, 0)
                                          .Write();
    platform::gpu::NullGpuDevice* gpu = test::LastNullGpu();
    const int32_t live = gpu->LiveObjects();
    for (uint32_t nth = 1; nth <= 3; ++nth) {  // the program, then each constant buffer
        SCOPED_TRACE(nth);
        gpu->FailCreationAt(nth);
        EXPECT_EQ(Create(ShaderStage::Vertex, blob), nullptr);
        EXPECT_EQ(gpu->LiveObjects(), live);
        EXPECT_EQ(device->MemoryCounter(E_MemoryCounter::Shader), shaderBefore);
    }
    // Nothing of the failed attempts stays in the signature list: a new program makes it anew.
    CShaderProgram* p = Create(ShaderStage::Vertex, blob);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->inputSignature->PeekRefCount(), 1);
    p->Release();
}

TEST_F(ProgramTest, VertexProgramsWithTheSameInputsShareOneSignature) {
    const auto a = ProgramBlob(ShaderStage::Vertex).Input("POSITION", 0, 0).Input("TEXCOORD", 1, 1).Write();
    const auto b = ProgramBlob(ShaderStage::Vertex).Input("TEXCOORD", 1, 1).Input("POSITION", 0, 0).Write();
    const auto c = ProgramBlob(ShaderStage::Vertex).Input("POSITION", 0, 0).Input("TEXCOORD", 2, 1).Write();
    const int before = SignatureCount();  // the built-in vertex program's
    CShaderProgram* pa = Create(ShaderStage::Vertex, a);
    CShaderProgram* pb = Create(ShaderStage::Vertex, b);
    CShaderProgram* pc = Create(ShaderStage::Vertex, c);
    ASSERT_TRUE(pa != nullptr && pb != nullptr && pc != nullptr);
    EXPECT_EQ(pa->inputSignature, pb->inputSignature);
    EXPECT_NE(pa->inputSignature, pc->inputSignature);
    EXPECT_EQ(pa->inputSignature->PeekRefCount(), 2);
    EXPECT_EQ(pa->inputSignature->records[0].usage, 0);  // POSITION
    EXPECT_EQ(pa->byteCodeLength, a.size());
    EXPECT_EQ(std::memcmp(pa->byteCode, a.data(), a.size()), 0);
    jxgl::CInputSignature* shared = pa->inputSignature;
    pa->Release();
    EXPECT_EQ(shared->PeekRefCount(), 1);
    pb->Release();
    pc->Release();
    EXPECT_EQ(SignatureCount(), before);
}

TEST_F(ProgramTest, StreamOutputRasterizesThePositionStreamOnly) {
    const auto blob = ProgramBlob(ShaderStage::Geometry).Output("TEXCOORD", 0, 0).Write();
    jxgl::SStreamOutElement withPosition[2] = {{1, 5, 0, 0, 2, 0, {}}, {2, 0, 0, 0, 4, 1, {}}};
    jxgl::SStreamOutElement without[2] = {{0, 5, 0, 0, 2, 0, {}}, {1, 3, 0, 0, 3, 1, {}}};
    const uint32_t strides[2] = {8, 16};
    platform::gpu::NullGpuDevice* gpu = test::LastNullGpu();
    gpu->ClearCallLog();
    CShaderProgram* a = device->CreateGeometryShaderWithStreamOutput(blob.data(), static_cast<uint32_t>(blob.size()),
                                                                     withPosition, 2, strides, 2);
    CShaderProgram* b = device->CreateGeometryShaderWithStreamOutput(blob.data(), static_cast<uint32_t>(blob.size()),
                                                                     without, 2, strides, 2);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    const std::vector<std::string> log = gpu->CallLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "CreateShaderWithStreamOutput 2 2"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "CreateShaderWithStreamOutput 2 none"), log.end());
    std::vector<jxgl::SStreamOutElement> tooMany(513);
    EXPECT_EQ(device->CreateGeometryShaderWithStreamOutput(blob.data(), static_cast<uint32_t>(blob.size()),
                                                           tooMany.data(), 513, strides, 2),
              nullptr);
    a->Release();
    b->Release();
}

TEST_F(ProgramTest, SetUpMakesTheBuiltInScreenResources) {
    CShaderProgram* vs = device->BuiltinVertexShader();
    ASSERT_NE(vs, nullptr);
    EXPECT_EQ(device->BuiltinViewportHandle(), jxgl::MakeConstantHandle(0, 0, 1));
    EXPECT_EQ(device->BuiltinColorScaleHandle(), jxgl::MakeConstantHandle(0, 16, 1));
    for (uint32_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        CShaderProgram* ps = device->BuiltinPixelShader(i);
        EXPECT_EQ(ps == nullptr, i == 5);
        if (ps == nullptr) continue;
        EXPECT_EQ(ps->alphaHandle != 0, i <= 4);
        uint32_t slot = 9;
        EXPECT_EQ(ps->FindSamplerSlot("smp", &slot), (i >= 1 && i <= 4) || i == 9);
    }
    jxgl::CVertexDeclaration* declaration = device->BuiltinDeclaration();
    ASSERT_NE(declaration, nullptr);
    jxgl::SVertexElement elements[32];
    ASSERT_EQ(declaration->GetElements(elements), 3u);
    EXPECT_EQ(elements[1].offset, 12);
    EXPECT_EQ(elements[1].type, 13);
    EXPECT_EQ(elements[2].usage, 5);
    EXPECT_NE(device->DefaultSampler(), nullptr);
    // The built-in vertex program's input signature feeds from the built-in declaration.
    const uint32_t perVertex[32] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_NE(vs->inputSignature->GetInputLayout(declaration, vs, perVertex, nullptr), nullptr);
    EXPECT_NE(vs->inputSignature->layoutCache, nullptr);
    // A second set-up releases and remakes them all, the cached layout included.
    jxgl::DisplayParams display;
    ASSERT_TRUE(device->Setup(display, nullptr));
    EXPECT_EQ(device->BuiltinVertexShader()->inputSignature->layoutCache, nullptr);
    EXPECT_EQ(SignatureCount(), 1);
}

} // namespace program_creators_test
