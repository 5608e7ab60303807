#pragma once

// Shared by the voice-engine benchmarks: stereo blocks rendered for as long as the benchmark
// wants, and the cost per voice and sample reported as its own counter.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace sxbench {

/// Clears and renders one stereo block of `frames` per iteration; `voices` sound throughout.
template <class Engine>
void runVoiceEngine(benchmark::State &state, Engine &engine, int voices, unsigned frames)
{
    std::vector<float> left(frames), right(frames);
    float *outputs[2] = {left.data(), right.data()};
    for (auto _ : state) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        engine.render(2, frames, outputs);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    // Inverted rate of (voices × frames × 1e-9) per iteration: nanoseconds per voice per sample.
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(double(voices) * frames * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace sxbench
