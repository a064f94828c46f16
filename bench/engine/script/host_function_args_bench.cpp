// Cost of checking script handles: the checked pair readers against a peer that computes
// the same element addresses without any check (what a reader that trusts its script
// would do).
//
// Method: one run holds N handle arrays (N = 2, the usual run, and N = 32); an iteration
// reads 1024 argument lists of three pairs each (a vector read with kind 1, a vector and a
// float read directly) whose handles name the oldest arrays, the worst place for the list
// walk, and sums into the elements. Printed at the end: checked / unchecked time ratio per
// N (1.0 means checking is free).

#include "engine/core/base/float_vector4.h"
#include "engine/script/vm/call_arena.h"
#include "engine/script/host/host_function_args.h"
#include "engine/script/vm/script_value.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kLists = 1024;

struct Fixture {
    explicit Fixture(int handleCount) : bytes(4096), arena(nullptr, bytes.data(), bytes.size() * 16, &run, 16) {
        vectors = zor::HandleOf(&run, zor::CreateHandleArray(&run, {nullptr, zor::MakeHandleTypeCode(3, 8)}, true));
        floats = zor::HandleOf(&run, zor::CreateHandleArray(&run, {nullptr, zor::MakeHandleTypeCode(4, 8)}, true));
        for (int i = 2; i < handleCount; ++i) zor::CreateHandleArray(&run, {nullptr, zor::MakeHandleTypeCode(4, 4)}, true);
        for (int l = 0; l < kLists; ++l) {
            const int32_t k = l % 8;
            lists.push_back({zor::Value::Integer(1), zor::Value::Integer(vectors), zor::Value::Integer(k),
                             zor::Value::Integer(vectors), zor::Value::Integer(7 - k), zor::Value::Integer(floats),
                             zor::Value::Integer(k)});
        }
    }
    std::vector<jxgl::S_FLOAT_VECTOR4> bytes;
    zor::ScriptRunRecord run;
    zor::CScriptCallArena arena;
    int32_t vectors = 0;
    int32_t floats = 0;
    std::vector<std::vector<zor::Value>> lists;
};

void BM_CheckedPairs(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        float sum = 0;
        for (const auto& list : f.lists) {
            zor::ScriptArgumentCursor cursor;
            zor::AttachArgumentCursor(&cursor, &f.run, list.data(), static_cast<uint32_t>(list.size()));
            void* at[3];
            if (zor::ReadHandleElements(&f.run, {zor::kPairR1, zor::kPair16, zor::kPair4}, at)) {
                sum += *static_cast<float*>(at[0]) + *static_cast<float*>(at[1]) + *static_cast<float*>(at[2]);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLists * 3);
}

// The peer: the same addresses from the same arguments, trusting every handle and index.
void BM_UncheckedPairs(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        float sum = 0;
        for (const auto& list : f.lists) {
            const auto record = [&](int position) {
                return reinterpret_cast<zor::ScriptHandleRecord*>(f.run.base + list[position].payload.i);
            };
            auto* a = static_cast<float*>(record(1)->data) + 4 * list[2].payload.i;
            auto* b = static_cast<float*>(record(3)->data) + 4 * list[4].payload.i;
            auto* c = static_cast<float*>(record(5)->data) + list[6].payload.i;
            sum += *a + *b + *c;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLists * 3);
}

BENCHMARK(BM_CheckedPairs)->Arg(2)->Arg(32);
BENCHMARK(BM_UncheckedPairs)->Arg(2)->Arg(32);

}  // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    for (const std::string n : {"2", "32"}) {
        reporter.PrintRatio("BM_CheckedPairs/" + n, "BM_UncheckedPairs/" + n,
                            n + " handle arrays: checked / unchecked time ratio");
    }
    return 0;
}
