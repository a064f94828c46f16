// Loading a container of 64 textures into a texture set on the null backend (header, entry
// loop, subresource buffers, texture and view creation) against reading the same bytes
// from the same file with fread into memory (the roofline: what moving the bytes costs).

#include "bench/support/bench_support.h"
#include "engine/core/services/core_services.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "tools/gfx/texture_container_writer.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace texture_container_bench {

/// Core services, a null-backend device and the container file, made once.
struct World {
    World() : block(std::size_t{32} << 20) {
        jxgl::SFileSystemSettings settings;
        settings.flags = 0;
        services = jxgl::CCoreServices::CreateInBlock(block.data(), block.size(), &settings);
        jxgl::DeviceCreateParams params;
        jxgl::InitDeviceCreateParams(params);
        params.runtime.frameCount = 1;
        device = jxgl::CreateGraphicsDevice(&params, nullptr);
        if (device != nullptr && !device->Setup(jxgl::DisplayParams{}, nullptr)) {
            device->Release();
            device = nullptr;
        }
        tools::TextureContainerSpec spec;
        for (int i = 0; i < 64; ++i) {
            tools::TextureEntrySpec e;
            e.mips = 7;
            e.log2Width = e.log2Height = 6;
            e.seed = static_cast<uint8_t>(i);
            spec.entries.push_back(e);
        }
        const std::vector<uint8_t> bytes = tools::WriteTextureContainer(spec);
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder != nullptr ? folder : "/tmp") + "/ironvale_texture_container_bench.g1t";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            size = bytes.size();
        }
    }
    ~World() {
        std::remove(path.c_str());
        if (device != nullptr) device->Release();
        if (services != nullptr) services->Release();
    }
    std::vector<std::byte> block;
    jxgl::CCoreServices* services = nullptr;
    jxgl::CGraphicsDevice* device = nullptr;
    std::string path;
    size_t size = 0;
};

World& TheWorld() {
    static World world;
    return world;
}

bool ReadFile(const World& world, std::vector<uint8_t>& into) {
    FILE* f = std::fopen(world.path.c_str(), "rb");
    if (f == nullptr) return false;
    const size_t got = std::fread(into.data(), 1, into.size(), f);
    std::fclose(f);
    return got == into.size();
}

void BM_FreadContainer(benchmark::State& state) {
    World& world = TheWorld();
    std::vector<uint8_t> bytes(world.size);
    for (auto _ : state) {
        if (!ReadFile(world, bytes)) {
            state.SkipWithError("the container file cannot be read");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(world.size));
}
BENCHMARK(BM_FreadContainer);

void BM_LoadContainer(benchmark::State& state) {
    World& world = TheWorld();
    std::vector<uint8_t> bytes(world.size);
    for (auto _ : state) {
        jxgl::CBindingTable* set = nullptr;
        if (world.device != nullptr && ReadFile(world, bytes)) {
            jxgl::CMemoryInputStream stream;
            jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
            set = world.device->CreateTextureSetFromStream(&stream);
        }
        if (set == nullptr || set->count != 64) {
            state.SkipWithError("the container did not load");
            break;
        }
        set->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(world.size));
}
BENCHMARK(BM_LoadContainer);

} // namespace texture_container_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_LoadContainer", "BM_FreadContainer", "container load time / fread time");
    return reporter.AnyFailed() ? 1 : 0;
}
