// The ratio reporter and the common benchmark run.

#include "bench/support/bench_support.h"

#include <cstdio>

namespace bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) {
            m_failed = true;
            std::fprintf(stderr, "benchmark %s failed: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
        } else if (run.iterations > 0) {
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
}

void RatioReporter::PrintRatio(const std::string& numerator, const std::string& denominator,
                               const std::string& label) const {
    const auto top = m_times.find(numerator);
    const auto bottom = m_times.find(denominator);
    if (top == m_times.end() || bottom == m_times.end() || bottom->second <= 0) return;
    std::printf("%s: %.2f\n", label.c_str(), top->second / bottom->second);
}

bool RunBenchmarks(int argc, char** argv, RatioReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return !reporter.AnyFailed();
}

}  // namespace bench
