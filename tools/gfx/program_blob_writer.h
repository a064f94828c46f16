#pragma once
// Writer of compiled-program containers for tests and data: a builder for programs of any
// stage (constant buffers and their variables, texture buffers, textures and samplers,
// input and output signatures, control points, thread groups, stream-output counts), a
// small valid program of each of the six stages, the device's built-in screen programs and
// damaged containers that a reader must refuse.
//
//   std::vector<uint8_t> blob = tools::ProgramBlob(platform::gpu::ShaderStage::Pixel)
//                                   .ConstantBuffer("Material", 32, 2)
//                                   .Variable("gTint", 16, 16)
//                                   .Sampler("smp", 0)
//                                   .Write();

#include "platform/gpu/shader_blob.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

/// Builds one program container.
class ProgramBlob {
public:
    explicit ProgramBlob(platform::gpu::ShaderStage stage);

    /// A constant buffer (its constant-buffer binding follows it); later Variable calls add to it.
    ProgramBlob& ConstantBuffer(const std::string& name, uint32_t size, uint32_t bindPoint);
    /// A variable of the last buffer; elements 0 for a plain variable.
    ProgramBlob& Variable(const std::string& name, uint32_t offset, uint32_t size, uint32_t elements = 0);
    /// A texture buffer: reflected beside the constant buffers, bound as a texture buffer.
    ProgramBlob& TextureBuffer(const std::string& name, uint32_t size, uint32_t bindPoint);
    ProgramBlob& Texture(const std::string& name, uint32_t bindPoint);
    ProgramBlob& Sampler(const std::string& name, uint32_t bindPoint);
    ProgramBlob& Input(const std::string& semantic, uint32_t index, uint32_t reg, uint32_t mask = 0xF);
    ProgramBlob& Output(const std::string& semantic, uint32_t index, uint32_t reg, uint32_t mask = 0xF);
    ProgramBlob& ControlPoints(uint32_t count);
    ProgramBlob& ThreadGroup(uint32_t x, uint32_t y, uint32_t z);
    ProgramBlob& StreamOutElements(uint32_t count);
    ProgramBlob& Code(const std::string& text);

    const platform::gpu::ShaderReflection& Reflection() const { return m_reflection; }
    std::vector<uint8_t> Write() const;

private:
    platform::gpu::ShaderReflection m_reflection;
};

/// A small valid program of a stage (one constant buffer; vertex programs read POSITION,
/// NORMAL and TEXCOORD; hull programs output 3 control points; compute 8x8x1 groups).
std::vector<uint8_t> SampleProgramBlob(platform::gpu::ShaderStage stage);

/// The device's built-in programs: the vertex program, then pixel programs 0..9 (entry 5
/// is empty).
std::vector<std::vector<uint8_t>> BuiltinProgramBlobs();

/// Ways a container can be damaged.
enum class ProgramDamage {
    BadMagic, BadVersion, BadStage, Truncated, ChunkPastEnd, CountPastEnd, NameTooLong, MissingReflection,
};
/// A valid sample program damaged in one way.
std::vector<uint8_t> DamagedProgramBlob(ProgramDamage damage);

} // namespace tools
