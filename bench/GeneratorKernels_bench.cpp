// Cost of the generator kernels: ns per stereo frame at 48 kHz in 480-frame cycles, one mono
// sample per frame written to both channels. Compare each with its bare module's bench
// (bench/DSP: sp_osc, sp_oscmorph, sp_fosc, sp_blsquare, sp_phasor + sp_pdhalf + sp_tabread,
// sp_noise, sp_pinknoise, sp_brown).

#include "Sonorix/Internals/SXTable.hpp"
#include "Sonorix/Nodes/Generators/Noise/SXNoiseDSP.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXFMOscillatorDSP.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXMorphingOscillatorDSP.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXOscillatorDSP.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXPWMOscillatorDSP.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXPhaseDistortionOscillatorDSP.hpp"
#include "bench/DSP/PerSampleBench.hpp"

#include <array>
#include <memory>

namespace {

using sxbench::kBlockFrames;
using sxbench::kSampleRate;

void upload(SXDSPBase &kernel)
{
    const SXTable table(SXTableType::sine);
    kernel.setupWaveform(uint32_t(table.count()));
    for (int64_t i = 0; i < table.count(); ++i) {
        kernel.setWaveformValue(uint32_t(i), table[i]);
    }
}

void renderStereo(benchmark::State &state, std::unique_ptr<SXDSPBase> kernel)
{
    kernel->init(2, kSampleRate);
    kernel->reset();
    kernel->start();
    std::array<float, kBlockFrames> left{}, right{};
    AudioBufferList out;
    out.mNumberBuffers = 2;
    out.mBuffers[0] = {1, uint32_t(kBlockFrames * 4), left.data()};
    out.mBuffers[1] = {1, uint32_t(kBlockFrames * 4), right.data()};
    kernel->setBuffers(&out, &out);
    AudioTimeStamp timestamp{};
    for (auto _ : state) {
        kernel->processWithEvents(&timestamp, uint32_t(kBlockFrames), nullptr);
        timestamp.mSampleTime += double(kBlockFrames);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    sxbench::reportPerSample(state);
}

void BM_SXOscillatorDSP(benchmark::State &state)
{
    auto kernel = createOscillatorDSP(2, kSampleRate);
    upload(*kernel);
    renderStereo(state, std::move(kernel));
}

void BM_SXMorphingOscillatorDSP(benchmark::State &state)
{
    auto kernel = createMorphingOscillatorDSP(2, kSampleRate);
    const SXTable table(SXTableType::sine);
    for (uint32_t t = 0; t < 4; ++t) {
        kernel->setupIndividualWaveform(t, uint32_t(table.count()));
        for (int64_t i = 0; i < table.count(); ++i) {
            kernel->setIndividualWaveformValue(t, uint32_t(i), table[i]);
        }
    }
    kernel->setParameter(SXMorphingOscillatorDSP::index, 1.5f, true);
    renderStereo(state, std::move(kernel));
}

void BM_SXFMOscillatorDSP(benchmark::State &state)
{
    auto kernel = createFMOscillatorDSP(2, kSampleRate);
    upload(*kernel);
    renderStereo(state, std::move(kernel));
}

void BM_SXPWMOscillatorDSP(benchmark::State &state)
{
    renderStereo(state, createPWMOscillatorDSP(2, kSampleRate));
}

void BM_SXPhaseDistortionOscillatorDSP(benchmark::State &state)
{
    auto kernel = createPhaseDistortionOscillatorDSP(2, kSampleRate);
    upload(*kernel);
    kernel->setParameter(SXPhaseDistortionOscillatorDSP::phaseDistortion, 0.3f, true);
    renderStereo(state, std::move(kernel));
}

void BM_SXWhiteNoiseDSP(benchmark::State &state)
{
    renderStereo(state, createWhiteNoiseDSP(2, kSampleRate));
}

void BM_SXPinkNoiseDSP(benchmark::State &state)
{
    renderStereo(state, createPinkNoiseDSP(2, kSampleRate));
}

void BM_SXBrownianNoiseDSP(benchmark::State &state)
{
    renderStereo(state, createBrownianNoiseDSP(2, kSampleRate));
}

} // namespace

BENCHMARK(BM_SXOscillatorDSP);
BENCHMARK(BM_SXMorphingOscillatorDSP);
BENCHMARK(BM_SXFMOscillatorDSP);
BENCHMARK(BM_SXPWMOscillatorDSP);
BENCHMARK(BM_SXPhaseDistortionOscillatorDSP);
BENCHMARK(BM_SXWhiteNoiseDSP);
BENCHMARK(BM_SXPinkNoiseDSP);
BENCHMARK(BM_SXBrownianNoiseDSP);
