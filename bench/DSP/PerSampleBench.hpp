#pragma once

// Shared by the DSP module benchmarks: a context at 48 kHz, a block of noise to feed the
// modules, and the per-sample cost reported as its own counter.

#include "Sonorix/DSP/Base.hpp"
#include "tests/support/DSPModule.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

namespace sxbench {

inline constexpr int kSampleRate = 48000;
inline constexpr std::size_t kBlockFrames = 480; // 10 ms

/// A context at the benchmarks' sample rate.
class Context : public sxsupport::DSPContext {
  public:
    Context() : DSPContext(kSampleRate) {}
};

/// White noise in −0.5 … 0.5 from a fixed seed, the same block on every call.
inline const std::array<float, kBlockFrames> &noiseBlock()
{
    static const auto block = [] {
        std::array<float, kBlockFrames> samples{};
        uint32_t state = 1;
        for (float &s : samples) {
            state = state * 1664525u + 1013904223u;
            s = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        }
        return samples;
    }();
    return block;
}

/// Reports `ns_per_sample`: nanoseconds per sample frame, over every block the loop ran.
inline void reportPerSample(benchmark::State &state)
{
    const double frames = double(state.iterations()) * double(kBlockFrames);
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["ns_per_sample"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// Runs a one-in, one-out module over the noise block for as long as the benchmark wants.
template <class Record, class Compute>
void runMono(benchmark::State &state, sp_data *sp, Record *record, Compute compute)
{
    const auto &input = noiseBlock();
    std::array<float, kBlockFrames> output{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < kBlockFrames; ++i) {
            float x = input[i];
            compute(sp, record, &x, &output[i]);
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

/// Runs a two-input, one-output module (signal and side chain) over the noise block and the
/// same block reversed.
template <class Record, class Compute>
void runTwoIn(benchmark::State &state, sp_data *sp, Record *record, Compute compute)
{
    const auto &input = noiseBlock();
    std::array<float, kBlockFrames> output{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < kBlockFrames; ++i) {
            float a = input[i], b = input[kBlockFrames - 1 - i];
            compute(sp, record, &a, &b, &output[i]);
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

/// Runs a one-input, two-output module over the noise block.
template <class Record, class Compute>
void runTwoOut(benchmark::State &state, sp_data *sp, Record *record, Compute compute)
{
    const auto &input = noiseBlock();
    std::array<float, kBlockFrames> first{}, second{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < kBlockFrames; ++i) {
            float x = input[i];
            compute(sp, record, &x, &first[i], &second[i]);
        }
        benchmark::DoNotOptimize(first.data());
        benchmark::DoNotOptimize(second.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

inline constexpr std::size_t kTriggerPeriod = kSampleRate / 10; // triggers at 10 Hz

/// Runs a module whose input is a trigger (or, with `gate`, a gate changing) at 10 Hz.
template <class Record, class Compute>
void runTriggered(benchmark::State &state, sp_data *sp, Record *record, Compute compute, bool gate = false)
{
    std::array<float, kBlockFrames> output{};
    std::size_t phase = 0; // frames into the trigger period
    for (auto _ : state) {
        for (std::size_t i = 0; i < kBlockFrames; ++i) {
            float x = gate ? (phase < kTriggerPeriod / 2 ? 1.0f : 0.0f) : (phase == 0 ? 1.0f : 0.0f);
            compute(sp, record, &x, &output[i]);
            phase = phase + 1 == kTriggerPeriod ? 0 : phase + 1;
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

/// A one-in, one-out module at the benchmarks' sample rate; arguments go to its init.
template <class Record, int (*Create)(Record **), auto Init,
          int (*Compute)(sp_data *, Record *, float *, float *), int (*Destroy)(Record **)>
class MonoModule : public sxsupport::MonoModule<Record, Create, Init, Compute, Destroy> {
  public:
    template <class... InitArgs>
    explicit MonoModule(InitArgs... initArgs)
        : sxsupport::MonoModule<Record, Create, Init, Compute, Destroy>(kSampleRate, initArgs...)
    {
    }
};

/// Runs a module on a trigger (or gate) input at 10 Hz for as long as the benchmark wants.
template <class Module> void runTriggered(benchmark::State &state, Module &module, bool gate = false)
{
    runTriggered(
        state, module.context(), module.record(),
        [&module](sp_data *, auto *, float *in, float *out) { *out = module(*in); }, gate);
}

/// Runs a module over the noise block for as long as the benchmark wants.
template <class Module> void runMono(benchmark::State &state, Module &module)
{
    runMono(state, module.context(), module.record(),
            [&module](sp_data *, auto *, float *in, float *out) { *out = module(*in); });
}

} // namespace sxbench
