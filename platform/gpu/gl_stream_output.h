#pragma once
// Stream output for the GL backend, as text: a geometry program's GLSL gains one capture
// output per declaration entry (the entry's components of the output its semantic names,
// copied before each vertex is emitted), and the list of transform-feedback varyings that
// lays them out per buffer (gaps and padding to the buffer's stride as skipped components,
// buffers split by gl_NextBuffer). Pure string work, so it is tested without a GL driver.
//
// An output is found through the program's reflection: semantic and index give its
// register, which is the GLSL output location of the same number; SV_Position is
// gl_Position.
//
//   GlStreamOutPlan plan;
//   if (!PlanStreamOutput(glsl, reflection, outputs, entries, count, strides, strideCount, &plan))
//       ... refuse, plan.error says why ...
//   ... compile plan.source, glTransformFeedbackVaryings(plan.varyings), link ...

#include "platform/gpu/gpu_types.h"
#include "platform/gpu/shader_blob.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::gpu {

/// One output of a linked GL program: its name and location.
struct GlslOutput {
    std::string name;
    int32_t location = -1;
};

/// What a stream-output declaration turns into.
struct GlStreamOutPlan {
    std::string source;                 ///< the program's GLSL with the capture outputs
    std::vector<std::string> varyings;  ///< for glTransformFeedbackVaryings (interleaved)
    std::string error;                  ///< why the declaration was refused
};

/// Plans the capture of `entries` (declaration order; a null semantic is a gap of its
/// component count) into up to four buffers of `strides` bytes (0 or absent: packed).
/// False, with plan->error, for an entry naming no output of the program, components past
/// the output's, two streams in one buffer, entries larger than their buffer's stride, or
/// GLSL without a #version line.
bool PlanStreamOutput(const std::string& source, const ShaderReflection& reflection,
                      const std::vector<GlslOutput>& outputs, const StreamOutEntry* entries, uint32_t count,
                      const uint32_t* strides, uint32_t strideCount, GlStreamOutPlan* plan);

} // namespace platform::gpu
