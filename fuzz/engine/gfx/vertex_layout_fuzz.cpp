// Fuzz target of the path from outside data to an input layout: a vertex program's
// container, a vertex-element list and the streams' step classes, through the device's
// program and declaration creators to the input-layout cache. Any input is refused or
// accepted without a read or write outside its arrays.
//
// Input: u8 element count, that many 8-byte elements, 32 step-class bytes, then the
// program container.

#include "fuzz/engine/gfx/fuzz_device.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/program/builtin_programs.h"
#include "engine/gfx/resource/program/input_signature.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "tools/gfx/program_blob_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vertex_layout_fuzz {

using fuzz_device::TheWorld;
using fuzz_device::World;

std::vector<uint8_t> Input(const std::vector<jxgl::SVertexElement>& elements, const uint8_t (&steps)[32],
                           const std::vector<uint8_t>& program) {
    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>(elements.size()));
    const auto* bytes = reinterpret_cast<const uint8_t*>(elements.data());
    out.insert(out.end(), bytes, bytes + elements.size() * sizeof(jxgl::SVertexElement));
    out.insert(out.end(), steps, steps + 32);
    out.insert(out.end(), program.begin(), program.end());
    return out;
}

} // namespace vertex_layout_fuzz

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    using namespace vertex_layout_fuzz;
    uint8_t perVertex[32];
    std::memset(perVertex, 1, sizeof perVertex);
    const std::vector<jxgl::SVertexElement> builtin(std::begin(jxgl::kBuiltinVertexElements),
                                                    std::end(jxgl::kBuiltinVertexElements));
    seeds->push_back(Input(builtin, perVertex, jxgl::BuiltinVertexProgramBlob()));
    uint8_t instanced[32];
    std::memcpy(instanced, perVertex, sizeof instanced);
    instanced[1] = 0;
    const std::vector<jxgl::SVertexElement> twoStreams = {{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}, {1, 0, 1, 0, 5, 0}};
    seeds->push_back(Input(twoStreams, instanced, tools::SampleProgramBlob(platform::gpu::ShaderStage::Vertex)));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vertex_layout_fuzz;
    World& world = TheWorld();
    if (world.device == nullptr || size < 1) return 0;
    const size_t count = data[0];
    const size_t elementBytes = count * sizeof(jxgl::SVertexElement);
    if (size < 1 + elementBytes + 32) return 0;
    std::vector<jxgl::SVertexElement> elements(count);
    if (count > 0) std::memcpy(elements.data(), data + 1, elementBytes);
    uint32_t steps[32];
    for (size_t i = 0; i < 32; ++i) steps[i] = data[1 + elementBytes + i] % 3;  // 2 is not a step class
    const uint8_t* program = data + 1 + elementBytes + 32;
    const auto programSize = static_cast<uint32_t>(size - 1 - elementBytes - 32);

    jxgl::CVertexProgram* vs = world.device->CreateVertexShader(program, programSize);
    jxgl::CVertexDeclaration* declaration =
        world.device->FindOrCreateVertexDeclaration(elements.data(), static_cast<uint32_t>(count));
    if (vs != nullptr && declaration != nullptr) {
        jxgl::CShaderProgram* base = vs;
        base->inputSignature->GetInputLayout(declaration, base, steps, jxgl::GetResourceServices()->listLock);
        base->inputSignature->GetInputLayout(declaration, base, steps, jxgl::GetResourceServices()->listLock);
    }
    if (declaration != nullptr) declaration->Release();
    if (vs != nullptr) vs->Release();
    return 0;
}
