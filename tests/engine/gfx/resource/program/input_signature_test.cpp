// The input-layout cache: one layout per declaration and step-class combination, keys taken
// from the streams in first-use order, inputs the declaration lacks read from its first
// element, inputs outside the usage table never filled in, and nodes dropped when their
// declaration or signature dies. Guards: nodes of too many streams and layouts past 32
// elements are refused.

#include "engine/gfx/resource/program/input_signature.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tools/gfx/program_blob_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace input_signature_test {

using jxgl::SVertexElement;
using platform::gpu::InputElementDesc;
using platform::gpu::ShaderStage;

class LayoutTest : public test::DeviceTest {
protected:
    void SetUp() override {
        test::DeviceTest::SetUp();
        ASSERT_TRUE(Make());
        for (uint32_t& c : steps) c = 1;
    }
    void TearDown() override {
        if (vs != nullptr) vs->Release();
        for (jxgl::CVertexDeclaration* d : declarations) d->Release();
        test::DeviceTest::TearDown();
    }
    jxgl::CShaderProgram* Program(tools::ProgramBlob blob) {
        const std::vector<uint8_t> bytes = blob.Write();
        if (vs != nullptr) vs->Release();
        vs = device->CreateVertexShader(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return vs;
    }
    jxgl::CVertexDeclaration* Declaration(std::initializer_list<SVertexElement> elements) {
        std::vector<SVertexElement> list(elements);
        jxgl::CVertexDeclaration* d = device->FindOrCreateVertexDeclaration(list.data(), static_cast<uint32_t>(list.size()));
        if (d != nullptr) declarations.push_back(d);
        return d;
    }
    platform::gpu::GpuInputLayout* Layout(jxgl::CVertexDeclaration* d) {
        return vs->inputSignature->GetInputLayout(d, vs, steps, jxgl::GetResourceServices()->listLock);
    }
    static const std::vector<InputElementDesc>& Elements(platform::gpu::GpuInputLayout* layout) {
        return *platform::gpu::NullGpuDevice::LayoutElements(layout);
    }
    uint32_t steps[32] = {};
    jxgl::CShaderProgram* vs = nullptr;
    std::vector<jxgl::CVertexDeclaration*> declarations;
};

tools::ProgramBlob PositionAndTexcoord() {
    return tools::ProgramBlob(ShaderStage::Vertex).Input("POSITION", 0, 0).Input("TEXCOORD", 0, 1);
}

TEST_F(LayoutTest, EachStepClassCombinationGetsItsOwnSlot) {
    ASSERT_NE(Program(PositionAndTexcoord()), nullptr);
    jxgl::CVertexDeclaration* d = Declaration({{0, 0, 2, 0, 0, 0}, {1, 0, 1, 0, 5, 0}});
    platform::gpu::GpuInputLayout* both = Layout(d);
    ASSERT_NE(both, nullptr);
    const jxgl::SLayoutCacheNode* node = vs->inputSignature->layoutCache;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->slotCount, 4u);
    EXPECT_EQ(node->layouts[3], both);
    steps[1] = 0;  // stream 1 per instance
    platform::gpu::GpuInputLayout* instanced = Layout(d);
    ASSERT_NE(instanced, nullptr);
    EXPECT_NE(instanced, both);
    EXPECT_EQ(node->layouts[1], instanced);
    EXPECT_EQ(node->layouts[3], both);
    EXPECT_EQ(Elements(instanced)[1].perInstance, 1u);
    EXPECT_EQ(Elements(instanced)[1].instanceDataStepRate, 1u);
    steps[1] = 1;
    EXPECT_EQ(Layout(d), both);  // cached
    steps[1] = 2;
    EXPECT_EQ(Layout(d), nullptr);  // not a step class
}

TEST_F(LayoutTest, KeyBitsFollowTheStreamsInFirstUseOrder) {
    ASSERT_NE(Program(PositionAndTexcoord()), nullptr);
    jxgl::CVertexDeclaration* d = Declaration({{2, 0, 2, 0, 0, 0}, {0, 0, 1, 0, 5, 0}});
    steps[2] = 0;
    uint32_t key = 99;
    ASSERT_TRUE(jxgl::MakeLayoutKey(*d, steps, &key));
    EXPECT_EQ(key, 2u);  // stream 2 is bit 0 (per instance), stream 0 bit 1
    ASSERT_NE(Layout(d), nullptr);
    EXPECT_NE(vs->inputSignature->layoutCache->layouts[2], nullptr);
}

