// The library heap against jemalloc on the same allocation mix.
//
// Method: both sides run the same precomputed sequence over a working set of 512 live blocks:
// each step frees the block in one slot and allocates a new one of the next size (16..2048
// bytes) into it, half of the requests from the low end (the placement flag) and half from the
// high end, touching the first byte. The "pairs" counter is free+allocate pairs per second;
// read LibraryHeap / Jemalloc (above 1: the library heap is faster); the program prints it.
#include "engine/sound/core/library_heap.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#if IRONVALE_BENCH_HAVE_JEMALLOC
#include <jemalloc/jemalloc.h>
#endif

namespace {

constexpr std::size_t kSlots = 512;
constexpr std::size_t kSteps = 1 << 16;

struct SSequence {
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint32_t> slots;
};

const SSequence& TheSequence() {
    static const SSequence sequence = [] {
        SSequence made;
        std::mt19937 random(7);
        std::uniform_int_distribution<std::uint32_t> size(16, 2048);
        std::uniform_int_distribution<std::uint32_t> slot(0, kSlots - 1);
        for (std::size_t i = 0; i < kSteps; ++i) {
            made.sizes.push_back(size(random));
            made.slots.push_back(slot(random));
        }
        return made;
    }();
    return sequence;
}

template <typename Alloc, typename Free>
void Churn(benchmark::State& state, Alloc alloc, Free release) {
    const SSequence& s = TheSequence();
    std::vector<void*> live(kSlots, nullptr);
    std::size_t step = 0;
    for (auto _ : state) {
        const std::size_t i = step++ % kSteps;
        void*& slot = live[s.slots[i]];
        if (slot != nullptr) release(slot);
        slot = alloc(s.sizes[i], (i & 1) != 0);
        if (slot != nullptr) static_cast<char*>(slot)[0] = 1;
        benchmark::DoNotOptimize(slot);
    }
    for (void* p : live) {
        if (p != nullptr) release(p);
    }
    state.counters["pairs"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void LibraryHeap(benchmark::State& state) {
    constexpr std::uint32_t kBytes = 16u << 20;
    std::unique_ptr<std::byte[]> region(new std::byte[kBytes]);
    quon::Jxsl2Heap* heap = quon::Jxsl2Heap::Construct(region.get(), kBytes);
    Churn(
        state, [heap](std::uint32_t size, bool low) { return heap->Alloc(size, 16, low, nullptr); },
        [heap](void* p) { heap->Free(p); });
    heap->~Jxsl2Heap();
}
BENCHMARK(LibraryHeap);

#if IRONVALE_BENCH_HAVE_JEMALLOC
void Jemalloc(benchmark::State& state) {
    Churn(
        state, [](std::uint32_t size, bool) { return mallocx(size, MALLOCX_ALIGN(16)); },
        [](void* p) { dallocx(p, 0); });
}
BENCHMARK(Jemalloc);
#endif

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
#if IRONVALE_BENCH_HAVE_JEMALLOC
    reporter.PrintRatio("Jemalloc", "LibraryHeap", "library heap / jemalloc throughput ratio");
#endif
    return 0;
}
