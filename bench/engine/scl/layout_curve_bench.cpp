// Bezier curve segments read as ratios against a named peer on the same machine:
//   - InterpolateCurveSegment (closed-form cubic root choice, then the value polynomial)
//     against Boost.Math's Newton-Raphson root finder (boost/math/tools/roots.hpp) solving the
//     same frame cubic in [0, 1] to full double precision, followed by the same value
//     polynomial. Both run over one table of 4096 monotone segments and times drawn with a
//     fixed seed; the peer starts from the linear guess (t - a) / (b - a).

#include "engine/scl/math/layout_curve.h"

#include "bench/support/bench_support.h"

#include <boost/math/tools/roots.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

namespace {

using jxgl::scl::SLayoutCurveKey;

constexpr size_t kSegments = 4096;

struct Segment {
    SLayoutCurveKey left;
    SLayoutCurveKey right;
    double t;
};

// Monotone frame control points (tangent frame parts inside the segment) with free value
// tangents, as animation tools write them.
std::vector<Segment> MakeSegments() {
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Segment> segments(kSegments);
    for (Segment& s : segments) {
        const float a = unit(random) * 100.0f;
        const float length = 1.0f + unit(random) * 60.0f;
        s.left.frame = a;
        s.left.interpolation = jxgl::scl::kCurveBezier;
        s.left.leavingValue = unit(random) * 200.0f - 100.0f;
        s.left.outFrameOffset = length * (0.05f + 0.55f * unit(random));
        s.left.outValueOffset = unit(random) * 80.0f - 40.0f;
        s.right.frame = a + length;
        s.right.arrivingValue = unit(random) * 200.0f - 100.0f;
        s.right.inFrameOffset = -length * (0.05f + 0.55f * unit(random));
        s.right.inValueOffset = unit(random) * 80.0f - 40.0f;
        s.t = a + length * (0.02 + 0.96 * unit(random));
    }
    return segments;
}

const std::vector<Segment>& Segments() {
    static const std::vector<Segment> segments = MakeSegments();
    return segments;
}

double PeerValue(const Segment& s) {
    const double a = s.left.frame;
    const double b = s.right.frame;
    const double x0 = a, x1 = a + s.left.outFrameOffset, x2 = b + s.right.inFrameOffset, x3 = b;
    const double ca = x3 - 3 * x2 + 3 * x1 - x0;
    const double cb = 3 * x2 - 6 * x1 + 3 * x0;
    const double cc = 3 * x1 - 3 * x0;
    const double cd = x0 - s.t;
    auto cubic = [&](double u) {
        return std::make_tuple(((ca * u + cb) * u + cc) * u + cd, (3 * ca * u + 2 * cb) * u + cc);
    };
    std::uintmax_t iterations = 50;
    const double u = boost::math::tools::newton_raphson_iterate(
        cubic, (s.t - a) / (b - a), 0.0, 1.0, std::numeric_limits<double>::digits - 4, iterations);
    const double y0 = s.left.leavingValue;
    const double y1 = y0 + s.left.outValueOffset;
    const double y3 = s.right.arrivingValue;
    const double y2 = y3 + s.right.inValueOffset;
    const double r = 1.0 - u;
    return y0 * r * r * r + 3 * y1 * r * r * u + 3 * y2 * r * u * u + y3 * u * u * u;
}

void BM_InterpolateBezier(benchmark::State& state) {
    const std::vector<Segment>& segments = Segments();
    size_t i = 0;
    for (auto _ : state) {
        const Segment& s = segments[i++ & (kSegments - 1)];
        double parameter = 0.0, value = 0.0;
        jxgl::scl::InterpolateCurveSegment(s.t, s.left, s.right, &parameter, &value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_InterpolateBezier);

void BM_BoostNewtonBezier(benchmark::State& state) {
    const std::vector<Segment>& segments = Segments();
    size_t i = 0;
    for (auto _ : state) {
        double value = PeerValue(segments[i++ & (kSegments - 1)]);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_BoostNewtonBezier);

// Both sides agree on every segment before anything is timed.
bool SidesAgree() {
    for (const Segment& s : Segments()) {
        double parameter = 0.0, value = 0.0;
        jxgl::scl::InterpolateCurveSegment(s.t, s.left, s.right, &parameter, &value);
        if (std::fabs(value - PeerValue(s)) > 1e-3) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!SidesAgree()) {
        std::fprintf(stderr, "layout_curve_bench: the peer and the curve disagree\n");
        return 1;
    }
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_BoostNewtonBezier", "BM_InterpolateBezier",
                        "Boost Newton-Raphson time / InterpolateCurveSegment time (above 1: ours faster)");
    return 0;
}
