// The view's radix sort of display-list entry pointers by their 64-bit key, against
// std::stable_sort and Boost's spreadsort integer_sort on the same pointers (64 to 1M
// entries). Each iteration restores the unsorted input first, for all three alike.

#include "engine/render/view/display_list.h"
#include "engine/render/view/radix_sort.h"
#include "bench/support/bench_support.h"

#include <boost/sort/spreadsort/integer_sort.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Input {
    std::vector<quon::DisplayListEntry> entries;
    std::vector<void*> unsorted;
    std::vector<void*> work;
    std::vector<void*> scratch;

    explicit Input(std::size_t n) : entries(n), work(n), scratch(n) {
        std::uint64_t seed = 0x9E3779B97F4A7C15ull;
        for (auto& e : entries) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            e = {nullptr, seed};
        }
        for (auto& e : entries) unsorted.push_back(&e);
    }
    void Restore() { std::memcpy(work.data(), unsorted.data(), work.size() * sizeof(void*)); }
};

std::uint64_t KeyOf(const void* p) { return static_cast<const quon::DisplayListEntry*>(p)->key; }

void BM_ViewRadixSort(benchmark::State& state) {
    Input in(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        in.Restore();
        quon::RadixSortPointers<8, 1>(in.work.data(), in.scratch.data(), in.work.size());
        benchmark::DoNotOptimize(in.work.data());
    }
    if (!std::is_sorted(in.work.begin(), in.work.end(), [](void* a, void* b) { return KeyOf(a) < KeyOf(b); })) {
        state.SkipWithError("not sorted");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdStableSort(benchmark::State& state) {
    Input in(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        in.Restore();
        std::stable_sort(in.work.begin(), in.work.end(), [](void* a, void* b) { return KeyOf(a) < KeyOf(b); });
        benchmark::DoNotOptimize(in.work.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BoostIntegerSort(benchmark::State& state) {
    Input in(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        in.Restore();
        boost::sort::spreadsort::integer_sort(
            in.work.begin(), in.work.end(), [](void* p, unsigned offset) { return KeyOf(p) >> offset; },
            [](void* a, void* b) { return KeyOf(a) < KeyOf(b); });
        benchmark::DoNotOptimize(in.work.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ViewRadixSort)->RangeMultiplier(16)->Range(64, 1 << 20);
BENCHMARK(BM_StdStableSort)->RangeMultiplier(16)->Range(64, 1 << 20);
BENCHMARK(BM_BoostIntegerSort)->RangeMultiplier(16)->Range(64, 1 << 20);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    for (const char* n : {"64", "256", "4096", "65536", "1048576"}) {
        const std::string size = n;
        reporter.PrintRatio("BM_StdStableSort/" + size, "BM_ViewRadixSort/" + size,
                            "radix sort speed / std::stable_sort, " + size + " entries");
        reporter.PrintRatio("BM_BoostIntegerSort/" + size, "BM_ViewRadixSort/" + size,
                            "radix sort speed / boost integer_sort, " + size + " entries");
    }
    return 0;
}
