// Character creation benchmark, read as a ratio against a peer on the same machine:
//
//   BM_CreateReleaseActs   2544 characters created from the kind pools (composition built
//                          in place) and released again (destroyed in place, blocks back)
//   BM_JemallocBlocks      jemalloc: the same 2544 blocks, of each kind's pool block size,
//                          allocated, touched once over their whole size and freed
//
// Printed at the end: peer time / ours (above 1: the pools are faster).

#include "bench/game/act/act_rig.h"
#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>

#if defined(IRONVALE_BENCH_HAVE_JEMALLOC)
#include <jemalloc/jemalloc.h>
#endif

#include <cstring>
#include <vector>

namespace act_creation_bench {

// Releases every character, the newest first.
void ReleaseAll(CActDataMgr& manager) {
    while (manager.GetAllCount() > 0) manager.ReleaseCharacter(manager.GetAllList()[manager.GetAllCount() - 1]);
}

void BM_CreateReleaseActs(benchmark::State& state) {
    act_bench::ActRig rig;
    if (!rig.Ready()) {
        state.SkipWithError("the act system could not be set up");
        return;
    }
    CActDataMgr& manager = rig.system->Manager();
    for (auto _ : state) {
        if (!rig.SpawnAll()) {
            state.SkipWithError("a spawn failed");
            return;
        }
        ReleaseAll(manager);
    }
    state.SetItemsProcessed(state.iterations() * kActIndexCount);
}
BENCHMARK(BM_CreateReleaseActs)->UseRealTime();

#if defined(IRONVALE_BENCH_HAVE_JEMALLOC)
void BM_JemallocBlocks(benchmark::State& state) {
    std::vector<size_t> sizes;
    {
        act_bench::ActRig rig;
        if (!rig.Ready() || !rig.SpawnAll()) {
            state.SkipWithError("the act system could not be set up");
            return;
        }
        CActDataMgr& manager = rig.system->Manager();
        for (uint32_t i = 0; manager.GetAllList()[i] != nullptr; ++i) {
            sizes.push_back(manager.GetKindPool(manager.GetAllList()[i]->GetStatus()->m_kind).blockSize);
        }
        ReleaseAll(manager);
    }
    std::vector<void*> blocks(sizes.size());
    for (auto _ : state) {
        for (size_t i = 0; i < sizes.size(); ++i) {
            blocks[i] = mallocx(sizes[i], MALLOCX_ALIGN(16));
            std::memset(blocks[i], 0, sizes[i]);
        }
        for (void* block : blocks) dallocx(block, 0);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sizes.size()));
}
BENCHMARK(BM_JemallocBlocks)->UseRealTime();
#endif

} // namespace act_creation_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_JemallocBlocks/real_time", "BM_CreateReleaseActs/real_time",
                        "jemalloc / kind pools, 2544 characters");
    return 0;
}
