// The context's state cache: compare-and-skip for every setter (a NaN always counts as a
// change), the alpha threshold, topology translation, hull control points, input-layout
// dirtiness and constant uploads.

#include "engine/gfx/device/context/graphics_context.h"
#include "engine/gfx/resource/program/shader_program.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>

namespace graphics_context_test {

namespace {

using jxgl::CGraphicsContext;

TEST(GraphicsContext, EverySetterSkipsAnEqualValue) {
    const float plane[4] = {1, 2, 3, 4};
    struct Case {
        const char* name;
        std::function<bool(CGraphicsContext&)> set;
        uint32_t dirty;
    };
    const Case cases[] = {
        {"depth write", [](CGraphicsContext& c) { return c.SetDepthWriteEnable(false); }, jxgl::kDirtyDepthStencil},
        {"colour mask", [](CGraphicsContext& c) { return c.SetColorWriteMask(3, true, false, true, false); },
         jxgl::kDirtyBlend},
        {"multisample", [](CGraphicsContext& c) { return c.SetMultisampleEnable(true); }, jxgl::kDirtyRasterizer},
        {"aa lines", [](CGraphicsContext& c) { return c.SetAntialiasedLineEnable(true); }, jxgl::kDirtyRasterizer},
        {"blend all", [](CGraphicsContext& c) { return c.SetBlendFunction(0x554400); }, jxgl::kDirtyBlend},
        {"blend target", [](CGraphicsContext& c) { return c.SetTargetBlendFunction(5, 0x1234); }, jxgl::kDirtyBlend},
        {"blend enable", [](CGraphicsContext& c) { return c.SetBlendEnable(7, true); }, jxgl::kDirtyBlend},
        {"fill", [](CGraphicsContext& c) { return c.SetFillMode(2); }, jxgl::kDirtyRasterizer},
        {"scissor", [](CGraphicsContext& c) { return c.SetScissorEnable(true); }, jxgl::kDirtyRasterizer},
        {"depth", [](CGraphicsContext& c) { return c.SetDepthEnable(false); }, jxgl::kDirtyDepthStencil},
        {"depth func", [](CGraphicsContext& c) { return c.SetDepthFunc(4); }, jxgl::kDirtyDepthStencil},
        {"stencil", [](CGraphicsContext& c) { return c.SetStencilEnable(true); }, jxgl::kDirtyDepthStencil},
        {"stencil func", [](CGraphicsContext& c) { return c.SetStencilFunc(3, 1, 2); }, jxgl::kDirtyDepthStencil},
        {"stencil ops", [](CGraphicsContext& c) { return c.SetStencilOps(1, 2, 3); }, jxgl::kDirtyDepthStencil},
        {"stencil mask", [](CGraphicsContext& c) { return c.SetStencilWriteMask(15); }, jxgl::kDirtyDepthStencil},
        {"cull", [](CGraphicsContext& c) { return c.SetCullMode(1); }, jxgl::kDirtyRasterizer},
        {"bias enable", [](CGraphicsContext& c) { return c.SetDepthBiasEnable(true); }, jxgl::kDirtyRasterizer},
        {"alpha to coverage", [](CGraphicsContext& c) { return c.SetAlphaToCoverage(true); }, jxgl::kDirtyBlend},
        {"alpha test", [](CGraphicsContext& c) { return c.SetAlphaTestEnable(true); }, 0},
        {"alpha func", [](CGraphicsContext& c) { return c.SetAlphaTestFunc(4, 9); }, 0},
        {"clip mask", [](CGraphicsContext& c) { return c.SetClipPlaneMask(0xF); }, 0},
        {"clip plane", [&](CGraphicsContext& c) { return c.SetClipPlane(2, plane); }, 0},
        {"point sprite", [](CGraphicsContext& c) { return c.SetGeometryShaderInt(1); }, 0},
        {"point size", [](CGraphicsContext& c) { return c.SetGeometryShaderFloat(3.0f); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGraphicsContext context;
        const uint32_t before = context.DirtyStates() & ~c.dirty;
        EXPECT_TRUE(c.set(context));
        EXPECT_EQ(context.DirtyStates() & c.dirty, c.dirty);
        const jxgl::SRenderState state = context.RenderState();
        EXPECT_FALSE(c.set(context));
        EXPECT_EQ(context.RenderState(), state);
        EXPECT_EQ(context.DirtyStates() & ~c.dirty, before);
    }
}

TEST(GraphicsContext, NanAlwaysCountsAsAChange) {
    CGraphicsContext context;
    const float nan = std::nanf("");
    EXPECT_TRUE(context.SetDepthBias(nan, 0.0f));
    EXPECT_TRUE(context.SetDepthBias(nan, 0.0f));
    EXPECT_TRUE(context.SetGeometryShaderFloat(nan));
    EXPECT_TRUE(context.SetGeometryShaderFloat(nan));
    const float plane[4] = {nan, 0, 0, 0};
    EXPECT_TRUE(context.SetClipPlane(0, plane));
    EXPECT_TRUE(context.SetClipPlane(0, plane));
    EXPECT_FALSE(context.SetClipPlane(8, plane));  // past the eight planes
}

TEST(GraphicsContext, AlphaThresholdByFunctionAndReference) {
    struct Case {
        int32_t func, ref;
        float threshold;
    };
    const Case cases[] = {
        {0, 0, FLT_MAX}, {2, 255, 1.0f}, {2, 200, -FLT_MAX}, {4, 0, 0.1f / 255.0f},
        {5, 0, 0.1f / 255.0f}, {5, 3, -FLT_MAX}, {6, 51, 51.0f / 255.0f}, {7, 0, -FLT_MAX}, {1, 9, -FLT_MAX},
    };
    for (const Case& c : cases) {
        CGraphicsContext context;
        context.SetAlphaTestEnable(true);
        context.SetAlphaTestFunc(c.func, c.ref);
        EXPECT_FLOAT_EQ(context.AlphaThreshold(), c.threshold) << c.func << " " << c.ref;
        context.SetAlphaTestEnable(false);
        EXPECT_EQ(context.AlphaThreshold(), -FLT_MAX);
    }
}

TEST(GraphicsContext, PrepareDrawTranslatesTopologyAndSkipsCodesWithoutOne) {
    CGraphicsContext context;
    auto* vs = jxgl::CGpuResource::Make<jxgl::CShaderProgram>(nullptr, 0, jxgl::EShaderStage::Vertex);
    context.SetVertexShader(vs);
    for (int32_t code : {5, 6, 7, 12}) {
        EXPECT_FALSE(context.PrepareDraw(code)) << code;
        EXPECT_EQ(context.TopologyCache(), jxgl::kNoTopology);
    }
    EXPECT_TRUE(context.PrepareDraw(3));
    EXPECT_EQ(context.TopologyCache(), 3);
    EXPECT_EQ(context.DirtyStates(), 0u);
    EXPECT_FALSE(context.PrepareDraw(8));  // patches without a hull program's control points

    auto* hs = jxgl::CGpuResource::Make<jxgl::CShaderProgram>(nullptr, 0, jxgl::EShaderStage::Hull);
    hs->controlPoints = 3;
    auto* hs4 = jxgl::CGpuResource::Make<jxgl::CShaderProgram>(nullptr, 0, jxgl::EShaderStage::Hull);
    hs4->controlPoints = 4;
    context.SetHullShader(hs);
    EXPECT_TRUE(context.PrepareDraw(8));
    context.SetHullShader(nullptr);
    context.SetHullShader(hs);  // same count: the cached topology stays
    EXPECT_EQ(context.TopologyCache(), 8);
    context.SetHullShader(hs4);  // another count while patches are cached: sent again
    EXPECT_EQ(context.TopologyCache(), jxgl::kNoTopology);
    context.ResetToDefaults();
    vs->Release();
    hs->Release();
    hs4->Release();
}

TEST(GraphicsContext, VertexProgramWithTheSameSignatureKeepsTheInputLayout) {
    CGraphicsContext context;
    auto* a = jxgl::CGpuResource::Make<jxgl::CShaderProgram>(nullptr, 0, jxgl::EShaderStage::Vertex);
    auto* b = jxgl::CGpuResource::Make<jxgl::CShaderProgram>(nullptr, 0, jxgl::EShaderStage::Vertex);
    auto* c = jxgl::CGpuResource::Make<jxgl::CShaderProgram>(nullptr, 0, jxgl::EShaderStage::Vertex);
    a->inputSignatureHash = b->inputSignatureHash = 7;
    c->inputSignatureHash = 8;
    context.SetVertexShader(a);
    EXPECT_TRUE(context.PrepareDraw(3));
    context.SetVertexShader(b);
    EXPECT_EQ(context.DirtyStates() & jxgl::kDirtyInputLayout, 0u);
    context.SetVertexShader(c);
    EXPECT_NE(context.DirtyStates() & jxgl::kDirtyInputLayout, 0u);
    EXPECT_FALSE(context.SetVertexShader(c));
    auto* pixel = jxgl::CGpuResource::Make<jxgl::CShaderProgram>(nullptr, 0, jxgl::EShaderStage::Pixel);
    EXPECT_FALSE(context.SetVertexShader(pixel));  // another stage's program is refused
    context.ResetToDefaults();
    for (auto* p : {a, b, c, pixel}) p->Release();
}

} // namespace

}  // namespace graphics_context_test
