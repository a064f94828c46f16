#pragma once
// jxgl::CShaderProgram: one compiled program of one stage, with what a context reads of it
// when it binds it: the GPU program, the vertex program's input signature, the constant
// buffers the program reads (one GPU buffer per slot, uploaded from the context's CPU
// shadow) and the handles of the constants the context itself writes.
//
// A constant handle is a u32: bits 28..31 the constant-buffer slot, bits 16..27 the element
// count, bits 0..15 the byte offset in that slot's shadow; 0 = the program has no such
// constant.

#include "engine/gfx/resource/gpu_resource.h"
#include "engine/gfx/resource/shader_stage.h"

#include <cstdint>
#include <vector>

namespace platform::gpu {
class GpuShader;
class GpuBuffer;
}

namespace jxgl {

class CInputSignature;

/// A constant buffer a program reads.
struct SConstantBufferSlot {
    platform::gpu::GpuBuffer* buffer = nullptr;  ///< one reference
    uint32_t size = 0;                           ///< bytes
    uint32_t slot = 0;                           ///< 0..13
};

/// Slot of a constant handle.
constexpr uint32_t ConstantHandleSlot(uint32_t handle) { return handle >> 28; }
/// Byte offset of a constant handle.
constexpr uint32_t ConstantHandleOffset(uint32_t handle) { return handle & 0xFFFFu; }
/// Element count of a constant handle.
constexpr uint32_t ConstantHandleElements(uint32_t handle) { return (handle >> 16) & 0xFFFu; }
/// A constant handle from its parts.
constexpr uint32_t MakeConstantHandle(uint32_t slot, uint32_t elements, uint32_t offset) {
    return (slot << 28) | ((elements & 0xFFFu) << 16) | (offset & 0xFFFFu);
}

/// A program of one stage (made with CGpuResource::Make; dies through its destroyer, which
/// lowers the Shader counter by its byte-code size).
class CShaderProgram : public CGpuResource {
public:
    explicit CShaderProgram(EShaderStage stage) : m_stage(stage) {}
    ~CShaderProgram() override;

    EShaderStage Stage() const { return m_stage; }

    platform::gpu::GpuShader* gpuShader = nullptr;         ///< one reference
    CInputSignature* inputSignature = nullptr;             ///< vertex programs: shared signature
    uint64_t inputSignatureHash = 0;                       ///< vertex programs: what the signature is
    std::vector<SConstantBufferSlot> constantBuffers;
    uint32_t alphaHandle = 0;       ///< pixel programs: "vATest"
    uint32_t clipPlaneHandle = 0;   ///< vertex, domain, geometry programs
    uint32_t clipPlaneCount = 0;
    uint32_t pointSizeHandle = 0;   ///< geometry programs
    uint32_t pointScaleHandle = 0;
    uint32_t pointSpriteHandle = 0;
    uint32_t controlPoints = 0;     ///< hull programs: output control points
    uint32_t byteCodeSize = 0;      ///< what the Shader counter holds for the program

protected:
    void Destroyer() override;

private:
    EShaderStage m_stage;
};

} // namespace jxgl
