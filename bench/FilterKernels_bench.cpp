// Cost of the filter and mixing kernels: one second of stereo at 48 kHz in 512-frame cycles,
// with a parameter ramp running, as a unit renders them in place; and the filter kinds over
// the DSP modules in nanoseconds per stereo frame at their defaults, to set beside their
// modules' mono figures (DSP/*_bench).

#include "DSP/PerSampleBench.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXBandPassButterworthFilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXBandRejectButterworthFilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXDCBlockDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXEqualizerFilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXFormantFilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXHighPassButterworthFilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXHighShelfParametricEqualizerFilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXKorgLowPassFilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowPassButterworthFilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXLowShelfParametricEqualizerFilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXModalResonanceFilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXMoogLadderDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXPeakingParametricEqualizerFilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXResonantFilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXRolandTB303FilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXStringResonatorDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXThreePoleLowpassFilterDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneFilterDSP.hpp"
#include "Sonorix/Nodes/Mixing/SXBoosterDSP.hpp"
#include "Sonorix/Nodes/Mixing/SXPannerDSP.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr double rate = 48000.0;
// 94 * 512 is 48,128 frames, 128 more than a second at 48 kHz.
constexpr uint32_t frames = 512, cycles = 94; // about one second

// Times a kernel while the parameter at `address` moves between low and high. The kernel comes
// from a factory, so one function serves kernels of different types through their common base.
// Passing the same value for low and high keeps the parameter at rest.
void renderSecond(benchmark::State &state, const std::function<std::unique_ptr<SXDSPBase>()> &make,
                  AUParameterAddress address, float low, float high)
{
    auto kernel = make();
    std::vector<float> samples(2 * frames);
    for (uint32_t i = 0; i < samples.size(); ++i) {
        samples[i] = float(std::sin(0.05 * i));
    }
    AudioBufferList list;
    list.mNumberBuffers = 2;
    for (uint32_t c = 0; c < 2; ++c) {
        // Both channels share one vector: the left takes the first 512 samples, the right the 512
        // after them.
        list.mBuffers[c] = {1, frames * 4, samples.data() + c * frames};
    }
    // The same list serves as input and output, which makes the kernel work in place.
    kernel->setBuffers(&list, &list);
    AudioTimeStamp time;
    bool up = true;
    for (auto _ : state) {
        // The target flips with each iteration, so there is always a new ramp to run. For the tone
        // filter it goes to 5000 first, then 500, then 5000 again. Without the flip, later
        // iterations would find the parameter already at its target and measure the resting case.
        // The false asks for a ramp and not an immediate change.
        kernel->setParameter(address, up ? high : low, false);
        up = !up;
        for (uint32_t k = 0; k < cycles; ++k) {
            // The time starts again at 0 with each iteration and reaches 47,616 in the last cycle.
            time.mSampleTime = double(k * frames);
            kernel->processWithEvents(&time, frames, nullptr);
        }
        benchmark::DoNotOptimize(samples.data());
    }
}

void BM_ToneFilterKernel(benchmark::State &state)
{
    renderSecond(
        state, [] { return createToneFilterDSP(2, rate); }, 0, 500.0f, 5000.0f);
}
void BM_DCBlockKernel(benchmark::State &state)
{
    // Low and high are both 0, so this one runs without a moving parameter.
    renderSecond(
        state, [] { return createDCBlockDSP(2, rate); }, 0, 0.0f, 0.0f);
}
void BM_BoosterKernel(benchmark::State &state)
{
    renderSecond(
        state, [] { return createBoosterDSP(2, rate); }, 0, 0.5f, 1.0f);
}
void BM_PannerKernel(benchmark::State &state)
{
    renderSecond(
        state, [] { return createPannerDSP(2, rate); }, 0, -1.0f, 1.0f);
}

BENCHMARK(BM_ToneFilterKernel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DCBlockKernel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoosterKernel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PannerKernel)->Unit(benchmark::kMicrosecond);

