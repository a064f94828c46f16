// The device's program creators: a GPU program of each stage from its container, the
// constant buffers its reflection asks for (the contexts' shadows grown to fit), the
// reserved constants each stage keeps, and the input signatures shared by vertex programs
// with the same inputs. Part of the engine_gfx library (the creators are device members).

#include "engine/core/services/lock_object.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/format_tables.h"
#include "engine/gfx/resource/program/input_signature.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "platform/base/log.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/shader_blob.h"

#include <cstring>
#include <memory>
#include <string>

namespace jxgl {

namespace program_creators_detail {

/// Whether a reflected buffer is a texture buffer (a binding of that type has its name).
bool IsTextureBuffer(const platform::gpu::ShaderReflection& r, const platform::gpu::ShaderConstantBuffer& b) {
    for (const platform::gpu::ShaderBinding& binding : r.bindings) {
        if (binding.type == platform::gpu::kBindingTextureBuffer && binding.name == b.name) return true;
    }
    return false;
}

/// What a constant handle or a context cannot hold: a constant-buffer slot above 13, an
/// array of 4096 elements or more, a variable past byte 65535, more than 512 stream-output
/// elements. Answers the reason, or null when the reflection fits.
const char* ReflectionPastLimits(const platform::gpu::ShaderReflection& r) {
    for (const platform::gpu::ShaderConstantBuffer& b : r.constantBuffers) {
        if (IsTextureBuffer(r, b)) continue;
        if (b.bindPoint >= kConstantSlotCount) return "a constant buffer past slot 13";
        for (const platform::gpu::ShaderVariable& v : b.variables) {
            if (v.elements >= 4096) return "a constant array of 4096 elements or more";
            if (v.offset > 0xFFFFu) return "a constant past byte 65535";
        }
    }
    for (const platform::gpu::ShaderBinding& binding : r.bindings) {
        if (binding.type == platform::gpu::kBindingConstantBuffer && binding.bindPoint >= kConstantSlotCount) {
            return "a constant buffer bound past slot 13";
        }
    }
    if (r.streamOutElements > platform::gpu::kMaxStreamOutEntries) return "more than 512 stream-output elements";
    return nullptr;
}

/// The system-value code of a semantic (0 for an ordinary one).
uint8_t SystemValueOf(const std::string& semantic) {
    if (semantic == "SV_Position") return 1;
    if (semantic == "SV_VertexID") return 6;
    if (semantic == "SV_PrimitiveID") return 7;
    if (semantic == "SV_InstanceID") return 8;
    return 0;
}

/// The usage code of a semantic name, compared case-sensitively with the table (14: none).
uint8_t UsageOfSemantic(const std::string& semantic) {
    for (uint32_t u = 0; u < kVertexUsageCount; ++u) {
        if (semantic == VertexUsageSemantic(u)) return static_cast<uint8_t>(u);
    }
    return kUnknownVertexUsage;
}

SInputRecord RecordOf(const platform::gpu::SignatureElement& e) {
    SInputRecord r;
    r.usage = UsageOfSemantic(e.semantic);
    r.semanticIndex = static_cast<uint8_t>(e.semanticIndex);
    r.systemValue = SystemValueOf(e.semantic);
    r.reg = static_cast<uint8_t>(e.reg);
    r.componentType = static_cast<uint8_t>(e.componentType);
    r.mask = static_cast<uint8_t>(e.mask);
    r.readWriteMask = static_cast<uint8_t>(e.mask);
    return r;
}

CShaderProgram* MakeStageProgram(EShaderStage stage, IMemoryAllocator* allocator, size_t extraBytes) {
    switch (stage) {
    case EShaderStage::Vertex: return CGpuResource::Make<CVertexProgram>(allocator, extraBytes);
    case EShaderStage::Hull: return CGpuResource::Make<CHullProgram>(allocator, extraBytes);
    case EShaderStage::Domain: return CGpuResource::Make<CDomainProgram>(allocator, extraBytes);
    case EShaderStage::Geometry: return CGpuResource::Make<CGeometryProgram>(allocator, extraBytes);
    case EShaderStage::Pixel: return CGpuResource::Make<CPixelProgram>(allocator, extraBytes);
    case EShaderStage::Compute: return CGpuResource::Make<CComputeProgram>(allocator, extraBytes);
    }
    return nullptr;
}

constexpr uint32_t RoundUp(uint32_t value, uint32_t step) { return (value + step - 1) / step * step; }

} // namespace program_creators_detail

CShaderProgram* CGraphicsDevice::BuildShaderProgram(const void* byteCode, uint32_t length,
                                                    platform::gpu::GpuShader* gpuShader, EShaderStage stage,
                                                    uint32_t extraBytes, void** extraOut) {
    using namespace program_creators_detail;
    auto reflection = std::make_unique<platform::gpu::ShaderReflection>();
    std::string error;
    if (!platform::gpu::ParseShaderBlob(byteCode, length, reflection.get(), &error)) {
        gpuShader->Release();
        ReportError(platform::E_INVALIDARG, "reflecting a program");
        return nullptr;
    }
    // Where the backend read the compiled program, its constant layout is what the program uses.
    if (const platform::gpu::ShaderReflection* linked = gpuShader->LinkedReflection()) {
        platform::gpu::AdoptLinkedReflection(*linked, reflection.get());
    }
    if (const char* reason = ReflectionPastLimits(*reflection); reason != nullptr) {
        gpuShader->Release();
        platform::Log(platform::LogLevel::Error, std::string("graphics device: program refused: ") + reason);
        ReportError(platform::E_INVALIDARG, "reflecting a program");
        return nullptr;
    }
    uint32_t n = 0;
    for (const platform::gpu::ShaderConstantBuffer& b : reflection->constantBuffers) {
        if (!IsTextureBuffer(*reflection, b)) ++n;
    }
    CShaderProgram* program = MakeStageProgram(stage, m_allocator, extraBytes);
    if (program == nullptr) {
        gpuShader->Release();
        return nullptr;
    }
    program->gpuShader = gpuShader;
    program->constantBuffers.resize(n);
    uint32_t k = 0;
    for (const platform::gpu::ShaderConstantBuffer& b : reflection->constantBuffers) {
        if (IsTextureBuffer(*reflection, b)) continue;
        SConstantBufferSlot& record = program->constantBuffers[k++];
        record.size = RoundUp(b.size, 16);
        record.slot = b.bindPoint;
        platform::gpu::BufferDesc desc;
        desc.byteWidth = record.size;
        desc.usage = platform::gpu::Usage::Dynamic;
        desc.bindFlags = platform::gpu::kBindConstantBuffer;
        desc.cpuAccessFlags = platform::gpu::kCpuAccessWrite;
        if (const platform::HResult hr = m_gpuDevice->CreateBuffer(desc, nullptr, &record.buffer); platform::FAILED(hr)) {
            ReportError(hr, "creating a program's constant buffer");
            program->DestroyThroughDevice();
            return nullptr;
        }
    }
    // The k-th constant-buffer binding is the k-th constant buffer's.
    k = 0;
    for (const platform::gpu::ShaderBinding& binding : reflection->bindings) {
        if (binding.type != platform::gpu::kBindingConstantBuffer) continue;
        if (k == n) break;
        program->constantBuffers[k++].slot = binding.bindPoint;
    }
    const uint32_t s = static_cast<uint32_t>(stage);
    for (const SConstantBufferSlot& record : program->constantBuffers) {
        if (m_constantSlotSizes[s][record.slot] < record.size &&
            !GrowConstantSlot(static_cast<int32_t>(s), static_cast<int32_t>(record.slot), RoundUp(record.size, 1024))) {
            program->DestroyThroughDevice();
            return nullptr;
        }
    }
    program->reflection = reflection.release();
    program->byteCodeSize = length;
    m_resources.Add(E_MemoryCounter::Shader, length);
    if (extraOut != nullptr) *extraOut = extraBytes != 0 ? program->Extra() : nullptr;
    return program;
}

CInputSignature* CGraphicsDevice::CreateInputSignature(const platform::gpu::ShaderReflection& reflection) {
    const uint32_t count = static_cast<uint32_t>(reflection.inputs.size());
    auto* signature =
        CGpuResource::Make<CInputSignature>(m_allocator, sizeof(SInputRecord) * (count > 0 ? count : 1));
    if (signature == nullptr) return nullptr;
    signature->allocator = m_allocator;
    signature->records = static_cast<SInputRecord*>(signature->Extra());
    signature->recordCount = count;
    for (uint32_t i = 0; i < count; ++i) signature->records[i] = program_creators_detail::RecordOf(reflection.inputs[i]);
    signature->next = m_resources.signatures;
    m_resources.signatures = signature;
    return signature;
}

void CGraphicsDevice::SetupClipPlaneConstant(CShaderProgram* program) {
    program->clipPlaneHandle = program->FindConstantUnrestricted("jsgClipPlane");
    if (program->clipPlaneHandle != 0) {
        const uint32_t count = ConstantHandleElements(program->clipPlaneHandle);
        program->clipPlaneCount = count > 8 ? 8 : count;
    }
}

CShaderProgram* CGraphicsDevice::CreateStageProgram(EShaderStage stage, const void* byteCode, uint32_t length,
                                                    platform::gpu::GpuShader* gpuShader) {
    using namespace program_creators_detail;
    void* extra = nullptr;
    const uint32_t extraBytes = stage == EShaderStage::Vertex ? length : 0;
    CShaderProgram* program = BuildShaderProgram(byteCode, length, gpuShader, stage, extraBytes, &extra);
    if (program == nullptr) return nullptr;
    switch (stage) {
    case EShaderStage::Vertex: {
        std::memcpy(extra, byteCode, length);
        program->byteCode = static_cast<const uint8_t*>(extra);
        program->byteCodeLength = length;
        program->inputSignatureHash = platform::gpu::ShaderInputSignatureHash(byteCode, length);
        const platform::gpu::ShaderReflection& r = *program->reflection;
        std::vector<SInputRecord> records;
        records.reserve(r.inputs.size());
        for (const platform::gpu::SignatureElement& e : r.inputs) records.push_back(RecordOf(e));
        CLockObject* lock = m_resources.listLock;
        if (lock != nullptr) lock->Enter();
        CInputSignature* found = m_resources.signatures;
        while (found != nullptr && !found->Matches(records.data(), static_cast<uint32_t>(records.size()))) {
            found = found->next;
        }
        if (found != nullptr) {
            found->AddRef();
        } else {
            found = CreateInputSignature(r);
        }
        if (lock != nullptr) lock->Leave();
        if (found == nullptr) {
            program->Release();
            return nullptr;
        }
        program->inputSignature = found;
        SetupClipPlaneConstant(program);
        break;
    }
    case EShaderStage::Hull: program->controlPoints = program->reflection->outputControlPoints; break;
    case EShaderStage::Domain: SetupClipPlaneConstant(program); break;
    case EShaderStage::Geometry:
        program->pointSizeHandle = program->FindConstantUnrestricted("jxglPointSize");
        program->pointScaleHandle = program->FindConstantUnrestricted("jxglPointScale");
        program->pointSpriteHandle = program->FindConstantUnrestricted("jxglPointSpriteEnable");
        SetupClipPlaneConstant(program);
        break;
    case EShaderStage::Pixel: program->alphaHandle = program->FindConstantUnrestricted("vATest"); break;
    case EShaderStage::Compute: break;
    }
    return program;
}

CShaderProgram* CGraphicsDevice::CreateProgramOfStage(EShaderStage stage, const void* byteCode, uint32_t length) {
    if (m_gpuDevice == nullptr || byteCode == nullptr) return nullptr;
    platform::gpu::GpuShader* shader = nullptr;
    if (const platform::HResult hr = m_gpuDevice->CreateShader(ToPlatformStage(stage), byteCode, length, &shader);
        platform::FAILED(hr)) {
        ReportError(hr, "creating a program");
        return nullptr;
    }
    return CreateStageProgram(stage, byteCode, length, shader);
}

CVertexProgram* CGraphicsDevice::CreateVertexShader(const void* byteCode, uint32_t length) {
    return static_cast<CVertexProgram*>(CreateProgramOfStage(EShaderStage::Vertex, byteCode, length));
}
CHullProgram* CGraphicsDevice::CreateHullShader(const void* byteCode, uint32_t length) {
    return static_cast<CHullProgram*>(CreateProgramOfStage(EShaderStage::Hull, byteCode, length));
}
CDomainProgram* CGraphicsDevice::CreateDomainShader(const void* byteCode, uint32_t length) {
    return static_cast<CDomainProgram*>(CreateProgramOfStage(EShaderStage::Domain, byteCode, length));
}
CGeometryProgram* CGraphicsDevice::CreateGeometryShader(const void* byteCode, uint32_t length) {
    return static_cast<CGeometryProgram*>(CreateProgramOfStage(EShaderStage::Geometry, byteCode, length));
}
CPixelProgram* CGraphicsDevice::CreatePixelShader(const void* byteCode, uint32_t length) {
    return static_cast<CPixelProgram*>(CreateProgramOfStage(EShaderStage::Pixel, byteCode, length));
}
CComputeProgram* CGraphicsDevice::CreateComputeShader(const void* byteCode, uint32_t length) {
    return static_cast<CComputeProgram*>(CreateProgramOfStage(EShaderStage::Compute, byteCode, length));
}

CGeometryProgram* CGraphicsDevice::CreateGeometryShaderWithStreamOutput(const void* byteCode, uint32_t length,
                                                                        const SStreamOutElement* elements,
                                                                        uint32_t elementCount,
                                                                        const uint32_t* bufferStrides,
                                                                        uint32_t strideCount) {
    if (m_gpuDevice == nullptr || byteCode == nullptr || elementCount > platform::gpu::kMaxStreamOutEntries ||
        (elementCount > 0 && elements == nullptr)) {
        return nullptr;
    }
    platform::gpu::StreamOutEntry entries[platform::gpu::kMaxStreamOutEntries];
    uint32_t rasterized = platform::gpu::kNoRasterizedStream;
    for (uint32_t i = 0; i < elementCount; ++i) {
        const SStreamOutElement& e = elements[i];
        if (e.usage >= kVertexUsageCount) return nullptr;
        entries[i].stream = e.stream;
        entries[i].semanticName = VertexUsageStreamOutSemantic(e.usage);
        entries[i].semanticIndex = e.usageIndex;
        entries[i].startComponent = e.startComponent;
        entries[i].componentCount = e.componentCount;
        entries[i].outputSlot = e.outputSlot;
        if (e.usage == 0) rasterized = e.stream;
    }
    platform::gpu::GpuShader* shader = nullptr;
    if (const platform::HResult hr = m_gpuDevice->CreateShaderWithStreamOutput(
            byteCode, length, entries, elementCount, bufferStrides, strideCount, rasterized, &shader);
        platform::FAILED(hr)) {
        ReportError(hr, "creating a stream-output program");
        return nullptr;
    }
    return static_cast<CGeometryProgram*>(CreateStageProgram(EShaderStage::Geometry, byteCode, length, shader));
}

} // namespace jxgl
