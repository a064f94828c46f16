// Engine heap throughput against the C library's malloc/free.
//
// Method: both benchmarks run the same loop over the same precomputed sequence. A working
// set of 1024 live blocks is filled first; each step then frees the block in one slot
// and allocates a new one of the next size (16..4096 bytes, uniform) into it, touching
// its first byte. The "pairs" counter is free+allocate pairs per second; read the result
// as EngineHeap pairs / Malloc pairs (above 1: the engine heap is faster); the program prints
// that ratio at the end.
//
// The engine heap is laid as the application heaps are: 16-byte granules, class shift 4,
// 16 size classes, over a block large enough that the working set never exhausts it.

#include "engine/core/memory/memory_allocator.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr uint64_t kHeapBytes = 64ull << 20;

const bench::ChurnSequence& TheSequence() {
    static const bench::ChurnSequence sequence = [] {
        bench::ChurnSequence made;
        std::mt19937 random(42);
        std::uniform_int_distribution<uint32_t> size(16, 4096);
        std::uniform_int_distribution<uint32_t> slot(0, bench::kChurnSlots - 1);
        for (size_t i = 0; i < bench::kChurnSteps; ++i) {
            made.sizes.push_back(size(random));
            made.slots.push_back(slot(random));
        }
        return made;
    }();
    return sequence;
}

void EngineHeap(benchmark::State& state) {
    std::unique_ptr<char[]> memory(new char[kHeapBytes]);
    jxgl::CMemoryAllocator heap;
    if (!heap.Initialize(memory.get(), kHeapBytes, 4, 4, 16)) {
        state.SkipWithError("heap refused its block");
        return;
    }
    const SAllocTag tag{48, 0, nullptr};
    bench::RunChurn(
        state, TheSequence(), [&](uint32_t size) { return heap.Allocate(size, tag); },
        [&](void* p) { heap.Free(p); });
}

void Malloc(benchmark::State& state) {
    bench::RunChurn(
        state, TheSequence(), [](uint32_t size) { return std::malloc(size); }, [](void* p) { std::free(p); });
}

BENCHMARK(EngineHeap);
BENCHMARK(Malloc);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("Malloc", "EngineHeap", "engine heap / malloc throughput ratio");
    return 0;
}
