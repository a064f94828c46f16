// The resource tables and images against their standard peers on the same data:
//   - texture bind table lookups (FindIntByHash) against std::lower_bound over the same
//     sorted keys and std::unordered_map::find, 4, 64 and 4096 keys, half hits;
//   - sorted hash index builds (BuildSortedHashIndex: key, then value) against
//     std::stable_sort of the same pairs by key and value, 10000 pairs;
//   - TGA decodes (LoadTgaImage) against stb_image on the same 512 x 512 files, plain
//     24-bit and run-length coded 32-bit.
// Read the ratios printed at the end (peer time / ours: above 1 means ours is faster).

#include "bench/support/bench_support.h"
#include "engine/core/services/core_services.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/bind_table/bind_tables.h"
#include "engine/scene/bind_table/texture_bind_table.h"
#include "engine/scene/image/tga_file.h"
#include "tools/scene/tga_writer.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

namespace resource_tables_bench {

constexpr std::size_t kProbes = 4096;

/// Core services (the engine heap), made once.
struct World {
    World() : block(std::size_t{64} << 20) {
        jxgl::SFileSystemSettings settings;
        settings.flags = 0;
        services = jxgl::CCoreServices::CreateInBlock(block.data(), block.size(), &settings);
    }
    jxgl::IMemoryAllocator* Allocator() const { return services->GetAllocator(); }
    std::vector<std::byte> block;
    jxgl::CCoreServices* services = nullptr;
};

World& TheWorld() {
    static World world;
    return world;
}

/// A texture bind table of `count` odd keys (in the engine's block form) and the probes.
struct STable {
    std::vector<std::uint32_t> keys, values, probes;
    std::vector<std::uint8_t> file;
    std::unordered_map<std::uint32_t, std::uint32_t> map;
    quon::STextureBindTable* table = nullptr;
};

const STable& Table(std::uint32_t count) {
    static std::map<std::uint32_t, STable> tables;
    STable& t = tables[count];
    if (t.table == nullptr) {
        std::mt19937 random(count);
        std::set<std::uint32_t> unique;
        while (unique.size() < count) unique.insert(static_cast<std::uint32_t>(random()) | 1u);
        t.keys.assign(unique.begin(), unique.end());
        for (std::uint32_t i = 0; i < count; ++i) {
            t.values.push_back(i + 1);
            t.map[t.keys[i]] = i + 1;
            const std::uint32_t record[2] = {t.keys[i], i + 1};
            t.file.insert(t.file.end(), reinterpret_cast<const std::uint8_t*>(record),
                          reinterpret_cast<const std::uint8_t*>(record) + 8);
        }
        for (std::size_t i = 0; i < kProbes; ++i) {
            const std::uint32_t key = t.keys[random() % count];
            t.probes.push_back(i % 2 == 0 ? key : key + 1);  // even keys are never present
        }
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, t.file.data(), 0, t.file.size());
        t.table = quon::LoadTextureBindTableBinary(stream, TheWorld().Allocator());
    }
    return t;
}

void BM_FindIntByHash(benchmark::State& state) {
    const STable& t = Table(static_cast<std::uint32_t>(state.range(0)));
    if (t.table == nullptr) {
        state.SkipWithError("the table did not load");
        return;
    }
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t key : t.probes) sum += quon::FindIntByHash(t.table, key);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kProbes));
}

void BM_StdLowerBound(benchmark::State& state) {
    const STable& t = Table(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t key : t.probes) {
            const auto it = std::lower_bound(t.keys.begin(), t.keys.end(), key);
            if (it != t.keys.end() && *it == key) sum += t.values[static_cast<std::size_t>(it - t.keys.begin())];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kProbes));
}

void BM_StdUnorderedMap(benchmark::State& state) {
    const STable& t = Table(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t key : t.probes) {
            const auto it = t.map.find(key);
            if (it != t.map.end()) sum += it->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kProbes));
}

/// Pairs with many equal keys, so the value order matters.
void Pairs(std::uint32_t count, std::vector<std::uint32_t>* keys, std::vector<std::uint32_t>* values) {
    std::mt19937 random(count);
    keys->resize(count);
    values->resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        (*keys)[i] = static_cast<std::uint32_t>(random()) % (count / 4 + 1);
        (*values)[i] = static_cast<std::uint32_t>(random());
    }
}

