// The system sampler's voices: 32 looping voices of a stereo sample at 48 kHz in 480-frame
// blocks, reported per voice and sample.

#include "DSP/PerSampleBench.hpp"
#include "Platform/AVFoundation/SystemInstruments/SamplerDSP.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

void BM_SystemSamplerThirtyTwoVoices(benchmark::State &state)
{
    constexpr int kVoices = 32;
    auto sample = std::make_shared<SamplerSample>();
    sample->sampleRate = 44100; // not the output rate: every voice interpolates
    for (int i = 0; i < 44100; ++i) {
        // One second holds exactly 440 whole cycles, so the last sample leads back to the first
        // without a jump.
        const float v = float(0.25 * std::sin(2 * std::numbers::pi * 440.0 * i / 44100.0));
        sample->left.push_back(v);
        sample->right.push_back(-v);
    }
    SamplerProgram program;
    program.voiceCount = kVoices;
    SamplerZone zone;
    zone.loopEnabled = true;
    zone.release = 0.1;
    zone.sample = sample;
    // push_back stores a copy, so the zone has to be complete by now.
    program.zones.push_back(zone);
    SamplerDSP dsp;
    dsp.prepare(sxbench::kSampleRate);
    // The dsp gets a pointer to program, which is declared before it and so is destroyed after it.
    dsp.setProgram(&program);
    for (int n = 0; n < kVoices; ++n) {
        // Keys 40 to 71, all different, one for each voice; no note-off is ever sent.
        const std::uint8_t on[3] = {0x90, std::uint8_t(40 + n), 100};
        dsp.handleMIDI(on, 3);
    }
    // The low seven bits come first: 0x50 × 128 is 10,240, which is 2,048 above the centre of
    // 8,192, a quarter of the upward bend.
    const std::uint8_t bend[3] = {0xE0, 0x00, 0x50};
    dsp.handleMIDI(bend, 3);
    std::array<float, sxbench::kBlockFrames> left{}, right{};
    for (auto _ : state) {
        dsp.render(left.data(), right.data(), sxbench::kBlockFrames);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    const double voiceSamples = double(state.iterations()) * double(sxbench::kBlockFrames) * kVoices;
    // Read after the loop, to show whether all voices were still sounding; the cost below divides
    // by kVoices, not by this count.
    state.counters["voices"] = dsp.activeVoices();
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(voiceSamples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SystemSamplerThirtyTwoVoices);

} // namespace