// The same second with the values at rest, as the piano's chain mostly runs: each channel goes
// through its filter in one run (set beside the ramping figures above).
void BM_ToneFilterKernelAtRest(benchmark::State &state)
{
    // Equal values mean that setParameter asks for 5000 every time, so after the first iteration
    // there is no distance left to ramp.
    renderSecond(
        state, [] { return createToneFilterDSP(2, rate); }, 0, 5000.0f, 5000.0f);
}
void BM_BoosterKernelAtRest(benchmark::State &state)
{
    renderSecond(
        state, [] { return createBoosterDSP(2, rate); }, 0, 0.5f, 0.5f);
}
BENCHMARK(BM_ToneFilterKernelAtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoosterKernelAtRest)->Unit(benchmark::kMicrosecond);

/// A kernel at its defaults over the noise block on both channels, in place, per stereo frame.
void renderStereoFrames(benchmark::State &state, std::unique_ptr<SXDSPBase> kernel)
{
    // Sized by the shared block length and not by `frames` above, so that the figures can be set
    // beside those of the mono module benchmarks.
    std::array<float, sxbench::kBlockFrames> left{}, right{};
    AudioBufferList list;
    list.mNumberBuffers = 2;
    list.mBuffers[0] = {1, uint32_t(sizeof left), left.data()};
    list.mBuffers[1] = {1, uint32_t(sizeof right), right.data()};
    kernel->setBuffers(&list, &list);
    AudioTimeStamp time;
    double sampleTime = 0.0;
    const auto &noise = sxbench::noiseBlock();
    for (auto _ : state) {
        // The kernel overwrites its input, so the noise is copied in afresh for each iteration.
        // Otherwise it would filter its own earlier output. The two copies are part of the
        // measured time.
        std::copy(noise.begin(), noise.end(), left.begin());
        // The right channel gets the same noise backwards, so the channels carry different signals
        // with the same overall level.
        std::copy(noise.rbegin(), noise.rend(), right.begin());
        time.mSampleTime = sampleTime;
        kernel->processWithEvents(&time, sxbench::kBlockFrames, nullptr);
        // Unlike in renderSecond, the sample time runs on across iterations, as the filter's state
        // does.
        sampleTime += sxbench::kBlockFrames;
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    sxbench::reportPerSample(state);
}

// Defines and registers one benchmark per kind. Kind is pasted into both names: MoogLadder gives
// BM_MoogLadderKernel, which calls createMoogLadderDSP(2, rate). A new kind therefore needs a
// create function of that form, with its header included above. The last line has no semicolon, so
// each use supplies its own.
#define SX_FILTER_KIND_BENCH(Kind)                                                                           \
    void BM_##Kind##Kernel(benchmark::State &state)                                                          \
    {                                                                                                        \
        renderStereoFrames(state, create##Kind##DSP(2, rate));                                               \
    }                                                                                                        \
    BENCHMARK(BM_##Kind##Kernel)

SX_FILTER_KIND_BENCH(HighPassButterworthFilter);
SX_FILTER_KIND_BENCH(LowPassButterworthFilter);
SX_FILTER_KIND_BENCH(BandPassButterworthFilter);
SX_FILTER_KIND_BENCH(BandRejectButterworthFilter);
SX_FILTER_KIND_BENCH(EqualizerFilter);
SX_FILTER_KIND_BENCH(LowShelfParametricEqualizerFilter);
SX_FILTER_KIND_BENCH(HighShelfParametricEqualizerFilter);
SX_FILTER_KIND_BENCH(PeakingParametricEqualizerFilter);
SX_FILTER_KIND_BENCH(ResonantFilter);
SX_FILTER_KIND_BENCH(FormantFilter);
SX_FILTER_KIND_BENCH(MoogLadder);
SX_FILTER_KIND_BENCH(KorgLowPassFilter);
SX_FILTER_KIND_BENCH(RolandTB303Filter);
SX_FILTER_KIND_BENCH(ThreePoleLowpassFilter);
SX_FILTER_KIND_BENCH(StringResonator);
SX_FILTER_KIND_BENCH(ModalResonanceFilter);

} // namespace
