#pragma once
// Benchmarks timed once per repetition: the 95th percentile of the repetitions, and the
// registration they share (manual time, one iteration, median/mean/p95 only, milliseconds).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace lumo::bench {

inline double p95(const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, std::size_t(0.95 * double(sorted.size())))];
}

// Timed by the benchmark itself, once per repetition, reported as median, mean and p95.
inline benchmark::internal::Benchmark* repeated(benchmark::internal::Benchmark* benchmark,
                                                int repetitions) {
    return benchmark->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->ComputeStatistics("p95", &lumo::bench::p95)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

} // namespace lumo::bench

#define LUMO_REPEATED_BENCHMARK(name, repetitions)                                                 \
    BENCHMARK(name)                                                                                \
        ->UseManualTime()                                                                          \
        ->Iterations(1)                                                                            \
        ->Repetitions(repetitions)                                                                 \
        ->ComputeStatistics("p95", &lumo::bench::p95)                                              \
        ->ReportAggregatesOnly(true)                                                               \
        ->Unit(benchmark::kMillisecond)
