// Conversion of engine stages to the platform layer's.

#include "engine/gfx/resource/program/shader_stage.h"

namespace jxgl {

platform::gpu::ShaderStage ToPlatformStage(EShaderStage stage) {
    // The platform layer keeps the engine's order; the table keeps the two apart should
    // either change.
    static constexpr platform::gpu::ShaderStage kTable[kShaderStageCount] = {
        platform::gpu::ShaderStage::Vertex, platform::gpu::ShaderStage::Hull,
        platform::gpu::ShaderStage::Domain, platform::gpu::ShaderStage::Geometry,
        platform::gpu::ShaderStage::Pixel,  platform::gpu::ShaderStage::Compute};
    return kTable[static_cast<uint32_t>(stage)];
}

} // namespace jxgl
