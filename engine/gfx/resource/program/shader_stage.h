#pragma once
// The engine's one shader-stage enum and its conversion tables: the engine order
// (vertex, hull, domain, geometry, pixel, compute) used by every per-stage array, the order
// of the per-stage opcodes (vertex, pixel, geometry, hull, domain, compute) and the
// platform layer's stages.

#include "platform/gpu/gpu_types.h"

#include <cstdint>

namespace jxgl {

/// The engine's stage order: 0 vertex, 1 hull, 2 domain, 3 geometry, 4 pixel, 5 compute.
enum class EShaderStage : uint8_t { Vertex = 0, Hull = 1, Domain = 2, Geometry = 3, Pixel = 4, Compute = 5 };
inline constexpr uint32_t kShaderStageCount = 6;

/// Engine stage of the set-shader opcodes 13..18 and of the constant-write opcodes 56..61
/// and 62..67 (order vertex, pixel, geometry, hull, domain, compute), by offset from the
/// first opcode of the run.
inline constexpr EShaderStage kCommandStageOrder[6] = {EShaderStage::Vertex, EShaderStage::Pixel,
                                                       EShaderStage::Geometry, EShaderStage::Hull,
                                                       EShaderStage::Domain, EShaderStage::Compute};
/// Offset in the command run (see kCommandStageOrder) of each engine stage.
inline constexpr uint32_t kStageCommandOffset[6] = {0, 3, 4, 2, 1, 5};
/// The platform layer's stage of an engine stage.
platform::gpu::ShaderStage ToPlatformStage(EShaderStage stage);

} // namespace jxgl
