// Stream-output declarations as GLSL capture outputs and transform-feedback varyings:
// components picked by swizzle, gaps and stride padding as skipped components, buffers
// split by gl_NextBuffer, streams kept apart, and every declaration the GL cannot honour
// refused with its reason.

#include "platform/gpu/gl_stream_output.h"

#include <gtest/gtest.h>

namespace gl_stream_output_test {

using namespace platform::gpu;

constexpr const char* kGeometryGlsl =
    "// program: test\n#version 450\n#extension GL_ARB_separate_shader_objects : require\nvoid main() {}\n";

/// A geometry program's reflection: COLOR at register 1 (four floats), TEXCOORD1 at 2 (two
/// unsigned integers).
ShaderReflection Reflection() {
    ShaderReflection r;
    r.stage = ShaderStage::Geometry;
    r.outputs = {{"SV_Position", 0, 0, 3, 0xF}, {"COLOR", 0, 1, 3, 0xF}, {"TEXCOORD", 1, 2, 1, 0x3}};
    return r;
}

const std::vector<GlslOutput> kOutputs = {{"colour", 1}, {"coords", 2}};

TEST(GlStreamOutput, EntriesBecomeCaptureOutputsCopiedBeforeEachVertexAndLaidOutPerBuffer) {
    const StreamOutEntry entries[] = {
        {0, "SV_POSITION", 0, 0, 2, 0},  // semantics match in any case
        {0, nullptr, 0, 0, 1, 0},        // a gap
        {0, "COLOR", 0, 1, 2, 0},
        {0, "TEXCOORD", 1, 1, 1, 1},
    };
    const uint32_t strides[] = {24, 4};
    GlStreamOutPlan plan;
    ASSERT_TRUE(PlanStreamOutput(kGeometryGlsl, Reflection(), kOutputs, entries, 4, strides, 2, &plan)) << plan.error;
    EXPECT_EQ(plan.varyings, (std::vector<std::string>{"ivStreamOut0", "gl_SkipComponents1", "ivStreamOut2",
                                                       "gl_SkipComponents1", "gl_NextBuffer", "ivStreamOut3"}));
    // Declarations after the #extension line, copies by swizzle in both emit forms, and the
    // program's own line numbers afterwards.
    const std::string& s = plan.source;
    EXPECT_LT(s.find("#extension"), s.find("out vec2 ivStreamOut0;"));
    EXPECT_NE(s.find("out vec2 ivStreamOut2;"), std::string::npos);
    EXPECT_NE(s.find("out uint ivStreamOut3;"), std::string::npos);
    EXPECT_NE(s.find("ivStreamOut0 = gl_Position.xy; ivStreamOut2 = colour.yz; ivStreamOut3 = coords.y; EmitVertex();"),
              std::string::npos);
    EXPECT_NE(s.find("if ((s) == 0) { ivStreamOut0 = gl_Position.xy;"), std::string::npos);
    EXPECT_NE(s.find("#line 4\nvoid main() {}"), std::string::npos);
}

TEST(GlStreamOutput, EntriesOfAnotherStreamAreDeclaredOnItAndCopiedOnlyWhenItEmits) {
    const StreamOutEntry entries[] = {{0, "COLOR", 0, 0, 4, 0}, {2, "TEXCOORD", 1, 0, 2, 1}};
    GlStreamOutPlan plan;
    ASSERT_TRUE(PlanStreamOutput(kGeometryGlsl, Reflection(), kOutputs, entries, 2, nullptr, 0, &plan)) << plan.error;
    EXPECT_EQ(plan.varyings, (std::vector<std::string>{"ivStreamOut0", "gl_NextBuffer", "ivStreamOut1"}));
    EXPECT_NE(plan.source.find("layout(stream = 2) out uvec2 ivStreamOut1;"), std::string::npos);
    EXPECT_NE(plan.source.find("if ((s) == 2) { ivStreamOut1 = coords.xy; }"), std::string::npos);
    EXPECT_NE(plan.source.find("do { ivStreamOut0 = colour.xyzw; EmitVertex(); }"), std::string::npos);
}

TEST(GlStreamOutput, DeclarationsTheGlCannotHonourAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::vector<StreamOutEntry> entries;
        uint32_t stride;
        const char* source;
        const char* reason;
    };
    const Case cases[] = {
        {"unknown semantic", {{0, "NORMAL", 0, 0, 3, 0}}, 0, kGeometryGlsl, "no output NORMAL"},
        {"unknown index", {{0, "COLOR", 1, 0, 3, 0}}, 0, kGeometryGlsl, "no output COLOR1"},
        {"past the mask", {{0, "TEXCOORD", 1, 1, 2, 0}}, 0, kGeometryGlsl, "has 2 components"},
        {"past four", {{0, "COLOR", 0, 3, 2, 0}}, 0, kGeometryGlsl, "past the limits"},
        {"slot 4", {{0, "COLOR", 0, 0, 4, 4}}, 0, kGeometryGlsl, "past the limits"},
        {"stream 4", {{4, "COLOR", 0, 0, 4, 0}}, 0, kGeometryGlsl, "past the limits"},
        {"two streams", {{0, "COLOR", 0, 0, 4, 0}, {1, "TEXCOORD", 1, 0, 2, 0}}, 0, kGeometryGlsl, "two streams"},
        {"stride", {{0, "COLOR", 0, 0, 4, 0}}, 12, kGeometryGlsl, "stride of 12"},
        {"no version", {{0, "COLOR", 0, 0, 4, 0}}, 0, "void main() {}\n", "#version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlStreamOutPlan plan;
        EXPECT_FALSE(PlanStreamOutput(c.source, Reflection(), kOutputs, c.entries.data(),
                                      static_cast<uint32_t>(c.entries.size()), &c.stride, 1, &plan));
        EXPECT_NE(plan.error.find(c.reason), std::string::npos) << plan.error;
    }
    // An output found in the reflection but not in the linked program (optimised away).
    const StreamOutEntry colour{0, "COLOR", 0, 0, 4, 0};
    GlStreamOutPlan plan;
    EXPECT_FALSE(PlanStreamOutput(kGeometryGlsl, Reflection(), {{"coords", 2}}, &colour, 1, nullptr, 0, &plan));
    EXPECT_NE(plan.error.find("location 1"), std::string::npos) << plan.error;
}

} // namespace gl_stream_output_test
