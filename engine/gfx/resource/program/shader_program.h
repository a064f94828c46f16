#pragma once
// jxgl::CShaderProgram and its six stage classes: one compiled program of one stage, with
// what a context reads of it when it binds it: the GPU program, its reflection, the
// constant buffers it reads (one GPU buffer per slot, uploaded from the context's CPU
// shadow), the handles of the constants the device itself writes and, for vertex
// programs, a copy of the byte code and the shared input signature.
//
// A constant handle is a u32: bits 28..31 the constant-buffer slot, bits 16..27 the element
// count (1 for a variable that is not an array), bits 0..15 the byte offset in that slot's
// shadow; 0 = not found (or hidden).
//
//   uint32_t handle = program->FindConstant("gWorld");     // 0: none or reserved
//   uint32_t slot;
//   if (program->FindSamplerSlot("smp", &slot)) ...

#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/shader_stage.h"

#include <cstdint>
#include <vector>

namespace platform::gpu {
class GpuShader;
class GpuBuffer;
struct ShaderReflection;
}

namespace jxgl {

class CInputSignature;

/// A constant buffer a program reads.
struct SConstantBufferSlot {
    platform::gpu::GpuBuffer* buffer = nullptr;  ///< one reference
    uint32_t size = 0;                           ///< bytes, rounded up to 16
    uint32_t slot = 0;                           ///< 0..13
};

/// One stream-output element, as the caller of the stream-output creator gives it.
struct SStreamOutElement {
    uint8_t stream = 0;
    uint8_t usage = 0;          ///< E_VertexUsage
    uint8_t usageIndex = 0;
    uint8_t startComponent = 0;
    uint8_t componentCount = 0;
    uint8_t outputSlot = 0;
    uint8_t unused[2] = {};
};
static_assert(sizeof(SStreamOutElement) == 8, "a stream-output element is 8 bytes");

/// Slot of a constant handle.
constexpr uint32_t ConstantHandleSlot(uint32_t handle) { return handle >> 28; }
/// Byte offset of a constant handle.
constexpr uint32_t ConstantHandleOffset(uint32_t handle) { return handle & 0xFFFFu; }
/// Element count of a constant handle.
constexpr uint32_t ConstantHandleElements(uint32_t handle) { return (handle >> 16) & 0xFFFu; }
/// A constant handle from its parts (count below 4096).
constexpr uint32_t MakeConstantHandle(uint32_t slot, uint32_t offset, uint32_t count) {
    return (offset & 0xFFFFu) | (((count & 0xFFFu) | ((slot & 15u) << 12)) << 16);
}

/// A program of one stage (made with CGpuResource::Make; dies through its destroyer, which
/// lowers the Shader counter by its byte-code size).
class CShaderProgram : public CGpuResource {
public:
    explicit CShaderProgram(EShaderStage stage) : m_stage(stage) {}
    ~CShaderProgram() override;

    EShaderStage Stage() const { return m_stage; }

    /// Lowers the Shader counter; the object dies at once, or, while recorded commands may
    /// still name it, once the replay has passed them (see SResourceServices::retireProgram).
    void OnFinalRelease() override;

    /// The handle of a constant, after the stage's hidden-name check; 0 when hidden or absent.
    virtual uint32_t FindConstant(const char* name) const;
    /// The handle of a constant without hiding anything (the creators' search).
    uint32_t FindConstantUnrestricted(const char* name) const;
    /// The bind point of a sampler of that name; false (bindPoint unchanged) otherwise.
    bool FindSamplerSlot(const char* name, uint32_t* bindPoint) const;

    platform::gpu::GpuShader* gpuShader = nullptr;         ///< one reference
    platform::gpu::ShaderReflection* reflection = nullptr; ///< owned
    CInputSignature* inputSignature = nullptr;             ///< vertex programs: one reference
    uint64_t inputSignatureHash = 0;                       ///< vertex programs: what the signature is
    const uint8_t* byteCode = nullptr;                     ///< vertex programs: a copy after the object
    uint32_t byteCodeLength = 0;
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
    /// Whether `name` is one of the stage's reserved constants.
    static bool IsHidden(const char* name, const char* const* hidden, uint32_t count);

private:
    EShaderStage m_stage;
};

/// Vertex programs: hide "jsgClipPlane".
class CVertexProgram final : public CShaderProgram {
public:
    CVertexProgram() : CShaderProgram(EShaderStage::Vertex) {}
    uint32_t FindConstant(const char* name) const override;
};
/// Hull programs: hide nothing.
class CHullProgram final : public CShaderProgram {
public:
    CHullProgram() : CShaderProgram(EShaderStage::Hull) {}
};
/// Domain programs: hide "jsgClipPlane".
class CDomainProgram final : public CShaderProgram {
public:
    CDomainProgram() : CShaderProgram(EShaderStage::Domain) {}
    uint32_t FindConstant(const char* name) const override;
};
/// Geometry programs: hide the point-sprite constants and "jsgClipPlane".
class CGeometryProgram final : public CShaderProgram {
public:
    CGeometryProgram() : CShaderProgram(EShaderStage::Geometry) {}
    uint32_t FindConstant(const char* name) const override;
};
/// Pixel programs: hide "vATest".
class CPixelProgram final : public CShaderProgram {
public:
    CPixelProgram() : CShaderProgram(EShaderStage::Pixel) {}
    uint32_t FindConstant(const char* name) const override;
};
/// Compute programs: hide nothing.
class CComputeProgram final : public CShaderProgram {
public:
    CComputeProgram() : CShaderProgram(EShaderStage::Compute) {}
};

} // namespace jxgl
