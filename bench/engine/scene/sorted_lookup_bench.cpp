// The sorted-index lookup and the key radix sorts against their standard peers on the same
// data: FindByHashSorted against std::lower_bound over the same sorted keys (hits and
// misses), RadixSortPairsByKey and RadixSortTriplesByKey against std::stable_sort by key.
// Read the ratios printed at the end (peer time / ours: above 1 means ours is faster).

#include "bench/support/bench_support.h"
#include "engine/scene/setting/sorted_lookup.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace sorted_lookup_bench {

constexpr std::size_t kProbes = 4096;

struct SIndex {
    std::vector<std::uint32_t> keys, values, probes;
};

const SIndex& Index(std::uint32_t count) {
    static std::map<std::uint32_t, SIndex> indices;
    SIndex& index = indices[count];
    if (index.keys.empty()) {
        std::mt19937 random(count);
        std::set<std::uint32_t> unique;
        while (unique.size() < count) unique.insert(static_cast<std::uint32_t>(random()) | 1u);
        index.keys.assign(unique.begin(), unique.end());
        for (std::uint32_t i = 0; i < count; ++i) index.values.push_back(i);
        // Half hits, half misses (even keys are never present).
        for (std::size_t i = 0; i < kProbes; ++i) {
            const std::uint32_t key = index.keys[random() % count];
            index.probes.push_back(i % 2 == 0 ? key : key + 1);
        }
    }
    return index;
}

void BM_FindByHashSorted(benchmark::State& state) {
    const SIndex& data = Index(static_cast<std::uint32_t>(state.range(0)));
    const quon::SSortedIndex index{data.values.data(), data.keys.data(), static_cast<std::uint32_t>(data.keys.size())};
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t key : data.probes) {
            const std::uint32_t* value = quon::FindByHashSorted(&index, key);
            sum += value != nullptr ? *value : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kProbes));
}

void BM_StdLowerBound(benchmark::State& state) {
    const SIndex& data = Index(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t key : data.probes) {
            const auto it = std::lower_bound(data.keys.begin(), data.keys.end(), key);
            if (it != data.keys.end() && *it == key) sum += data.values[static_cast<std::size_t>(it - data.keys.begin())];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kProbes));
}

template <typename Record>
std::vector<Record> Records(std::uint32_t count) {
    std::mt19937 random(count);
    std::vector<Record> records(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        records[i].first = i;
        records[i].key = static_cast<std::uint32_t>(random());
    }
    return records;
}

template <typename Record, bool (*Sort)(Record*, Record*, std::uint32_t)>
void BM_RadixSort(benchmark::State& state) {
    const std::vector<Record> input = Records<Record>(static_cast<std::uint32_t>(state.range(0)));
    std::vector<Record> work(input.size()), scratch(input.size());
    for (auto _ : state) {
        work = input;
        Sort(work.data(), scratch.data(), static_cast<std::uint32_t>(work.size()));
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

template <typename Record>
void BM_StdStableSort(benchmark::State& state) {
    const std::vector<Record> input = Records<Record>(static_cast<std::uint32_t>(state.range(0)));
    std::vector<Record> work(input.size());
    for (auto _ : state) {
        work = input;
        std::stable_sort(work.begin(), work.end(), [](const Record& a, const Record& b) { return a.key < b.key; });
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

BENCHMARK(BM_FindByHashSorted)->Arg(4)->Arg(64)->Arg(4096);
BENCHMARK(BM_StdLowerBound)->Arg(4)->Arg(64)->Arg(4096);
BENCHMARK(BM_RadixSort<quon::SKeyPair, &quon::RadixSortPairsByKey>)->Name("BM_RadixSortPairs")->Arg(10000);
BENCHMARK(BM_StdStableSort<quon::SKeyPair>)->Name("BM_StdStableSortPairs")->Arg(10000);
BENCHMARK(BM_RadixSort<quon::SKeyTriple, &quon::RadixSortTriplesByKey>)->Name("BM_RadixSortTriples")->Arg(10000);
BENCHMARK(BM_StdStableSort<quon::SKeyTriple>)->Name("BM_StdStableSortTriples")->Arg(10000);

} // namespace sorted_lookup_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    for (const char* n : {"4", "64", "4096"}) {
        reporter.PrintRatio(std::string("BM_StdLowerBound/") + n, std::string("BM_FindByHashSorted/") + n,
                            std::string("lookup, ") + n + " keys: std::lower_bound time / ours");
    }
    reporter.PrintRatio("BM_StdStableSortPairs/10000", "BM_RadixSortPairs/10000",
                        "8-byte records: std::stable_sort time / ours");
    reporter.PrintRatio("BM_StdStableSortTriples/10000", "BM_RadixSortTriples/10000",
                        "12-byte records: std::stable_sort time / ours");
    return reporter.AnyFailed() ? 1 : 0;
}
