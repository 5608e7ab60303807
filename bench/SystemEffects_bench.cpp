// The system effect units' DSP: nanoseconds per stereo frame at 48 kHz in 480-frame blocks.

#include "DSP/PerSampleBench.hpp"
#include "Platform/AVFoundation/SystemEffects/DelayDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/DistortionDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/DynamicsProcessorDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/PeakLimiterDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/Reverb2DSP.hpp"
#include "Platform/AVFoundation/SystemEffects/ReverbDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/SystemFilterDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/TimePitchDSP.hpp"
#include "Platform/AVFoundation/SystemEffects/VarispeedDSP.hpp"
#include "Platform/AudioToolbox/DenormalGuard.hpp"

#include <algorithm>
#include <array>

namespace {

// Callers set their parameters first, so prepare meets a configured dsp, and process then gets
// blocks of exactly the size announced there.
template <class DSP> void runStereo(benchmark::State &state, DSP &dsp)
{
    dsp.prepare(sxbench::kSampleRate, 2, sxbench::kBlockFrames);
    std::array<float, sxbench::kBlockFrames> left{}, right{};
    for (auto _ : state) {
        // process is handed one set of pointers and works in place, so both channels are refilled
        // each time; otherwise a block would start from the previous block's output. The copies
        // are part of the measured time.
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

// Silence in: the detector rests on its floor, whose gain targets are shaped once per cycle.
// Argument 1: as the unit renders a silent input, skipping the cycles its state rests in.
void BM_DynamicsProcessorSilence(benchmark::State &state)
{
    const bool skips = state.range(0) != 0;
    DynamicsProcessorDSP dsp;
    dsp.prepare(sxbench::kSampleRate, 2, sxbench::kBlockFrames);
    std::array<float, sxbench::kBlockFrames> left{}, right{};
    for (auto _ : state) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        // With skips set, process still runs until the dsp reports rest; a skipped block costs
        // only the two fills and this check. With argument 0 the && stops at skips and the
        // question is never asked.
        if (!(skips && dsp.restsOnSilence())) {
            float *channels[2] = {left.data(), right.data()};
            dsp.process(channels, 2, sxbench::kBlockFrames);
        }
        benchmark::DoNotOptimize(left.data());
    }
    sxbench::reportPerSample(state);
}
BENCHMARK(BM_DynamicsProcessorSilence)->Arg(0)->Arg(1);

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

// One body serves four filters, so parameters are addressed by number rather than by name. Each
// filter type must therefore accept addresses 0 and 1 and describe its first parameter in
// kParameters[0].
template <class DSP> void BM_SystemFilter(benchmark::State &state)
{
    DSP dsp;
    // Ten percent above the default: a default of 1000 would run at 1100, while a default of zero
    // would stay zero.
    dsp.setParameter(0, dsp.kParameters[0].defaultValue * 1.1f);
    dsp.setParameter(1, 6.0f);
    runStereo(state, dsp);
}
BENCHMARK(BM_SystemFilter<HighPassFilterDSP>);
BENCHMARK(BM_SystemFilter<LowPassFilterDSP>);
BENCHMARK(BM_SystemFilter<HighShelfFilterDSP>);
BENCHMARK(BM_SystemFilter<LowShelfFilterDSP>);

void BM_Delay(benchmark::State &state)
{
    DelayDSP dsp;
    // A delay of 0.3 seconds at 48 kHz is 14,400 frames, or 30 blocks of 480, so the delayed
    // signal first appears after 30 iterations.
    dsp.setParameter(DelayDSP::delayTime, 0.3f);
    dsp.setParameter(DelayDSP::lowPassCutoff, 5000.0f);
    dsp.setParameter(DelayDSP::wetDryMix, 50.0f);
    runStereo(state, dsp);
}
BENCHMARK(BM_Delay);

void BM_Reverb(benchmark::State &state)
{
    // A named local lives until the function returns, so the guard covers every block that
    // runStereo processes; an unnamed temporary would end at its own semicolon.
    const DenormalGuard denormals;
    ReverbDSP dsp;
    dsp.loadPreset(AVAudioUnitReverbPreset::largeHall);
    runStereo(state, dsp);
}
BENCHMARK(BM_Reverb);

void BM_Reverb2(benchmark::State &state)
{
    const DenormalGuard denormals;
    Reverb2DSP dsp;
    dsp.setParameter(Reverb2DSP::decayTimeAt0Hz, 3.0f);
    runStereo(state, dsp);
}
BENCHMARK(BM_Reverb2);

// Time effects pull their input: here a block of noise, as often as they ask.
template <class DSP> void runTimeEffect(benchmark::State &state, DSP &dsp)
{
    const DenormalGuard denormals;
    dsp.prepare(sxbench::kSampleRate, 2, sxbench::kBlockFrames);
    // Keeps no position: each pull starts again at the beginning of the noise block, whatever the
    // timestamp says. The min stops a request longer than that block from reading past its end.
    const AURenderPullInputBlock pull = [](AudioUnitRenderActionFlags *, const AudioTimeStamp *,
                                           AUAudioFrameCount frames, std::int64_t, AudioBufferList *data) {
        const auto &noise = sxbench::noiseBlock();
        for (auto &buffer : *data) {
            std::copy(noise.begin(), noise.begin() + std::min<std::size_t>(frames, noise.size()),
                      static_cast<float *>(buffer.mData));
        }
        return noErr;
    };
    std::array<float, sxbench::kBlockFrames> left{}, right{};
    AudioBufferList out;
    out.mNumberBuffers = 2;
    // One channel per buffer, not interleaved: 480 frames of 4-byte floats make 1,920 bytes each.
    out.mBuffers[0] = {1, std::uint32_t(sxbench::kBlockFrames * 4), left.data()};
    out.mBuffers[1] = {1, std::uint32_t(sxbench::kBlockFrames * 4), right.data()};
    const AudioTimeStamp timestamp{};
    for (auto _ : state) {
        // The output size is fixed and the dsp decides how much input to pull for it. The cost of
        // those pulls, including the noise copies, is counted against the output frames.
        dsp.render(pull, &timestamp, out, std::uint32_t(sxbench::kBlockFrames));
        benchmark::DoNotOptimize(left.data());
    }
    sxbench::reportPerSample(state);
}

void BM_TimePitch(benchmark::State &state)
{
    TimePitchDSP dsp;
    // Benchmark arguments are integers, hence the division: {50, -700} runs at rate 0.5 and seven
    // semitones down.
    dsp.setParameter(TimePitchDSP::rate, float(state.range(0)) / 100.0f);
    dsp.setParameter(TimePitchDSP::pitch, float(state.range(1)));
    runTimeEffect(state, dsp);
}
// Rate in hundredths, pitch in cents; overlap 8.
BENCHMARK(BM_TimePitch)->Args({100, 0})->Args({100, 1200})->Args({200, 0})->Args({50, -700});

void BM_Varispeed(benchmark::State &state)
{
    VarispeedDSP dsp;
    dsp.setParameter(VarispeedDSP::rate, float(state.range(0)) / 100.0f);
    runTimeEffect(state, dsp);
}
// Rates 1.5 and 0.5: a 480-frame block uses about 720 input frames at the first and about 240 at
// the second.
BENCHMARK(BM_Varispeed)->Arg(150)->Arg(50);

} // namespace