void BM_BuildSortedHashIndex(benchmark::State& state) {
    std::vector<std::uint32_t> keys, values;
    Pairs(static_cast<std::uint32_t>(state.range(0)), &keys, &values);
    std::vector<std::uint32_t> outKeys(keys.size()), outValues(keys.size());
    for (auto _ : state) {
        if (!quon::BuildSortedHashIndex(keys.data(), values.data(), static_cast<std::uint32_t>(keys.size()), outKeys.data(),
                                        outValues.data(), TheWorld().Allocator())) {
            state.SkipWithError("no work space");
            return;
        }
        benchmark::DoNotOptimize(outKeys.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}

void BM_StdStableSortIndex(benchmark::State& state) {
    std::vector<std::uint32_t> keys, values;
    Pairs(static_cast<std::uint32_t>(state.range(0)), &keys, &values);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> input(keys.size()), work;
    for (std::size_t i = 0; i < keys.size(); ++i) input[i] = {keys[i], values[i]};
    for (auto _ : state) {
        work = input;
        std::stable_sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}

/// A 512 x 512 image of smooth bands (so run-length coding has runs to find).
const std::vector<std::uint8_t>& TgaFile(bool rle) {
    static std::map<bool, std::vector<std::uint8_t>> files;
    std::vector<std::uint8_t>& file = files[rle];
    if (file.empty()) {
        tools::TgaSpec spec;
        spec.width = 512;
        spec.height = 512;
        spec.imageType = rle ? 10 : 2;
        spec.bitsPerPixel = rle ? 32 : 24;
        spec.descriptor = rle ? 0x28 : 0x20;
        spec.bgra.resize(std::size_t{512} * 512 * 4);
        for (std::size_t i = 0; i < spec.bgra.size() / 4; ++i) {
            const auto band = static_cast<std::uint8_t>((i % 512) / 16 + (i / 512) / 8);
            spec.bgra[4 * i + 0] = band;
            spec.bgra[4 * i + 1] = static_cast<std::uint8_t>(band * 3);
            spec.bgra[4 * i + 2] = static_cast<std::uint8_t>(255 - band);
            spec.bgra[4 * i + 3] = 255;
        }
        file = tools::WriteTga(spec);
    }
    return file;
}

void BM_TgaDecode(benchmark::State& state) {
    const std::vector<std::uint8_t>& file = TgaFile(state.range(0) != 0);
    jxgl::IMemoryAllocator* allocator = TheWorld().Allocator();
    for (auto _ : state) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
        quon::STgaImage* image = quon::LoadTgaImage(stream, allocator);
        if (image == nullptr) {
            state.SkipWithError("the image did not decode");
            return;
        }
        benchmark::DoNotOptimize(image->pixels);
        quon::ReleaseTgaImage(image, allocator);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 512 * 512 * 4));
}

void BM_StbImageTga(benchmark::State& state) {
    const std::vector<std::uint8_t>& file = TgaFile(state.range(0) != 0);
    for (auto _ : state) {
        int w = 0, h = 0, n = 0;
        stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 4);
        if (pixels == nullptr) {
            state.SkipWithError("stb_image did not decode");
            return;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 512 * 512 * 4));
}

BENCHMARK(BM_FindIntByHash)->Arg(4)->Arg(64)->Arg(4096);
BENCHMARK(BM_StdLowerBound)->Arg(4)->Arg(64)->Arg(4096);
BENCHMARK(BM_StdUnorderedMap)->Arg(4)->Arg(64)->Arg(4096);
BENCHMARK(BM_BuildSortedHashIndex)->Arg(10000);
BENCHMARK(BM_StdStableSortIndex)->Arg(10000);
BENCHMARK(BM_TgaDecode)->Arg(0)->Arg(1);
BENCHMARK(BM_StbImageTga)->Arg(0)->Arg(1);

} // namespace resource_tables_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    for (const char* n : {"4", "64", "4096"}) {
        reporter.PrintRatio(std::string("BM_StdLowerBound/") + n, std::string("BM_FindIntByHash/") + n,
                            std::string("texture bind lookup, ") + n + " keys: std::lower_bound time / ours");
        reporter.PrintRatio(std::string("BM_StdUnorderedMap/") + n, std::string("BM_FindIntByHash/") + n,
                            std::string("texture bind lookup, ") + n + " keys: std::unordered_map time / ours");
    }
    reporter.PrintRatio("BM_StdStableSortIndex/10000", "BM_BuildSortedHashIndex/10000",
                        "sorted hash index, 10000 pairs: std::stable_sort time / ours");
    reporter.PrintRatio("BM_StbImageTga/0", "BM_TgaDecode/0", "TGA 512 x 512, 24-bit plain: stb_image time / ours");
    reporter.PrintRatio("BM_StbImageTga/1", "BM_TgaDecode/1", "TGA 512 x 512, 32-bit RLE: stb_image time / ours");
    return reporter.AnyFailed() ? 1 : 0;
}
