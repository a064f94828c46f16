// Shader programs: the constant and sampler lookups by name, the names each stage keeps to
// itself, and the release of a program's GPU objects.

#include "engine/gfx/resource/program/shader_program.h"

#include "engine/gfx/resource/program/input_signature.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/shader_blob.h"

#include <cstring>

namespace jxgl {

namespace shader_program_detail {

constexpr const char* kClipPlane[] = {"jsgClipPlane"};
constexpr const char* kGeometryHidden[] = {"jxglPointSize", "jxglPointScale", "jxglPointSpriteEnable", "jsgClipPlane"};
constexpr const char* kPixelHidden[] = {"vATest"};

/// Whether a reflected buffer is a texture buffer (a binding of that type has its name).
bool IsTextureBuffer(const platform::gpu::ShaderReflection& r, const platform::gpu::ShaderConstantBuffer& b) {
    for (const platform::gpu::ShaderBinding& binding : r.bindings) {
        if (binding.type == platform::gpu::kBindingTextureBuffer && binding.name == b.name) return true;
    }
    return false;
}

} // namespace shader_program_detail

bool CShaderProgram::IsHidden(const char* name, const char* const* hidden, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (std::strcmp(name, hidden[i]) == 0) return true;
    }
    return false;
}

uint32_t CShaderProgram::FindConstantUnrestricted(const char* name) const {
    if (reflection == nullptr || name == nullptr) return 0;
    size_t record = 0;
    for (const platform::gpu::ShaderConstantBuffer& b : reflection->constantBuffers) {
        if (shader_program_detail::IsTextureBuffer(*reflection, b)) continue;
        if (record >= constantBuffers.size()) break;
        for (const platform::gpu::ShaderVariable& v : b.variables) {
            if (v.name == name) {
                return MakeConstantHandle(constantBuffers[record].slot, v.offset, v.elements == 0 ? 1 : v.elements);
            }
        }
        ++record;
    }
    return 0;
}

uint32_t CShaderProgram::FindConstant(const char* name) const { return FindConstantUnrestricted(name); }

uint32_t CVertexProgram::FindConstant(const char* name) const {
    return IsHidden(name, shader_program_detail::kClipPlane, 1) ? 0 : FindConstantUnrestricted(name);
}

uint32_t CDomainProgram::FindConstant(const char* name) const {
    return IsHidden(name, shader_program_detail::kClipPlane, 1) ? 0 : FindConstantUnrestricted(name);
}

uint32_t CGeometryProgram::FindConstant(const char* name) const {
    return IsHidden(name, shader_program_detail::kGeometryHidden, 4) ? 0 : FindConstantUnrestricted(name);
}

uint32_t CPixelProgram::FindConstant(const char* name) const {
    return IsHidden(name, shader_program_detail::kPixelHidden, 1) ? 0 : FindConstantUnrestricted(name);
}

bool CShaderProgram::FindSamplerSlot(const char* name, uint32_t* bindPoint) const {
    if (reflection == nullptr || name == nullptr) return false;
    for (const platform::gpu::ShaderBinding& binding : reflection->bindings) {
        if (binding.name == name) {
            if (binding.type != platform::gpu::kBindingSampler) return false;
            *bindPoint = binding.bindPoint;
            return true;
        }
    }
    return false;
}

void CShaderProgram::Destroyer() { GetResourceServices()->Subtract(E_MemoryCounter::Shader, byteCodeSize); }

void CShaderProgram::OnFinalRelease() {
    Destroyer();
    SResourceServices* services = GetResourceServices();
    if (services->retireProgram != nullptr && services->retireProgram(services->retireUser, this)) return;
    DestroyThroughDevice();
}

CShaderProgram::~CShaderProgram() {
    platform::gpu::SafeRelease(gpuShader);
    if (inputSignature != nullptr) inputSignature->Release();
    inputSignature = nullptr;
    delete reflection;
    reflection = nullptr;
    for (SConstantBufferSlot& slot : constantBuffers) platform::gpu::SafeRelease(slot.buffer);
}

} // namespace jxgl