TEST_F(LayoutTest, MissingInputsReadTheFirstElementAndUnreadElementsAreLeftOut) {
    ASSERT_NE(Program(tools::ProgramBlob(ShaderStage::Vertex)
                          .Input("POSITION", 0, 0)
                          .Input("TEXCOORD", 0, 1)
                          .Input("TEXCOORD", 1, 2)
                          .Input("SV_VertexID", 0, 3)),
              nullptr);
    jxgl::CVertexDeclaration* d = Declaration({{0, 0, 2, 0, 0, 0}, {0, 12, 13, 0, 10, 0}, {0, 16, 1, 0, 5, 0}});
    platform::gpu::GpuInputLayout* layout = Layout(d);
    ASSERT_NE(layout, nullptr);
    const std::vector<InputElementDesc>& e = Elements(layout);
    ASSERT_EQ(e.size(), 3u);  // COLOR is not read; SV_VertexID is never filled in
    EXPECT_STREQ(e[0].semanticName, "POSITION");
    EXPECT_EQ(e[0].format, platform::gpu::kFormatR32G32B32Float);
    EXPECT_STREQ(e[1].semanticName, "TEXCOORD");
    EXPECT_EQ(e[1].alignedByteOffset, 16u);
    EXPECT_EQ(e[1].format, platform::gpu::kFormatR32G32Float);
    EXPECT_STREQ(e[2].semanticName, "TEXCOORD");
    EXPECT_EQ(e[2].semanticIndex, 1u);
    EXPECT_EQ(e[2].inputSlot, e[0].inputSlot);
    EXPECT_EQ(e[2].alignedByteOffset, e[0].alignedByteOffset);
    EXPECT_EQ(e[2].format, e[0].format);
}

TEST_F(LayoutTest, ElementTypesMapToTheirFormats) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, platform::gpu::kFormatR32Float},          {5, platform::gpu::kFormatR8G8B8A8Uint},
        {8, platform::gpu::kFormatR32G32Sint},        {12, platform::gpu::kFormatR10G10B10A2Unorm},
        {14, platform::gpu::kFormatB8G8R8A8Unorm},    {15, 0},
        {21, platform::gpu::kFormatB5G6R5Unorm},      {22, platform::gpu::kFormatB5G5R5A1Unorm},
        {29, 0},                                      {30, platform::gpu::kFormatR8G8B8A8Snorm},
        {31, 0},
    };
    for (const auto& [type, format] : cases) EXPECT_EQ(jxgl::VertexElementFormat(type), format) << type;
}

TEST_F(LayoutTest, DyingDeclarationsAndSignaturesTakeTheirNodesAlong) {
    ASSERT_NE(Program(PositionAndTexcoord()), nullptr);
    jxgl::CVertexDeclaration* d = Declaration({{0, 0, 2, 0, 0, 0}, {0, 12, 1, 0, 5, 0}});
    ASSERT_NE(Layout(d), nullptr);
    // A second program with the same inputs shares the signature and its layouts.
    const std::vector<uint8_t> blob = PositionAndTexcoord().Write();
    jxgl::CShaderProgram* twin = device->CreateVertexShader(blob.data(), static_cast<uint32_t>(blob.size()));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->inputSignature, vs->inputSignature);
    const int32_t live = test::LastNullGpu()->LiveObjects();
    declarations.clear();
    d->Release();
    EXPECT_EQ(vs->inputSignature->layoutCache, nullptr);
    EXPECT_EQ(test::LastNullGpu()->LiveObjects(), live - 1);
    // A new declaration builds new layouts; the signature's death frees them.
    jxgl::CVertexDeclaration* e = Declaration({{0, 0, 2, 0, 0, 0}, {1, 0, 1, 0, 5, 0}});
    ASSERT_NE(Layout(e), nullptr);
    twin->Release();
    vs->Release();
    vs = nullptr;
    EXPECT_EQ(test::LastNullGpu()->LiveObjects(), live - 1 - 2);  // the layout and the two programs
}

TEST_F(LayoutTest, NodesOfTooManyStreamsAndLayoutsPast32ElementsAreRefused) {
    ASSERT_NE(Program(PositionAndTexcoord()), nullptr);
    std::vector<SVertexElement> nine;
    for (uint16_t s = 0; s < 9; ++s) nine.push_back({s, 0, 0, 0, 0, static_cast<uint8_t>(s)});
    jxgl::CVertexDeclaration* wide = device->FindOrCreateVertexDeclaration(nine.data(), 9);
    ASSERT_NE(wide, nullptr);
    declarations.push_back(wide);
    EXPECT_EQ(Layout(wide), nullptr);
    EXPECT_EQ(vs->inputSignature->layoutCache, nullptr);

    // 32 elements the program reads, and one more input filled in from the first.
    tools::ProgramBlob blob(ShaderStage::Vertex);
    std::vector<SVertexElement> full;
    for (uint8_t i = 0; i < 32; ++i) {
        blob.Input("TEXCOORD", i, i);
        full.push_back({0, static_cast<uint16_t>(4 * i), 0, 0, 5, i});
    }
    blob.Input("NORMAL", 0, 32);
    ASSERT_NE(Program(blob), nullptr);
    jxgl::CVertexDeclaration* d = device->FindOrCreateVertexDeclaration(full.data(), 32);
    ASSERT_NE(d, nullptr);
    declarations.push_back(d);
    EXPECT_EQ(Layout(d), nullptr);
}

} // namespace input_signature_test
