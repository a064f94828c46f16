// LU decomposition and solve of diagonally dominant systems of 30, 45 and 60 rows: the IK
// solver against Eigen 3's PartialPivLU on the same float matrices. Ratio: Eigen time / ours.

#include "bench/support/bench_support.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/scene/ik/ik_matrix.h"

#include <random>
#include <vector>

#if IRONVALE_HAVE_EIGEN
#include <Eigen/Dense>
#endif

namespace ik_matrix_bench {

std::vector<float> System(int n) {
    std::mt19937 rng{static_cast<uint32_t>(n)};
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> a(size_t(n) * size_t(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[size_t(i * n + j)] = value(rng) + (i == j ? float(n) : 0.0f);
    return a;
}

jxgl::CMemoryAllocator& Heap() {
    static std::vector<uint64_t> block(size_t(1) << 20);
    static jxgl::CMemoryAllocator heap;
    static bool ready = heap.Initialize(block.data(), block.size() * 8, 4, 4, 16);
    (void)ready;
    return heap;
}

void BM_IkLuSolve(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<float> values = System(n);
    jxgl::IkMatrix a(&Heap()), b(&Heap()), x(&Heap());
    a.Allocate(n, n, 0);
    b.Allocate(n, 1, 0);
    x.Allocate(n, 1, 0);
    for (int i = 0; i < n * n; ++i) a.Data()[i] = values[size_t(i)];
    for (int i = 0; i < n; ++i) b.At(i, 0) = float(i % 7) - 3.0f;
    for (auto _ : state) {
        jxgl::IkLuSolver lu(&Heap());
        lu.Decompose(a);
        lu.Solve(b, x);
        benchmark::DoNotOptimize(x.Data()[0]);
    }
}
BENCHMARK(BM_IkLuSolve)->Arg(30)->Arg(45)->Arg(60);

#if IRONVALE_HAVE_EIGEN
void BM_EigenPartialPivLu(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<float> values = System(n);
    Eigen::MatrixXf a(n, n);
    Eigen::VectorXf b(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a(i, j) = values[size_t(i * n + j)];
    for (int i = 0; i < n; ++i) b(i) = float(i % 7) - 3.0f;
    for (auto _ : state) {
        Eigen::PartialPivLU<Eigen::MatrixXf> lu(a);
        Eigen::VectorXf x = lu.solve(b);
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_EigenPartialPivLu)->Arg(30)->Arg(45)->Arg(60);
#endif

} // namespace ik_matrix_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    for (const char* n : {"30", "45", "60"})
        reporter.PrintRatio(std::string("BM_EigenPartialPivLu/") + n, std::string("BM_IkLuSolve/") + n,
                            std::string("LU solve, ") + n + " rows: Eigen time / ours");
    return reporter.AnyFailed() ? 1 : 0;
}
