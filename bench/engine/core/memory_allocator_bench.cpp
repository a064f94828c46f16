// Engine heap throughput against the C library's malloc/free.
//
// Method: both benchmarks run the same loop over the same precomputed sequence. A working
// set of kSlots live blocks is filled first; each step then frees the block in one slot
// and allocates a new one of the next size (16..4096 bytes, uniform) into it, touching
// its first byte. The "pairs" counter is free+allocate pairs per second; read the result
// as EngineHeap pairs / Malloc pairs (above 1: the engine heap is faster).
//
// The engine heap is laid as the application heaps are: 16-byte granules, class shift 4,
// 16 size classes, over a block large enough that the working set never exhausts it.

#include "engine/core/memory_allocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr size_t kSlots = 1024;
constexpr size_t kSequence = 1 << 16;
constexpr uint64_t kHeapBytes = 64ull << 20;

struct Sequence {
    Sequence() {
        std::mt19937 random(42);
        std::uniform_int_distribution<uint32_t> size(16, 4096);
        std::uniform_int_distribution<uint32_t> slot(0, kSlots - 1);
        for (size_t i = 0; i < kSequence; ++i) {
            sizes.push_back(size(random));
            slots.push_back(slot(random));
        }
    }
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> slots;
};

const Sequence& TheSequence() {
    static const Sequence sequence;
    return sequence;
}

// Runs the shared loop; `allocate` and `release` are the only difference between the two.
template <class Allocate, class Release>
void RunChurn(benchmark::State& state, Allocate allocate, Release release) {
    const Sequence& sequence = TheSequence();
    std::vector<void*> live(kSlots, nullptr);
    for (size_t i = 0; i < kSlots; ++i) live[i] = allocate(sequence.sizes[i]);
    size_t step = 0;
    for (auto _ : state) {
        const size_t at = step & (kSequence - 1);
        void*& slot = live[sequence.slots[at]];
        release(slot);
        slot = allocate(sequence.sizes[at]);
        if (slot == nullptr) {
            state.SkipWithError("allocation failed");
            break;
        }
        *static_cast<volatile char*>(slot) = 1;
        ++step;
    }
    for (void* p : live) release(p);
    state.counters["pairs"] = benchmark::Counter(static_cast<double>(step), benchmark::Counter::kIsRate);
}

void EngineHeap(benchmark::State& state) {
    std::unique_ptr<char[]> memory(new char[kHeapBytes]);
    jxgl::CMemoryAllocator heap;
    if (!heap.Initialize(memory.get(), kHeapBytes, 4, 4, 16)) {
        state.SkipWithError("heap refused its block");
        return;
    }
    const SAllocTag tag{48, 0, nullptr};
    RunChurn(
        state, [&](uint32_t size) { return heap.Allocate(size, tag); },
        [&](void* p) { heap.Free(p); });
}

void Malloc(benchmark::State& state) {
    RunChurn(
        state, [](uint32_t size) { return std::malloc(size); }, [](void* p) { std::free(p); });
}

BENCHMARK(EngineHeap);
BENCHMARK(Malloc);

} // namespace
