// Release of a program's GPU objects.

#include "engine/gfx/resource/shader_program.h"

#include "platform/gpu/gpu_device.h"

namespace jxgl {

void CShaderProgram::Destroyer() { GetResourceServices()->Subtract(E_MemoryCounter::Shader, byteCodeSize); }

CShaderProgram::~CShaderProgram() {
    platform::gpu::SafeRelease(gpuShader);
    for (SConstantBufferSlot& slot : constantBuffers) platform::gpu::SafeRelease(slot.buffer);
}

} // namespace jxgl
