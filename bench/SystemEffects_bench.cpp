// The system effect units' DSP: nanoseconds per stereo frame at 48 kHz in 480-frame blocks.

#include "DSP/PerSampleBench.hpp"
#include "Platform/AVFoundation/SystemEffects/DistortionDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/DynamicsProcessorDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/PeakLimiterDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/SystemFilterDSP.hpp"

#include <algorithm>
#include <array>

namespace {

template <class DSP> void runStereo(benchmark::State &state, DSP &dsp)
{
    dsp.prepare(sxbench::kSampleRate, 2, sxbench::kBlockFrames);
    std::array<float, sxbench::kBlockFrames> left{}, right{};
    for (auto _ : state) {
        const auto &noise = sxbench::noiseBlock();
        std::copy(noise.begin(), noise.end(), left.begin());
        std::copy(noise.begin(), noise.end(), right.begin());
        float *channels[2] = {left.data(), right.data()};
        dsp.process(channels, 2, sxbench::kBlockFrames);
        benchmark::DoNotOptimize(left.data());
    }
    sxbench::reportPerSample(state);
}

void BM_DynamicsProcessor(benchmark::State &state)
{
    DynamicsProcessorDSP dsp;
    dsp.setParameter(DynamicsProcessorDSP::expansionThreshold, -30.0f);
    runStereo(state, dsp);
}
BENCHMARK(BM_DynamicsProcessor);

void BM_PeakLimiter(benchmark::State &state)
{
    PeakLimiterDSP dsp;
    dsp.setParameter(PeakLimiterDSP::preGain, 12.0f); // limiting all the time
    runStereo(state, dsp);
}
BENCHMARK(BM_PeakLimiter);

void BM_DistortionAllStages(benchmark::State &state)
{
    DistortionDSP dsp;
    for (AUParameterAddress p :
         {DistortionDSP::delayMix, DistortionDSP::decimationMix, DistortionDSP::polynomialMix,
          DistortionDSP::ringModMix, DistortionDSP::finalMix}) {
        dsp.setParameter(p, 50.0f);
    }
    dsp.setParameter(DistortionDSP::delay, 20.0f);
    dsp.setParameter(DistortionDSP::decimation, 30.0f);
    runStereo(state, dsp);
}
BENCHMARK(BM_DistortionAllStages);

template <class DSP> void BM_SystemFilter(benchmark::State &state)
{
    DSP dsp;
    dsp.setParameter(0, dsp.kParameters[0].defaultValue * 1.1f);
    dsp.setParameter(1, 6.0f);
    runStereo(state, dsp);
}
BENCHMARK(BM_SystemFilter<HighPassFilterDSP>);
BENCHMARK(BM_SystemFilter<LowPassFilterDSP>);
BENCHMARK(BM_SystemFilter<HighShelfFilterDSP>);
BENCHMARK(BM_SystemFilter<LowShelfFilterDSP>);

} // namespace
