#pragma once

// Shared shape of the DSP module benchmarks: a 48 kHz context, blocks of samples per
// iteration, and a counter reporting nanoseconds per sample.

#include "Sonorix/DSP/Base.hpp"

#include <benchmark/benchmark.h>

namespace sxbench {

inline constexpr int benchRate = 48000;
inline constexpr int benchBlock = 512;

struct BenchContext {
    sp_data *sp = nullptr;
    BenchContext()
    {
        sp_create(&sp);
        sp->sample_rate = benchRate;
    }
    ~BenchContext() { sp_destroy(&sp); }
    BenchContext(const BenchContext &) = delete;
    BenchContext &operator=(const BenchContext &) = delete;
};

/// Reports "ns_per_sample" for `samplesPerIteration` samples computed in each iteration.
inline void reportNanosecondsPerSample(benchmark::State &state, int samplesPerIteration = benchBlock)
{
    state.SetItemsProcessed(state.iterations() * samplesPerIteration);
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * samplesPerIteration * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace sxbench
