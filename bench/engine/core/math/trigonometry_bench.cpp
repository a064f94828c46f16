// Speed and accuracy of the engine's polynomial sine and cosine against the C library's
// sinf and cosf over the same 4096 angles in [-4π, 4π] on the same machine. Each benchmark
// computes the sine and cosine of every angle once per iteration; the program ends with the
// ratio C library / engine of the mean times (above 1: the engine is faster) and the largest
// absolute difference between the two over the angles.

#include "engine/core/math/trigonometry.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

const std::vector<float>& Angles() {
    static const std::vector<float> angles = [] {
        std::vector<float> a(4096);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> pick(-4.0f * 3.1415927f, 4.0f * 3.1415927f);
        for (float& v : a) v = pick(random);
        return a;
    }();
    return angles;
}

void BM_EngineSinCos(benchmark::State& state) {
    const auto& angles = Angles();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float a : angles) {
            float s, c;
            jxgl::SinCosApprox(a, &s, &c);
            sum += s + c;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EngineSinCos);

void BM_LibcSinCos(benchmark::State& state) {
    const auto& angles = Angles();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float a : angles) sum += sinf(a) + cosf(a);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LibcSinCos);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_LibcSinCos", "BM_EngineSinCos", "SinCosApprox / sinf+cosf speed ratio");
    double largest = 0.0;
    for (float a : Angles()) {
        float s, c;
        jxgl::SinCosApprox(a, &s, &c);
        largest = std::fmax(largest, std::fabs(double(s) - std::sin(double(a))));
        largest = std::fmax(largest, std::fabs(double(c) - std::cos(double(a))));
    }
    std::printf("SinCosApprox largest error against the exact values: %.3g\n", largest);
    return 0;
}
