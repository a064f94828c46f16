// Program containers for tests and data (layout in platform/gpu/shader_blob.h).

#include "tools/gfx/program_blob_writer.h"

#include "engine/gfx/resource/program/builtin_programs.h"

#include <cstring>

namespace tools {

ProgramBlob::ProgramBlob(platform::gpu::ShaderStage stage) { m_reflection.stage = stage; }

ProgramBlob& ProgramBlob::ConstantBuffer(const std::string& name, uint32_t size, uint32_t bindPoint) {
    m_reflection.constantBuffers.push_back({name, size, bindPoint, {}});
    m_reflection.bindings.push_back({name, platform::gpu::kBindingConstantBuffer, bindPoint, 1, 0});
    return *this;
}

ProgramBlob& ProgramBlob::Variable(const std::string& name, uint32_t offset, uint32_t size, uint32_t elements) {
    if (!m_reflection.constantBuffers.empty()) {
        m_reflection.constantBuffers.back().variables.push_back({name, offset, size, elements, 2});
    }
    return *this;
}

ProgramBlob& ProgramBlob::TextureBuffer(const std::string& name, uint32_t size, uint32_t bindPoint) {
    m_reflection.constantBuffers.push_back({name, size, bindPoint, {}});
    m_reflection.bindings.push_back({name, platform::gpu::kBindingTextureBuffer, bindPoint, 1, 1});
    return *this;
}

ProgramBlob& ProgramBlob::Texture(const std::string& name, uint32_t bindPoint) {
    m_reflection.bindings.push_back({name, platform::gpu::kBindingTexture, bindPoint, 1, 4});
    return *this;
}

ProgramBlob& ProgramBlob::Sampler(const std::string& name, uint32_t bindPoint) {
    m_reflection.bindings.push_back({name, platform::gpu::kBindingSampler, bindPoint, 1, 0});
    return *this;
}

ProgramBlob& ProgramBlob::Input(const std::string& semantic, uint32_t index, uint32_t reg, uint32_t mask) {
    m_reflection.inputs.push_back({semantic, index, reg, 3, mask});
    return *this;
}

ProgramBlob& ProgramBlob::Output(const std::string& semantic, uint32_t index, uint32_t reg, uint32_t mask) {
    m_reflection.outputs.push_back({semantic, index, reg, 3, mask});
    return *this;
}

ProgramBlob& ProgramBlob::ControlPoints(uint32_t count) {
    m_reflection.outputControlPoints = count;
    return *this;
}

ProgramBlob& ProgramBlob::ThreadGroup(uint32_t x, uint32_t y, uint32_t z) {
    m_reflection.threadGroup[0] = x;
    m_reflection.threadGroup[1] = y;
    m_reflection.threadGroup[2] = z;
    return *this;
}

ProgramBlob& ProgramBlob::StreamOutElements(uint32_t count) {
    m_reflection.streamOutElements = count;
    return *this;
}

ProgramBlob& ProgramBlob::Code(const std::string& text) {
    m_reflection.code.assign(text.begin(), text.end());
    return *this;
}

std::vector<uint8_t> ProgramBlob::Write() const { return platform::gpu::WriteShaderBlob(m_reflection); }

std::vector<uint8_t> SampleProgramBlob(platform::gpu::ShaderStage stage) {
    using platform::gpu::ShaderStage;
    ProgramBlob blob(stage);
    blob.ConstantBuffer("Params", 64, 0).Variable("gParam", 0, 16).Variable("gMatrix", 16, 48, 3);
    switch (stage) {
    case ShaderStage::Vertex:
        blob.Input("POSITION", 0, 0, 0x7).Input("NORMAL", 0, 1, 0x7).Input("TEXCOORD", 0, 2, 0x3);
        blob.Output("SV_Position", 0, 0).Output("TEXCOORD", 0, 1, 0x3);
        break;
    case ShaderStage::Hull: blob.ControlPoints(3); break;
    case ShaderStage::Pixel: blob.Texture("tex", 0).Sampler("smp", 0).Output("SV_Target", 0, 0); break;
    case ShaderStage::Compute: blob.ThreadGroup(8, 8, 1); break;
    default: break;
    }
    return blob.Code("sample program").Write();
}

std::vector<std::vector<uint8_t>> BuiltinProgramBlobs() {
    std::vector<std::vector<uint8_t>> out;
    out.push_back(jxgl::BuiltinVertexProgramBlob());
    for (uint32_t i = 0; i < jxgl::kBuiltinPixelProgramCount; ++i) out.push_back(jxgl::BuiltinPixelProgramBlob(i));
    return out;
}

std::vector<uint8_t> DamagedProgramBlob(ProgramDamage damage) {
    std::vector<uint8_t> blob = SampleProgramBlob(platform::gpu::ShaderStage::Vertex);
    const auto put = [&blob](size_t at, uint32_t value) { std::memcpy(blob.data() + at, &value, 4); };
    // Header: magic, version, stage, chunk count; the code chunk at byte 16, then the
    // reflection chunk, whose data starts with the buffer count.
    uint32_t codeSize = 0;
    std::memcpy(&codeSize, blob.data() + 20, 4);
    const size_t reflectionChunk = 16 + 8 + ((codeSize + 3) & ~3u);
    switch (damage) {
    case ProgramDamage::BadMagic: put(0, 0x12345678u); break;
    case ProgramDamage::BadVersion: put(4, 99); break;
    case ProgramDamage::BadStage: put(8, 6); break;
    case ProgramDamage::Truncated: blob.resize(blob.size() - 5); break;
    case ProgramDamage::ChunkPastEnd: put(20, 0x7FFFFFF0u); break;
    case ProgramDamage::CountPastEnd: put(reflectionChunk + 8, 0x00FFFFFFu); break;
    case ProgramDamage::NameTooLong:
        blob[reflectionChunk + 12] = 0xFF;  // the first buffer's name length
        blob[reflectionChunk + 13] = 0xFF;
        break;
    case ProgramDamage::MissingReflection:
        put(12, 1);
        blob.resize(reflectionChunk);
        break;
    }
    return blob;
}

} // namespace tools
