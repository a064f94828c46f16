// The shared allocator against the C library's malloc/free, on one thread and on four.
//
// Method: every benchmark runs the same loop over the same precomputed sequence. Each
// thread keeps a working set of 1024 live blocks; each step frees the block in one slot
// and allocates one of the next size into it, touching its first byte. The size mix is the
// object system's: seven requests in eight are small (1..128 bytes, served by the
// small-block region), one in eight is 129..2048 bytes (served by the backing heap). A
// second mix of small requests only (argument 1) measures the
// small-block region alone. The "pairs" counter is free+allocate pairs per second summed
// over the threads (wall time); read the results as ratios on the same machine:
//   SharedAllocator/threads:1 pairs / Malloc/threads:1 pairs   (above 1: the shared
//   allocator is faster on one thread)
//   SharedAllocator/threads:4 pairs / Malloc/threads:4 pairs   (the same under contention)
// for each mix argument (0: the object system's mix, 1: small requests only).
// The shared allocator is the large variant (32 MiB region), one instance for all threads,
// as the object system uses it. Its backing heap hands requests to malloc itself, so the
// backing side scales as the peer does and the ratio measures the shared allocator alone (a
// lock-guarded heap there would serialise the large eighth of the mix on every thread).
// Printed at the end: "<mix>, <n> thread(s): shared / malloc" throughput ratios.

#include "engine/core/memory/shared_memory_allocator.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Seven requests in eight small (1..128 bytes), one in eight 129..2048 bytes; or, with
// `smallOnly`, small requests alone.
bench::ChurnSequence MakeSequence(bool smallOnly) {
    bench::ChurnSequence made;
    std::mt19937 random(42);
    std::uniform_int_distribution<uint32_t> small(1, 128);
    std::uniform_int_distribution<uint32_t> large(129, 2048);
    std::uniform_int_distribution<uint32_t> slot(0, bench::kChurnSlots - 1);
    for (size_t i = 0; i < bench::kChurnSteps; ++i) {
        const bool isLarge = random() % 8 == 0 && !smallOnly;
        made.sizes.push_back(isLarge ? large(random) : small(random));
        made.slots.push_back(slot(random));
    }
    return made;
}

const bench::ChurnSequence& TheSequence(int64_t mix) {
    static const bench::ChurnSequence objectMix = MakeSequence(false);
    static const bench::ChurnSequence smallOnly = MakeSequence(true);
    return mix == 0 ? objectMix : smallOnly;
}

// A backing heap over malloc: thread-safe without a lock of its own. It is the only backing
// heap of the measured allocator, so it claims every address it is asked about.
class MallocHeap final : public jxgl::IMemoryAllocator {
public:
    std::uint64_t GetLargestFreeSize() override { return 0; }
    std::uint64_t GetUsedSizeByTag(std::uint16_t) override { return 0; }
    std::uint64_t GetUsedSize() override { return 0; }
    std::uint64_t GetHeapSize() override { return 0; }
    void* Allocate(std::uint64_t size, const SAllocTag&) override { return std::malloc(size); }
    void* AllocateAligned(std::uint64_t size, std::uint64_t alignment, const SAllocTag&) override {
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void* Reallocate(void* p, std::uint64_t size, const SAllocTag&) override { return std::realloc(p, size); }
    void* ReallocateAligned(void* p, std::uint64_t size, std::uint64_t, const SAllocTag&) override {
        return std::realloc(p, size);
    }
    void Free(void* p) override { std::free(p); }
    std::uint32_t GetUsedBlockCount() override { return 0; }
    std::uint64_t GetPeakUsedSize() override { return 0; }
    std::uint64_t ResetPeakUsedSize() override { return 0; }
    std::uint64_t GetBlockSize(const void*) override { return 0; }
    bool IsThreadSafe() override { return true; }
    SAllocTag* GetBlockTag(const void*) override { return nullptr; }
    bool Contains(const void* p) override { return p != nullptr; }
};

// The shared allocator over the malloc heap at backing index 15; made once and kept for the
// whole run, so threads of a benchmark share it.
struct SharedSetup {
    SharedSetup() {
        jxgl::IMemoryAllocator* heaps[16] = {};
        heaps[15] = &backing;
        shared = std::make_unique<quon::CSharedMemoryAllocatorLarge>(heaps);
        ok = shared->GetSentinelBlock() != nullptr;
    }
    MallocHeap backing;
    std::unique_ptr<quon::CSharedMemoryAllocatorLarge> shared;
    bool ok = false;
};

SharedSetup& TheSharedSetup() {
    static SharedSetup setup;
    return setup;
}

void SharedAllocator(benchmark::State& state) {
    SharedSetup& setup = TheSharedSetup();
    if (!setup.ok) {
        state.SkipWithError("backing heap refused the small-block region");
        return;
    }
    quon::CSharedMemoryAllocatorLarge& shared = *setup.shared;
    const SAllocTag tag{12393, 0, nullptr};
    bench::RunChurn(
        state, TheSequence(state.range(0)), [&](uint32_t size) { return shared.Allocate(size, tag); },
        [&](void* p) { shared.Free(p); });
}

void Malloc(benchmark::State& state) {
    bench::RunChurn(
        state, TheSequence(state.range(0)), [](uint32_t size) { return std::malloc(size); }, [](void* p) { std::free(p); });
}

} // namespace

BENCHMARK(SharedAllocator)->Arg(0)->Arg(1)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(Malloc)->Arg(0)->Arg(1)->Threads(1)->Threads(4)->UseRealTime();

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    for (const char* mix : {"0", "1"}) {
        for (const char* threads : {"1", "4"}) {
            const std::string suffix = std::string("/") + mix + "/real_time/threads:" + threads;
            reporter.PrintRatio("Malloc" + suffix, "SharedAllocator" + suffix,
                                std::string(mix[0] == '0' ? "object mix" : "small-request mix") + ", " + threads +
                                    " thread(s): shared / malloc throughput ratio");
        }
    }
    return 0;
}
