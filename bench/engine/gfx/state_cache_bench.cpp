// Looking up cached state objects by their packed keys in a context's state-object cache,
// against std::map and a B-tree map (Abseil) holding the same keys and objects.

#include "bench/support/bench_support.h"
#include "engine/gfx/device/context/state_keys.h"
#include "platform/gpu/null_gpu_device.h"

#include <map>
#include <random>
#include <vector>

#if IRONVALE_BENCH_HAVE_ABSL
#include <absl/container/btree_map.h>
#endif

namespace state_cache_bench {

constexpr uint32_t kKeys = 100;  // a context's default cache capacity

struct Fixture {
    Fixture() {
        device = platform::gpu::NullGpuDevice::Create();
        device->SetCallLogEnabled(false);
        std::mt19937_64 random(7);
        for (uint32_t i = 0; i < kKeys; ++i) keys.push_back(random() & 0x0000FFFF00FFFFFFull);
        for (uint32_t i = 0; i < 4096; ++i) lookups.push_back(keys[random() % kKeys]);
        for (uint64_t key : keys) {
            platform::gpu::GpuStateObject* object = nullptr;
            device->CreateSamplerState(platform::gpu::SamplerDesc{}, &object);
            objects.push_back(object);
            (void)key;
        }
    }
    ~Fixture() {
        for (platform::gpu::GpuStateObject* o : objects) o->Release();
        device->Release();
    }
    platform::gpu::NullGpuDevice* device = nullptr;
    std::vector<uint64_t> keys;
    std::vector<uint64_t> lookups;
    std::vector<platform::gpu::GpuStateObject*> objects;
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_StateObjectCache(benchmark::State& state) {
    Fixture& f = TheFixture();
    jxgl::StateObjectCache cache;
    cache.Init(kKeys, false);
    for (uint32_t i = 0; i < kKeys; ++i) {
        cache.Find(f.keys[i], nullptr, [&](uint64_t, const uint32_t*) {
            f.objects[i]->AddRef();
            return f.objects[i];
        });
    }
    const jxgl::StateObjectCache::Creator none = [](uint64_t, const uint32_t*) -> platform::gpu::GpuStateObject* {
        return nullptr;
    };
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.Find(f.lookups[i++ & 4095], nullptr, none));
    }
}
BENCHMARK(BM_StateObjectCache);

template <class Map>
void RunMap(benchmark::State& state) {
    Fixture& f = TheFixture();
    Map map;
    for (uint32_t i = 0; i < kKeys; ++i) map.emplace(f.keys[i], f.objects[i]);
    size_t i = 0;
    for (auto _ : state) {
        auto it = map.find(f.lookups[i++ & 4095]);
        benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
    }
}

void BM_StdMap(benchmark::State& state) { RunMap<std::map<uint64_t, platform::gpu::GpuStateObject*>>(state); }
BENCHMARK(BM_StdMap);

#if IRONVALE_BENCH_HAVE_ABSL
void BM_AbslBtreeMap(benchmark::State& state) {
    RunMap<absl::btree_map<uint64_t, platform::gpu::GpuStateObject*>>(state);
}
BENCHMARK(BM_AbslBtreeMap);
#endif

} // namespace state_cache_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_StateObjectCache", "BM_StdMap", "cache lookup time / std::map time");
    reporter.PrintRatio("BM_StateObjectCache", "BM_AbslBtreeMap", "cache lookup time / absl::btree_map time");
    return 0;
}
