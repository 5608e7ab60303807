// Cost of the generator kernels: ns per stereo frame at 48 kHz in 480-frame cycles, one mono
// sample per frame written to both channels. Compare each with its bare module's bench
// (bench/DSP: sp_osc, sp_oscmorph, sp_fosc, sp_blsquare, sp_phasor + sp_pdhalf + sp_tabread,
// sp_noise, sp_pinknoise, sp_brown, sp_bar, sp_drip, sp_pluck, sp_vocwrapper, sp_mincer). The
// toolkit's instruments sound from a note started before the first cycle.

#include "Sonorix/Internals/SXTable.hpp"
#include "Sonorix/Nodes/Generators/Noise/SXNoiseDSP.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXFMOscillatorDSP.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXMorphingOscillatorDSP.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXOscillatorDSP.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXPWMOscillatorDSP.hpp"
#include "Sonorix/Nodes/Generators/Oscillators/SXPhaseDistortionOscillatorDSP.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Drip/SXDrip.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Flute/SXFlute.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Mandolin/SXMandolinDSPKernel.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/MetalBar/SXMetalBar.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/PluckedString/SXPluckedString.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/RhodesPiano/SXRhodesPiano.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/Shaker/SXShaker.hpp"
#include "Sonorix/Nodes/Generators/PhysicalModels/VocalTract/SXVocalTract.hpp"
#include "Sonorix/Nodes/Playback/PhaseLockedVocoder/SXPhaseLockedVocoderDSP.hpp"
#include "bench/DSP/PerSampleBench.hpp"

#include <cmath>
#include <cstdlib>

#include <array>
#include <memory>

