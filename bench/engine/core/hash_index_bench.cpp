// Lookup speed of the hash index against two peers over the same keys on the same machine:
// std::unordered_map<uint32_t, uint32_t> (hash table) and std::lower_bound over the sorted
// keys (binary search). Key counts: 256 (two tree levels), 2048 (the type registry's size)
// and 16384 (a large resource table).
//
// Method: each iteration looks up 4096 present keys in a fixed random order and sums the
// answers, so every lookup's result is used. The program ends with, per key count, the
// ratios peer time / hash index time (above 1: the hash index is faster).

#include "engine/core/object/hash_index.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t kProbes = 4096;

struct KeySet {
    std::vector<std::uint32_t> keys;    // insertion order
    std::vector<std::uint32_t> sorted;  // ascending
    std::vector<std::uint32_t> probes;  // present keys in random order
};

const KeySet& Keys(std::uint32_t count) {
    static std::map<std::uint32_t, KeySet> sets;
    KeySet& set = sets[count];
    if (set.keys.empty()) {
        std::mt19937 random(count);
        std::set<std::uint32_t> unique;
        while (unique.size() < count) {
            const std::uint32_t key = random();
            if (key != quon::kHashIndexAbsent) unique.insert(key);
        }
        set.sorted.assign(unique.begin(), unique.end());
        set.keys = set.sorted;
        std::shuffle(set.keys.begin(), set.keys.end(), random);
        for (std::size_t i = 0; i < kProbes; ++i) set.probes.push_back(set.keys[random() % count]);
    }
    return set;
}

void BM_HashIndexFind(benchmark::State& state) {
    const KeySet& set = Keys(static_cast<std::uint32_t>(state.range(0)));
    quon::CHashIndex index;
    quon::HashIndexSetup(index, 64, 8);
    const std::uint64_t bytes = quon::HashIndexSizeFor(index, static_cast<std::uint32_t>(set.keys.size()));
    void* memory = std::aligned_alloc(64, (bytes + 63) / 64 * 64);
    quon::HashIndexInit(index, static_cast<std::uint32_t>(set.keys.size()), memory, bytes);
    for (std::uint32_t key : set.keys) quon::HashIndexAppend(index, key);
    quon::HashIndexBuild(index);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t key : set.probes) sum += quon::HashIndexFind(index, key);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kProbes));
    std::free(memory);
}

void BM_UnorderedMapFind(benchmark::State& state) {
    const KeySet& set = Keys(static_cast<std::uint32_t>(state.range(0)));
    std::unordered_map<std::uint32_t, std::uint32_t> map;
    for (std::uint32_t i = 0; i < set.sorted.size(); ++i) map.emplace(set.sorted[i], i);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t key : set.probes) sum += map.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kProbes));
}

void BM_BinarySearch(benchmark::State& state) {
    const KeySet& set = Keys(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t key : set.probes) {
            sum += static_cast<std::uint64_t>(std::lower_bound(set.sorted.begin(), set.sorted.end(), key) -
                                              set.sorted.begin());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kProbes));
}

BENCHMARK(BM_HashIndexFind)->Arg(256)->Arg(2048)->Arg(16384);
BENCHMARK(BM_UnorderedMapFind)->Arg(256)->Arg(2048)->Arg(16384);
BENCHMARK(BM_BinarySearch)->Arg(256)->Arg(2048)->Arg(16384);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    for (const std::string count : {"256", "2048", "16384"}) {
        const std::string index = "BM_HashIndexFind/" + count;
        reporter.PrintRatio("BM_UnorderedMapFind/" + count, index, count + " keys: unordered_map / hash index time ratio");
        reporter.PrintRatio("BM_BinarySearch/" + count, index, count + " keys: binary search / hash index time ratio");
    }
    return 0;
}
