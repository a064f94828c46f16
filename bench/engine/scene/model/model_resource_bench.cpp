// Model resource work read as ratios against named peers on the same machine:
//   - LoadModelData of a 128 x 128 vertex grid mesh (positions, 32-bit triangle indices) on the
//     null graphics device, against Assimp's importer reading the same mesh from a builder-
//     written binary PLY in memory (no post-processing);
//   - HalfToFloat over 64 Ki values against Imath::half's conversion to float;
//   - CLinearRegionAllocator handing out 4096 blocks of 8..136 bytes over one region, against
//     std::pmr::monotonic_buffer_resource over a buffer of the same size.

#include "engine/core/services/core_services.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model/g1m/g1m_reader.h"
#include "engine/scene/model/side/linear_region_allocator.h"
#include "engine/scene/model/side/model_curves.h"
#include "tools/model/g1m_writer.h"
#include "tools/model/ply_writer.h"

#include "bench/support/bench_support.h"

#include <Imath/half.h>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <random>
#include <vector>

namespace model_resource_bench {

constexpr std::uint32_t kGrid = 128;

struct Mesh {
    std::vector<float> positions;
    std::vector<std::uint32_t> indices;
};

const Mesh& GridMesh() {
    static const Mesh mesh = [] {
        Mesh m;
        for (std::uint32_t y = 0; y < kGrid; ++y) {
            for (std::uint32_t x = 0; x < kGrid; ++x) m.positions.insert(m.positions.end(), {float(x), float(y), float((x * y) % 7)});
        }
        for (std::uint32_t y = 0; y + 1 < kGrid; ++y) {
            for (std::uint32_t x = 0; x + 1 < kGrid; ++x) {
                const std::uint32_t i = y * kGrid + x;
                m.indices.insert(m.indices.end(), {i, i + 1, i + kGrid, i + 1, i + kGrid + 1, i + kGrid});
            }
        }
        return m;
    }();
    return mesh;
}

std::vector<std::uint8_t> GridG1M() {
    const Mesh& mesh = GridMesh();
    tools::G1MModel model;
    model.geometry.emplace();
    model.geometry->vertexBuffers.push_back(tools::G1MVertexBuffer::Floats(12, mesh.positions));
    model.geometry->vertexLayouts.push_back({{0}, {{0, 0, 2, 0, 0, 0}}});
    model.geometry->indexBuffers.push_back({32, 0, mesh.indices});
    model.geometry->submeshes = {{0, {}, {}}};
    model.geometry->palettes = {{}};
    tools::G1MMeshGroup group;
    group.meshes = {{"grid", 0, 0, 0, 0, {0}}};
    group.meshCountA = 1;
    model.geometry->meshGroups = {group};
    return tools::WriteG1M(model);
}

// Core services and a null-backend device, made once.
struct World {
    World() : block(std::size_t{64} << 20) {
        jxgl::SFileSystemSettings settings;
        settings.flags = 0;
        services = jxgl::CCoreServices::CreateInBlock(block.data(), block.size(), &settings);
        jxgl::DeviceCreateParams params;
        jxgl::InitDeviceCreateParams(params);
        params.runtime.frameCount = 1;
        device = jxgl::CreateGraphicsDevice(&params, nullptr);
        jxgl::DisplayParams display;
        if (device != nullptr && !device->Setup(display, nullptr)) device = nullptr;
    }
    std::vector<std::byte> block;
    jxgl::CCoreServices* services = nullptr;
    jxgl::CGraphicsDevice* device = nullptr;
};

World& TheWorld() {
    static World world;
    return world;
}

void BM_G1MLoad(benchmark::State& state) {
    World& world = TheWorld();
    const std::vector<std::uint8_t> bytes = GridG1M();
    for (auto _ : state) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        jxgl::CModelData* model = jxgl::LoadModelData(&stream, world.device, nullptr, nullptr);
        if (model == nullptr) {
            state.SkipWithError("the grid model did not load");
            return;
        }
        benchmark::DoNotOptimize(model->indexBuffers);
        model->Release();
    }
}
BENCHMARK(BM_G1MLoad);

void BM_AssimpPlyLoad(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = tools::WritePly(GridMesh().positions, GridMesh().indices);
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "ply");
        if (scene == nullptr || scene->mNumMeshes != 1) {
            state.SkipWithError("the grid PLY did not load");
            return;
        }
        benchmark::DoNotOptimize(scene->mMeshes[0]->mNumFaces);
    }
}
BENCHMARK(BM_AssimpPlyLoad);

const std::vector<std::uint16_t>& HalfValues() {
    static const std::vector<std::uint16_t> values = [] {
        std::mt19937 random(7);
        std::vector<std::uint16_t> v(65536);
        for (auto& h : v) h = std::uint16_t(random() & 0x7BFF);  // finite values of both signs' magnitudes
        return v;
    }();
    return values;
}

void BM_HalfToFloat(benchmark::State& state) {
    const std::vector<std::uint16_t>& values = HalfValues();
    std::vector<float> out(values.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < values.size(); ++i) out[i] = jxgl::HalfToFloat(values[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HalfToFloat);

void BM_ImathHalf(benchmark::State& state) {
    const std::vector<std::uint16_t>& values = HalfValues();
    std::vector<float> out(values.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            Imath::half h;
            h.setBits(values[i]);
            out[i] = float(h);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ImathHalf);

constexpr std::size_t kBlocks = 4096;
constexpr std::size_t kRegionBytes = kBlocks * 160;

const std::vector<std::uint32_t>& BlockSizes() {
    static const std::vector<std::uint32_t> sizes = [] {
        std::mt19937 random(3);
        std::vector<std::uint32_t> v(kBlocks);
        for (auto& s : v) s = 8 + random() % 129;
        return v;
    }();
    return sizes;
}

void BM_RegionAllocator(benchmark::State& state) {
    std::vector<std::byte> region(kRegionBytes);
    const SAllocTag tag{12393, 0, nullptr};
    for (auto _ : state) {
        quon::CLinearRegionAllocator allocator(region.data(), static_cast<std::uint32_t>(region.size()));
        for (std::uint32_t size : BlockSizes()) benchmark::DoNotOptimize(allocator.Allocate(size, tag));
    }
}
BENCHMARK(BM_RegionAllocator);

void BM_PmrMonotonic(benchmark::State& state) {
    std::vector<std::byte> region(kRegionBytes);
    for (auto _ : state) {
        std::pmr::monotonic_buffer_resource resource(region.data(), region.size(), std::pmr::null_memory_resource());
        for (std::uint32_t size : BlockSizes()) benchmark::DoNotOptimize(resource.allocate(size, 16));
    }
}
BENCHMARK(BM_PmrMonotonic);

} // namespace model_resource_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_AssimpPlyLoad", "BM_G1MLoad", "G1M load speed / Assimp PLY load speed");
    reporter.PrintRatio("BM_ImathHalf", "BM_HalfToFloat", "f16 decode speed / Imath::half speed");
    reporter.PrintRatio("BM_PmrMonotonic", "BM_RegionAllocator", "region allocator speed / pmr monotonic speed");
    return 0;
}