namespace {

using sxbench::kBlockFrames;
using sxbench::kSampleRate;

// Loads a sine into a kernel that plays from a waveform. The size is set before the values, which
// are then written one by one. Callers do this before renderStereo, while they still own the
// kernel.
void upload(SXDSPBase &kernel)
{
    const SXTable table(SXTableType::sine);
    kernel.setupWaveform(uint32_t(table.count()));
    for (int64_t i = 0; i < table.count(); ++i) {
        kernel.setWaveformValue(uint32_t(i), table[i]);
    }
}

// Takes over the kernel, starts it and times it block by block. Callers load waveforms and set
// parameters beforehand, so a kernel measured here has to keep them through init and reset.
void renderStereo(benchmark::State &state, std::unique_ptr<SXDSPBase> kernel, bool triggered = false)
{
    kernel->init(2, kSampleRate);
    kernel->reset();
    kernel->start();
    if (triggered) {
        // The note comes after init, reset and start so that none of them can cut it off. It is
        // triggered once for the whole run, not once per iteration.
        kernel->triggerFrequencyAmplitude(440.0f, 1.0f);
    }
    std::array<float, kBlockFrames> left{}, right{};
    AudioBufferList out;
    out.mNumberBuffers = 2;
    out.mBuffers[0] = {1, uint32_t(kBlockFrames * 4), left.data()};
    out.mBuffers[1] = {1, uint32_t(kBlockFrames * 4), right.data()};
    // A generator has no input to read, so the output list is passed for both arguments.
    kernel->setBuffers(&out, &out);
    AudioTimeStamp timestamp{};
    for (auto _ : state) {
        kernel->processWithEvents(&timestamp, uint32_t(kBlockFrames), nullptr);
        timestamp.mSampleTime += double(kBlockFrames);
        benchmark::DoNotOptimize(left.data());
        // Together with the line above, this makes the compiler treat the samples as read, so that
        // the writes to them are not optimised away.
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
    // All four tables get the same sine. They still have to be loaded one by one, as each has its
    // own size and values.
    for (uint32_t t = 0; t < 4; ++t) {
        kernel->setupIndividualWaveform(t, uint32_t(table.count()));
        for (int64_t i = 0; i < table.count(); ++i) {
            kernel->setIndividualWaveformValue(t, uint32_t(i), table[i]);
        }
    }
    // 1.5 lies halfway between tables 1 and 2, so the kernel has to blend two tables and does not
    // land on a single one.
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
    // No waveform is uploaded for this oscillator, unlike the table-based ones around it.
    renderStereo(state, createPWMOscillatorDSP(2, kSampleRate));
}

void BM_SXPhaseDistortionOscillatorDSP(benchmark::State &state)
{
    auto kernel = createPhaseDistortionOscillatorDSP(2, kSampleRate);
    upload(*kernel);
    // A value other than 0 keeps the distortion at work in the measured path.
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

void BM_SXMetalBarDSP(benchmark::State &state)
{
    renderStereo(state, createMetalBarDSP(2, kSampleRate));
}

void BM_SXDripDSP(benchmark::State &state)
{
    renderStereo(state, createDripDSP(2, kSampleRate));
}

void BM_SXPluckedStringDSP(benchmark::State &state)
{
    renderStereo(state, createPluckedStringDSP(2, kSampleRate), true);
}

void BM_SXVocalTractDSP(benchmark::State &state)
{
    renderStereo(state, createVocalTractDSP(2, kSampleRate));
}

void BM_SXRhodesPianoDSP(benchmark::State &state)
{
    renderStereo(state, createRhodesPianoDSP(2, kSampleRate), true);
}

void BM_SXFluteDSP(benchmark::State &state)
{
    renderStereo(state, createFluteDSP(2, kSampleRate), true);
}

void BM_SXShakerDSP(benchmark::State &state)
{
    auto kernel = createShakerDSP(2, kSampleRate);
    // The shaker's trigger takes a type in place of a frequency, so it is called here and
    // renderStereo's own trigger stays off.
    kernel->triggerTypeAmplitude(float(SXShakerType::tambourine), 1.0f);
    renderStereo(state, std::move(kernel));
}

void BM_SXPhaseLockedVocoderDSP(benchmark::State &state)
{
    auto kernel = createPhaseLockedVocoderDSP(2, kSampleRate);
    const uint32_t size = 48000;
    // Room for one float more than `size`. The loop below runs up to and including i == size, so
    // the extra point at index 48000 is filled too and continues the sine.
    auto *points = static_cast<float *>(std::malloc((size + 1) * sizeof(float)));
    for (uint32_t i = 0; i <= size; ++i) {
        // 0.0576 radians per sample is about 440 Hz at 48 kHz: 0.0576 * 48000 / 6.2832 = 440.
        points[i] = std::sin(0.0576f * float(i));
    }
    kernel->setUpTable(points, size);
    kernel->setParameter(SXPhaseLockedVocoderDSP::amplitude, 1.0f, true);
    kernel->setParameter(SXPhaseLockedVocoderDSP::pitchRatio, 1.5f, true);
    // The position is set once and never moved, so the kernel works around one fixed place in the
    // table for the whole run.
    kernel->setParameter(SXPhaseLockedVocoderDSP::position, 0.5f, true);
    renderStereo(state, std::move(kernel));
}

/// Four courses, plucked once before the first cycle.
void BM_SXMandolinDSPKernel(benchmark::State &state)
{
    // This kernel is built directly and is given its output list through outBufferListPtr, so the
    // function has its own copy of the render loop and does not go through renderStereo.
    SXMandolinDSPKernel kernel;
    kernel.init(2, kSampleRate);
    for (int32_t course = 0; course < SXMandolinDSPKernel::courseCount; ++course) {
        // The four courses are tuned to 220, 440, 660 and 880 Hz. Each gets its frequency before
        // it is plucked.
        kernel.setFrequency(220.0f * float(course + 1), course);
        kernel.pluck(course, 0.4f, 127);
    }
    std::array<float, kBlockFrames> left{}, right{};
    AudioBufferList out;
    out.mNumberBuffers = 2;
    out.mBuffers[0] = {1, uint32_t(kBlockFrames * 4), left.data()};
    out.mBuffers[1] = {1, uint32_t(kBlockFrames * 4), right.data()};
    kernel.outBufferListPtr = &out;
    AudioTimeStamp timestamp{};
    for (auto _ : state) {
        kernel.processWithEvents(&timestamp, uint32_t(kBlockFrames), nullptr);
        timestamp.mSampleTime += double(kBlockFrames);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    sxbench::reportPerSample(state);
}

} // namespace

// No unit is set, so the time per iteration appears in nanoseconds, the library's default, and
// covers one block of kBlockFrames frames. The cost per frame comes from reportPerSample. A
// benchmark defined above runs only if it is also registered in this list.
BENCHMARK(BM_SXMetalBarDSP);
BENCHMARK(BM_SXDripDSP);
BENCHMARK(BM_SXPluckedStringDSP);
BENCHMARK(BM_SXVocalTractDSP);
BENCHMARK(BM_SXRhodesPianoDSP);
BENCHMARK(BM_SXFluteDSP);
BENCHMARK(BM_SXShakerDSP);
BENCHMARK(BM_SXPhaseLockedVocoderDSP);
BENCHMARK(BM_SXMandolinDSPKernel);
BENCHMARK(BM_SXOscillatorDSP);
BENCHMARK(BM_SXMorphingOscillatorDSP);
BENCHMARK(BM_SXFMOscillatorDSP);
BENCHMARK(BM_SXPWMOscillatorDSP);
BENCHMARK(BM_SXPhaseDistortionOscillatorDSP);
BENCHMARK(BM_SXWhiteNoiseDSP);
BENCHMARK(BM_SXPinkNoiseDSP);
BENCHMARK(BM_SXBrownianNoiseDSP);
