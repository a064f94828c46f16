#pragma once
// The compiled-program container: what a program's byte code is in this project. A
// container holds the program's stage, its code and a reflection chunk that tells the
// engine what the program reads: constant buffers with their variables, resource bindings,
// the input and output signatures, control points and thread-group sizes.
//
// Byte layout (little-endian):
//   u32 magic "IVPG", u32 version 1, u32 stage (ShaderStage), u32 chunk count,
//   chunks: u32 tag, u32 byte size, the bytes (padded to 4).
//   "CODE": the program text or code, opaque here.
//   "REFL": u32 buffer count, per buffer {str name, u32 size, u32 bind point, u32 variable
//           count, per variable {str name, u32 offset, u32 size, u32 elements, u32 flags}};
//           u32 binding count, per binding {str name, u32 type, u32 bind point, u32 bind
//           count, u32 dimension}; u32 input count and u32 output count, each element
//           {str semantic, u32 index, u32 register, u32 component type, u32 mask};
//           u32 output control points, u32 thread group x, y, z; u32 stream-out count.
//   A str is a u16 length and that many bytes (no terminator).
//
//   platform::gpu::ShaderReflection reflection;
//   std::string error;
//   if (!platform::gpu::ParseShaderBlob(code, size, &reflection, &error)) ... refuse ...

#include "platform/gpu/gpu_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::gpu {

/// "IVPG" read as a little-endian u32.
inline constexpr uint32_t kShaderBlobMagic = 0x47505649u;
inline constexpr uint32_t kShaderBlobVersion = 1;
inline constexpr uint32_t kShaderChunkCode = 0x45444F43u;        ///< "CODE"
inline constexpr uint32_t kShaderChunkReflection = 0x4C464552u;  ///< "REFL"

/// Resource binding types (the values a reflection reports).
enum : uint32_t {
    kBindingConstantBuffer = 0, kBindingTextureBuffer = 1, kBindingTexture = 2, kBindingSampler = 3,
    kBindingUavTyped = 4, kBindingStructured = 5, kBindingUavStructured = 6, kBindingByteAddress = 7,
    kBindingUavByteAddress = 8,
};

/// A variable of a constant buffer.
struct ShaderVariable {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t elements = 0;  ///< 0 for a plain variable, the array length otherwise
    uint32_t flags = 0;     ///< bit 1: used by the program
    friend bool operator==(const ShaderVariable&, const ShaderVariable&) = default;
};

/// A constant buffer the program reads.
struct ShaderConstantBuffer {
    std::string name;
    uint32_t size = 0;
    uint32_t bindPoint = 0;
    std::vector<ShaderVariable> variables;
    friend bool operator==(const ShaderConstantBuffer&, const ShaderConstantBuffer&) = default;
};

/// A resource binding.
struct ShaderBinding {
    std::string name;
    uint32_t type = kBindingTexture;
    uint32_t bindPoint = 0;
    uint32_t bindCount = 1;
    uint32_t dimension = 0;
    friend bool operator==(const ShaderBinding&, const ShaderBinding&) = default;
};

/// One element of an input or output signature.
struct SignatureElement {
    std::string semantic;
    uint32_t semanticIndex = 0;
    uint32_t reg = 0;
    uint32_t componentType = 3;  ///< 1 uint, 2 sint, 3 float
    uint32_t mask = 0xF;
    friend bool operator==(const SignatureElement&, const SignatureElement&) = default;
};

/// Everything the container tells about a program.
struct ShaderReflection {
    ShaderStage stage = ShaderStage::Vertex;
    std::vector<ShaderConstantBuffer> constantBuffers;
    std::vector<ShaderBinding> bindings;
    std::vector<SignatureElement> inputs;
    std::vector<SignatureElement> outputs;
    uint32_t outputControlPoints = 0;
    uint32_t threadGroup[3] = {0, 0, 0};
    uint32_t streamOutElements = 0;
    std::vector<uint8_t> code;
    friend bool operator==(const ShaderReflection&, const ShaderReflection&) = default;
};

/// Reads a container; false with a reason in `error` (when given) for anything malformed:
/// a short or oversized chunk, a bad magic or version, a stage outside 0..5, a missing
/// chunk, a count that does not fit the bytes left.
bool ParseShaderBlob(const void* data, size_t size, ShaderReflection* out, std::string* error);

/// Writes a container for the reflection (its stage and code included).
std::vector<uint8_t> WriteShaderBlob(const ShaderReflection& reflection);

/// Takes what a backend read from the compiled program (GpuShader::LinkedReflection) over
/// what the container says: the constant buffers (sizes, slots, variables with offsets and
/// sizes), their bindings and the thread-group size. Signatures and the other bindings stay
/// the container's: a compiled program keeps no semantics, and its texture and sampler
/// names are not the source's.
void AdoptLinkedReflection(const ShaderReflection& linked, ShaderReflection* reflection);

/// The bytes of the input signature of a container (its inputs), as a hash the input
/// layouts of one signature share; 0 for a container that cannot be read.
uint64_t ShaderInputSignatureHash(const void* data, size_t size);

} // namespace platform::gpu
