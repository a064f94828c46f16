// Fuzz target of the program-container reader and of the null device's program and
// input-layout creation from a container: any bytes are refused or accepted without a
// read past the input.

#include "platform/gpu/null_gpu_device.h"
#include "platform/gpu/shader_blob.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    platform::gpu::ShaderReflection r;
    r.code = {1, 2, 3};
    r.constantBuffers.push_back({"cb", 32, 0, {{"vATest", 0, 4, 0, 2}}});
    r.bindings.push_back({"tex", platform::gpu::kBindingTexture, 0, 1, 4});
    r.inputs.push_back({"POSITION", 0, 0, 3, 7});
    r.outputs.push_back({"SV_Position", 0, 0, 3, 15});
    seeds->push_back(platform::gpu::WriteShaderBlob(r));
    r.stage = platform::gpu::ShaderStage::Compute;
    r.threadGroup[0] = 64;
    seeds->push_back(platform::gpu::WriteShaderBlob(r));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::gpu::ShaderReflection reflection;
    std::string error;
    platform::gpu::ParseShaderBlob(data, size, &reflection, &error);
    platform::gpu::ShaderInputSignatureHash(data, size);

    static platform::gpu::NullGpuDevice* device = [] {
        auto* d = platform::gpu::NullGpuDevice::Create();
        d->SetCallLogEnabled(false);
        return d;
    }();
    platform::gpu::GpuShader* shader = nullptr;
    if (device->CreateShader(platform::gpu::ShaderStage::Vertex, data, size, &shader) == platform::S_OK) shader->Release();
    const platform::gpu::InputElementDesc element{"POSITION", 0, platform::gpu::kFormatR32G32B32Float, 0, 0, 0, 0};
    platform::gpu::GpuInputLayout* layout = nullptr;
    if (device->CreateInputLayout(&element, 1, data, size, &layout) == platform::S_OK) layout->Release();
    return 0;
}
