// Shader draws on the null backend: a builder-made package's shader made by its maker, and per
// draw one changed float4 parameter, Apply, CommitParameters and EndPass recorded into the
// device's command stream; against a memcpy of the words one such draw emits (what handing
// the finished words over costs at the least). The stream is drained, outside the timing,
// before it fills.

#include "bench/support/bench_support.h"
#include "engine/core/services/core_services.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/shader/classes/shader_instance.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_package.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tools/gfx/program_blob_writer.h"
#include "tools/gfx/shader_package_writer.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace shader_draw_bench {

const jxgl::ParameterDescriptorEntry kRows[] = {{"gTint", 2, jxgl::kShaderFloat4, 0},
                                                {"gScale", 1, jxgl::kShaderFloat, 0}};
const jxgl::ParameterDescriptor kOwn{nullptr, 0, 2, kRows};

/// A class whose rows are the two the programs reflect.
class CDrawShader : public jxgl::CShader {
public:
    static const jxgl::ParameterDescriptor* GetParameterMetadata() { return &kOwn; }
};

/// Core services, a null-backend device and one shader, made once for the program.
struct Rig {
    std::vector<std::byte> block = std::vector<std::byte>(std::size_t{32} << 20);
    jxgl::CCoreServices* services = nullptr;
    jxgl::CGraphicsDevice* device = nullptr;
    jxgl::CShader* shader = nullptr;
    std::string error;

    static Rig& Get() {
        static Rig rig;
        return rig;
    }
    Rig() {
        jxgl::SFileSystemSettings settings;
        settings.flags = 0;
        services = jxgl::CCoreServices::CreateInBlock(block.data(), block.size(), &settings);
        jxgl::DeviceCreateParams params;
        jxgl::InitDeviceCreateParams(params);
        params.runtime.frameCount = 2;
        device = jxgl::CreateGraphicsDevice(&params, nullptr);
        if (device == nullptr || !device->Setup(jxgl::DisplayParams{}, nullptr)) {
            error = "no null-backend device";
            return;
        }
        tools::ShaderPackageDesc d;
        d.name = "BenchDraw";
        d.programs[0] = {tools::ProgramBlob(platform::gpu::ShaderStage::Vertex)
                             .Input("POSITION", 0, 0)
                             .ConstantBuffer("Object", 16, 1)
                             .Variable("gScale", 0, 4)
                             .Write()};
        d.programs[1] = {tools::ProgramBlob(platform::gpu::ShaderStage::Pixel)
                             .ConstantBuffer("Material", 48, 2)
                             .Variable("gTint", 32, 16)
                             .Write()};
        d.bindingLists = {{}};
        d.variants = {{.vertex = 0, .pixel = 0}};
        const std::vector<uint8_t> file = tools::WriteShaderPackage(d, tools::ShaderPackageLayout::V3000);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
        jxgl::IMemoryAllocator* heap = services->GetAllocator();
        jxgl::CShaderPackage* package = jxgl::CShaderPackage::LoadAndCreatePrograms(device, stream, heap, heap);
        if (package == nullptr) {
            error = "the package did not load";
            return;
        }
        shader = jxgl::CreateShaderInstance<CDrawShader>(device, package, 0, nullptr, heap, true, false, nullptr);
        if (shader == nullptr) error = "the maker refused the package";
    }
    ~Rig() {
        if (shader != nullptr) shader->Release();
        if (device != nullptr) device->Release();
        if (services != nullptr) services->Release();
    }

    /// One draw with a tint of `value`; false when a step is refused.
    bool Draw(float value) {
        const float tint[4] = {value, 0.5f, 0.25f, 1.0f};
        shader->SetParameterByName("gTint", jxgl::kShaderFloat4, 1, tint);
        if (!shader->Apply() || !shader->CommitParameters()) return false;
        shader->EndPass();
        return true;
    }
    /// Waits until the stream has been replayed.
    void Drain() { device->WaitStreamMarker(device->InsertStreamMarker()); }
};

constexpr int kDrawsPerDrain = 256;

void BM_ShaderDraw(benchmark::State& state) {
    Rig& rig = Rig::Get();
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    float value = 0.0f;
    int sinceDrain = 0;
    for (auto _ : state) {
        value += 1.0f;  // a changed value every draw: the commit uploads it
        if (!rig.Draw(value)) {
            state.SkipWithError("a draw step was refused");
            break;
        }
        if (++sinceDrain == kDrawsPerDrain) {
            state.PauseTiming();
            rig.Drain();
            sinceDrain = 0;
            state.ResumeTiming();
        }
    }
    rig.Drain();  // after the timed loop
}
BENCHMARK(BM_ShaderDraw);

void BM_CopyDrawWords(benchmark::State& state) {
    Rig& rig = Rig::Get();
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    // The words of one draw, as the device recorded them.
    rig.Drain();
    rig.Draw(-1.0f);
    const uint32_t* start = rig.device->WriteCursor();
    rig.Draw(-2.0f);
    const std::vector<uint32_t> words(start, rig.device->WriteCursor());
    rig.Drain();
    std::vector<uint32_t> copy(words.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), words.data(), words.size() * 4);
        benchmark::ClobberMemory();
    }
    state.counters["words"] = static_cast<double>(words.size());
}
BENCHMARK(BM_CopyDrawWords);

} // namespace shader_draw_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_ShaderDraw", "BM_CopyDrawWords", "draw through apply, commit and end pass / memcpy of its words");
    return 0;
}
