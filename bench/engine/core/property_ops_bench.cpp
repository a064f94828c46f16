// Lookup speed of FindSortedHashEntry (halving steps down to five keys, then a scan) against
// std::lower_bound over the same sorted keys on the same machine. Key counts: 8 (a small
// property index), 64 (a large one) and 2048.
//
// Method: each iteration looks up 4096 present keys in a fixed random order and sums the
// positions found, so every lookup's result is used. The program ends with, per key count,
// the ratio lower_bound time / FindSortedHashEntry time (above 1: ours is faster).

#include "engine/core/object_ops/property_ops.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kProbes = 4096;

struct SortedKeys {
    std::vector<std::uint32_t> sorted;
    std::vector<std::uint32_t> entries;  // the entry of key i is i
    std::vector<std::uint32_t> probes;
};

const SortedKeys& Keys(std::uint32_t count) {
    static std::map<std::uint32_t, SortedKeys> sets;
    SortedKeys& set = sets[count];
    if (set.sorted.empty()) {
        std::mt19937 random(count);
        std::set<std::uint32_t> unique;
        while (unique.size() < count) unique.insert(random());
        set.sorted.assign(unique.begin(), unique.end());
        for (std::uint32_t i = 0; i < count; ++i) set.entries.push_back(i);
        for (std::size_t i = 0; i < kProbes; ++i) set.probes.push_back(set.sorted[random() % count]);
    }
    return set;
}

void BM_FindSortedHashEntry(benchmark::State& state) {
    const SortedKeys& set = Keys(static_cast<std::uint32_t>(state.range(0)));
    const auto count = static_cast<std::uint32_t>(set.sorted.size());
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t key : set.probes) {
            sum += *quon::FindSortedHashEntry(set.entries.data(), set.sorted.data(), count, key);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kProbes));
}

void BM_LowerBound(benchmark::State& state) {
    const SortedKeys& set = Keys(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t key : set.probes) {
            const auto at = std::lower_bound(set.sorted.begin(), set.sorted.end(), key);
            sum += set.entries[static_cast<std::size_t>(at - set.sorted.begin())];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kProbes));
}

BENCHMARK(BM_FindSortedHashEntry)->Arg(8)->Arg(64)->Arg(2048);
BENCHMARK(BM_LowerBound)->Arg(8)->Arg(64)->Arg(2048);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    for (const std::string count : {"8", "64", "2048"}) {
        reporter.PrintRatio("BM_LowerBound/" + count, "BM_FindSortedHashEntry/" + count,
                            count + " keys: lower_bound / FindSortedHashEntry time ratio");
    }
    return 0;
}
