// Lock-free display-list submission: four threads each carve 16-byte entries from the frame
// arena and append them to one display list by compare-and-swap, against the same threads
// appending the same entries to a tbb::concurrent_vector with grow_by. Thread start-up is in
// both measurements alike.

#include "engine/render/view/display_list.h"
#include "engine/render/view/frame_arena.h"
#include "bench/support/bench_support.h"

#include <tbb/concurrent_vector.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kThreads = 4;
constexpr std::uint32_t kPerThread = 20000;
constexpr std::uint32_t kTotal = kThreads * kPerThread;

void BM_ViewSubmit(benchmark::State& state) {
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kTotal * 16 + 16]);
    std::vector<void*> slots(kTotal + 1);
    quon::FrameArena arena;
    quon::DisplayList list;
    for (auto _ : state) {
        arena.Reset(reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(block.get()) + 15) & ~std::uintptr_t{15}),
                    kTotal * 16);
        quon::InitDisplayList(&list, slots.data(), kTotal + 1);
        std::vector<std::thread> threads;
        for (std::uint32_t t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (std::uint32_t i = 0; i < kPerThread; ++i) {
                    auto* e = static_cast<quon::DisplayListEntry*>(arena.Allocate(16));
                    *e = {nullptr, std::uint64_t{t} << 32 | i};
                    quon::PushDisplayListEntryBlock(&list, e, 1);
                }
            });
        }
        for (auto& th : threads) th.join();
        if (quon::DisplayListCount(list) != kTotal) state.SkipWithError("lost entries");
    }
    state.SetItemsProcessed(state.iterations() * kTotal);
}

void BM_TbbGrowBy(benchmark::State& state) {
    for (auto _ : state) {
        tbb::concurrent_vector<quon::DisplayListEntry> entries;
        entries.reserve(kTotal);
        std::vector<std::thread> threads;
        for (std::uint32_t t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (std::uint32_t i = 0; i < kPerThread; ++i) {
                    auto at = entries.grow_by(1);
                    *at = {nullptr, std::uint64_t{t} << 32 | i};
                }
            });
        }
        for (auto& th : threads) th.join();
        if (entries.size() != kTotal) state.SkipWithError("lost entries");
    }
    state.SetItemsProcessed(state.iterations() * kTotal);
}

BENCHMARK(BM_ViewSubmit)->UseRealTime();
BENCHMARK(BM_TbbGrowBy)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_TbbGrowBy/real_time", "BM_ViewSubmit/real_time",
                        "submission speed / tbb::concurrent_vector::grow_by");
    return 0;
}
