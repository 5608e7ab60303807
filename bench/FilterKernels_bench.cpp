// Cost of the filter and mixing kernels: one second of stereo at 48 kHz in 512-frame cycles,
// with a parameter ramp running, as a unit renders them in place.

#include "Sonorix/Nodes/Effects/Filters/SXDCBlockDSP.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneFilterDSP.hpp"
#include "Sonorix/Nodes/Mixing/SXBoosterDSP.hpp"
#include "Sonorix/Nodes/Mixing/SXPannerDSP.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr double rate = 48000.0;
constexpr uint32_t frames = 512, cycles = 94; // about one second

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
        list.mBuffers[c] = {1, frames * 4, samples.data() + c * frames};
    }
    kernel->setBuffers(&list, &list);
    AudioTimeStamp time;
    bool up = true;
    for (auto _ : state) {
        kernel->setParameter(address, up ? high : low, false);
        up = !up;
        for (uint32_t k = 0; k < cycles; ++k) {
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

} // namespace
