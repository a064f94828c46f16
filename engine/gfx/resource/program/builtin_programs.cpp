// The built-in screen programs as compiled-program containers: the reflection the device
// reads (inputs, outputs, constants, the texture and sampler in slot 0) and, as code, their
// GLSL compiled at build time from tools/shaders.

#include "engine/gfx/resource/program/builtin_programs.h"

#include "engine/gfx/resource/program/builtin_program_glsl.h"
#include "platform/gpu/shader_blob.h"

#include <string>

namespace jxgl {

namespace builtin_programs_detail {

using platform::gpu::ShaderBinding;
using platform::gpu::ShaderReflection;
using platform::gpu::SignatureElement;

std::vector<uint8_t> Code(const std::string& text) { return {text.begin(), text.end()}; }

/// What every built-in pixel program reads: the screen vertex's outputs.
void ScreenInputs(ShaderReflection& r) {
    r.inputs = {{"SV_Position", 0, 0, 3, 0xF}, {"COLOR", 0, 1, 3, 0xF}, {"TEXCOORD", 0, 2, 3, 0x3}};
}

void AlphaThreshold(ShaderReflection& r) {
    r.constantBuffers.push_back({"jxglAlphaTest", 16, 0, {{"vATest", 0, 4, 0, 2}}});
    r.bindings.push_back({"jxglAlphaTest", platform::gpu::kBindingConstantBuffer, 0, 1, 0});
}

void TextureAndSampler(ShaderReflection& r, uint32_t dimension, bool sampler) {
    r.bindings.push_back({"tex", platform::gpu::kBindingTexture, 0, 1, dimension});
    if (sampler) r.bindings.push_back({"smp", platform::gpu::kBindingSampler, 0, 1, 0});
}

constexpr uint32_t kTexture2D = 4;
constexpr uint32_t kTexture2DArray = 5;

} // namespace builtin_programs_detail

std::vector<uint8_t> BuiltinVertexProgramBlob() {
    using namespace builtin_programs_detail;
    ShaderReflection r;
    r.stage = platform::gpu::ShaderStage::Vertex;
    r.inputs = {{"POSITION", 0, 0, 3, 0x7}, {"COLOR", 0, 1, 3, 0xF}, {"TEXCOORD", 0, 2, 3, 0x3}};
    r.outputs = {{"SV_Position", 0, 0, 3, 0xF}, {"COLOR", 0, 1, 3, 0xF}, {"TEXCOORD", 0, 2, 3, 0x3}};
    r.constantBuffers.push_back({"jxglScreen", 32, 0, {{"jxglViewport", 0, 16, 0, 2}, {"jxglColorScale", 16, 16, 0, 2}}});
    r.bindings.push_back({"jxglScreen", platform::gpu::kBindingConstantBuffer, 0, 1, 0});
    r.code = Code(kBuiltinVertexGlsl);
    return platform::gpu::WriteShaderBlob(r);
}

std::vector<uint8_t> BuiltinPixelProgramBlob(uint32_t index) {
    using namespace builtin_programs_detail;
    if (index >= kBuiltinPixelProgramCount || index == kCallerPixelProgramSlot) return {};
    ShaderReflection r;
    r.stage = platform::gpu::ShaderStage::Pixel;
    ScreenInputs(r);
    const bool depthOut = index == 7 || index == 8;
    r.outputs = {{depthOut ? "SV_Depth" : "SV_Target", 0, depthOut ? 0xFFFFFFFFu : 0u, 3, depthOut ? 0x1u : 0xFu}};
    if (index <= 4) AlphaThreshold(r);
    if (index >= 1 && index <= 4) TextureAndSampler(r, kTexture2D, true);
    if (index == 6 || index == 8) TextureAndSampler(r, kTexture2DArray, false);
    if (index == 7) TextureAndSampler(r, kTexture2D, false);
    if (index == 9) {
        r.constantBuffers.push_back({"jxglGamma", 16, 0, {{"gamma", 0, 4, 0, 2}}});
        r.bindings.push_back({"jxglGamma", platform::gpu::kBindingConstantBuffer, 0, 1, 0});
        TextureAndSampler(r, kTexture2D, true);
    }
    r.code = Code(kBuiltinPixelGlsl[index]);
    return platform::gpu::WriteShaderBlob(r);
}

} // namespace jxgl
